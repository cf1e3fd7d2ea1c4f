// The demonstration form in a real terminal: tmux at 80x25, keys sent with
// send-keys, the screen read back with capture-pane.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux_session.h"

namespace {

class FormDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::string program = std::string(BINARY_DIR) + "/tests/form_demo";
    // The shell reports the exit status on the terminal the program gave back.
    ASSERT_TRUE(tmux.start(80, 25, program + "; echo \"form_demo exited with $?\"; sleep 60"));
  }

  test_support::TmuxSession tmux{"form-demo"};
};

TEST_F(FormDemoTest, EditsChoosesTogglesAndPagesTheHelp) {
  ASSERT_TRUE(tmux.shows("F o r m   D e m o")) << tmux.screen();
  ASSERT_TRUE(tmux.shows("name=demo.pho units=Inch options=0 count=3")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("Esc=Quit;F9=Help"), std::string::npos);

  // Typing replaces the text; Enter accepts it and stays in the field.
  tmux.type("board.gbr");
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.shows("name=board.gbr units=Inch")) << tmux.screen();

  // Right to the choice: Down moves the cursor, Enter selects.
  tmux.keys("Right Down Enter");
  ASSERT_TRUE(tmux.shows("units=MM options=0")) << tmux.screen();

  // Down from the last choice to Count, Left to the flags, Right column, Enter sets bit 0.
  tmux.keys("Down Left Right Enter");
  ASSERT_TRUE(tmux.shows("options=1 count=3")) << tmux.screen();
  tmux.keys("Down Enter");
  ASSERT_TRUE(tmux.shows("options=3 count=3")) << tmux.screen();

  // Help: two pages, then back to the form with the values kept.
  tmux.keys("F9");
  ASSERT_TRUE(tmux.shows("Page one")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("PgDn"), std::string::npos);
  tmux.keys("NPage");
  ASSERT_TRUE(tmux.shows("Page two")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("PgUp Home"), std::string::npos);
  tmux.keys("PPage");
  ASSERT_TRUE(tmux.shows("Page one")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.shows("name=board.gbr units=MM options=3 count=3")) << tmux.screen();

  // Esc as the first key in a field ends the program, and the terminal is
  // back in its normal mode: the full screen is gone.
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.shows("form_demo exited with 0")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("F o r m   D e m o"), std::string::npos) << tmux.screen();
}

}  // namespace
