// The demonstration form in a real terminal: tmux at 80x25, keys sent with
// send-keys, the screen read back with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  pclose(pipe);
  return output;
}

class FormDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    tmux = "tmux -L form-demo-" + std::to_string(getpid()) + " -f /dev/null ";
    std::string program = std::string(BINARY_DIR) + "/tests/form_demo";
    // The shell reports the exit status on the terminal the program gave back.
    std::string command = "'" + program + "; echo \"form_demo exited with $?\"; sleep 60'";
    ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 25 -s demo sh -c " + command).c_str()), 0);
  }
  void TearDown() override {
    if (!tmux.empty()) std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
  }

  std::string screen() { return run_command(tmux + "capture-pane -p -t demo"); }

  // Polls the pane until the text shows (generous: CI machines are slow).
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void keys(const std::string& names) { std::system((tmux + "send-keys -t demo " + names).c_str()); }
  void type(const std::string& text) { std::system((tmux + "send-keys -t demo -l '" + text + "'").c_str()); }


  std::string tmux;
};

TEST_F(FormDemoTest, EditsChoosesTogglesAndPagesTheHelp) {
  ASSERT_TRUE(wait_for("F o r m   D e m o")) << screen();
  ASSERT_TRUE(wait_for("name=demo.pho units=Inch options=0 count=3")) << screen();
  EXPECT_NE(screen().find("Esc=Quit;F9=Help"), std::string::npos);

  // Typing replaces the text; Enter accepts it and stays in the field.
  type("board.gbr");
  keys("Enter");
  ASSERT_TRUE(wait_for("name=board.gbr units=Inch")) << screen();

  // Right to the choice: Down moves the cursor, Enter selects.
  keys("Right Down Enter");
  ASSERT_TRUE(wait_for("units=MM options=0")) << screen();

  // Down from the last choice to Count, Left to the flags, Right column, Enter sets bit 0.
  keys("Down Left Right Enter");
  ASSERT_TRUE(wait_for("options=1 count=3")) << screen();
  keys("Down Enter");
  ASSERT_TRUE(wait_for("options=3 count=3")) << screen();

  // Help: two pages, then back to the form with the values kept.
  keys("F9");
  ASSERT_TRUE(wait_for("Page one")) << screen();
  EXPECT_NE(screen().find("PgDn"), std::string::npos);
  keys("NPage");
  ASSERT_TRUE(wait_for("Page two")) << screen();
  EXPECT_NE(screen().find("PgUp Home"), std::string::npos);
  keys("PPage");
  ASSERT_TRUE(wait_for("Page one")) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for("name=board.gbr units=MM options=3 count=3")) << screen();

  // Esc as the first key in a field ends the program, and the terminal is
  // back in its normal mode: the full screen is gone.
  keys("Escape");
  ASSERT_TRUE(wait_for("form_demo exited with 0")) << screen();
  EXPECT_EQ(screen().find("F o r m   D e m o"), std::string::npos) << screen();
}

}  // namespace
