/*
 * Runs the help viewer over small byte-coded texts with scripted keys and checks the screens it
 * leaves. The scripted reader calls take_shot before it hands out a key, so shots[i] is the screen
 * after i keys, and n keys plus the closing Esc leave n + 1 shots. The fixture installs the reader
 * and the hook in global state and takes them out again after each test.
 */
#include "textui/help_viewer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/support/form_test_script.h"
#include "tests/support/test_backends.h"
#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace textui {
namespace {

namespace tt = test_support;

using Screen = std::vector<Cell>;

// The screen as it was each time the viewer waited for a key.
std::vector<Screen> shots;

void take_shot() {
  shots.emplace_back(&ui_state.screen.cells[0][0],
                     &ui_state.screen.cells[0][0] + screen_rows * screen_cols);
}

std::string text_of(const Screen& screen, int row, int col, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += static_cast<char>(cell_char(screen[row * screen_cols + col + i]));
  return text;
}

int attr_of(const Screen& screen, int row, int col) {
  return cell_attr(screen[row * screen_cols + col]);
}

// Adding '\0' as a char stores the zero byte; at the end of a literal it would be lost in the
// conversion from const char*.
std::string line(const std::string& text) { return text + '\0'; }
const std::string page_break = line("\x03");
const std::string end_mark = "\xFF";

// A beep is recorded as two tones, so beeps() halves the tone count: six tones are three beeps.
const std::vector<tt::Tone> one_beep = {{440, 55}, {880, 165}};

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  void TearDown() override {
    ui_state.hooks.program_key_reader = get_key;
    tt::on_key_read = nullptr;
    ui_state.hooks.help_text = {};
  }

  void start(const tt::TestSetup& setup) {
    tt::use_test_backends(setup);
    ui_state.hooks.program_key_reader = tt::scripted_key_reader;
    tt::on_key_read = take_shot;
    shots.clear();
  }

  // Shows the text over the keys; Esc at the end returns from the viewer.
  void show(const std::string& text, std::initializer_list<std::uint16_t> keys) {
    // The member holds the bytes until TearDown has emptied the hook, so a view of them in
    // help_text stays valid.
    data = text;
    ui_state.hooks.help_text = data;
    tt::key_script.assign(keys);
    tt::key_script.push_back(key_esc);
    show_help();
    // A leftover key means that the viewer returned too early; reading beyond the script throws
    // instead.
    EXPECT_TRUE(tt::key_script.empty());
  }

  int beeps() const { return static_cast<int>(tt::tones().size() / one_beep.size()); }

  std::string data;
};

// The only page is both first and last, so PgDn, Home and PgUp each beep. The literals are split
// after the escapes because a hex escape takes in all hex digits that follow: "\x01ABCDEF" would
// be a single escape.
TEST_F(HelpViewerTest, OnePageCentresTabsAndColoursAndBeepsOnKeysThatCannotAct) {
  // clang-format off
  show(line("\x01" "ABCDEF") + line("\x02\x02word") + line("\x04\x0e" "Yellow") + line("x\x02y") + end_mark,
       // clang-format on
       {key_pgdn, key_home, key_pgup});
  ASSERT_EQ(shots.size(), 4U);
  const Screen& page = shots[0];
  // The first letter belongs in column (80 - 6) / 2 = 37; reading from 36 also checks the blank on
  // either side.
  EXPECT_EQ(text_of(page, 0, 36, 8), " ABCDEF ");
  EXPECT_EQ(text_of(page, 1, 15, 6), " word ");
  EXPECT_EQ(text_of(page, 2, 0, 7), "Yellow ");
  EXPECT_EQ(attr_of(page, 2, 0), 0x0E);
  EXPECT_EQ(attr_of(page, 0, 37), 0x07);
  EXPECT_EQ(text_of(page, 3, 0, 9), "x       y");
  EXPECT_EQ(text_of(page, 24, 0, 80),
            std::string(37, ' ') + "H E L P" + std::string(18, ' ') + "Esc" + std::string(15, ' '));
  EXPECT_EQ(attr_of(page, 24, 0), 0x1F);
  EXPECT_EQ(attr_of(page, 24, 79), 0x1F);
  EXPECT_EQ(cursor_row(), 25);
  EXPECT_EQ(beeps(), 3);
  // Keys that cannot act change nothing.
  EXPECT_EQ(shots[3], shots[0]);
}

// Page 0 ends with 0x02 in force and page 1 with 0x05, so "second" and "third" get colours set a
// page earlier. Shot 4 follows a rewind that passes over page 0 undrawn and must still arrive at
// 0x02.
TEST_F(HelpViewerTest, AttributesCarryAcrossPagesAndArriveTheSameWhenPagingBack) {
  // Each break line goes on with the first line of its page.
  // clang-format off
  std::string text = line("top") + line("\x04\x0e" "yellow") + line("\x04\x02" "green") +  //
                     line("\x03" "second") + line("\x04\x05" "magenta") +                   //
                     line("\x03" "third") + end_mark;
  // clang-format on
  show(text, {key_pgdn, key_pgdn, key_pgdn, key_pgup, key_home, key_keypad_minus});
  ASSERT_EQ(shots.size(), 7U);
  struct Expect {
    int shot;
    const char* first_line;
    int first_attr;
    bool pgdn;
    bool pgup_home;
  };
  for (const Expect& e : {Expect{0, "top", 0x07, true, false},     //
                          Expect{1, "second", 0x02, true, true},   //
                          Expect{2, "third", 0x05, false, true},   // PgDn beeps here
                          Expect{3, "third", 0x05, false, true},   //
                          Expect{4, "second", 0x02, true, true},   // back by PgUp
                          Expect{5, "top", 0x07, true, false},     // Home
                          Expect{6, "top", 0x07, true, false}}) {  // keypad minus beeps
    const Screen& page = shots[e.shot];
    EXPECT_EQ(text_of(page, 0, 0, 7), (e.first_line + std::string(7, ' ')).substr(0, 7)) << e.shot;
    EXPECT_EQ(attr_of(page, 0, 0), e.first_attr) << e.shot;
    EXPECT_EQ(text_of(page, 24, 66, 4), e.pgdn ? "PgDn" : "    ") << e.shot;
    EXPECT_EQ(text_of(page, 24, 71, 9), e.pgup_home ? "PgUp Home" : std::string(9, ' ')) << e.shot;
  }
  EXPECT_EQ(shots[4], shots[1]);
  EXPECT_EQ(beeps(), 2);
}

TEST_F(HelpViewerTest, APageBreakAfterTwentyFourFullLinesEndsTheNextPageAtOnce) {
  std::string text;
  for (int i = 0; i < 24; ++i) text += line("L" + std::to_string(i));
  text += page_break + line("next") + end_mark;
  show(text, {key_pgdn, key_pgdn});
  ASSERT_EQ(shots.size(), 3U);
  EXPECT_EQ(text_of(shots[0], 23, 0, 3), "L23");
  for (int row = 0; row < 24; ++row)
    EXPECT_EQ(text_of(shots[1], row, 0, 80), std::string(80, ' ')) << row;
  EXPECT_EQ(text_of(shots[1], 24, 66, 4), "PgDn");
  // The rest of the break line is the first, empty, line of the page after.
  EXPECT_EQ(text_of(shots[2], 0, 0, 4), "    ");
  EXPECT_EQ(text_of(shots[2], 1, 0, 4), "next");
}

// The zero byte after 0x03 makes row 0 of the new page and the empty line row 1, so the word lands
// on row 2.
TEST_F(HelpViewerTest, TheRestOfThePageBreakLineStartsTheNextPage) {
  show(line("a") + page_break + line("") + line("word") + end_mark, {key_pgdn});
  ASSERT_EQ(shots.size(), 2U);
  EXPECT_EQ(text_of(shots[0], 0, 0, 2), "a ");
  EXPECT_EQ(text_of(shots[0], 1, 0, 4), "    ");
  EXPECT_EQ(text_of(shots[1], 0, 0, 4), "    ");
  EXPECT_EQ(text_of(shots[1], 1, 0, 4), "    ");
  EXPECT_EQ(text_of(shots[1], 2, 0, 4), "word");
}

// "abc" centres at (80 - 3) / 2 = 38, a lone 0x04 draws nothing, and PgDn beeps just as it does at
// an end mark.
TEST_F(HelpViewerTest, ATextWithoutItsEndMarkEndsAtTheEndOfItsData) {
  struct Case {
    std::string text;
    int row;
    int col;
    const char* shown;
  };
  for (const Case& c : {Case{"", 0, 0, " "},                      //
                        Case{line("one") + "tw", 1, 0, "tw "},    // no line end
                        Case{line("one") + "z\x04", 1, 0, "z "},  // attribute byte missing
                        Case{"\x01"
                             "abc",
                             0, 38, "abc "}}) {  // centred, no line end
    // The shots must start empty for each case, and the single beep expected below needs a fresh
    // tone record.
    start({});
    show(c.text, {key_pgdn});
    ASSERT_EQ(shots.size(), 2U);
    EXPECT_EQ(text_of(shots[0], c.row, c.col, static_cast<int>(std::string(c.shown).size())),
              c.shown);
    EXPECT_EQ(text_of(shots[0], 24, 66, 4), "    ");
    EXPECT_EQ(beeps(), 1);
  }
}

// The value 0x0E is still consumed, so "plain" starts in column 0 with the normal attribute.
TEST_F(HelpViewerTest, AMonochromeScreenIgnoresTheAttributeMarks) {
  start({.monochrome = true});
  show(line("\x04\x0e"
            "plain") +
           end_mark,
       {});
  ASSERT_EQ(shots.size(), 1U);
  EXPECT_EQ(text_of(shots[0], 0, 0, 5), "plain");
  EXPECT_EQ(attr_of(shots[0], 0, 0), 0x07);
  EXPECT_EQ(attr_of(shots[0], 24, 37), 0x70);
}

}  // namespace
}  // namespace textui
