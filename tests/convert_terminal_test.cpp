// The real convert in a real terminal: tmux at 80x25 on its own server, keys
// sent with send-keys, the screen read back with capture-pane, each step
// waited for by polling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

using test_support::read_file;
using test_support::write_file;

// "X" and six digits, "Y" and six digits, both starting with a zero, as
// only "All" writes them for this board.
bool has_padded_point(const std::string& text) {
  auto six_digits_from_zero = [&](std::size_t at) {
    if (at + 6 > text.size() || text[at] != '0') return false;
    for (std::size_t i = at; i < at + 6; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
  };
  for (std::size_t x = text.find('X'); x != std::string::npos; x = text.find('X', x + 1)) {
    if (six_digits_from_zero(x + 1) && x + 7 < text.size() && text[x + 7] == 'Y' &&
        six_digits_from_zero(x + 8)) {
      return true;
    }
  }
  return false;
}

class ConvertTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    for (const char* file : {"CONVERT.CNV", "board.pho"}) {
      std::filesystem::copy_file(std::filesystem::path(SOURCE_DIR) / "examples" / file,
                                 directory_ / file);
    }
    // The interpreter: an interactive shell, or once interrupt-me exists a
    // program that only waits.
    write_file(directory_ / "shell",
               "#!/bin/sh\nif [ -e interrupt-me ]; then echo waiting-$((3*3)); sleep 60; "
               "else exec /bin/sh -i; fi\n");
    std::filesystem::permissions(directory_ / "shell", std::filesystem::perms::owner_all);
    // The terminal's modes are noted before and after the program, which
    // must leave them as it found them.
    const std::string program = std::string(BINARY_DIR) + "/bin/convert";
    const std::string script = "cd " + directory_.string() +
                               " && stty -g > before.stty; env COMSPEC=./shell PS1='$ ' " +
                               program + "; echo $? > status; stty -g > after.stty";
    ASSERT_TRUE(tmux_.start(80, 25, script));
  }

  void TearDown() override { tmux_.kill_server(); }

  test_support::TemporaryDirectory temporary_{"convert-terminal"};
  const std::filesystem::path directory_ = temporary_.path();
  test_support::TmuxSession tmux_{"convert-terminal"};
};

TEST_F(ConvertTerminal, ConvertsMovesThroughTheScreensShellsOutAndEndsCleanly) {
  ASSERT_TRUE(
      tmux_.shows("Environment loaded from '" + (directory_ / "CONVERT.CNV").string() + "'"))
      << tmux_.screen();
  EXPECT_NE(tmux_.screen().find("P h o t o p l o t   T o o l   S e t"), std::string::npos);
  EXPECT_NE(tmux_.screen().find(
                "Esc=Quit;F1=Do!;F3=Main;F5=Transcode;F6=Counts;F7=View;F9=Help;F10=Transform"),
            std::string::npos);

  // Input name, Up to the input zeros, Right three times to the output
  // zeros; Down from Leading to All and Enter selects it. F1 converts.
  tmux_.keys("Up Right Right Right Down Enter F1");
  ASSERT_TRUE(tmux_.shows("traces (H=")) << tmux_.screen();
  const std::string output = read_file(directory_ / "board.gbr");
  // All digits written: 2 integer and 4 decimal digits, zero-padded.
  EXPECT_TRUE(has_padded_point(output)) << output.substr(0, 200);
  EXPECT_NE(read_file(directory_ / "report.cvt").find("board.pho"), std::string::npos);

  tmux_.keys("F5");
  ASSERT_TRUE(tmux_.shows("D   C o d e   T r a n s c o d i n g")) << tmux_.screen();
  EXPECT_NE(tmux_.screen().find("D10 : 10"), std::string::npos) << tmux_.screen();
  EXPECT_NE(tmux_.screen().find("Plot corners:"), std::string::npos) << tmux_.screen();
  tmux_.keys("F6");
  ASSERT_TRUE(tmux_.shows("Counts of D Codes used for traces (left) and pads (right)"))
      << tmux_.screen();

  tmux_.keys("F9");
  ASSERT_TRUE(tmux_.shows("G E N E R A L    K E Y S:")) << tmux_.screen();
  tmux_.keys("NPage");
  ASSERT_TRUE(tmux_.shows("O U T P U T   O P T I O N S   B O X:")) << tmux_.screen();
  tmux_.keys("NPage");
  ASSERT_TRUE(tmux_.shows("CONVERT may be invoked by typing")) << tmux_.screen();
  tmux_.keys("PPage");
  ASSERT_TRUE(tmux_.shows("O U T P U T   O P T I O N S   B O X:")) << tmux_.screen();
  tmux_.keys("Escape");
  ASSERT_TRUE(tmux_.shows("Counts of D Codes used for traces")) << tmux_.screen();

  // Ctrl-J is Ctrl-Enter: a shell with the terminal in its normal mode.
  tmux_.keys("C-j");
  ASSERT_TRUE(tmux_.shows("Type 'EXIT' to quit MS-DOS and return to your program"))
      << tmux_.screen();
  tmux_.type("echo shell-$((6*7))");
  tmux_.keys("Enter");
  ASSERT_TRUE(tmux_.shows("shell-42")) << tmux_.screen();
  tmux_.type("exit");
  tmux_.keys("Enter");
  ASSERT_TRUE(tmux_.shows("Counts of D Codes used for traces")) << tmux_.screen();

  // Ctrl-C while a child without job control runs reaches both; it is the
  // child's alone: the child ends and convert comes back.
  write_file(directory_ / "interrupt-me", "");
  tmux_.keys("C-j");
  ASSERT_TRUE(tmux_.shows("waiting-9")) << tmux_.screen();
  tmux_.keys("C-c");
  ASSERT_TRUE(tmux_.shows("Counts of D Codes used for traces")) << tmux_.screen();

  // Too small a terminal gets a notice; the screen comes back when it grows.
  tmux_.resize(60, 20);
  ASSERT_TRUE(tmux_.shows("80 columns")) << tmux_.screen();
  tmux_.resize(80, 25);
  ASSERT_TRUE(tmux_.shows("Counts of D Codes used for traces")) << tmux_.screen();

  // A burst of keys as fast as the terminal takes them, through every screen.
  const std::string burst =
      "F5 Right Right Down = = BSpace KPAdd KPSubtract NPage PPage Home C-b Down C-b F6 Down Up "
      "Left Right NPage F10 Down Right Up Left M-e M-e F3 Down Up Right Left Tab M-x End Home ";
  tmux_.keys(burst + burst + burst);
  tmux_.keys("F3");
  ASSERT_TRUE(tmux_.shows("I N P U T")) << tmux_.screen();
  tmux_.keys("Escape");
  ASSERT_TRUE(tmux_.ends()) << tmux_.screen();
  EXPECT_EQ(read_file(directory_ / "status"), "0\n");
  EXPECT_EQ(read_file(directory_ / "after.stty"), read_file(directory_ / "before.stty"));
  EXPECT_EQ(tmux_.display("#{alternate_on} #{mouse_any_flag}"), "0 0\n");
}

// On terminals without an alternate screen both programs clear the screen
// as they end, so that nothing of their form stays behind, as under xterm.
class ClearedAtExit : public ::testing::TestWithParam<const char*> {};

TEST_P(ClearedAtExit, NothingOfTheFormStaysBehind) {
  if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::TemporaryDirectory directory{"cleared-at-exit"};
  for (const char* program : {"convert", "plot"}) {
    SCOPED_TRACE(std::string(program) + " with TERM=" + GetParam());
    // plot runs a copy, as it keeps its settings in its own file.
    const std::string copy = directory.path() + "/" + program;
    std::filesystem::copy_file(std::string(BINARY_DIR) + "/bin/" + program, copy,
                               std::filesystem::copy_options::overwrite_existing);
    test_support::TmuxSession tmux{"cleared-at-exit"};
    ASSERT_TRUE(tmux.start(
        80, 25,
        "echo before; TERM=" + std::string(GetParam()) + " " + copy + "; echo after; exec sleep 60",
        directory.path()));
    ASSERT_TRUE(tmux.shows("Esc=")) << tmux.screen();
    tmux.keys("Escape");
    // Read while the pane lives: a dead pane's notice scrolls it.
    ASSERT_TRUE(tmux.shows("after")) << tmux.screen();
    const std::string screen = tmux.screen();
    EXPECT_EQ(screen.rfind("after\n", 0), 0u) << screen;
    EXPECT_EQ(screen.find("Esc="), std::string::npos) << screen;
    EXPECT_EQ(screen.find("before"), std::string::npos) << screen;
  }
}

// Ended by a signal, the same: the bytes written then leave out the
// terminal's padding ("$<50>" in vt100's clear), which would show as text.
TEST_P(ClearedAtExit, AlsoWhenASignalEndsTheProgram) {
  if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::TemporaryDirectory directory{"cleared-at-signal"};
  test_support::TmuxSession tmux{"cleared-at-signal"};
  ASSERT_TRUE(tmux.start(80, 25,
                         "echo before; TERM=" + std::string(GetParam()) + " " + BINARY_DIR +
                             "/bin/convert </dev/tty & while [ ! -e started ]; do sleep 0.1; "
                             "done; kill $!; wait; echo after; exec sleep 60",
                         directory.path()));
  ASSERT_TRUE(tmux.shows("Esc=")) << tmux.screen();
  write_file(directory.path() + "/started", "");
  ASSERT_TRUE(tmux.shows("after")) << tmux.screen();
  const std::string screen = tmux.screen();
  EXPECT_EQ(screen.rfind("after\n", 0), 0u) << screen;
  EXPECT_EQ(screen.find("$<"), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Terminals, ClearedAtExit, ::testing::Values("vt100", "linux"));

// The title and banner shown on the screen above are not in the program
// file as text.
TEST(ConvertProgramFile, KeepsItsTitlesScrambled) {
  const std::string program = read_file(std::string(BINARY_DIR) + "/bin/convert");
  ASSERT_FALSE(program.empty());
  for (const char* shown : {"P h o t o p l o t   F o r m a t   C o n v e r t e r",
                            "P h o t o p l o t   T o o l   S e t", "Photoplot Tool Set",
                            "Photoplot Format Converter"}) {
    EXPECT_EQ(program.find(shown), std::string::npos) << shown;
  }
  // Texts that are not scrambled are found, so the search itself works.
  EXPECT_NE(program.find("Esc=Quit;F1=Do!;F3=Main"), std::string::npos);
}

}  // namespace
