/*
 * Drives the drawing primitives against the test back-ends and checks what they leave in
 * ui_state.screen. SetUp installs the back-ends afresh before each test, so a test starts in
 * colour mode with no state from the one before. The clipping tests write a pattern straight into
 * the cells, copy it, draw, and count the cells that differ. The other tests read back through
 * read_cell, row_text and attr_at, so they check characters and attributes apart.
 */
#include "textui/screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "tests/support/test_backends.h"
#include "textui/ui_state.h"

namespace textui {
namespace {

using test_support::attr_at;
using test_support::row_text;

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::use_test_backends(); }

  // Every cell holds a different value, so that a stray write shows.
  static void fill_pattern() {
    // The values run from 0x1000 to 0x17CF, so the attribute byte is 0x10 to 0x17. The attributes
    // the clipping cases draw with (0x07, 0x0E) lie outside that range, so a cell they write
    // differs from the pattern.
    for (int r = 0; r < screen_rows; ++r)
      for (int c = 0; c < screen_cols; ++c)
        ui_state.screen.cells[r][c] = static_cast<Cell>(0x1000 + r * screen_cols + c);
  }
  // Taking the array by reference keeps its 25x80 size in the type, so a smaller copy does not
  // compile. Glyphs are not compared.
  static int cells_changed(const Cell (&before)[screen_rows][screen_cols]) {
    int n = 0;
    for (int r = 0; r < screen_rows; ++r)
      for (int c = 0; c < screen_cols; ++c) n += ui_state.screen.cells[r][c] != before[r][c];
    return n;
  }
};

TEST_F(ScreenTest, SetupChoosesTablesByColourSupport) {
  EXPECT_EQ(ui_state.screen.mode, 3);
  EXPECT_EQ(ui_state.screen.attr_table[6], 0x4F);
  // Index 12 is role_heading plus role_blink (4 + 8): the heading's 0x0E with the blink bit 0x80
  // gives 0x8E.
  EXPECT_EQ(ui_state.screen.attr_table[12], 0x8E);
  EXPECT_EQ(ui_state.screen.frame_attr, 3);
  EXPECT_EQ(ui_state.screen.separator_cell, 0x09CD);

  // Installing the back-ends again resets the state, so the mode is picked anew; a second
  // screen_setup alone would keep mode 3.
  test_support::use_test_backends({.monochrome = true});
  EXPECT_EQ(ui_state.screen.mode, 7);
  EXPECT_EQ(ui_state.screen.attr_table[1], 0x70);
  EXPECT_EQ(ui_state.screen.attr_table[12], 0x8F);
  EXPECT_EQ(ui_state.screen.frame_attr, 7);
  EXPECT_EQ(ui_state.screen.separator_cell, 0x07CD);
}

TEST_F(ScreenTest, SecondSetupClearsAndKeepsMode) {
  write_text(3, 3, role_title, "X");
  set_cursor(10, 10);
  screen_setup();
  EXPECT_EQ(ui_state.screen.mode, 3);
  // A cleared cell is a space (0x20) in attribute 0x07, not a zero cell.
  EXPECT_EQ(read_cell(3, 3), 0x0720);
  EXPECT_EQ(cursor_position(), 0);
}

TEST_F(ScreenTest, WriteTextClipsAtColumn79) {
  clear_screen();
  // Columns 75 to 79 take "01234"; the other five characters are dropped and must not wrap to row
  // 6.
  write_text(5, 75, role_heading, "0123456789");
  EXPECT_EQ(row_text(5, 75), "01234");
  EXPECT_EQ(attr_at(5, 79), 0x0E);
  EXPECT_EQ(row_text(6, 0, 5), "     ");
}

TEST_F(ScreenTest, NothingIsWrittenOutsideTheGivenRow) {
  const std::string long_text(500, 'x');
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the long text comes
    // in as the argument.
    void (*draw)(const std::string&);
    int changed;  // cells of row 12 that change
  };
  // The expected counts are the part of each run inside columns 0 to 79: from 70 there are 10
  // cells left, and 8 cells from -5 leave columns 0 to 2. With INT_MAX, adding the column to the
  // count would overflow an int, so the clipping has to avoid that sum.
  const Case cases[] = {
      {"fill from 70 with a huge count",
       [](const std::string&) { fill_cells(12, 70, 7, INT_MAX, 'a'); }, 10},
      {"fill from a negative column", [](const std::string&) { fill_cells(12, -5, 7, 8, 'a'); }, 3},
      {"fill with a negative count", [](const std::string&) { fill_cells(12, 5, 7, -3, 'a'); }, 0},
      {"long text", [](const std::string& t) { write_text(12, 10, 0, t.c_str()); }, 70},
      {"text from a negative column", [](const std::string&) { write_text(12, -3, 0, "abcdef"); },
       3},
      {"text past the right edge", [](const std::string&) { write_text(12, 80, 0, "abc"); }, 0},
      {"roles on a long run", [](const std::string&) { set_run_role(12, 60, INT_MAX, 4); }, 20},
      {"blank to the far right", [](const std::string&) { blank(12, 79, 1000); }, 1},
  };
  for (const auto& c : cases) {
    // The pattern is laid again for each case, or the cells drawn by the previous one would hide a
    // change.
    fill_pattern();
    Cell before[screen_rows][screen_cols];
    std::memcpy(before, ui_state.screen.cells, sizeof before);
    c.draw(long_text);
    int outside = 0;
    for (int r = 0; r < screen_rows; ++r)
      if (r != 12)
        for (int col = 0; col < screen_cols; ++col)
          outside += ui_state.screen.cells[r][col] != before[r][col];
    // Once nothing outside row 12 has changed, the count over the whole screen below is the count
    // for row 12.
    EXPECT_EQ(outside, 0) << c.name;
    EXPECT_EQ(cells_changed(before), c.changed) << c.name;
  }
}

TEST_F(ScreenTest, RowsOutsideTheScreenAreIgnored) {
  fill_pattern();
  Cell before[screen_rows][screen_cols];
  std::memcpy(before, ui_state.screen.cells, sizeof before);
  for (int row : {-1, 25, 1000, INT_MIN}) {
    fill_cells(row, 0, 7, 80, 'a');
    write_text(row, 0, 0, "abc");
    set_run_role(row, 0, 80, 1);
    clear_row(row);
    separator_line(row);
    // The pattern holds no zero cell, so 0 can only mean that the row was refused.
    EXPECT_EQ(read_cell(row, 0), 0);
  }
  EXPECT_EQ(cells_changed(before), 0);
}

TEST_F(ScreenTest, CentreColumn) {
  struct Case {
    std::size_t length;
    int col;
  };
  // The column is (80 - length) / 2 rounded down: 9 gives 71 / 2 = 35. From 80 characters on it is
  // 0, never negative.
  for (auto c : {Case{10, 35}, Case{9, 35}, Case{0, 40}, Case{79, 0}, Case{80, 0}, Case{81, 0}}) {
    std::string text(c.length, 'a');
    EXPECT_EQ(centre_col(text.c_str()), c.col) << c.length;
  }
}

TEST_F(ScreenTest, WriteCentredShortensAnOverlongText) {
  clear_screen();
  char text[91];
  for (int i = 0; i < 90; ++i) text[i] = static_cast<char>('A' + i % 26);
  text[90] = '\0';
  // A char array picks the char* overload, which cuts the caller's own text; the const form could
  // not shorten it to 80.
  write_centred(4, role_normal, text);
  EXPECT_EQ(std::strlen(text), 80u);
  EXPECT_EQ(row_text(4), std::string(text));
  EXPECT_EQ(row_text(4, 0, 2), "AB");

  write_title(0, "H E L P");
  // Seven characters start at (80 - 7) / 2 = 36.
  EXPECT_EQ(row_text(0, 36, 7), "H E L P");
  EXPECT_EQ(attr_at(0, 36), 0x4F);
}

TEST_F(ScreenTest, AttributeOperationsKeepCharacters) {
  write_text(7, 10, role_normal, "abcdef");
  // Three cells from column 11 are 11 to 13, so 10 and 14 check both edges of the run.
  highlight(7, 11, 3);
  EXPECT_EQ(row_text(7, 10, 6), "abcdef");
  EXPECT_EQ(attr_at(7, 10), 0x07);
  EXPECT_EQ(attr_at(7, 11), 0x30);
  EXPECT_EQ(attr_at(7, 13), 0x30);
  EXPECT_EQ(attr_at(7, 14), 0x07);
  unhighlight(7, 11, 3);
  EXPECT_EQ(attr_at(7, 12), 0x07);
  // Column 15 holds the 'f' of the text; only its attribute may change.
  set_cell_role(7, 15, 12);
  EXPECT_EQ(read_cell(7, 15), make_cell('f', 0x8E));
}

TEST_F(ScreenTest, SeparatorAndClear) {
  separator_line(22);
  for (int c = 0; c < screen_cols; ++c) ASSERT_EQ(read_cell(22, c), 0x09CD) << c;
  clear_screen_attr(0x1F);
  EXPECT_EQ(read_cell(0, 0), 0x1F20);
  EXPECT_EQ(read_cell(24, 79), 0x1F20);
}

TEST_F(ScreenTest, SaveAndRestoreRectangle) {
  fill_pattern();
  Cell original[screen_rows][screen_cols];
  std::memcpy(original, ui_state.screen.cells, sizeof original);
  set_cursor(3, 4);
  Cell buffer[3 * 10];
  // save_rect also blanks the rectangle and notes the cursor, which restore_rect puts back.
  save_rect(2, 5, 3, 10, buffer);
  EXPECT_EQ(buffer[0], original[2][5]);
  // Row order with 10 columns: index 29 is row 2, column 9 of the rectangle, so screen cell (4,
  // 14).
  EXPECT_EQ(buffer[29], original[4][14]);
  for (int r = 2; r < 5; ++r) EXPECT_EQ(row_text(r, 5, 10), std::string(10, ' '));
  EXPECT_EQ(read_cell(2, 4), original[2][4]);
  EXPECT_EQ(read_cell(2, 15), original[2][15]);

  // Overwrites the middle row and moves the cursor, so that the restore has something to undo.
  fill_cells(3, 0, 0x4F, 80, '#');
  set_cursor(20, 20);
  restore_rect(2, 5, 3, 10, buffer);
  for (int c = 5; c < 15; ++c) EXPECT_EQ(read_cell(3, c), original[3][c]);
  EXPECT_EQ(cursor_position(), 0x0304);
}

TEST_F(ScreenTest, RectanglePartlyOffScreenRestoresOnlyWhatIsShown) {
  fill_pattern();
  Cell original[screen_rows][screen_cols];
  std::memcpy(original, ui_state.screen.cells, sizeof original);
  Cell buffer[3 * 10];
  // Only rows 23 and 24 and columns 75 to 79 are on the screen, 10 of the 30 cells. The buffer
  // still needs room for the full rectangle.
  save_rect(23, 75, 3, 10, buffer);
  EXPECT_EQ(row_text(24, 75), "     ");
  restore_rect(23, 75, 3, 10, buffer);
  EXPECT_EQ(cells_changed(original), 0);
}

TEST_F(ScreenTest, UnicodeGlyphLastsUntilTheCellIsWrittenAgain) {
  clear_screen();
  write_unicode(4, 10, role_normal, U'\u28FF', '#');
  write_unicode(4, 11, role_normal, U'\u2801', '.');
  write_unicode(4, 12, role_normal, U'\u2802', '.');
  write_unicode(4, 13, role_normal, U'\u2803', '.');
  // The cell itself holds the CP437 character '#' (0x23) in attribute 0x07; the glyph is kept
  // beside it.
  EXPECT_EQ(read_cell(4, 10), 0x0723);
  EXPECT_EQ(cell_unicode(4, 10), U'\u28FF');
  // The same character and attribute written again still drop the glyph.
  write_text(4, 11, role_normal, ".");
  fill_cells_role(4, 12, role_normal, 1, '.');
  highlight(4, 13, 1);
  EXPECT_EQ(cell_unicode(4, 11), 0u);
  EXPECT_EQ(cell_unicode(4, 12), 0u);
  EXPECT_EQ(cell_unicode(4, 13), 0u);
  // Writes to the neighbouring cells leave this glyph alone.
  EXPECT_EQ(cell_unicode(4, 10), U'\u28FF');
  screen_setup();
  EXPECT_EQ(cell_unicode(4, 10), 0u);
  write_unicode(25, 0, role_normal, U'\u28FF', '#');  // off the screen: nothing
  EXPECT_EQ(cell_unicode(25, 0), 0u);
}

TEST_F(ScreenTest, CursorRow25HidesAndBellRings) {
  set_cursor(25, 0);
  // Row 25 is kept as it is, not clipped to 24, and must survive the save and restore below.
  EXPECT_EQ(cursor_row(), 25);
  save_cursor();
  set_cursor(1, 2);
  restore_cursor();
  EXPECT_EQ(cursor_row(), 25);
  bell();
  EXPECT_EQ(test_support::bells(), 1);
}

}  // namespace
}  // namespace textui
