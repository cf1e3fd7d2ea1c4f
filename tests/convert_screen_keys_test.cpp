// convert's full screen tried key by key in a real terminal (tmux at 80x25),
// also without colours and as a VT100: the lists' paging keys against typed
// characters, Esc typed ahead of a key, Ctrl-\, a terminal that is too
// small or cannot place the cursor, and what the message line says after
// an action that stopped or could not write its report.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

// The variables convert is started with.
class ConvertScreen : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    directory_ = temporary_.path();
    for (const char* file : {"CONVERT.CNV", "board.pho"}) {
      fs::copy_file(fs::path(SOURCE_DIR) / "examples" / file, directory_ / file);
    }
  }

  // Starts convert with the variables; its exit status goes to "status".
  void start(const std::string& variables) {
    const std::string script = "cd " + test_support::shell_quoted(directory_.string()) +
                               " && stty -g > before.stty; env " + variables + " " +
                               std::string(BINARY_DIR) + "/bin/convert; echo $? > status; " +
                               "stty -g > after.stty";
    ASSERT_TRUE(tmux_.start(80, 25, script));
  }

  bool on_screen(const std::string& text) const {
    return tmux_.screen().find(text) != std::string::npos;
  }

  // Esc on the main menu ends the program as it should.
  void expect_clean_end() {
    ASSERT_TRUE(tmux_.ends()) << tmux_.screen();
    EXPECT_EQ(read_file(directory_ / "status"), "0\n");
    EXPECT_EQ(read_file(directory_ / "after.stty"), read_file(directory_ / "before.stty"));
  }

  test_support::TemporaryDirectory temporary_{"convert-screen"};
  fs::path directory_;
  test_support::TmuxSession tmux_{"convert-screen"};
};

TEST_P(ConvertScreen, TypedCharactersEditCellsAndOnlyPagingKeysPage) {
  start(GetParam());
  ASSERT_TRUE(tmux_.shows("Environment loaded from")) << tmux_.screen();
  tmux_.keys("F5");
  ASSERT_TRUE(tmux_.shows("D10 : 10")) << tmux_.screen();
  tmux_.keys("PPage");
  ASSERT_TRUE(tmux_.shows("D110: 110")) << tmux_.screen();

  // Main-keyboard "-" and "+" are typed into the cell and refused with it;
  // the page stays.
  tmux_.type("-5");
  tmux_.keys("Enter");
  tmux_.type("+5");
  tmux_.keys("Enter");
  tmux_.keys("F6");
  ASSERT_TRUE(tmux_.shows("Counts of D Codes")) << tmux_.screen();
  EXPECT_TRUE(on_screen("110:")) << tmux_.screen();
  tmux_.keys("F5");
  ASSERT_TRUE(tmux_.shows("D110: 110")) << tmux_.screen();
  EXPECT_FALSE(on_screen("D10 : ")) << tmux_.screen();

  // The keypad's minus pages back.
  tmux_.keys("KP-");
  ASSERT_TRUE(tmux_.shows("D10 : 10")) << tmux_.screen();

  // A letter is refused, not taken for 0.
  tmux_.type("a");
  tmux_.keys("Enter");
  // A function key ends the edit and acts.
  tmux_.type("5");
  tmux_.keys("F6");
  ASSERT_TRUE(tmux_.shows("Counts of D Codes")) << tmux_.screen();
  tmux_.keys("F5");
  ASSERT_TRUE(tmux_.shows("D10 : 5")) << tmux_.screen();
  // The arrow that ends an edit stores the value and moves.
  tmux_.type("6");
  tmux_.keys("Down");
  tmux_.type("7");
  tmux_.keys("Enter");
  ASSERT_TRUE(tmux_.shows("D15 : 7")) << tmux_.screen();
  EXPECT_TRUE(on_screen("D10 : 6")) << tmux_.screen();

  // Esc and an arrow at once: the edit is cancelled, then the cursor moves.
  tmux_.type("8");
  tmux_.keys("Escape Down");
  tmux_.type("9");
  tmux_.keys("Enter");
  ASSERT_TRUE(tmux_.shows("D20 : 9")) << tmux_.screen();
  EXPECT_TRUE(on_screen("D15 : 7")) << tmux_.screen();

  tmux_.keys("F3");
  ASSERT_TRUE(tmux_.shows("I N P U T")) << tmux_.screen();
  tmux_.keys("Escape");
  expect_clean_end();
}

TEST_P(ConvertScreen, CtrlBackslashAndATooSmallTerminalChangeNothing) {
  start(GetParam());
  ASSERT_TRUE(tmux_.shows("Environment loaded from")) << tmux_.screen();
  tmux_.keys("C-\\\\");
  tmux_.keys("F5");
  ASSERT_TRUE(tmux_.shows("D   C o d e   T r a n s c o d i n g")) << tmux_.screen();
  EXPECT_FALSE(tmux_.ended());

  // Keys typed while the notice stands do nothing.
  tmux_.resize(60, 20);
  ASSERT_TRUE(tmux_.shows("The screen needs 80 columns and 25 rows.")) << tmux_.screen();
  tmux_.keys("F10 Down 7 Enter F3");
  tmux_.resize(80, 25);
  ASSERT_TRUE(tmux_.shows("D   C o d e   T r a n s c o d i n g")) << tmux_.screen();
  EXPECT_TRUE(on_screen("D10 : 10")) << tmux_.screen();

  // Esc still ends the program.
  tmux_.keys("F3");
  ASSERT_TRUE(tmux_.shows("I N P U T")) << tmux_.screen();
  tmux_.resize(60, 20);
  ASSERT_TRUE(tmux_.shows("The screen needs 80 columns and 25 rows.")) << tmux_.screen();
  tmux_.keys("Escape");
  expect_clean_end();
}

TEST_P(ConvertScreen, TheMessageLineTellsHowAnActionEnded) {
  start(GetParam());
  ASSERT_TRUE(tmux_.shows("Environment loaded from")) << tmux_.screen();
  tmux_.keys("F1");
  ASSERT_TRUE(tmux_.shows("traces (H=")) << tmux_.screen();

  // "N" to the overwrite question: the walk stopped, no progress stays.
  tmux_.keys("F1");
  ASSERT_TRUE(tmux_.shows("Do you want to overwrite file 'board.gbr'")) << tmux_.screen();
  tmux_.keys("n");
  ASSERT_TRUE(tmux_.shows("Stopped: no file was processed")) << tmux_.screen();
  EXPECT_FALSE(on_screen("Converting file")) << tmux_.screen();

  // A report that cannot be written is what the message line keeps, also
  // once the screen is drawn again.
  fs::remove(directory_ / "report.cvt");
  fs::create_directory(directory_ / "report.cvt");
  tmux_.keys("F1");
  ASSERT_TRUE(tmux_.shows("Do you want to overwrite file 'board.gbr'")) << tmux_.screen();
  tmux_.keys("y");
  ASSERT_TRUE(tmux_.shows("Can't write file 'report.cvt'")) << tmux_.screen();
  EXPECT_FALSE(
      test_support::eventually([&] { return on_screen("traces (H="); }, std::chrono::seconds(1)))
      << tmux_.screen();
  EXPECT_TRUE(on_screen("Can't write file 'report.cvt'")) << tmux_.screen();

  // Only what is no finite number is refused as an offset (nan and inf keep
  // the value before them): 120 inches is taken though the output has two
  // integer digits (the plot it moves may still fit); letters set it to 0.
  tmux_.keys("F10");
  ASSERT_TRUE(tmux_.shows("P l o t   T r a n s f o r m a t i o n s")) << tmux_.screen();
  tmux_.keys("Up");
  for (const char* typed : {"-120", "nan", "inf"}) {
    tmux_.type(typed);
    tmux_.keys("Enter");
  }
  tmux_.keys("F3");
  ASSERT_TRUE(tmux_.shows("I N P U T")) << tmux_.screen();
  tmux_.keys("F10");
  ASSERT_TRUE(tmux_.shows("P l o t   T r a n s f o r m a t i o n s")) << tmux_.screen();
  ASSERT_TRUE(tmux_.shows("-120.000")) << tmux_.screen();
  tmux_.type("abc");
  tmux_.keys("Enter");
  ASSERT_TRUE(test_support::eventually([&] { return !on_screen("-120.000"); })) << tmux_.screen();
  // Both offsets show 0.
  const std::string screen = tmux_.screen();
  const std::size_t x_offset = screen.find("0.000000");
  ASSERT_NE(x_offset, std::string::npos) << screen;
  EXPECT_NE(screen.find("0.000000", x_offset + 1), std::string::npos) << screen;
  tmux_.keys("F3");
  ASSERT_TRUE(tmux_.shows("I N P U T")) << tmux_.screen();
  tmux_.keys("Escape");
  expect_clean_end();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ConvertScreen, ::testing::Values("LANG=C.UTF-8", "NO_COLOR=1", "TERM=vt100"),
    [](const ::testing::TestParamInfo<const char*>& param) {
      return std::string(param.index == 0 ? "Default" : param.index == 1 ? "NoColour" : "Vt100");
    });

// A terminal that cannot place the cursor would leave the program blind.
TEST(ConvertOnADumbTerminal, RefusesToStart) {
  if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const test_support::TemporaryDirectory temporary("convert-dumb");
  const fs::path directory = temporary.path();
  test_support::TmuxSession tmux("convert-dumb");
  ASSERT_TRUE(tmux.start(
      80, 25,
      "env TERM=dumb " + std::string(BINARY_DIR) + "/bin/convert 2> stderr; echo $? > status",
      directory.string()));
  // The pane may be gone at once: wait for the status the shell writes.
  EXPECT_TRUE(test_support::eventually([&] { return !read_file(directory / "status").empty(); }));
  EXPECT_EQ(read_file(directory / "status"), "1\n");
  EXPECT_EQ(read_file(directory / "stderr"),
            "Can't use the terminal type 'dumb': it cannot place the cursor.\n");
}

}  // namespace
