// convert's full-screen program driven by scripted keys on the cell buffer:
// start-up, the main menu, the transformation menu, the D Code screens and
// the shell, each run until the script ends or Esc ends the program.
#include "convert/app/convert_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "convert/app/convert_session.h"
#include "convert/app/d_code_screens.h"
#include "convert/app/main_menu.h"
#include "convert/app/preview_screen.h"
#include "convert/app/transform_menu.h"
#include "tests/support/test_backends.h"
#include "tests/support/test_support.h"
#include "textui/form.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace {

namespace tt = test_support;
convert::Environment& environment = convert::session.environment;

// D Codes 10 and 11 used, and 150, 151, 152 flashed once each.
constexpr const char* five_d_codes =
    "G54D10*\nX1000Y1000D03*\nG54D11*\nX2000Y1000D02*\nX3000Y1000D01*\n"
    "G54D150*\nX3000Y2000D03*\nG54D151*\nX4000Y2000D03*\nG54D152*\nX5000Y2000D03*\nM02*\n";

const std::vector<tt::Tone> beep_tones{{440, 55}, {880, 165}};

using test_support::read_file;
using test_support::write_file;

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

class ConvertProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    setenv("PATH", (directory_ / "nowhere").c_str(), 1);
    tt::use_test_backends();
    textui::ui_state.form.edit_mode = false;
    textui::ui_state.form.insert_mode = false;
  }

  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("COMSPEC");
    textui::reset_message_routes();
  }

  // Starts the program with the keys scripted so far and runs it until the
  // script ends (false) or Esc ends the program (true).
  bool run(const char* name = nullptr) {
    convert::start_up(name);
    try {
      convert::screen_loop();
    } catch (const tt::ScriptExhausted&) {
      return false;
    } catch (const tt::ProgramEnded&) {
      return true;
    }
  }

  static std::string message_line() { return trimmed(tt::row_text(23)); }

  // Types name into the Aperture Table field of F10, then the key given.
  static void script_aperture_table(const char* name, std::uint16_t then) {
    tt::script_keys({textui::key_f10, textui::key_down});  // from the button to the table
    tt::script_text(name);
    tt::script_keys({textui::key_enter, then});
  }

  test_support::TemporaryDirectory temporary_{"convert-screens"};
  const std::filesystem::path directory_ = temporary_.path();
  test_support::CurrentDirectory current_{directory_};
  std::string saved_path_;
};

TEST_F(ConvertProgram, StartsWithDefaultsAndNoMessageWithoutEnvironmentFile) {
  EXPECT_FALSE(run());
  EXPECT_EQ(message_line(), "");
  EXPECT_EQ(convert::session.environment_path, "CONVERT.CNV");
  EXPECT_EQ(trimmed(tt::row_text(0)),
            "P h o t o p l o t   T o o l   S e t   " PHOTOPLOT_SPACED_VERSION "   C O N V E R T");
  EXPECT_EQ(trimmed(tt::row_text(1)), "P h o t o p l o t   F o r m a t   C o n v e r t e r");
  EXPECT_EQ(tt::row_text(24, 2, 76), convert::key_line_text);
  // The cursor waits in the input file field.
  EXPECT_EQ(textui::cursor_row(), 10);
  EXPECT_EQ(textui::cursor_col(), 1);

  // Where the table puts each field, seen by a caption or value it draws.
  struct Placed {
    int row, col;
    const char* text;
  };
  const Placed placed[] = {
      {3, 13, "I N P U T"},
      {3, 58, "O U T P U T"},
      // Field 0 and 1, the file names.
      {10, 1, "in.pho"},
      {10, 46, "out.pho"},
      // 2, the action.
      {9, 35, "Convert"},
      {11, 36, "Split"},
      // 3 and 4, zero suppression.
      {5, 1, "Trailing"},
      {6, 2, "Leading"},
      {5, 47, "Trailing"},
      {7, 50, "All"},
      // 5 to 8, the digits: up to 5 integer and 6 decimal digits.
      // clang-format off
      {13, 2, "m"}, {15, 2, "0"}, {20, 2, "5"}, {13, 7, "n"}, {15, 7, "0"}, {21, 7, "6"},
      {13, 69, "m"}, {13, 74, "n"}, {20, 69, "5"}, {21, 74, "6"},
      // clang-format on
      // 9, input units.
      {5, 26, "Inch"},
      {6, 27, "MM"},
      // 10, the output options with their descriptions.
      {14, 36, "-"},
      {14, 40, "+"},
      {14, 43, "D"},
      {21, 43, "Arcs"},
      // 11 and 12, block ends.
      {16, 15, "EOB"},
      {18, 16, "*"},
      {21, 15, "LF"},
      {16, 60, "EOB"},
      {19, 61, "$"},
      // 13 and 14, coordinate modes; 15, output units.
      {5, 58, "Incremental"},
      {6, 59, "Absolute"},
      {5, 12, "Incremental"},
      {5, 72, "Inch"},
      // 16, arcs; 17, D03 modal.
      {13, 23, "Arcs"},
      {15, 21, "Quadrant"},
      {16, 24, "360"},
      {19, 21, "D03 Modal"},
      {21, 22, "No"},
      {21, 27, "Yes"},
  };
  for (const Placed& p : placed) {
    EXPECT_EQ(tt::row_text(p.row, p.col, static_cast<int>(std::string(p.text).size())), p.text)
        << "row " << p.row << " column " << p.col;
  }
  // The defaults are the highlighted choices: Leading, Absolute, Inch, 2 and 3, "*".
  const int highlight = textui::ui_state.screen.attr_table[textui::role_highlight];
  for (auto [row, col] : {std::pair{6, 1}, {6, 58}, {6, 12}, {5, 26}, {17, 1}, {18, 6}, {18, 15}}) {
    EXPECT_EQ(tt::attr_at(row, col), highlight) << "row " << row << " column " << col;
  }
}

TEST_F(ConvertProgram, StartsWithTheEnvironmentFileFoundOnPath) {
  const std::filesystem::path settings = directory_ / "settings";
  std::filesystem::create_directory(settings);
  write_file(settings / "CONVERT.CNV",
             "[Convert Environment V2\r\n2 4 1 board.pho\r\n3 3 4 board.gbr\r\n");
  setenv("PATH", ("/nonexistent:" + settings.string()).c_str(), 1);
  EXPECT_FALSE(run());
  // The file stops early, so nothing is reported loaded; a whole one is.
  EXPECT_EQ(message_line(), "");
  write_file(settings / "CONVERT.CNV",
             "[Convert Environment V2\r\n2 4 1 board.pho\r\n3 3 4 board.gbr\r\n"
             "0.0 0.0 0\r\n1.0 1.0 0 0 0\r\n0 0 0 0.0 10.0\r\n0 0\r\n0\r\n");
  EXPECT_FALSE(run());
  EXPECT_EQ(message_line(),
            "Environment loaded from '" + (settings / "CONVERT.CNV").string() + "'");
  EXPECT_EQ(tt::row_text(10, 1, 9), "board.pho");
  EXPECT_EQ(tt::row_text(10, 46, 9), "board.gbr");
}

TEST_F(ConvertProgram, F1OnTheMainMenuKeepsTheFieldAndTheActionsMessages) {
  write_file("in.pho", five_d_codes);
  tt::script_keys({textui::key_right, textui::key_right, textui::key_f1});
  EXPECT_FALSE(run());
  EXPECT_EQ(convert::session.current_screen, convert::main_menu_screen);
  EXPECT_EQ(convert::session.main_menu_current, 1);  // the output file field, as before F1
  EXPECT_EQ(message_line(),
            convert::session.engine.report.summary_line() + ", 1 read back and verified");
  EXPECT_EQ(convert::session.engine.report.summary_line(),
            "1 traces (H=1 V=0 45s=0 other=0), 4 pads in 1 file(s)");
  EXPECT_FALSE(read_file("out.pho").empty());
  EXPECT_NE(read_file("report.cvt").find("Highest DC=152"), std::string::npos);
}

// A word on the output stays on the message line in place of the summary,
// for that action only.
TEST_F(ConvertProgram, F1LeavesAWarningOfTheActionOnTheMessageLine) {
  write_file("in.pho", "%FSLAX23Y23*%\nD10*\nX1000Y1000D02*\nX2000D01*\nM02*\n");
  tt::script_keys({textui::key_f1});
  EXPECT_FALSE(run());
  EXPECT_EQ(message_line(),
            "File 'in.pho' has %FS: its format and apertures are left out; --options % keeps");
  EXPECT_EQ(convert::session.engine.report.summary_line(),
            "1 traces (H=1 V=0 45s=0 other=0), 0 pads in 1 file(s)");

  std::filesystem::remove("out.pho");
  write_file("in.pho", five_d_codes);
  tt::script_keys({textui::key_f1});
  EXPECT_FALSE(run());
  EXPECT_EQ(message_line(),
            "1 traces (H=1 V=0 45s=0 other=0), 4 pads in 1 file(s), 1 read back and verified");
}

// F1 with the table of F10: a bad table is said on the message line and
// nothing is written; a good one gives each used D Code its definition.
TEST_F(ConvertProgram, F1ConvertsWithTheApertureTableOfF10) {
  write_file("in.pho", five_d_codes);
  write_file("bad.apt", "units inch\nD10 C 0.01\nD11 T 0.02\n");
  script_aperture_table("bad.apt", textui::key_f1);
  EXPECT_FALSE(run());
  EXPECT_EQ(message_line(), "bad.apt line 3: Unknown shape. Line=D11 T 0.02");
  EXPECT_EQ(tt::tones(), beep_tones);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "out.pho"));
  EXPECT_FALSE(std::filesystem::exists(directory_ / "report.cvt"));

  write_file("good.apt",
             "units mm\nD10 C 0.254\nD11 C 0.508\nD150 R 1X2\nD151 O 1X2\n"
             "D152 P 1X6\n");
  script_aperture_table("good.apt", textui::key_f1);
  EXPECT_FALSE(run());
  EXPECT_EQ(message_line(),
            "1 traces (H=1 V=0 45s=0 other=0), 4 pads in 1 file(s), 1 read back and verified");
  EXPECT_EQ(read_file("out.pho").rfind("%FSLAX23Y23*%%MOIN*%%ADD10C,0.01*%%ADD11C,0.02*%"
                                       "%ADD150R,0.0393700787X0.0787401575*%",
                                       0),
            0u)
      << read_file("out.pho");
}

TEST_F(ConvertProgram, F7ReadsWithoutWritingOrTouchingTheCounts) {
  write_file("in.pho", five_d_codes);
  tt::script_keys({textui::key_f1, textui::key_f7});
  EXPECT_FALSE(run());
  EXPECT_EQ(convert::session.current_screen, convert::preview_screen);
  EXPECT_EQ(convert::session.engine.report.summary_line(),
            "1 traces (H=1 V=0 45s=0 other=0), 4 pads in 1 file(s)")
      << "the counts screen keeps the action's counts";

  std::filesystem::remove("out.pho");
  std::filesystem::remove("report.cvt");
  // A line along the bottom and one flash, alone in its cell, at the top left.
  write_file("in.pho", "X0Y0D02*X1000Y0D01*X0Y500D03*");
  tt::script_keys({textui::key_f7});
  EXPECT_FALSE(run());
  EXPECT_FALSE(std::filesystem::exists("out.pho"));
  EXPECT_FALSE(std::filesystem::exists("report.cvt"));
  EXPECT_EQ(trimmed(tt::row_text(0)),
            "in.pho: Plot corners: (0.000,0.000) --- (1.000,0.500) inches. Highest DC=10");
  // Each cell with ink shows braille on a UTF-8 terminal, "#" or "." elsewhere.
  int lines = 0, lone = 0;
  for (int row = 1; row <= 22; ++row) {
    for (int column = 0; column < textui::screen_cols; ++column) {
      const char stand_in = static_cast<char>(textui::cell_char(textui::read_cell(row, column)));
      const char32_t glyph = textui::cell_unicode(row, column);
      if (stand_in == '#' || stand_in == '.') {
        EXPECT_EQ(glyph & 0xFF00, 0x2800u) << row << "," << column;
      }
      lines += stand_in == '#';
      lone += stand_in == '.';
    }
  }
  EXPECT_EQ(lines, 79);  // the whole width, two dots a cell, but for the origin
  EXPECT_EQ(lone, 1);
  int origin = 0;
  for (int row = 1; row <= 22; ++row) {
    if (tt::row_text(row, 0, 1) == "+") {
      ++origin;
      EXPECT_EQ(tt::attr_at(row, 0), textui::ui_state.screen.attr_table[textui::role_heading]);
    }
  }
  EXPECT_EQ(origin, 1) << "the origin, at the line's left end";
  EXPECT_EQ(tt::row_text(23, 19, 42), "+/-=Zoom;Arrows=Pan;Home=Fit;Esc=Main menu");

  // Esc goes back to the main menu, not out of the program.
  tt::script_keys({textui::key_f7, textui::key_esc});
  EXPECT_FALSE(run());
  EXPECT_EQ(convert::session.current_screen, convert::main_menu_screen);
}

// F7 draws with the table of F10; a table it cannot read is said in place
// of the picture.
TEST_F(ConvertProgram, F7ReadsWithTheApertureTable) {
  write_file("in.pho", five_d_codes);
  write_file("bad.apt", "units inch\nD10 C\n");
  script_aperture_table("bad.apt", textui::key_f7);
  EXPECT_FALSE(run());
  EXPECT_EQ(convert::session.current_screen, convert::preview_screen);
  bool said = false;
  for (int row = 1; row <= 22; ++row) {
    said =
        said || trimmed(tt::row_text(row)) == "bad.apt line 2: Missing aperture size. Line=D10 C";
  }
  EXPECT_TRUE(said);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "report.cvt"));
}

TEST_F(ConvertProgram, F1AnswersByScreen) {
  write_file("in.pho", five_d_codes);
  convert::start_up(nullptr);
  environment.action = convert::Action::inspect;  // no output, so no overwrite question
  const struct {
    convert::ScreenOperation screen;
    int answer;
  } cases[] = {{convert::main_menu_screen, 0},
               {convert::counts_screen, 1},
               {convert::transcoding_screen, 1},
               {convert::transform_screen, 1}};
  for (const auto& c : cases) {
    convert::session.current_screen = c.screen;
    textui::ui_state.keys.key_code = textui::key_f1;
    EXPECT_EQ(convert::convert_key_handler(), c.answer);
    EXPECT_EQ(convert::session.current_screen, c.screen);
  }
}

TEST_F(ConvertProgram, F1OnTheCountsScreenRebuildsItWithTheNewCounts) {
  write_file("in.pho", five_d_codes);
  tt::script_keys({textui::key_f6});
  EXPECT_FALSE(run());
  // Before any action: zero counts and no corners line.
  EXPECT_EQ(tt::row_text(4, 16, 15), "11 :0     0    ");
  EXPECT_EQ(trimmed(tt::row_text(22)), "");

  tt::script_keys({textui::key_f6, textui::key_f1});
  EXPECT_FALSE(run());
  EXPECT_EQ(convert::session.current_screen, convert::counts_screen);
  EXPECT_EQ(trimmed(tt::row_text(0, 0, 69)),
            "Counts of D Codes used for traces (left) and pads (right)");
  EXPECT_EQ(tt::row_text(4, 0, 15), "10 :0     1    ");
  EXPECT_EQ(tt::row_text(4, 16, 15), "11 :1     0    ");
  EXPECT_EQ(tt::attr_at(4, 16), textui::ui_state.screen.attr_table[textui::role_highlight]);
  EXPECT_EQ(tt::attr_at(4, 32),
            textui::ui_state.screen.attr_table[textui::role_normal]);  // D12 unused
  EXPECT_EQ(trimmed(tt::row_text(22)), convert::session.engine.report.corners_line());
  EXPECT_EQ(
      tt::attr_at(22, textui::centre_col(convert::session.engine.report.corners_line().c_str())),
      textui::ui_state.screen.attr_table[textui::role_caption]);
}

TEST_F(ConvertProgram, F3ReturnsToTheFieldLastUsed) {
  tt::script_keys({textui::key_right, textui::key_right, textui::key_f10, textui::key_f3});
  EXPECT_FALSE(run());
  EXPECT_EQ(convert::session.current_screen, convert::main_menu_screen);
  EXPECT_EQ(textui::cursor_row(), 10);
  EXPECT_EQ(textui::cursor_col(), 46);
}

TEST_F(ConvertProgram, F10OpensOnSaveEnvironmentFirstAndOnTheLastFieldAfter) {
  tt::script_keys({textui::key_f10, textui::key_enter});
  EXPECT_FALSE(run());
  EXPECT_EQ(trimmed(tt::row_text(0)), "P l o t   T r a n s f o r m a t i o n s");
  EXPECT_EQ(textui::cursor_row(), 11);  // the button's caption line
  EXPECT_EQ(textui::cursor_col(), 6);
  const std::string saved = (directory_ / "CONVERT.CNV").string();
  EXPECT_EQ(message_line(), "Saved to 'CONVERT.CNV'");
  EXPECT_EQ(read_file(saved).substr(0, 25), "[Convert Environment V2\r\n");

  // Up to X Offset, away and back: the cursor comes back to X Offset.
  tt::script_keys({textui::key_f10, textui::key_up, textui::key_f3, textui::key_f10});
  EXPECT_FALSE(run());
  EXPECT_EQ(textui::cursor_row(), 5);
  EXPECT_EQ(textui::cursor_col(), 10);
}

TEST_F(ConvertProgram, TheApertureTableIsAFieldOfF10SavedWithTheEnvironment) {
  tt::script_keys({textui::key_f10, textui::key_down});  // from the button to the table
  tt::script_text("a b");
  tt::script_key(textui::key_enter);
  tt::script_text("ekf.gap");
  tt::script_key(textui::key_enter);
  tt::script_keys({textui::key_up, textui::key_up, textui::key_left, textui::key_enter});
  EXPECT_FALSE(run());
  EXPECT_EQ(tt::tones(), beep_tones) << "a name with a blank is refused";
  EXPECT_STREQ(environment.aperture_table, "ekf.gap");
  EXPECT_EQ(trimmed(tt::row_text(19, 6, 30)), "Aperture Table");
  EXPECT_EQ(tt::row_text(21, 6, 7), "ekf.gap");
  EXPECT_EQ(message_line(), "Saved to 'CONVERT.CNV'");
  const std::string saved = read_file((directory_ / "CONVERT.CNV").string());
  EXPECT_TRUE(saved.ends_with("\r\n0\r\nApertures ekf.gap\r\n")) << saved;
}

TEST_F(ConvertProgram, AFailedSaveSaysSoAndKeepsTheSettings) {
  tt::script_keys({textui::key_f10, textui::key_enter});
  EXPECT_FALSE(run("/nonexistent-convert-dir/job"));
  EXPECT_EQ(message_line(), "Can't write file '/nonexistent-convert-dir/job.CNV'");
  EXPECT_EQ(tt::tones(), beep_tones);
}

TEST_F(ConvertProgram, RotationIsTestedAndClassified) {
  struct Case {
    const char* typed;
    double degrees;
    int rotation_class;
    bool refused;
  } cases[] = {{"360", 0.0, 0, true},
               {"-1", 0.0, 0, true},
               {"90.5", 90.5, 4, false},
               {"270", 270.0, 3, false},
               {"0", 0.0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    tt::clear_tones();
    tt::script_keys({textui::key_f10, textui::key_right});  // button to Rotate (deg)
    tt::script_text(c.typed);
    tt::script_key(textui::key_enter);
    EXPECT_FALSE(run());
    EXPECT_EQ(environment.rotation.degrees, c.degrees);
    EXPECT_EQ(environment.rotation_class, c.rotation_class);
    EXPECT_EQ(tt::tones().empty(), !c.refused);
    EXPECT_EQ(trimmed(tt::row_text(11, 26, 12)), c.refused ? "0" : c.typed);
  }
  EXPECT_DOUBLE_EQ(environment.rotation.sine, std::sin(0.0));
  // 90.5 brings the trigonometry up to date.
  tt::script_keys({textui::key_f10, textui::key_right});
  tt::script_text("90.5");
  tt::script_key(textui::key_enter);
  run();
  EXPECT_DOUBLE_EQ(environment.rotation.sine, std::sin(90.5 * convert::DEG_TO_RAD));
}

TEST_F(ConvertProgram, ScaleAndChordAngleAreTested) {
  struct Case {
    std::vector<std::uint16_t> path;  // from the button to the field
    const char* typed;
    double expected;
    double convert::Environment::*scale;
  };
  // Scale X: button, Right to rotation, Up to Y Offset, Right to Scale X.
  const std::vector<std::uint16_t> to_scale_x{textui::key_right, textui::key_up, textui::key_right};
  const std::vector<std::uint16_t> to_scale_y{textui::key_right, textui::key_up, textui::key_right,
                                              textui::key_right};
  const Case cases[] = {{to_scale_x, "-1", 1.0, &convert::Environment::scale_x},
                        {to_scale_x, "abc", 1.0, &convert::Environment::scale_x},
                        {to_scale_x, "2.5", 2.5, &convert::Environment::scale_x},
                        {to_scale_y, "0", 1.0, &convert::Environment::scale_y},
                        {to_scale_y, "0.25", 0.25, &convert::Environment::scale_y},
                        {to_scale_x, "nan", 1.0, &convert::Environment::scale_x},
                        {to_scale_x, "inf", 1.0, &convert::Environment::scale_x},
                        {to_scale_y, "1e30", 1.0, &convert::Environment::scale_y}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    tt::script_key(textui::key_f10);
    for (auto key : c.path) tt::script_key(key);
    tt::script_text(c.typed);
    tt::script_key(textui::key_enter);
    EXPECT_FALSE(run());
    EXPECT_EQ(environment.*c.scale, c.expected);
  }

  for (auto [typed, expected] : {std::pair{"90", 90.0}, {"91", 10.0}, {"0", 0.0}}) {
    SCOPED_TRACE(typed);
    tt::script_keys({textui::key_f10, textui::key_right, textui::key_down});  // to Chord Angle
    tt::script_text(typed);
    tt::script_key(textui::key_enter);
    EXPECT_FALSE(run());
    EXPECT_EQ(environment.chord_angle.degrees, expected);
    EXPECT_DOUBLE_EQ(environment.chord_angle.sine, std::sin(expected * convert::DEG_TO_RAD));
  }
}

// An offset is refused with the beep at entry only when it is no finite
// number its field can hold; the old value then stays. Beyond what the
// output format writes it is taken: the plot it moves may still fit.
// Letters set it to 0.
TEST_F(ConvertProgram, OffsetsThatAreNoFiniteNumberAreRefused) {
  // clang-format off
  for (auto [typed, expected, beeps] :
       {std::tuple{"12.5", 12.5f, false}, {"-99.5", -99.5f, false}, {"nan", 0.0f, true},
        {"inf", 0.0f, true}, {"-inf", 0.0f, true}, {"1e39", 0.0f, true},
        {"1e30", 1e30f, false}, {"100", 100.0f, false}, {"-120", -120.0f, false},
        {"abc", 0.0f, false}}) {
    // clang-format on
    SCOPED_TRACE(typed);
    tt::clear_tones();
    tt::script_keys({textui::key_f10, textui::key_up});  // from the button to X Offset
    tt::script_text(typed);
    tt::script_key(textui::key_enter);
    EXPECT_FALSE(run());
    EXPECT_EQ(environment.x_offset, expected);
    EXPECT_EQ(tt::tones().empty(), !beeps);
  }
}

// An offset as large as the output's reach (100 inches in 2.3) moves a
// plot that lies beyond it back into it: F1 converts with it.
TEST_F(ConvertProgram, F1ConvertsWithAnOffsetBeyondTheOutputsReach) {
  write_file("in.pho", "X-99000Y0D02*X-98500Y500D01*M02*\n");
  tt::script_keys({textui::key_f10, textui::key_up});  // from the button to X Offset
  tt::script_text("100");
  tt::script_keys({textui::key_enter, textui::key_f1});
  EXPECT_FALSE(run());
  EXPECT_EQ(environment.x_offset, 100.0f);
  EXPECT_EQ(message_line(),
            "1 traces (H=0 V=0 45s=1 other=0), 0 pads in 1 file(s), 1 read back and verified");
  EXPECT_EQ(read_file("out.pho"), "*D10*X1000D2*X1500Y500D1*M02*");
}

TEST_F(ConvertProgram, F9ShowsTheHelpTextPageByPage) {
  struct Line {
    int row, col;
    const char* text;
    std::uint8_t attr;
  };
  const struct {
    int pages_on;
    std::vector<Line> lines;
    const char* status;
  } pages[] = {
      {0,
       {{2, 0, " G E N E R A L    K E Y S:", 0x0E},
        {3, 0, "       Esc", 0x07},
        {3, 16, "Quit (return to DOS)", 0x07},
        {5, 16, "insert/overwrite, \"Delete\" deletes next character", 0x07},
        {11, 8, "F1", 0x07},
        {11, 16, "Perform the action selected in the action box", 0x07},
        {18, 0, "I n   F 5   M e n u:", 0x0E},
        {20, 0, "     Alt-D", 0x07}},
       "                                     H E L P                  Esc PgDn"},
      {1,
       {{2, 16, "   O U T P U T   O P T I O N S   B O X:", 0x0E},
        {3, 16, "\"-\" Selected        \"+\" Selected", 0x02},
        {4, 9, "D", 0x07},
        {11, 38, "and ends with a \"%\" character is a comment", 0x07},
        {17, 0, "Plot transformations are done in following order:", 0x07},
        {21, 8, "4)  Scale", 0x07}},
       "                                     H E L P                  Esc PgDn PgUp Home"},
      {2,
       {{1, 0, "The \"Arcs\" box in the Main menu should be set to \"Quadrant\", unless the input",
         0x07},
        {8, 0, "The extension must be \".CNV\". The default name is \"CONVERT\".", 0x07},
        {10, 0, "(REPORT.CVT).", 0x07},
        {13, 0, "F7 shows a picture of what the output will hold: the first input file is read",
         0x07},
        {16, 0, "to the Main menu. A \"+\" in yellow marks the origin of the output.", 0x07}},
       "                                     H E L P                  Esc      PgUp Home"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.pages_on);
    tt::script_key(textui::key_f9);
    for (int i = 0; i < page.pages_on; ++i) tt::script_key(textui::key_pgdn);
    EXPECT_FALSE(run());
    for (const Line& line : page.lines) {
      EXPECT_EQ(tt::row_text(line.row, line.col, static_cast<int>(std::string(line.text).size())),
                line.text)
          << "row " << line.row;
      EXPECT_EQ(tt::attr_at(line.row, line.col + 1), line.attr) << "row " << line.row;
    }
    EXPECT_EQ(tt::row_text(24).substr(0, std::string(page.status).size()), page.status);
  }
  // Esc leaves the help for the screen it was called from, rebuilt.
  tt::script_keys({textui::key_f6, textui::key_f9, textui::key_esc});
  EXPECT_FALSE(run());
  EXPECT_EQ(trimmed(tt::row_text(0, 0, 69)),
            "Counts of D Codes used for traces (left) and pads (right)");
}

TEST_F(ConvertProgram, EscInsideAnEditOnlyCancelsIt) {
  tt::script_text("xyz");
  tt::script_keys({textui::key_esc, textui::key_esc});
  EXPECT_TRUE(run());
  EXPECT_EQ(tt::script_left(), 0u);  // the first Esc did not end the program
  EXPECT_STREQ(environment.in_file_name, "in.pho");
}

TEST_F(ConvertProgram, FileNameFieldsRefuseNamesTheEnvironmentFileCannotHold) {
  for (const char* typed : {"   ", "a b"}) {
    SCOPED_TRACE(typed);
    tt::clear_tones();
    tt::script_text(typed);
    tt::script_key(textui::key_enter);
    tt::script_keys({textui::key_right, textui::key_right});  // to the output name
    tt::script_text(typed);
    tt::script_key(textui::key_enter);
    EXPECT_FALSE(run());
    EXPECT_STREQ(environment.in_file_name, "in.pho");
    EXPECT_STREQ(environment.out_file_name, "out.pho");
    EXPECT_EQ(tt::tones().size(), 2 * beep_tones.size());
    EXPECT_EQ(tt::row_text(10, 46, 7), "out.pho");
  }
  tt::script_text("job.gbr");
  tt::script_key(textui::key_enter);
  EXPECT_FALSE(run());
  EXPECT_STREQ(environment.in_file_name, "job.gbr");
}

TEST_F(ConvertProgram, AutoTranscodingRenumbersTheUsedCodesIntoFreeOnes) {
  write_file("in.pho", five_d_codes);
  tt::script_keys(
      {textui::key_f1, textui::key_f5, textui::key_alt_a, textui::key_enter, textui::key_enter});
  EXPECT_FALSE(run());
  EXPECT_EQ(environment.d_code_map[150], 12);
  EXPECT_EQ(environment.d_code_map[151], 13);
  EXPECT_EQ(environment.d_code_map[152], 14);
  EXPECT_EQ(environment.d_code_map[10], 10);
  EXPECT_EQ(environment.d_code_map[153], 153);
  EXPECT_EQ(message_line(), "From 100-999 to 10-99: 3 D Codes transcoded");
  // The screen was rebuilt: its page of D Codes 4..99 shows the corners line
  // and the used D Code 10 highlighted.
  EXPECT_EQ(convert::session.current_screen, convert::transcoding_screen);
  EXPECT_EQ(tt::row_text(4, 0, 11), "D10 : 10   ");
  EXPECT_EQ(tt::attr_at(4, 16), textui::ui_state.screen.attr_table[textui::role_highlight]);
  EXPECT_EQ(tt::row_text(4, 32, 11), "D12 : 12   ");
  EXPECT_EQ(tt::attr_at(4, 32), textui::ui_state.screen.attr_table[textui::role_normal]);
  EXPECT_EQ(trimmed(tt::row_text(1)),
            "4-999; 0=Delete; Alt-A=Auto transcode; Alt-D=Don't transcode");
}

TEST_F(ConvertProgram, TooFewFreeTargetsStopTheTranscoding) {
  write_file("in.pho", five_d_codes);
  tt::script_keys({textui::key_f1, textui::key_f5, textui::key_alt_a, textui::key_enter});
  tt::script_text("11-13");  // 11 is used: 150 takes 12, 151 takes 13, 152 finds none
  tt::script_key(textui::key_enter);
  EXPECT_FALSE(run());
  EXPECT_EQ(environment.d_code_map[150], 12);
  EXPECT_EQ(environment.d_code_map[151], 13);
  EXPECT_EQ(environment.d_code_map[152], 152);
  EXPECT_EQ(message_line(), "Couldn't transcode starting at D Code 152");
  EXPECT_EQ(convert::session.transcode_to, (convert::DCodeRange{11, 13}));
}

TEST_F(ConvertProgram, ARangeThatIsNotValidChangesNothing) {
  for (const char* typed : {"200-100", "5-1000", "3-10", "abc", "100", "99999999999-5"}) {
    SCOPED_TRACE(typed);
    tt::clear_tones();
    tt::script_keys({textui::key_f5, textui::key_alt_a});
    tt::script_text(typed);
    tt::script_key(textui::key_enter);
    EXPECT_FALSE(run());
    EXPECT_EQ(message_line(), "Error: Not a valid range");
    EXPECT_EQ(tt::tones(), beep_tones);
    EXPECT_EQ(convert::session.transcode_from, convert::transcode_from_start);
  }
  // Esc as the first key asks nothing more and says nothing.
  tt::script_keys({textui::key_f5, textui::key_alt_a, textui::key_esc});
  EXPECT_FALSE(run());
  EXPECT_EQ(message_line(), "");
  EXPECT_EQ(convert::session.current_screen, convert::transcoding_screen);
}

TEST_F(ConvertProgram, HomeGoesToTheHighestUsedDCodeOrTo4) {
  write_file("in.pho", five_d_codes);
  tt::script_keys({textui::key_f5, textui::key_home});
  EXPECT_FALSE(run());
  EXPECT_EQ(convert::session.list_cursor, 4);
  EXPECT_EQ(textui::cursor_row(), 2);
  EXPECT_EQ(textui::cursor_col(), 4 * 16 + 6);

  tt::script_keys({textui::key_f1, textui::key_f5, textui::key_home});
  EXPECT_FALSE(run());
  EXPECT_EQ(convert::session.list_cursor, 152);
  EXPECT_EQ(tt::row_text(0, 69, 11), "+- for more");
}

TEST_F(ConvertProgram, TheShellComesBackToTheSameScreenAndBeepsWhenItCannotStart) {
  struct Case {
    const char* comspec;
    bool beeps;
  } cases[] = {{"/nonexistent/command.com", true}, {"/bin/true", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec);
    setenv("COMSPEC", c.comspec, 1);
    tt::clear_tones();
    const int suspends = tt::suspends();
    tt::script_keys({textui::key_f5, textui::key_right, textui::key_ctrl_enter});
    EXPECT_FALSE(run());
    EXPECT_EQ(tt::suspends(), suspends + 1);
    EXPECT_EQ(tt::tones().empty(), !c.beeps);
    EXPECT_EQ(convert::session.current_screen, convert::transcoding_screen);
    EXPECT_EQ(convert::session.list_cursor, 11);
    EXPECT_EQ(textui::cursor_row(), 4);  // on the value of D11
    EXPECT_EQ(textui::cursor_col(), 16 + 6);
    EXPECT_EQ(trimmed(tt::row_text(0, 0, 69)), "D   C o d e   T r a n s c o d i n g");
  }
}

TEST_F(ConvertProgram, AnyKeysAndMouseInputInAnyOrderKeepTheSettingsValid) {
  write_file("in.pho", five_d_codes);
  setenv("COMSPEC", "/bin/true", 1);
  // Every key the screens know, and some they do not.
  // clang-format off
  const std::uint16_t keys[] = {
      textui::key_esc, textui::key_ctrl_enter, textui::key_f1, textui::key_f3, textui::key_f5,
      textui::key_f6, textui::key_f9, textui::key_f10, textui::key_enter, textui::key_up,
      textui::key_down, textui::key_left, textui::key_right, textui::key_pgup, textui::key_pgdn,
      textui::key_home, textui::key_end, textui::key_insert, textui::key_delete,
      textui::key_backspace, textui::key_alt_e, textui::key_alt_x, textui::key_alt_b,
      textui::key_alt_a, textui::key_alt_d, textui::key_alt_m, textui::key_ctrl_b,
      textui::key_keypad_plus, textui::key_keypad_minus, textui::key_tab,
      0x0231 /* 1 */, 0x0D3D /* = */, 0x092A /* * */, 0x0C2D /* - */, 0x1E61 /* a */,
      0x1559 /* Y */, 0x3400 /* . */, 0x0000, 0xFFFF};
  // clang-format on
  std::mt19937 random(20261218);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 400; ++i) {
      if (random() % 8 == 0) {  // the mouse: presses and movements of any size
        const unsigned bits[] = {textui::mouse_moved, textui::mouse_left_press,
                                 textui::mouse_right_press, textui::mouse_middle_press};
        tt::script_mouse(bits[random() % 4], static_cast<int>(random() % 201) - 100,
                         static_cast<int>(random() % 201) - 100);
      } else {
        tt::script_key(keys[random() % std::size(keys)]);
      }
    }
    run();  // ends with the script or with an Esc
    for (int d = 4; d <= 999; ++d) {
      const int mapped = environment.d_code_map[d];
      ASSERT_TRUE(mapped == 0 || (mapped >= 4 && mapped <= 999)) << d << " -> " << mapped;
    }
    EXPECT_LE(static_cast<int>(environment.action), 2);
    EXPECT_LE(static_cast<int>(environment.out_format.zero_suppression), 2);
    EXPECT_LE(environment.in_block_end, 3);
    EXPECT_NE(environment.in_file_name[0], '\0');
    EXPECT_GT(environment.scale_x, 0.0);
    EXPECT_TRUE(environment.rotation.degrees >= 0.0 && environment.rotation.degrees < 360.0);
  }
}

}  // namespace
