// The real convert in a real terminal: tmux at 80x25 on its own server, keys
// sent with send-keys, the screen read back with capture-pane, each step
// waited for by polling.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), n);
  pclose(pipe);
  return output;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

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
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "tmux is not installed";
    char name[] = "/tmp/convert-terminal-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory_ = name;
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
    tmux_ = "tmux -L convert-terminal-" + std::to_string(getpid()) + " -f /dev/null ";
    // The terminal's modes are noted before and after the program, which
    // must leave them as it found them.
    const std::string program = std::string(BINARY_DIR) + "/bin/convert";
    const std::string script = "cd " + directory_.string() +
                               " && stty -g > before.stty; env COMSPEC=./shell PS1='$ ' " +
                               program + "; echo $? > status; stty -g > after.stty";
    ASSERT_EQ(
        std::system((tmux_ + "new-session -d -x 80 -y 25 -s convert \"" + script + "\"").c_str()),
        0);
    std::system((tmux_ + "set-option -t convert remain-on-exit on >/dev/null").c_str());
  }

  void TearDown() override {
    if (tmux_.empty()) return;
    std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str());
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::string screen() { return run_command(tmux_ + "capture-pane -p -t convert"); }

  // Generous: CI machines are slow.
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool wait_until_ended() {
    for (int i = 0; i < 400; ++i) {
      if (run_command(tmux_ + "display-message -p -t convert '#{pane_dead}'") == "1\n") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void keys(const std::string& names) {
    std::system((tmux_ + "send-keys -t convert " + names).c_str());
  }
  void type(const std::string& text) {
    std::system((tmux_ + "send-keys -t convert -l '" + text + "'").c_str());
  }
  void resize(int columns, int rows) {
    std::system((tmux_ + "resize-window -t convert -x " + std::to_string(columns) + " -y " +
                 std::to_string(rows))
                    .c_str());
  }

  std::filesystem::path directory_;
  std::string tmux_;
};

TEST_F(ConvertTerminal, ConvertsMovesThroughTheScreensShellsOutAndEndsCleanly) {
  ASSERT_TRUE(wait_for("Environment loaded from '" + (directory_ / "CONVERT.CNV").string() + "'"))
      << screen();
  EXPECT_NE(screen().find("P h o t o p l o t   T o o l   S e t"), std::string::npos);
  EXPECT_NE(screen().find("Esc=Quit;F1=Do!;F3=Main;F5=Transcode;F6=Counts;F9=Help;F10=Transform"),
            std::string::npos);

  // Input name, Up to the input zeros, Right three times to the output
  // zeros; Down from Leading to All and Enter selects it. F1 converts.
  keys("Up Right Right Right Down Enter F1");
  ASSERT_TRUE(wait_for("traces (H=")) << screen();
  const std::string output = read_file(directory_ / "board.gbr");
  // All digits written: 2 integer and 4 decimal digits, zero-padded.
  EXPECT_TRUE(has_padded_point(output)) << output.substr(0, 200);
  EXPECT_NE(read_file(directory_ / "report.cvt").find("board.pho"), std::string::npos);

  keys("F5");
  ASSERT_TRUE(wait_for("D   C o d e   T r a n s c o d i n g")) << screen();
  EXPECT_NE(screen().find("D10 : 10"), std::string::npos) << screen();
  EXPECT_NE(screen().find("Plot corners:"), std::string::npos) << screen();
  keys("F6");
  ASSERT_TRUE(wait_for("Counts of D Codes used for traces (left) and pads (right)")) << screen();

  keys("F9");
  ASSERT_TRUE(wait_for("G E N E R A L    K E Y S:")) << screen();
  keys("NPage");
  ASSERT_TRUE(wait_for("O U T P U T   O P T I O N S   B O X:")) << screen();
  keys("NPage");
  ASSERT_TRUE(wait_for("CONVERT may be invoked by typing")) << screen();
  keys("PPage");
  ASSERT_TRUE(wait_for("O U T P U T   O P T I O N S   B O X:")) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for("Counts of D Codes used for traces")) << screen();

  // Ctrl-J is Ctrl-Enter: a shell with the terminal in its normal mode.
  keys("C-j");
  ASSERT_TRUE(wait_for("Type 'EXIT' to quit MS-DOS and return to your program")) << screen();
  type("echo shell-$((6*7))");
  keys("Enter");
  ASSERT_TRUE(wait_for("shell-42")) << screen();
  type("exit");
  keys("Enter");
  ASSERT_TRUE(wait_for("Counts of D Codes used for traces")) << screen();

  // Ctrl-C while a child without job control runs reaches both; it is the
  // child's alone: the child ends and convert comes back.
  write_file(directory_ / "interrupt-me", "");
  keys("C-j");
  ASSERT_TRUE(wait_for("waiting-9")) << screen();
  keys("C-c");
  ASSERT_TRUE(wait_for("Counts of D Codes used for traces")) << screen();

  // Too small a terminal gets a notice; the screen comes back when it grows.
  resize(60, 20);
  ASSERT_TRUE(wait_for("80 columns")) << screen();
  resize(80, 25);
  ASSERT_TRUE(wait_for("Counts of D Codes used for traces")) << screen();

  // A burst of keys as fast as the terminal takes them, through every screen.
  const std::string burst =
      "F5 Right Right Down = = BSpace KPAdd KPSubtract NPage PPage Home C-b Down C-b F6 Down Up "
      "Left Right NPage F10 Down Right Up Left M-e M-e F3 Down Up Right Left Tab M-x End Home ";
  keys(burst + burst + burst);
  keys("F3");
  ASSERT_TRUE(wait_for("I N P U T")) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_until_ended()) << screen();
  EXPECT_EQ(read_file(directory_ / "status"), "0\n");
  EXPECT_EQ(read_file(directory_ / "after.stty"), read_file(directory_ / "before.stty"));
  EXPECT_EQ(
      run_command(tmux_ + "display-message -p -t convert '#{alternate_on} #{mouse_any_flag}'"),
      "0 0\n");
}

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
