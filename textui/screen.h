// The 80x25 text screen: cells, the attribute tables and the drawing
// primitives every screen is built from. The cells that stand for screen
// memory, the mode and the attribute table in use are ui_state.screen
// (ui_state.h).
#pragma once

#include <cstdint>

namespace textui {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

// One cell: CP437 character in the low byte, attribute in the high byte.
using Cell = std::uint16_t;

constexpr Cell make_cell(std::uint8_t ch, std::uint8_t attr) {
  return static_cast<Cell>(attr << 8 | ch);
}
constexpr std::uint8_t cell_char(Cell c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t cell_attr(Cell c) { return static_cast<std::uint8_t>(c >> 8); }

// Attribute roles (indexes into the attribute table). Callers add the bits.
constexpr int role_normal = 0;
constexpr int role_highlight = 1;
constexpr int role_caption = 2;
constexpr int role_edit = 3;
constexpr int role_heading = 4;
constexpr int role_cursor_item = 5;
constexpr int role_title = 6;
constexpr int role_key_line = 7;
constexpr int role_blink = 8;

extern const std::uint8_t colour_attr_table[16];
extern const std::uint8_t mono_attr_table[16];

// The attribute of a role in the table in use.
std::uint8_t role_attr(int role);
// The raw attribute of box lines.
std::uint16_t frame_attr();
// True once screen_setup chose the colour table; false for monochrome or
// before it ran.
bool colour_screen();

// First call picks the mode (colour unless the terminal has no colours or
// NO_COLOR is set) and the tables; every call clears the screen.
void screen_setup();

// All operations clip: nothing outside rows 0..24 and columns 0..79 is
// ever written, whatever the coordinates, counts or text lengths.
void fill_cells(int row, int col, int attr, int count, int ch);
void fill_cells_role(int row, int col, int role, int count, int ch);
void write_text(int row, int col, int role, const char* text);

// Column that centres the text on an 80-column row. The char* form cuts
// an overlong text in place to its first 80 characters (and returns 0).
int centre_col(char* text);
int centre_col(const char* text);
void write_centred(int row, int role, char* text);
void write_centred(int row, int role, const char* text);
void write_title(int row, const char* text);
void write_heading(int row, const char* text);

void set_cell_role(int row, int col, int role);
void set_run_role(int row, int col, int count, int role);
void highlight(int row, int col, int count);
void unhighlight(int row, int col, int count);
void blank(int row, int col, int count);
void clear_row(int row);
void clear_screen_attr(int attr);
void clear_screen();
void separator_line(int row);

// Row 25 hides the cursor below the screen.
void set_cursor(int row, int col);
void save_cursor();
void restore_cursor();
int cursor_row();
int cursor_col();
// Row in the high byte, column in the low byte.
std::uint16_t cursor_position();

// 0 for a cell outside the screen.
Cell read_cell(int row, int col);

// Characters beyond code page 437 (braille dots, for pictures): the cell
// holds the CP437 stand-in, and a terminal that shows Unicode shows glyph
// instead. Any other write to the cell drops the glyph.
void write_unicode(int row, int col, int role, char32_t glyph, std::uint8_t stand_in);
// The glyph write_unicode left in the cell; 0 when there is none.
char32_t cell_unicode(int row, int col);

// The buffer holds rows x columns cells in row order.
void save_rect(int top, int left, int rows, int cols, Cell* buffer);
void restore_rect(int top, int left, int rows, int cols, const Cell* buffer);

void bell();

// Shows the changed cells on the terminal (nothing on the test back-end).
// The key readers call it before they wait.
void refresh_display();

}  // namespace textui
