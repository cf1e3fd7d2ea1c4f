/*
 * Drives list_box_run with scripted keys and checks the result through recording callbacks and the
 * test screen. The routines plugged into the list append each draw, fill and edit step to
 * file-level vectors. SetUp empties these, so a second run within one test adds to what the first
 * left. Keys are queued with a closing F3, which is expected to end the loop with
 * ListBoxEnd::key_handler. A hook on the key reader lets a test note the state at the moment a key
 * is read, which separates the effects of successive keys.
 */
#include "textui/list_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/form_test_script.h"
#include "tests/support/test_backends.h"
#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace textui {
namespace {

namespace tt = test_support;

// A reference, not a copy: keys queued here land in the support code's own script.
std::deque<std::uint16_t>& script = tt::key_script;
std::function<void()>& on_read = tt::on_key_read;

using Draw = std::pair<int, int>;  // item, flags
using Fill = std::tuple<int, int, int>;

std::vector<Draw> draws;
std::vector<Fill> fills;
int prepares = 0;

// The cell text is 9 characters for items up to 999: D, three for the number, a colon and space,
// three for the remainder. The item's own role is 0 here, so the flags alone pick the attribute,
// and the tests can look it up as attr_table[item_under_cursor].
void draw_number(std::int16_t item, int flags) {
  draws.emplace_back(item, flags);
  char text[16];
  std::snprintf(text, sizeof text, "D%-3d: %-3d", item, item % 7);
  write_cell_text(flags, text);
}

// Keeps low, high and reference apart so that a test can see the range sorted while the reference
// stays at the anchor: marking from 30 up to 25 records {25, 30, 30}.
int record_fill(std::int16_t low, std::int16_t high, std::int16_t reference) {
  fills.emplace_back(low, high, reference);
  return 1;
}

int count_prepare() {
  ++prepares;
  return 1;
}

// What the edit routine of a test does with each key.
std::function<ItemEditEnd(int step, ListBox& list)> on_edit;
std::vector<int> steps;
// The step is recorded even when on_edit is unset. The default answer, done, lets the key go on to
// move the cursor.
ItemEditEnd edit_by_test(int step, ListBox& list) {
  steps.push_back(step);
  return on_edit ? on_edit(step, list) : ItemEditEnd::done;
}

// Column 6 is where the second number starts in "D10 : 3", so item 11, in the second cell, has its
// stop at 16 + 6 = 22.
const std::uint8_t map_stop[] = {6};

// The values follow the member order of ListBox, so a member added or moved there shifts them.
// Five columns of 16 cells by 20 rows from screen row 2 make a page of 100 items. Pages start at
// multiples of 100 although the first item is 4; item 10 lands on row 2 + 10 / 5 = 4, column 0.
ListBox d_code_list() {
  return {2, 0,        1,           16,           4,           999,           0, 5, 20, 1,
          0, map_stop, draw_number, edit_by_test, record_fill, count_prepare, 0};
}

class ListBoxTest : public tt::ScriptedKeysTest {
 protected:
  // Also called by hand for each case of a table test, so the records a case compares must be
  // reset here and not just by member initialisers.
  void SetUp() override {
    ScriptedKeysTest::SetUp();
    on_edit = nullptr;
    draws.clear();
    fills.clear();
    steps.clear();
    prepares = 0;
    ui_state.form.edit_mode = false;
    list = d_code_list();
  }
  void TearDown() override {
    ScriptedKeysTest::TearDown();
    // on_edit is global and may hold references to locals of the finished test, so it must not
    // outlive that test.
    on_edit = nullptr;
  }

  // Runs from item `start` over the keys and a final F3.
  ListBoxEnd run(int start, std::initializer_list<std::uint16_t> keys) {
    cursor = static_cast<std::int16_t>(start);
    // Replaces whatever keys an earlier run left unread.
    script.assign(keys);
    script.push_back(key_f3);
    return list_box_run(list, &cursor);
  }

  // The draws made after the n-th key was read.
  std::vector<Draw> draws_after_key(int n) const {
    // Keys count from 0. marks[n] is the number of draws when key n was read and marks[n + 1] the
    // number at the next read, so the slice between them is the work of key n. The closing F3
    // supplies the last mark.
    return {draws.begin() + static_cast<long>(marks.at(static_cast<std::size_t>(n))),
            draws.begin() + static_cast<long>(marks.at(static_cast<std::size_t>(n + 1)))};
  }
  void mark_reads() {
    // Has to be set before run, since the first read marks the end of the opening draw.
    on_read = [this] { marks.push_back(draws.size()); };
  }

  ListBox list{};
  std::int16_t cursor = 0;
  std::vector<std::size_t> marks;
};

TEST_F(ListBoxTest, TheFirstPageLeavesTheCellsBeforeTheFirstItemEmpty) {
  ui_state.messages.messages_mode = 1;
  EXPECT_EQ(run(10, {}), ListBoxEnd::key_handler);
  EXPECT_EQ(ui_state.messages.messages_mode, 0);
  // Items 4 to 99 make 96 draws, and the cursor item is drawn once more on top of them.
  ASSERT_EQ(draws.size(), 97U);
  for (int n = 4; n <= 99; ++n) EXPECT_EQ(draws[static_cast<std::size_t>(n - 4)], Draw(n, 0));
  EXPECT_EQ(draws.back(), Draw(10, item_under_cursor));
  // Items 0 to 3 would fill columns 0 to 63; item 4 starts at 4 * 16 = 64.
  EXPECT_EQ(tt::row_text(2, 0, 64), std::string(64, ' '));
  EXPECT_EQ(tt::row_text(2, 64, 9), "D4  : 4  ");
  EXPECT_EQ(tt::row_text(21, 64, 9), "D99 : 1  ");
  EXPECT_EQ(tt::row_text(0, 69, 11), "+  for more");
  EXPECT_EQ(tt::attr_at(4, 0), ui_state.screen.attr_table[item_under_cursor]);
  EXPECT_EQ(cursor_row(), 4);
  EXPECT_EQ(cursor_col(), 6);
  EXPECT_EQ(prepares, 1);
}

struct MoveCase {
  int start;
  std::uint16_t key;
  int expected;
  bool redraw;
};

class ListMoveTest : public ListBoxTest, public ::testing::WithParamInterface<MoveCase> {};

// The expected screen position is worked out from the item number. Item 250 belongs to the page
// from 200, so it is on row 2 + 50 / 5 = 12, column 6. The opening draw calls prepare once; a
// change of page calls it again.
TEST_P(ListMoveTest, MovesByTheRules) {
  const MoveCase& c = GetParam();
  run(c.start, {c.key});
  EXPECT_EQ(cursor, c.expected);
  EXPECT_EQ(list.current, c.expected);
  EXPECT_EQ(prepares, c.redraw ? 2 : 1);
  int top = c.expected / 100 * 100;
  EXPECT_EQ(cursor_row(), 2 + (c.expected - top) / 5);
  EXPECT_EQ(cursor_col(), c.expected % 5 * 16 + 6);
  EXPECT_EQ(tt::attr_at(cursor_row(), cursor_col()), ui_state.screen.attr_table[item_under_cursor]);
}

// Paging keys step by 100 and clamp, while an arrow that would pass an end is ignored: 950 + 100
// becomes 999, but 997 + 5 leaves 997. A clamped move that stays on its page needs no full redraw.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListMoveTest,
    ::testing::Values(MoveCase{99, key_right, 100, true},   //
                      MoveCase{100, key_left, 99, true},    //
                      MoveCase{150, key_pgup, 250, true},   // PgUp goes up in numbers
                      MoveCase{50, key_pgdn, 4, false},     // clamped to the first
                      MoveCase{950, key_pgup, 999, false},  // clamped to the last
                      MoveCase{10, key_keypad_plus, 110, true},
                      MoveCase{110, key_keypad_minus, 10, true},
                      MoveCase{997, key_down, 997, false},  // past the last: ignored
                      MoveCase{4, key_left, 4, false}, MoveCase{6, key_up, 6, false},
                      MoveCase{10, key_down, 15, false}, MoveCase{999, key_right, 999, false}));

TEST_F(ListBoxTest, LeavingTheWindowRedrawsTheNextPageWithBothForMoreMarks) {
  run(99, {key_right});
  EXPECT_EQ(tt::row_text(0, 69, 11), "+- for more");
  EXPECT_EQ(tt::row_text(2, 0, 9), "D100: 2  ");
  EXPECT_EQ(tt::row_text(21, 64, 9), "D199: 3  ");
  // The page from 900 is the last, so the plus gives way to a blank and the minus keeps its
  // column.
  run(950, {});
  EXPECT_EQ(tt::row_text(0, 69, 11), " - for more");
}

TEST_F(ListBoxTest, PagingKeysDoNothingWhenEverythingFitsTheWindow) {
  // Items 4 to 50 all lie in the window from 0 to 99.
  list.last = 50;
  run(10, {key_pgup, key_pgdn});
  EXPECT_EQ(cursor, 10);
  EXPECT_EQ(tt::row_text(0, 69, 11), std::string(11, ' '));
  EXPECT_EQ(steps, (std::vector<int>{0, 0}));  // they go to the edit routine instead
}

TEST_F(ListBoxTest, MovingInsideTheWindowRedrawsTwoItems) {
  mark_reads();
  run(10, {key_right, key_down});
  // The item left behind is drawn plain before the new one gets the cursor.
  EXPECT_EQ(draws_after_key(0), (std::vector<Draw>{{10, 0}, {11, item_under_cursor}}));
  EXPECT_EQ(draws_after_key(1), (std::vector<Draw>{{11, 0}, {16, item_under_cursor}}));
}

TEST_F(ListBoxTest, ABlockMarkFillsFromTheAnchorOnce) {
  mark_reads();
  run(10, {key_ctrl_b, key_down, key_down, key_ctrl_b});
  EXPECT_EQ(fills, (std::vector<Fill>{{10, 20, 10}}));
  EXPECT_EQ(draws_after_key(0), (std::vector<Draw>{{10, item_under_cursor + item_anchor}}));
  // The anchor keeps its own flag after the cursor has left it.
  EXPECT_EQ(draws_after_key(1), (std::vector<Draw>{{10, item_anchor}, {15, item_under_cursor}}));
  // The fill redraws the window and ends the mark.
  EXPECT_EQ(draws_after_key(3).size(), 97U);
  EXPECT_EQ(draws_after_key(3).back(), Draw(20, item_under_cursor));
  // Unlike a change of page, the redraw after a fill does not call prepare again.
  EXPECT_EQ(prepares, 1);
}

TEST_F(ListBoxTest, MarkingOneItemTwiceFillsNothing) {
  // Either key opens or closes a mark. The second Alt-M closes on the anchor itself, which drops
  // the mark, so Ctrl-B opens a new one at 30.
  run(30, {key_alt_m, key_alt_m, key_ctrl_b, key_up, key_alt_m});
  EXPECT_EQ(fills, (std::vector<Fill>{{25, 30, 30}}));
}

TEST_F(ListBoxTest, StarFillsTheWholeListFromTheCurrentItem) {
  run(37, {char_key_code('*')});
  EXPECT_EQ(fills, (std::vector<Fill>{{4, 999, 37}}));
  EXPECT_EQ(prepares, 1);
}

// After moved, the value of current decides. If the edit routine left it alone, Right still takes
// 10 to 11 as with done. If it set a new one, the cursor stays there, and only an item outside the
// window, such as 500, costs a second prepare.
TEST_F(ListBoxTest, EditResultsDecideBetweenMovingRedrawingAndLeaving) {
  struct Case {
    const char* name;
    std::uint16_t key;
    ItemEditEnd result;
    int new_current;      // set by the edit routine; -1 leaves it
    ListBoxEnd returned;  // of list_box_run
    int current;
    int prepares;
  };
  // clang-format off
  for (const Case& c : {Case{"leave", key_alt_d, ItemEditEnd::leave, -1, ListBoxEnd::edit_item, 10, 1},
                        Case{"changed", char_key_code('='), ItemEditEnd::changed, -1, ListBoxEnd::key_handler, 10, 2},
                        Case{"done moves by the key", key_right, ItemEditEnd::done, -1, ListBoxEnd::key_handler, 11, 1},
                        Case{"moved out of the window", key_home, ItemEditEnd::moved, 500, ListBoxEnd::key_handler, 500, 2},
                        Case{"moved inside the window", key_home, ItemEditEnd::moved, 12, ListBoxEnd::key_handler, 12, 1},
                        Case{"moved but not by the key", key_right, ItemEditEnd::moved, -1, ListBoxEnd::key_handler, 11, 1}}) {
    // clang-format on
    SetUp();
    // Without this, Right would move the cursor and never reach the edit routine.
    list.all_keys = 1;
    on_edit = [&c](int, ListBox& l) {
      if (c.new_current >= 0) l.current = static_cast<std::int16_t>(c.new_current);
      return c.result;
    };
    EXPECT_EQ(run(10, {c.key}), c.returned) << c.name;
    EXPECT_EQ(cursor, c.current) << c.name;
    EXPECT_EQ(prepares, c.prepares) << c.name;
  }
}

TEST_F(ListBoxTest, EditSeesTheStepOfEqualsAndBackspace) {
  run(10, {char_key_code('='), key_backspace, char_key_code('7'), key_f5});
  EXPECT_EQ(steps, (std::vector<int>{1, -1, 0, 0}));
}

TEST_F(ListBoxTest, EditCellIntEditsAtTheCursorStop) {
  // A static can be used in the lambda without a capture. It is set by assignment because an
  // initialiser would run only once in the process.
  static std::int16_t entry;
  entry = 10;
  static int edited;
  edited = -1;
  on_edit = [](int step, ListBox&) {
    if (step == 0) edited = edit_cell_int(&entry, 3, role_normal);
    return ItemEditEnd::done;
  };
  std::vector<int> cols;
  std::vector<std::string> cells;
  on_read = [&] {
    cols.push_back(cursor_col());
    cells.push_back(tt::row_text(4, 16, 9));
  };
  run(11, {char_key_code('4'), char_key_code('2'), key_enter});
  EXPECT_EQ(entry, 42);
  EXPECT_EQ(edited, 1);
  // One column per key read: 4 opens the edit at 22, 2 is read at 23 and Enter at 24, and F3 is
  // read with the cursor back at the stop.
  EXPECT_EQ(cols, (std::vector<int>{22, 23, 24, 22}));
  EXPECT_EQ(cells[2], "D11 : 42 ");

  run(11, {char_key_code('9'), key_esc});
  EXPECT_EQ(entry, 42);
  EXPECT_EQ(edited, 0);
}

// The key that ends a cell edit moves the cursor as in a form; a cancelled
// edit moves nothing.
TEST_F(ListBoxTest, TheKeyThatEndsACellEditMoves) {
  static std::int16_t entry;
  on_edit = [](int, ListBox&) {
    edit_cell_int(&entry, 3, role_normal);
    return ItemEditEnd::done;
  };
  struct Case {
    std::vector<std::uint16_t> keys;
    int entry;
    int cursor;
  };
  // The 6 opens the edit and entry starts at 10, so a final 6 means stored and 10 means cancelled.
  // After Esc, Down is a separate key that the list handles itself.
  for (const Case& c :
       {Case{{char_key_code('6'), key_down}, 6, 16}, Case{{char_key_code('6'), key_right}, 6, 12},
        Case{{char_key_code('6'), key_enter}, 6, 11},
        Case{{char_key_code('6'), key_esc, key_down}, 10, 16},
        Case{{char_key_code('6'), key_ctrl_b, key_down, key_ctrl_b}, 6, 16}}) {
    entry = 10;
    cursor = 11;
    // run takes an initializer_list, which cannot be made from the case's vector, so its steps are
    // repeated here.
    script.assign(c.keys.begin(), c.keys.end());
    script.push_back(key_f3);
    list_box_run(list, &cursor);
    EXPECT_EQ(entry, c.entry) << c.keys.size();
    EXPECT_EQ(cursor, c.cursor) << c.keys.size();
  }
  // Ctrl-B that ended the edit started the mark: the block 11..16 was filled.
  EXPECT_EQ(fills, (std::vector<Fill>{{11, 16, 11}}));

  // A key of the program's handler ends the edit and acts at once.
  entry = 10;
  cursor = 11;
  // run would append a second F3, which could end the list even if the first had only closed the
  // edit.
  script.assign({char_key_code('6'), key_f3});
  EXPECT_EQ(list_box_run(list, &cursor), ListBoxEnd::key_handler);
  EXPECT_EQ(entry, 6);
}

// Zero counts, a null offset table and a range with last below first must not stop the run. The
// start item 3 is brought up to first, 5, and none of the keys moves it from there.
TEST_F(ListBoxTest, ADegenerateGeometryStillRuns) {
  list.columns = 0;
  list.rows = 0;
  list.parts = 0;
  list.part_cols = nullptr;
  list.first = 5;
  list.last = 1;
  run(3, {key_right, key_pgup, key_left});
  EXPECT_EQ(cursor, 5);
}

}  // namespace
}  // namespace textui
