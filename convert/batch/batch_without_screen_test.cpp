// A batch run linked with the batch library alone: nothing of the screen
// library is in this program (the check beside it in CMakeLists.txt looks),
// and the run converts, lists, replaces and saves as the program does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "convert/batch/batch.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::write_file;

TEST(BatchWithoutScreen, RunsEachKindOfAction) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> files;  // before the run
    int status;
    std::vector<std::pair<std::string, std::string>> expected;  // after it
  };
  const Case cases[] = {
      {"defaults",
       {},
       {{"in.pho", "X100Y100D02*X200D01*M02*"}},
       convert::batch_success,
       {{"out.pho", "*D10*X100Y100D2*X200D1*M02*"}}},
      // clang-format off
      {"an old output kept without --yes", {}, {{"in.pho", "X100D01*"}, {"out.pho", "old"}},
       convert::batch_failure, {{"out.pho", "old"}}},
      {"an old output replaced", {"--yes"}, {{"in.pho", "X100D01*"}, {"out.pho", "old"}},
       convert::batch_success, {{"out.pho", "*D10*X100D1*"}}},
      // clang-format on
      {"a wildcard list",
       {"--in", "*.pho", "--out", "part"},
       {{"a.pho", "X100D01*"}, {"b.pho", "Y200D01*"}},
       convert::batch_success,
       {{"part.01", "*D10*X100D1*"}, {"part.02", "*D10*Y200D1*"}}},
      {"a wrong command line",
       {"--rotate", "400"},
       {{"in.pho", "X100D01*"}},
       convert::batch_usage,
       {}},
  };
  // No environment file of the user's is found along PATH.
  setenv("PATH", "/nonexistent", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TemporaryDirectory directory("batch_without_screen");
    const test_support::CurrentDirectory inside(directory.path());
    for (const auto& [name, text] : c.files) write_file(name, text);
    EXPECT_EQ(convert::run_batch(c.arguments), c.status);
    for (const auto& [name, text] : c.expected) EXPECT_EQ(read_file(name), text) << name;
  }
}

TEST(BatchWithoutScreen, ASavedEnvironmentFileIsReadBack) {
  setenv("PATH", "/nonexistent", 1);
  test_support::TemporaryDirectory directory("batch_without_screen");
  const test_support::CurrentDirectory inside(directory.path());
  ASSERT_EQ(convert::run_batch({"--in", "board.pho", "--out", "board.out", "--save", "JOB"}),
            convert::batch_success);
  EXPECT_NE(read_file("JOB.CNV").find("board.pho"), std::string::npos) << read_file("JOB.CNV");
  write_file("board.pho", "X100D01*");
  EXPECT_EQ(convert::run_batch({"JOB"}), convert::batch_success);
  EXPECT_EQ(read_file("board.out"), "*D10*X100D1*");
}

}  // namespace
