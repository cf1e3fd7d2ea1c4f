/*
 * Feeds argument lists straight to parse_batch_arguments and checks the BatchOptions it fills or
 * the error text it gives back; no action is run. Each case starts from fresh options and an empty
 * error, so nothing carries over from one command line to the next. Accepted lines are compared
 * field by field, refused ones by the exact wording of the message.
 */
#include "convert/app/batch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace convert {
namespace {

TEST(BatchArguments, ValidCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    uint8_t action;
    const char* in;   // null: not given
    const char* out;  // null: not given
    bool yes;
    bool ignore;
    const char* name;
  };
  // A bare word names the environment file, "--" makes the word after it a name even with leading
  // dashes, and 30 characters is the longest pattern accepted. "Split" shows that the case of an
  // action's name doesn't matter.
  const Case cases[] = {
      {{}, action_convert, nullptr, nullptr, false, false, "CONVERT"},
      {{"job"}, action_convert, nullptr, nullptr, false, false, "job"},
      {{"--action", "inspect", "--in", "*.gbr"}, action_inspect, "*.gbr", nullptr, false, false,
       "CONVERT"},
      {{"--action=Split", "--out=part.pho", "--yes", "board"}, action_split, nullptr, "part.pho",
       true, false, "board"},
      {{"--ignore-errors", "--in", "a.pho", "--out", "b.pho", "--action", "convert"},
       action_convert, "a.pho", "b.pho", false, true, "CONVERT"},
      {{"--", "--odd-name"}, action_convert, nullptr, nullptr, false, false, "--odd-name"},
      {{"--in", std::string(30, 'a')}, action_convert, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", nullptr,
       false, false, "CONVERT"},
  };
  for (const Case& c : cases) {
    BatchOptions options;
    std::string error;
    ASSERT_TRUE(parse_batch_arguments(c.arguments, options, error)) << error;
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.in_given, c.in != nullptr);
    // An option that was not given must leave its string empty; the choice of "" also keeps a null
    // pointer out of the string comparison.
    EXPECT_EQ(options.in_pattern, c.in != nullptr ? c.in : "");
    EXPECT_EQ(options.out_given, c.out != nullptr);
    EXPECT_EQ(options.out_name, c.out != nullptr ? c.out : "");
    EXPECT_EQ(options.yes, c.yes);
    EXPECT_EQ(options.ignore_errors, c.ignore);
    EXPECT_EQ(options.environment_name, c.name);
  }
}

TEST(BatchArguments, SvgFileName) {
  // The value may follow as the next argument or after "=", with the same result.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--svg", "plot.svg"}, std::vector<std::string>{"--svg=plot.svg"}}) {
    BatchOptions options;
    std::string error;
    ASSERT_TRUE(parse_batch_arguments(arguments, options, error)) << error;
    EXPECT_EQ(options.svg_name, "plot.svg");
  }
}

TEST(BatchArguments, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  // A missing value and an empty one are told apart: "--svg" needs a value, "--svg=" needs a name.
  // The 31 letters are one more than the limit.
  const Case cases[] = {
      {{"--action", "plot"}, "unknown action 'plot' (convert, inspect or split)"},
      {{"--action"}, "--action needs a value"},
      {{"--in"}, "--in needs a value"},
      {{"--out="}, "--out needs a name"},
      {{"--in", std::string(31, 'a')},
       "--in 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' is longer than 30 characters"},
      {{"--force"}, "unknown option '--force'"},
      {{"one", "two"}, "only one environment file name may be given"},
      {{"--svg"}, "--svg needs a value"},
      {{"--svg="}, "--svg needs a name"},
  };
  for (const Case& c : cases) {
    BatchOptions options;
    std::string error;
    EXPECT_FALSE(parse_batch_arguments(c.arguments, options, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace convert
