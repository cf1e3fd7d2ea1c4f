/*
 * Checks the message log through what ends up in the session and on the test screen. Each test
 * starts with the routes leading to its own session and no window open, then posts through textui
 * or calls the log directly, and reads back rows, attributes, tones or log entries. Opening a
 * window with messages_window is what turns drawing on, so its place among the calls decides what
 * a test expects to see.
 */
#include "plot/message_log.h"

#include <gtest/gtest.h>

#include <string>

#include "plot/screen_session.h"
#include "tests/support/test_backends.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/ui_state.h"
#include "textui/utilities.h"

namespace plot {
namespace {

namespace tt = test_support;

class MessageLogTest : public testing::Test {
 protected:
  // The routes and messages_mode live outside the fixture, so they are set again for each test; a
  // mode left at 1 would let the next test draw before it opens a window.
  void SetUp() override {
    tt::use_test_backends();
    use_message_log(session);
    textui::ui_state.messages.messages_mode = 0;
  }
  void TearDown() override { textui::ui_state.messages.messages_mode = 0; }
  ScreenSession session;
  static std::string trimmed_row(int row) {
    std::string text = tt::row_text(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST_F(MessageLogTest, TwentyFifthMessageOverwritesTheOldestOnTheMessagesScreen) {
  // Message 1 goes to entry 1, message 23 to entry 23, message 24 to entry 0 and message 25 to
  // entry 1 again. Row 23 then shows message 25 and row 0 message 2.
  for (int i = 1; i <= 25; ++i) log_message(session, ("message " + std::to_string(i)).c_str());
  messages_window(session, 0);
  for (int row = 0; row <= 23; ++row)
    EXPECT_EQ(trimmed_row(row), "message " + std::to_string(row + 2)) << row;
  EXPECT_EQ(session.log.newest,
            1);  // the first message went to entry 1, the 25th wrapped to 1 as well
}

TEST_F(MessageLogTest, MainScreenShowsEarlierMessagesAtTheBottomOfItsWindow) {
  // Logged before any window was open: nothing drawn then, all shown later.
  textui::post_message("one");
  textui::post_message("two");
  textui::post_message("three");
  for (int row = 0; row < 25; ++row) EXPECT_EQ(trimmed_row(row), "") << row;
  messages_window(session, 16);
  EXPECT_EQ(trimmed_row(15), std::string(36, ' ') + "Messages");
  EXPECT_EQ(tt::attr_at(15, 36), textui::ui_state.screen.attr_table[textui::role_highlight]);
  // The window has eight rows for three messages, so the five above them meet empty entries and
  // stay blank.
  for (int row = 16; row <= 20; ++row) EXPECT_EQ(trimmed_row(row), "") << row;
  EXPECT_EQ(trimmed_row(21), "one");
  EXPECT_EQ(trimmed_row(22), "two");
  EXPECT_EQ(trimmed_row(23), "three");
}

TEST_F(MessageLogTest, MessageInAnOpenWindowScrollsOnlyTheWindow) {
  textui::write_text(14, 0, textui::role_normal, "above the window");
  // Drawn only when the window opens, on row 23; the two later messages each push it up a row, to
  // 21.
  log_message(session, "first");
  messages_window(session, 16);
  log_message(session, "second");
  log_message(session, "third");
  EXPECT_EQ(trimmed_row(14), "above the window");
  EXPECT_EQ(trimmed_row(15), std::string(36, ' ') + "Messages");
  EXPECT_EQ(trimmed_row(21), "first");
  EXPECT_EQ(trimmed_row(22), "second");
  EXPECT_EQ(trimmed_row(23), "third");
  EXPECT_EQ(tt::attr_at(23, 40), 7);  // the freed line is blanks of attribute 7

  // A window of one row holds only the newest.
  messages_window(session, 23);
  log_message(session, "fourth");
  EXPECT_EQ(trimmed_row(23), "fourth");
  EXPECT_EQ(trimmed_row(22), "second");
}

TEST_F(MessageLogTest, ToneByteSoundsAndIsNeitherShownNorKept) {
  messages_window(session, 16);
  textui::post_message("\aCOM%d not found", 2);
  EXPECT_EQ(trimmed_row(23), "COM2 not found");
  EXPECT_STREQ(session.log.entries[session.log.newest], "COM2 not found");
  // The tones heard are compared with those of a direct beep, so the test holds whatever pitch and
  // length the beep has.
  const std::vector<tt::Tone> heard = tt::tones();
  tt::clear_tones();
  textui::beep();
  EXPECT_EQ(heard, tt::tones());
  tt::clear_tones();
  // The hex escape ends at the bracket, which is no hex digit; a digit or a letter from a to f
  // there would become part of the escape.
  log_message(session, "\x06(00:00:16)");
  EXPECT_STREQ(session.log.entries[session.log.newest], "(00:00:16)");
  const std::vector<tt::Tone> heard_low = tt::tones();
  tt::clear_tones();
  textui::low_beep();
  EXPECT_EQ(heard_low, tt::tones());
  // Nothing at all for null or empty texts.
  uint8_t newest = session.log.newest;
  log_message(session, nullptr);
  log_message(session, "");
  EXPECT_EQ(session.log.newest, newest);
}

TEST_F(MessageLogTest, LongTextIsKeptAndShownCutTo80) {
  std::string long_text(100, 'x');
  // Index 79 is the last character kept, so the E shows a cut that comes one too early.
  long_text[79] = 'E';
  messages_window(session, 16);
  log_message(session, long_text.c_str());
  EXPECT_EQ(std::string(session.log.entries[session.log.newest]), long_text.substr(0, 80));
  EXPECT_EQ(tt::row_text(23), long_text.substr(0, 80));
}

TEST_F(MessageLogTest, ProgressTextSitsCentredBetweenTriangles) {
  messages_window(session, 16);
  textui::post_status("%3d%%", 40);
  EXPECT_STREQ(session.status_text, " 40%");
  // Twelve cells from column 34: four marks, the four characters of the text, four marks.
  EXPECT_EQ(tt::row_text(24, 34, 12), "\x10\x10\x10\x10 40%\x11\x11\x11\x11");
  EXPECT_EQ(tt::attr_at(24, 38), textui::ui_state.screen.attr_table[textui::role_heading]);
  EXPECT_EQ(tt::attr_at(24, 34), textui::ui_state.screen.attr_table[12]);
  EXPECT_EQ(tt::attr_at(24, 45), textui::ui_state.screen.attr_table[12]);
  EXPECT_EQ(tt::row_text(24, 0, 34), std::string(34, ' '));
  // Clearing it brings back the key help line.
  textui::post_status(nullptr);
  EXPECT_STREQ(session.status_text, "");
  EXPECT_EQ(trimmed_row(24).substr(trimmed_row(24).find_first_not_of(' ')), key_help_line);
  EXPECT_EQ(tt::attr_at(24, 40), textui::ui_state.screen.attr_table[textui::role_key_line]);
}

TEST_F(MessageLogTest, WithoutAWindowTheStatusIsKeptButNotDrawn) {
  textui::post_status("%3d%%", 7);
  EXPECT_STREQ(session.status_text, "  7%");
  EXPECT_EQ(trimmed_row(24), "");
  show_status_line(session);
  EXPECT_EQ(trimmed_row(24), "");
  messages_window(session, 0);
  // Opening the window doesn't draw row 24; this call brings out the status kept earlier.
  show_status_line(session);
  EXPECT_EQ(tt::row_text(24, 38, 4), "  7%");
}

// Outside the test because the answer routine captures nothing and still has to hand the row back.
std::string row_24_while_asked;

TEST_F(MessageLogTest, QuestionIsAskedOnRow24AndTheStatusLineComesBack) {
  messages_window(session, 16);
  textui::ui_state.messages.routes.answer_routine = [](const char*) -> int {
    // Runs while the question is still on row 24; by the time answered_yes returns, the key help
    // line has replaced it.
    row_24_while_asked = tt::row_text(24);
    return 'y';
  };
  EXPECT_EQ(textui::answered_yes("Retry"), true);
  EXPECT_NE(row_24_while_asked.find("\x10Retry?(Y/N): \x11"), std::string::npos)
      << row_24_while_asked;
  EXPECT_NE(trimmed_row(24).find(key_help_line), std::string::npos);
  EXPECT_EQ(session.status_text[0], '\0');  // a question does not change the status text
}

}  // namespace
}  // namespace plot
