/*
 * Runs a table of start paths through set_program_name and reads each result back.
 */
#include "posix/program_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramName, IsTheLastPartOfWhatStartedTheProgram) {
  struct Case {
    const char* argv0;
    const char* name;
  };
  // A path ending in a slash leaves an empty last part, so it takes the fallback just as "" and
  // null do.
  const Case cases[] = {
      {"/usr/local/bin/photoplot-convert", "photoplot-convert"},
      {"./convert", "convert"},
      {"plot", "plot"},
      {"", "fallback"},
      {nullptr, "fallback"},
      {"/odd/", "fallback"},
  };
  for (const Case& c : cases) {
    posix::set_program_name(c.argv0, "fallback");
    EXPECT_STREQ(posix::program_name(), c.name) << (c.argv0 != nullptr ? c.argv0 : "null");
  }
}

}  // namespace
