/*
 * Checks posting, the message line, questions and replaced routes against a test screen, recorded
 * tones and scripted keys, and also two file name helpers. SetUp plugs in the message line routes,
 * so posts draw on row 23, and a key reader that copies that row before it takes the key. The copy
 * is needed because ask_key restores the row before it returns, when the question can no longer be
 * seen. A key has to be scripted before each question that reads one.
 */
#include "textui/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "posix/file_names.h"
#include "tests/support/test_backends.h"
#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace textui {
namespace {

using posix::make_file_name;
using posix::set_extension;

using test_support::attr_at;
using test_support::row_text;
using test_support::Tone;

// Both signals start with the same tone, so only the second tells them apart.
const std::vector<Tone> beep_tones = {{440, 55}, {880, 165}};
const std::vector<Tone> low_beep_tones = {{440, 55}, {349, 110}};

// Row 23 as it stood when the question's answer was read.
std::string row_at_question;

std::uint16_t key_reader_seeing_row() {
  row_at_question = row_text(23);
  return get_key();
}

// Takes the column from centre_col, so the tests check that a text is drawn there and not how the
// column is worked out. The text must fit in 80 cells, since a longer one would lengthen the row.
std::string centred(const std::string& text) {
  std::string row(80, ' ');
  row.replace(static_cast<std::size_t>(centre_col(text.c_str())), text.size(), text);
  return row;
}

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::use_test_backends();
    // The default routes are null, and with them row 23 would stay blank.
    ui_state.messages.routes = message_line_routes();
    ui_state.hooks.program_key_reader = key_reader_seeing_row;
    row_at_question.clear();
  }
};

TEST_F(MessagesTest, PostMessageSoundsTonePrefixAndShowsCentred) {
  char* text = post_message("\aCan't %s file '%s'", "read", "x.pho");
  // The returned buffer keeps the tone byte; the row and pending_message have lost it.
  EXPECT_STREQ(text, "\aCan't read file 'x.pho'");
  EXPECT_EQ(test_support::tones(), beep_tones);
  EXPECT_EQ(row_text(23), centred("Can't read file 'x.pho'"));
  EXPECT_STREQ(ui_state.messages.pending_message, "Can't read file 'x.pho'");

  // Without this the tones of the first message would still be in the record.
  test_support::clear_tones();
  // An octal escape ends after three digits, so the l is text. This byte is a tone prefix too, but
  // not '\a', so it takes the low_beep branch.
  post_message("\006low");
  EXPECT_EQ(test_support::tones(), low_beep_tones);
  EXPECT_EQ(row_text(23), centred("low"));
}

TEST_F(MessagesTest, LongTextsAreCutTo80) {
  std::string long_text(90, 'm');
  char* text = post_message("%s", long_text.c_str());
  EXPECT_EQ(std::strlen(text), 80u);
  // 80 characters fill the row exactly, from column 0.
  EXPECT_EQ(row_text(23), std::string(80, 'm'));
  EXPECT_EQ(std::strlen(format_text("%s%s", long_text.c_str(), long_text.c_str())), 80u);
  EXPECT_EQ(std::strlen(post_status("%s", long_text.c_str())), 80u);
}

TEST_F(MessagesTest, MessageMayBeFormattedFromItsOwnBuffer) {
  char* first = post_message("abc");
  // first points at message_buffer, which this call overwrites. The result is right only because
  // the text is complete before it is copied there.
  char* second = post_message("%s-%s", first, first);
  EXPECT_STREQ(second, "abc-abc");
}

TEST_F(MessagesTest, YesNoAnswers) {
  struct Case {
    std::uint16_t key;
    int yes_no, not_yes;
  };
  // The low byte of the numeric codes is the character: 0x79 is y, 0x59 is Y and 0x4E is N. Both
  // cases of y count as yes because ask_key turns the answer to upper case; Esc, Enter and F1
  // count as no.
  const Case cases[] = {
      {0x1579, 1, 0},  {0x1559, 1, 0},    {0x314E, 0, 1},
      {key_esc, 0, 1}, {key_enter, 0, 1}, {key_f1, 0, 1},
  };
  for (auto c : cases) {
    test_support::script_key(c.key);
    EXPECT_EQ(answered_yes("q"), c.yes_no) << std::hex << c.key;
    EXPECT_EQ(ui_state.keys.key_code, 0);
    // The first question used up its key, so the second needs its own.
    test_support::script_key(c.key);
    EXPECT_EQ(answered_not_yes("q"), c.not_yes) << std::hex << c.key;
  }
}

TEST_F(MessagesTest, QuestionIsAPromptBetweenMarks) {
  test_support::script_key(0x1579);
  EXPECT_EQ(answered_yes("File 'a.pho' exists. Overwrite"), 1);
  const std::string question = "File 'a.pho' exists. Overwrite?(Y/N): ";
  int col = centre_col(question.c_str());
  // The question is 38 characters long, counting its final space, so the marks on the right start
  // after that space and not after the colon.
  EXPECT_EQ(row_at_question,
            centred(question)
                .replace(static_cast<std::size_t>(col) - 4, 4, "\x10\x10\x10\x10")
                .replace(static_cast<std::size_t>(col) + question.size(), 4, "\x11\x11\x11\x11"));
  EXPECT_EQ(test_support::tones(), beep_tones);
  // Afterwards the row is blank again: no progress text, no message.
  EXPECT_EQ(row_text(23), std::string(80, ' '));
}

TEST_F(MessagesTest, PromptColours) {
  show_prompt("abc");
  int col = centre_col("abc");
  // Role 4 is the text, 12 the marks and 0 the blank row. The marks cover col - 4 to col - 1 and,
  // after three letters, col + 3 to col + 6, so col - 5 and col + 7 are the first cells outside
  // them.
  EXPECT_EQ(attr_at(23, col), ui_state.screen.attr_table[4]);
  EXPECT_EQ(attr_at(23, col - 1), ui_state.screen.attr_table[12]);
  EXPECT_EQ(attr_at(23, col - 4), ui_state.screen.attr_table[12]);
  EXPECT_EQ(attr_at(23, col - 5), ui_state.screen.attr_table[0]);
  EXPECT_EQ(attr_at(23, col + 3), ui_state.screen.attr_table[12]);
  EXPECT_EQ(attr_at(23, col + 7), ui_state.screen.attr_table[0]);
}

TEST_F(MessagesTest, QuietQuestionHasNoTone) {
  test_support::script_key(0x1559);
  EXPECT_EQ(ask_are_you_sure(), 1);
  EXPECT_TRUE(test_support::tones().empty());
  EXPECT_NE(row_at_question.find("Are you sure?(Y/N): "), std::string::npos);
}

TEST_F(MessagesTest, AnswerPutsTheProgressTextBack) {
  post_status("Converting file '%s' to file '%s'", "a.pho", "b.pho");
  post_message("a message");
  test_support::script_key(0x314E);
  EXPECT_EQ(ask_continue("Disk full"), 0);
  EXPECT_NE(row_at_question.find("Disk full. Continue?(Y/N): "), std::string::npos);
  std::string progress = "Converting file 'a.pho' to file 'b.pho'";
  // The status returns although the message was posted after it, because refresh_prompt looks at
  // prompt_text first. The neighbouring marks show that it is drawn as a prompt again.
  EXPECT_NE(row_text(23).find("\x10" + progress + "\x11"), std::string::npos);
  EXPECT_EQ(ui_state.messages.pending_message[0], '\0');
}

// All four questions come to exactly 80 characters. For answered_yes the text is cut to 72 and
// "?(Y/N): " takes the other 8, so the row starts with e and ends with the whole question. The
// tone byte takes no cell and must not cost one.
TEST_F(MessagesTest, OverlongQuestionsStillEndWithTheirQuestion) {
  const std::string long_text(120, 'e');
  struct Case {
    bool (*ask)(const char*);
    const char* ending;
  };
  const Case cases[] = {
      {answered_yes, "e?(Y/N): "},
      {answered_yes_quiet, "e?(Y/N): "},
      {ask_continue, "e. Continue?(Y/N): "},
      {ask_ignore, "e. Ignore?(Y/N): "},
  };
  for (auto c : cases) {
    test_support::script_key(key_enter);
    c.ask(long_text.c_str());
    std::string ending = c.ending;
    EXPECT_EQ(row_at_question.substr(80 - ending.size()), ending);
    EXPECT_EQ(row_at_question[0], 'e');
  }
}

TEST_F(MessagesTest, StatusNullClearsRowAndPrompt) {
  post_status("working");
  EXPECT_STREQ(ui_state.messages.prompt_text, "working");
  post_status(nullptr);
  EXPECT_EQ(ui_state.messages.prompt_text[0], '\0');
  EXPECT_EQ(row_text(23), std::string(80, ' '));
}

TEST_F(MessagesTest, MessageBeforeFirstScreenShowsAfterRefresh) {
  post_message("Environment loaded from '%s'", "/x/CONVERT.CNV");
  screen_setup();
  // Setting up the screen blanks the row but leaves pending_message, from which the refresh draws
  // it again.
  EXPECT_EQ(row_text(23), std::string(80, ' '));
  refresh_message_line();
  EXPECT_EQ(row_text(23), centred("Environment loaded from '/x/CONVERT.CNV'"));
}

TEST_F(MessagesTest, StandardReports) {
  EXPECT_EQ(report_cant_write("out.pho"), 0);
  EXPECT_EQ(row_text(23), centred("Can't write file 'out.pho'"));
  show_error("bad");
  // The tone byte that show_error puts in front is not part of the row.
  EXPECT_EQ(row_text(23), centred("Error: bad"));
}

// The routes are plain function pointers, so the lambdas cannot capture and have to record into a
// global.
std::vector<std::string> shown;
TEST_F(MessagesTest, RoutesCanBeReplaced) {
  shown.clear();
  ui_state.messages.routes.message_routine = [](const char* t) {
    shown.push_back(std::string("m:") + t);
  };
  ui_state.messages.routes.status_routine = [](const char* t) {
    shown.push_back(std::string("s:") + (t ? t : "null"));
  };
  ui_state.messages.routes.prompt_display = [](const char* t) {
    shown.push_back(std::string("q:") + t);
  };
  ui_state.messages.routes.prompt_restore = nullptr;
  // Stands in for the keyboard, so no key is scripted for the question below.
  ui_state.messages.routes.answer_routine = [](const char*) { return 0x1579; };
  post_message("one");
  post_status("two");
  post_status(nullptr);
  EXPECT_EQ(answered_yes("three"), 1);
  // A replaced prompt_display receives the tone byte as it is; here the library neither sounds it
  // nor takes it off.
  EXPECT_EQ(shown, (std::vector<std::string>{"m:one", "s:two", "s:null", "q:\athree?(Y/N): "}));
  EXPECT_EQ(row_text(23), std::string(80, ' '));
}

// The size counts the terminator. With 10, "ABCDEFG" has room for just ".C"; with 8 the name alone
// fills the buffer and gets no extension. The old name is cut at its first dot, so "a.b.c" becomes
// "a.pho".
TEST_F(MessagesTest, FileNameHelpers) {
  struct Case {
    const char* path;
    const char* ext;
    std::size_t size;
    const char* result;
  };
  const Case cases[] = {
      {"CONVERT", "CNV", 20, "CONVERT.CNV"}, {"a.b.c", "pho", 20, "a.pho"},
      {"dir.d/file", "x", 20, "dir.x"},      {"ABCDEFG", "CNV", 10, "ABCDEFG.C"},
      {"ABCDEFGHIJKL", "CNV", 8, "ABCDEFG"},
  };
  for (auto c : cases) {
    char buffer[32];
    // The filler shows a write past the given size: buffer[size] must still hold it afterwards.
    std::memset(buffer, '#', sizeof buffer);
    std::strncpy(buffer, c.path, c.size);
    // strncpy adds no terminator when the path is as long as the size or longer, as in the last
    // case.
    buffer[c.size - 1] = '\0';
    set_extension(buffer, c.ext, c.size);
    EXPECT_STREQ(buffer, c.result) << c.path;
    EXPECT_EQ(buffer[c.size], '#') << c.path;
  }
  char name[16];
  EXPECT_STREQ(make_file_name(name, "a*b?", "CNV"), "a_b_.CNV");
  // The 16-byte array holds 15 characters, so the long name is cut there and its extension is
  // lost.
  EXPECT_STREQ(make_file_name(name, "averyveryverylongname", "CNV"), "averyveryverylo");
}

}  // namespace
}  // namespace textui
