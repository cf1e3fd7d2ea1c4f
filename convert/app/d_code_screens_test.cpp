// The D Code map screen: typed values, steps, the range copies and Alt-D,
// driven by scripted keys through the program's screen loop.
#include "convert/app/d_code_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/app/convert_program.h"
#include "convert/app/convert_session.h"
#include "tests/support/test_backends.h"
#include "tests/support/test_directory.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace convert {
namespace {

namespace tt = test_support;

// Runs the real start-up and screen loop on test backends, then looks at what the keys left in the
// session and on the screen.
class TranscodingScreen : public test_support::TestDirectory {
 protected:
  void SetUp() override {
    TestDirectory::SetUp();
    tt::use_test_backends();
    // The form modes live in the global ui_state, so they are set here to keep one test's editing
    // from affecting the next.
    textui::ui_state.form.edit_mode = false;
    textui::ui_state.form.insert_mode = false;
  }

  // F5, then the keys, on the transcoding screen from D Code 10.
  void run(const std::vector<std::uint16_t>& keys) {
    // F5 is read by the main menu, the first screen after start_up; the key handler then makes the
    // transcoding screen current.
    tt::script_key(textui::key_f5);
    for (auto key : keys) tt::script_key(key);
    start_up(nullptr);
    // The loop has no normal end, so running out of scripted keys is what stops it. The exception
    // is expected and not a failure.
    EXPECT_THROW(screen_loop(), tt::ScriptExhausted);
  }

  static std::uint16_t ch(char c) { return textui::char_key_code(c); }
};

// The cursor starts on D10 and a row holds five D Codes, so six times Left reaches D4 and Down
// reaches D15. Each run goes through start_up, which resets the session, so every case begins with
// each D Code mapped to itself.
TEST_F(TranscodingScreen, TypedAndSteppedValuesAreKeptOnlyWhenTheyAreDCodes) {
  const std::uint16_t enter = textui::key_enter;
  const std::uint16_t backspace = textui::key_backspace;
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;
    // The D Code whose entry is checked, which need not be the one edited first: the last two
    // cases use the same keys and look at D10 and D15.
    int d;
    int expected;
    bool beeps;
  } cases[] = {
      {"typed 25", {ch('2'), ch('5'), enter}, 10, 25, false},
      {"typed 0 deletes", {ch('0'), enter}, 10, 0, false},
      {"typed 1000", {ch('1'), ch('0'), ch('0'), ch('0'), enter}, 10, 100, false},  // 3 wide
      {"typed 3", {ch('3'), enter}, 10, 10, true},
      {"typed 999", {ch('9'), ch('9'), ch('9'), enter}, 10, 999, false},
      {"= steps up", {ch('='), ch('=')}, 10, 12, false},
      {"Backspace steps down", {backspace}, 10, 9, false},
      {"4 does not step to 3",
       {textui::key_left, textui::key_left, textui::key_left, textui::key_left, textui::key_left,
        textui::key_left, backspace},
       4,
       4,
       true},
      {"Esc cancels the edit", {ch('7'), textui::key_esc}, 10, 10, false},
      {"a letter is refused, not taken for 0", {ch('a'), enter}, 10, 10, true},
      {"digits and a letter", {ch('5'), ch('x'), enter}, 10, 10, true},
      {"a main-keyboard minus is typed into the cell", {ch('-'), ch('5'), enter}, 10, 10, true},
      {"a main-keyboard plus is typed into the cell", {ch('+'), ch('5'), enter}, 10, 10, true},
      {"an arrow ends the edit and moves",
       {ch('6'), textui::key_down, ch('7'), enter},
       10,
       6,
       false},
      {"the cell below got the next value",
       {ch('6'), textui::key_down, ch('7'), enter},
       15,
       7,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorded tones outlast a run, so a beep of the case before would be counted for this one.
    tt::clear_tones();
    run(c.keys);
    EXPECT_EQ(session.environment.d_code_map[c.d], c.expected);
    EXPECT_EQ(tt::tones().empty(), !c.beeps);
  }
}

TEST_F(TranscodingScreen, StepsAbove999AreRefused) {
  tt::script_key(textui::key_f5);
  start_up(nullptr);
  // This has to follow start_up, which resets the environment and would undo it; that is why run()
  // is not used here. The step then gives 1000, which is refused with a beep.
  session.environment.d_code_map[10] = 999;
  tt::script_key(textui::char_key_code('='));
  EXPECT_THROW(screen_loop(), tt::ScriptExhausted);
  EXPECT_EQ(session.environment.d_code_map[10], 999);
  EXPECT_FALSE(tt::tones().empty());
}

TEST_F(TranscodingScreen, CellsShowTheMapAndMarkTranscodedCodes) {
  run({ch('0'), textui::key_enter, textui::key_right, ch('5'), ch('0'), textui::key_enter});
  // D10 at row 4, column 0; D11 beside it, under the cursor.
  EXPECT_EQ(tt::row_text(4, 0, 11), "D10 : 0   *");
  // The star marks an entry that differs from its own D Code, a deleted one included; D12 still
  // maps to itself and has none.
  EXPECT_EQ(tt::row_text(4, 16, 11), "D11 : 50  *");
  EXPECT_EQ(tt::row_text(4, 32, 11), "D12 : 12   ");
  EXPECT_EQ(tt::attr_at(4, 16),
            textui::ui_state.screen.attr_table[textui::role_heading]);  // cursor cell, unused
  // D10 is no longer under the cursor, and no action has run to count it as used.
  EXPECT_EQ(tt::attr_at(4, 0), textui::ui_state.screen.attr_table[textui::role_normal]);
  // The second column starts at 16, and map_stop puts the cursor 6 further on.
  EXPECT_EQ(textui::cursor_col(), 16 + 6);  // on the value
}

TEST_F(TranscodingScreen, StarCopiesTheCurrentEntryEverywhereAndAltDResetsTheMap) {
  run({ch('4'), ch('2'), textui::key_enter, ch('*')});
  // Checks both ends of the list, the cell copied from and one in between.
  for (int d : {4, 10, 500, 999}) EXPECT_EQ(session.environment.d_code_map[d], 42) << d;

  // The new run starts from a fresh map, so the copy is made again before Alt-D takes it back.
  run({ch('4'), ch('2'), textui::key_enter, ch('*'), textui::key_alt_d});
  // ASSERT stops at the first wrong entry instead of reporting up to 996 of them.
  for (int d = 4; d <= 999; ++d) ASSERT_EQ(session.environment.d_code_map[d], d);
  // Alt-D ends the list as an edit, not through the key handler, so the loop comes back to the
  // same screen.
  EXPECT_EQ(convert::session.current_screen, convert::transcoding_screen);
  EXPECT_EQ(tt::row_text(4, 0, 11), "D10 : 10   ");  // no "*" left after the rebuild
}

TEST_F(TranscodingScreen, AMarkedBlockTakesTheAnchorsEntry) {
  // 33 into D10, mark it, down two rows to D20, mark again.
  run({ch('3'), ch('3'), textui::key_enter, textui::key_ctrl_b, textui::key_down, textui::key_down,
       textui::key_ctrl_b});
  // Two rows down is 10+5+5 = 20. The block runs in D Code order, so it takes in 11 to 14 and 16
  // to 19 as well as the column under D10.
  for (int d = 10; d <= 20; ++d) EXPECT_EQ(session.environment.d_code_map[d], 33) << d;
  // The entries just outside the block show that it ends exactly at its two marks.
  EXPECT_EQ(session.environment.d_code_map[9], 9);
  EXPECT_EQ(session.environment.d_code_map[21], 21);
}

}  // namespace
}  // namespace convert
