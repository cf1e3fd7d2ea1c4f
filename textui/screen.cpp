/*
 * Draws text into the cell array in ui_state.screen, which refresh_display then asks the display
 * backend to show. screen_setup has to come first, as it fills the table that turns roles into
 * attributes. The drawing functions clip to the screen, so callers may pass places outside it.
 * Unicode glyphs lie in a second array beside the cells and count only while the cell they were
 * written with is unchanged.
 */
#include "textui/screen.h"

#include <cstring>

#include "textui/platform/backends.h"
#include "textui/ui_state.h"

namespace textui {

const std::uint8_t colour_attr_table[16] = {
    0x07, 0x30, 0x02, 0x20, 0x0E, 0x20, 0x4F, 0x1F, 0x87, 0xB0, 0x82, 0xA0, 0x8E, 0xA0, 0xCF, 0x9F,
};
const std::uint8_t mono_attr_table[16] = {
    0x07, 0x70, 0x07, 0x70, 0x0F, 0x70, 0x0F, 0x70, 0x87, 0xF0, 0x87, 0xF0, 0x8F, 0xF0, 0x8F, 0xF0,
};

namespace {

ScreenState& screen() { return ui_state.screen; }

// Writing the same cell value again would still match the value noted beside an old glyph, so the
// glyph has to be cleared explicitly.
void drop_glyphs(int row, long first, long last) {
  for (long c = first; c < last; ++c) screen().glyphs[row][c].glyph = 0;
}

// Setting the video mode blanks the screen and homes the cursor.
void set_video_mode() {
  ScreenState& s = screen();
  for (auto& row : s.cells)
    for (auto& cell : row) cell = 0x0720;
  for (auto& row : s.glyphs)
    for (auto& cell : row) cell.glyph = 0;
  s.cursor_row = 0;
  s.cursor_col = 0;
}

}  // namespace

// The mask keeps the index inside the 16 entries: role 17 reads entry 1.
std::uint8_t role_attr(int role) { return screen().attr_table[role & 15]; }
std::uint16_t frame_attr() { return screen().frame_attr; }
bool colour_screen() { return screen().mode == 3; }

void screen_setup() {
  ScreenState& s = screen();
  // 0xFF marks a screen whose mode is not chosen yet. Later calls keep the mode and table and only
  // blank the screen, without starting the display again.
  if (s.mode == 0xFF) {
    auto& b = platform::backends();
    b.display->start();
    if (b.display->has_colours()) {
      s.mode = 3;
      std::memcpy(s.attr_table, colour_attr_table, sizeof s.attr_table);
      s.frame_attr = 3;
      s.separator_cell = 0x09CD;
    } else {
      s.mode = 7;
      std::memcpy(s.attr_table, mono_attr_table, sizeof s.attr_table);
      s.frame_attr = 7;
      s.separator_cell = 0x07CD;
    }
  }
  set_video_mode();
}

void fill_cells(int row, int col, int attr, int count, int ch) {
  if (row < 0 || row >= screen_rows || count <= 0) return;
  // Clips on both sides: col -3 with count 10 fills columns 0 to 6. The sum is taken in long so
  // that a large count does not overflow an int.
  long first = col;
  long last = static_cast<long>(col) + count;  // one past
  if (first < 0) first = 0;
  if (last > screen_cols) last = screen_cols;
  Cell cell = make_cell(static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr));
  for (long c = first; c < last; ++c) screen().cells[row][c] = cell;
  drop_glyphs(row, first, last);
}

void fill_cells_role(int row, int col, int role, int count, int ch) {
  fill_cells(row, col, role_attr(role), count, ch);
}

void write_text(int row, int col, int role, const char* text) {
  if (!text || row < 0 || row >= screen_rows) return;
  std::uint8_t attr = role_attr(role);
  ScreenState& s = screen();
  // Columns left of the screen still use up characters: "Hello" at column -2 shows "llo" from
  // column 0.
  for (long c = col; *text && c < screen_cols; ++text, ++c)
    if (c >= 0) {
      s.cells[row][c] = make_cell(static_cast<std::uint8_t>(*text), attr);
      s.glyphs[row][c].glyph = 0;
    }
}

int centre_col(const char* text) {
  if (!text) return screen_cols / 2;
  // Counting stops one past the width, which is enough to see that the text is too long; such text
  // starts at column 0. A text 11 shorter than the row starts at column 5.
  long n = screen_cols - static_cast<long>(strnlen(text, screen_cols + 1));
  return n < 0 ? 0 : static_cast<int>(n / 2);
}

// Unlike the const overload, this one shortens the caller's buffer to the screen's width.
int centre_col(char* text) {
  if (text && strnlen(text, screen_cols + 1) > static_cast<std::size_t>(screen_cols)) {
    text[screen_cols] = '\0';
    return 0;
  }
  return centre_col(static_cast<const char*>(text));
}

void write_centred(int row, int role, char* text) { write_text(row, centre_col(text), role, text); }
void write_centred(int row, int role, const char* text) {
  write_text(row, centre_col(text), role, text);
}
void write_title(int row, const char* text) { write_centred(row, role_title, text); }
void write_heading(int row, const char* text) { write_centred(row, role_heading, text); }

void set_cell_role(int row, int col, int role) {
  if (row < 0 || row >= screen_rows || col < 0 || col >= screen_cols) return;
  Cell& cell = screen().cells[row][col];
  cell = make_cell(cell_char(cell), role_attr(role));
}

void set_run_role(int row, int col, int count, int role) {
  if (count <= 0) return;
  long first = col < 0 ? 0 : col;
  long last = static_cast<long>(col) + count - 1;
  if (last >= screen_cols) last = screen_cols - 1;
  for (long c = last; c >= first; --c) set_cell_role(row, static_cast<int>(c), role);
}

void highlight(int row, int col, int count) { set_run_role(row, col, count, role_highlight); }
void unhighlight(int row, int col, int count) { set_run_role(row, col, count, role_normal); }
void blank(int row, int col, int count) { fill_cells_role(row, col, role_normal, count, ' '); }
void clear_row(int row) { blank(row, 0, screen_cols); }

void clear_screen_attr(int attr) {
  for (int r = 0; r < screen_rows; ++r) fill_cells(r, 0, attr, screen_cols, ' ');
}

void clear_screen() { clear_screen_attr(role_attr(role_normal)); }

void separator_line(int row) {
  const Cell separator = screen().separator_cell;
  fill_cells(row, 0, cell_attr(separator), screen_cols, cell_char(separator));
}

void set_cursor(int row, int col) {
  screen().cursor_row = row < 0 ? 0 : row > screen_rows ? screen_rows : row;
  screen().cursor_col = col < 0 ? 0 : col >= screen_cols ? screen_cols - 1 : col;
}

// There is one slot, so a second save before the restore replaces the first.
void save_cursor() { screen().saved_cursor = cursor_position(); }
void restore_cursor() {
  const std::uint16_t saved = screen().saved_cursor;
  set_cursor(saved >> 8, saved & 0xFF);
}
int cursor_row() { return screen().cursor_row; }
int cursor_col() { return screen().cursor_col; }
std::uint16_t cursor_position() {
  // Row in the high byte, column in the low one: row 5, column 10 is 0x050A, which restore_cursor
  // takes apart again.
  return static_cast<std::uint16_t>(screen().cursor_row << 8 | screen().cursor_col);
}

Cell read_cell(int row, int col) {
  if (row < 0 || row >= screen_rows || col < 0 || col >= screen_cols) return 0;
  return screen().cells[row][col];
}

void write_unicode(int row, int col, int role, char32_t glyph, std::uint8_t stand_in) {
  if (row < 0 || row >= screen_rows || col < 0 || col >= screen_cols) return;
  const Cell cell = make_cell(stand_in, role_attr(role));
  screen().cells[row][col] = cell;
  // The cell is stored beside the glyph as a tag. cell_unicode compares it with the current cell,
  // so changing the attribute through set_cell_role also retires the glyph.
  screen().glyphs[row][col] = {cell, glyph};
}

char32_t cell_unicode(int row, int col) {
  if (row < 0 || row >= screen_rows || col < 0 || col >= screen_cols) return 0;
  const UnicodeCell& u = screen().glyphs[row][col];
  return u.cell == screen().cells[row][col] ? u.glyph : 0;
}

// The buffer must hold rows * cols cells, row by row: with cols 10, row 2, column 3 is index 23.
// Cells off the screen are saved as 0 and clipped again on restore, so the layout stays the same.
void save_rect(int top, int left, int rows, int cols, Cell* buffer) {
  // Done even without a buffer, because restore_rect puts the cursor back in every case.
  save_cursor();
  if (!buffer || rows <= 0 || cols <= 0) return;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c)
      buffer[static_cast<long>(r) * cols + c] = read_cell(top + r, left + c);
    blank(top + r, left, cols);
  }
}

void restore_rect(int top, int left, int rows, int cols, const Cell* buffer) {
  if (buffer && rows > 0 && cols > 0) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        Cell cell = buffer[static_cast<long>(r) * cols + c];
        fill_cells(top + r, left + c, cell_attr(cell), 1, cell_char(cell));
      }
  }
  restore_cursor();
}

void bell() { platform::backends().display->bell(); }

void refresh_display() { platform::backends().display->present(); }

}  // namespace textui
