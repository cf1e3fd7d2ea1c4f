// The list box: a long run of numbered items shown as a grid of cells, a page
// at a time, with a cursor moved by the arrows, the paging keys and the keypad
// plus and minus keys. The application draws the items and handles the other keys.
#pragma once

#include <cstdint>

#include "textui/form.h"

namespace textui {

struct ListBox;

using DrawItemRoutine = void (*)(std::int16_t item, int flags);
enum class ItemEditEnd;
using EditItemRoutine = ItemEditEnd (*)(int step, ListBox& list);
using FillRangeRoutine = int (*)(std::int16_t low, std::int16_t high, std::int16_t reference);
using PrepareRoutine = int (*)();

// Flags given to draw_item; they are attribute-role bits to add to the item's own role.
constexpr int item_under_cursor = 4;
constexpr int item_anchor = 8;

// How edit_item ended.
enum class ItemEditEnd {
  changed,  // the list changed: redraw it all
  done,     // the key that ended the edit also moves the cursor
  leave,    // leave the list box
  moved,    // current may have changed
};

struct ListBox {
  std::uint8_t top;       // screen row of the first row of items
  std::uint8_t left;      // screen column of the first column of items
  std::uint8_t row_step;  // screen rows from one row of items to the next
  std::uint8_t col_step;  // cell width
  std::int16_t first;
  std::int16_t last;
  std::int16_t current;
  std::int8_t columns;  // items per row
  std::int8_t rows;     // rows of items per page
  std::int8_t parts;    // cursor stops inside one item
  std::int8_t part;
  const std::uint8_t* part_cols;  // column offset of each cursor stop
  DrawItemRoutine draw_item;
  EditItemRoutine edit_item;  // step +1 for "=", -1 for Backspace, else 0
  FillRangeRoutine fill_range;
  PrepareRoutine prepare;  // draws what surrounds the items
  std::uint8_t all_keys;   // non-zero: every key goes to edit_item first
};

// Who ended a list box run.
enum class ListBoxEnd {
  key_handler,  // the global key handler asked to leave
  edit_item,    // edit_item answered ItemEditEnd::leave
};
// Runs the list from the item *cursor names, writing the cursor item back
// after every key.
ListBoxEnd list_box_run(ListBox& list, std::int16_t* cursor);

// For draw_item and edit_item: they act at the cell of the item last positioned.
void write_cell_text(int role, const char* text);
// line_edit at the cursor stop of the current item, starting with the last
// key; accepted text is in the edit buffer (edited_text).
EditEnd edit_cell_text(int width, int role);
// Edits the integer as text; stores it and returns true when accepted.
bool edit_cell_int(std::int16_t* value, int width, int role);

// For a list that has nothing to edit, fill or prepare.
ItemEditEnd accept_always(int step, ListBox& list);
int accept_always(std::int16_t low, std::int16_t high, std::int16_t reference);

}  // namespace textui
