/*
 * Checks the batch command line from argument list to finished settings. Most tests are tables of
 * cases: each case parses its arguments into a fresh CommandLine and compares either the fields
 * set or the exact refusal text. Where settings matter, they reach an Environment only through
 * apply, so the tests fill that Environment first and see what survives. The last test runs the
 * other way, from an Environment to its shown lines and back through the parser.
 */
#include "convert/batch/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace convert {
namespace {

TEST(CommandLine, ValidCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<Action> action;  // none: not given
    const char* in;                // null: not given
    const char* out;               // null: not given
    bool yes;
    bool ignore;
    const char* name;
  };
  // The rows cover both spellings of a value ("--action split" style and "--action=Split"), a
  // value matched without regard to case, options in any order, and a bare word as the environment
  // name, with CONVERT when there is none. After "--" even "--odd-name" counts as that name.
  const Case cases[] = {
      {{}, std::nullopt, nullptr, nullptr, false, false, "CONVERT"},
      {{"job"}, std::nullopt, nullptr, nullptr, false, false, "job"},
      // clang-format off
      {{"--action", "inspect", "--in", "*.gbr"}, Action::inspect, "*.gbr", nullptr, false, false,
       // clang-format on
       "CONVERT"},
      // clang-format off
      {{"--action=Split", "--out=part.pho", "--yes", "board"}, Action::split, nullptr, "part.pho",
       true, false, "board"},
      // clang-format on
      {{"--ignore-errors", "--in", "a.pho", "--out", "b.pho", "--action", "convert"},
       // clang-format off
       Action::convert, "a.pho", "b.pho", false, true, "CONVERT"},
      // clang-format on
      {{"--", "--odd-name"}, std::nullopt, nullptr, nullptr, false, false, "--odd-name"},
      // clang-format off
      {{"--in", std::string(30, 'a')}, std::nullopt, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", nullptr,
       false, false, "CONVERT"},
      // clang-format on
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    // ASSERT rather than EXPECT: after a refused line the checks below would only compare
    // half-filled fields.
    ASSERT_TRUE(parse_command_line(c.arguments, line, error)) << error;
    Environment e;
    e.action = Action::split;  // from an earlier action: only --action changes it
    // Both names start with a recognisable value, so a case with null for in or out proves that
    // apply leaves a setting alone when its option is absent.
    std::strcpy(e.in_file_name, "saved.in");
    std::strcpy(e.out_file_name, "saved.out");
    line.apply(e);
    EXPECT_EQ(e.action, c.action.value_or(Action::split));
    EXPECT_STREQ(e.in_file_name, c.in != nullptr ? c.in : "saved.in");
    EXPECT_STREQ(e.out_file_name, c.out != nullptr ? c.out : "saved.out");
    EXPECT_EQ(line.yes, c.yes);
    EXPECT_EQ(line.ignore_errors, c.ignore);
    EXPECT_EQ(line.environment_name, c.name);
  }
}

// A file read in its own format keeps its parameters unless --options says
// otherwise; the options of the environment file do not.
TEST(CommandLine, InFormatAutoTurnsTheParameterOptionOn) {
  struct Options {
    std::vector<std::string> arguments;
    uint8_t options;
    bool given;  // --options is on the line
  };
  // The environment starts with option_lf. Auto alone adds option_comments to it; with --options
  // the given value replaces everything, so "none" ends at 0 and "D" at option_d alone, even
  // though "D" stands before --in-format. An explicit format such as "2.4,L,A,in" adds nothing.
  const Options cases[] = {
      {{"--in-format", "auto"}, option_comments | option_lf, false},
      {{"--in-format", "auto", "--options", "none"}, 0, true},
      {{"--options", "D", "--in-format", "auto"}, option_d, true},
      {{"--in-format", "2.4,L,A,in"}, option_lf, false},
      {{}, option_lf, false},
  };
  for (const Options& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse_command_line(c.arguments, line, error)) << error;
    Environment e;
    e.output_options = option_lf;  // from the environment file
    line.apply(e);
    EXPECT_EQ(e.output_options, c.options);
    // gives reports that the option was on the line, not that it set a bit: "--options none"
    // yields 0 and still counts as given.
    EXPECT_EQ(line.gives("--options"), c.given);
  }
}

TEST(CommandLine, SvgFileName) {
  using Arguments = std::vector<std::string>;
  for (const Arguments& arguments : {Arguments{"--svg", "plot.svg"}, Arguments{"--svg=plot.svg"}}) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse_command_line(arguments, line, error)) << error;
    EXPECT_EQ(line.svg_name, "plot.svg");
  }
}

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  // Limits are tried at their edge: 4096 characters is one more than the longest name, and 360 is
  // the first angle refused. A missing value and an empty one differ: "--in" at the end "needs a
  // value", "--out=" "needs a name".
  const Case cases[] = {
      {{"--action", "plot"}, "unknown action 'plot' (convert, inspect or split)"},
      {{"--action"}, "--action needs a value"},
      {{"--in"}, "--in needs a value"},
      {{"--out="}, "--out needs a name"},
      {{"--in", std::string(4096, 'a')},
       "--in is longer than the system's limit of 4095 characters"},
      {{"--force"}, "unknown option '--force'"},
      {{"--input", "a"}, "unknown option '--input'"},
      {{"--mirror=yes"}, "--mirror takes no value"},
      {{"one", "two"}, "only one environment file name may be given"},
      {{"--rotate", "360"}, "--rotate takes degrees from 0 up to (not including) 360, not '360'"},
      {{"--svg"}, "--svg needs a value"},
      {{"--svg="}, "--svg needs a name"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parse_command_line(c.arguments, line, error)) << c.error;
    // The whole message is compared, so rewording a refusal means changing its row here too.
    EXPECT_EQ(error, c.error);
  }
}

// What --show-settings prints reads back as the same settings, so a shown
// line can be pasted into a command line.
TEST(CommandLine, ShownSettingsReadBackTheSame) {
  Environment e;
  e.in_format.int_digits = 4;
  e.in_format.dec_digits = 4;
  e.in_format.zero_suppression = ZeroSuppression::trailing;
  e.in_format.units = Units::mm;
  e.out_format.zero_suppression = ZeroSuppression::all;
  e.out_format.coordinate_mode = CoordinateMode::incremental;
  e.out_block_end = 3;
  e.output_options = option_d | option_comments | option_arcs;
  e.chord_angle.degrees = 7.5;
  e.arc_mode = ArcMode::full_circle;
  e.d03_modal = 1;
  // 0.1f has no exact binary form, so the exact comparison of x_offset below holds only if the
  // shown text has enough digits to give the same float again.
  e.x_offset = 0.1f;
  e.y_offset = -2.5f;
  e.rotation.degrees = 45.5;
  e.mirror = 1;
  e.scale_x = 1.5;
  e.scale_y = 2;
  e.d_code_map[11] = 20;
  for (int d = 30; d <= 39; ++d) e.d_code_map[d] = 0;
  // D codes 40 to 44 become 140 to 144, a run whose targets rise in step; 45 and 46 share the
  // target 12, which must start a new run.
  for (int d = 40; d <= 44; ++d) e.d_code_map[d] = static_cast<int16_t>(d + 100);
  e.d_code_map[45] = 12;
  e.d_code_map[46] = 12;
  std::strcpy(e.in_file_name, "*.gbr");
  e.action = Action::inspect;

  std::vector<std::string> arguments;
  for (const std::string& shown : settings_lines(e)) {
    // Only the first space separates option from value, so a value with spaces stays one argument.
    // A line without a space is a flag and adds just its name.
    const std::size_t space = shown.find(' ');
    arguments.push_back(shown.substr(0, space));
    if (space != std::string::npos) arguments.push_back(shown.substr(space + 1));
  }
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parse_command_line(arguments, line, error)) << error;
  Environment back;
  line.apply(back);
  EXPECT_EQ(settings_lines(back), settings_lines(e));
  // Compares the map entry by entry, beyond the shown text, so a wrongly expanded range is
  // reported with its D code.
  for (int d = 0; d < d_code_count; ++d) EXPECT_EQ(back.d_code_map[d], e.d_code_map[d]) << d;
  EXPECT_EQ(back.x_offset, e.x_offset);
  // The test never sets rotation_class; apply derives it from the 45.5 degrees.
  EXPECT_EQ(back.rotation_class, 4);
  // Pins the compact form of the map: runs with one target are written "30-39=0", rising runs
  // "40-44=140-144".
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "11=20,30-39=0,40-44=140-144,45-46=12"),
            arguments.end());
}

}  // namespace
}  // namespace convert
