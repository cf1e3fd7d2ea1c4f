#include "textui/list_box.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace textui {

namespace {

constexpr int for_more_col = 69;

ListBoxState& state() { return ui_state.list; }

int floor_div(int a, int b) {
  int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int columns_of(const ListBox& list) { return std::max<int>(list.columns, 1); }
int parts_of(const ListBox& list) { return std::max<int>(list.parts, 1); }
// An empty range still has its first item, so clamping stays defined.
int last_of(const ListBox& list) { return std::max(list.last, list.first); }

int clamp_item(const ListBox& list, int n) {
  return std::clamp(n, static_cast<int>(list.first), last_of(list));
}

bool in_window(int n) { return n >= state().window_top && n < state().window_top + state().page; }

void bind(ListBox& list, const std::int16_t* cursor) {
  state().list = &list;
  state().page = columns_of(list) * std::max<int>(list.rows, 1);
  list.current = *cursor;
}

// Pages start at the same item numbers whatever the cursor: the first row
// of the grid is `first` rounded down to a whole row.
void align_window(ListBox& list) {
  list.current = static_cast<std::int16_t>(clamp_item(list, list.current));
  int columns = columns_of(list);
  int base = floor_div(list.first, columns) * columns;
  state().window_top = base + floor_div(list.current - base, state().page) * state().page;
  list.part = 0;
}

void position_item(const ListBox& list, int n) {
  int columns = columns_of(list);
  state().cell_row = list.top + (n - state().window_top) / columns * list.row_step;
  state().cell_col = list.left + (n - floor_div(n, columns) * columns) * list.col_step;
}

int item_flags(int n, bool under_cursor) {
  return (under_cursor ? item_under_cursor : 0) +
         (state().marking && n == state().anchor ? item_anchor : 0);
}

void draw_one(const ListBox& list, int n, int flags) {
  position_item(list, n);
  if (list.draw_item != nullptr) list.draw_item(static_cast<std::int16_t>(n), flags);
}

void draw_window(const ListBox& list) {
  int from = clamp_item(list, state().window_top);
  int to = clamp_item(list, state().window_top + state().page - 1);
  state().scrollable = list.first < from || to < last_of(list);
  if (state().scrollable) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%c for more", to < last_of(list) ? '+' : ' ',
                  list.first < from ? '-' : ' ');
    write_text(0, for_more_col, role_normal, text);
  }
  for (int n = from; n <= to; ++n) draw_one(list, n, 0);
}

void prepare(const ListBox& list) {
  if (list.prepare != nullptr) list.prepare();
}

void fill(const ListBox& list, int low, int high, int reference) {
  if (list.fill_range != nullptr)
    list.fill_range(static_cast<std::int16_t>(low), static_cast<std::int16_t>(high),
                    static_cast<std::int16_t>(reference));
}

void full_redraw(ListBox& list) {
  for (int r = 0; r < list.rows * list.row_step; ++r) clear_row(list.top + r);
  blank(0, for_more_col, screen_cols - for_more_col);
  align_window(list);
  prepare(list);
  draw_window(list);
}

bool is_paging_key(std::uint16_t key) { return key == key_pgup || key == key_pgdn; }

bool is_movement_key(std::uint16_t key) {
  switch (key) {
    case key_left:
    case key_right:
    case key_up:
    case key_down:
    case key_keypad_plus:
    case key_keypad_minus: return true;
    default: return is_paging_key(key) && state().scrollable;
  }
}

// True when the cursor left the window.
bool move_cursor(ListBox& list, std::uint16_t key) {
  int n = list.current;
  int p = std::clamp<int>(list.part, 0, parts_of(list) - 1);
  if (is_paging_key(key) && !state().scrollable) return false;
  switch (key) {
    case key_left:
      if (p > 0) {
        --p;
      } else {
        --n;
        p = parts_of(list) - 1;
      }
      break;
    case key_right:
      if (p < parts_of(list) - 1) {
        ++p;
      } else {
        ++n;
        p = 0;
      }
      break;
    case key_up: n -= columns_of(list); break;
    case key_down: n += columns_of(list); break;
    case key_pgup:  // towards higher numbers, like keypad plus
    case key_keypad_plus: n = clamp_item(list, n + state().page); break;
    case key_pgdn:
    case key_keypad_minus: n = clamp_item(list, n - state().page); break;
    default: return false;
  }
  if (n < list.first || n > last_of(list)) return false;
  list.current = static_cast<std::int16_t>(n);
  list.part = static_cast<std::int8_t>(p);
  return !in_window(n);
}

int cursor_stop_col(const ListBox& list) {
  int p = std::clamp<int>(list.part, 0, parts_of(list) - 1);
  return state().cell_col + (list.part_cols != nullptr ? list.part_cols[p] : 0);
}

// What a key did to the run.
enum class KeyEffect {
  stay,     // the cursor item is drawn again and the next key read
  again,    // as stay, but the key that ended an edit acts next instead of a new one
  restart,  // the window was drawn anew: marking ends
  leave,    // edit_item asked to leave
};

KeyEffect after_move(ListBox& list, bool left_window) {
  if (!left_window) return KeyEffect::stay;
  full_redraw(list);
  return KeyEffect::restart;
}

// Ctrl-B or Alt-M: the first marks the anchor, the second fills the range
// between it and the cursor item from the anchor.
KeyEffect mark_key(ListBox& list) {
  ListBoxState& s = state();
  if (!s.marking) {
    s.anchor = list.current;
    s.marking = true;
    return KeyEffect::stay;
  }
  int low = std::min<int>(s.anchor, list.current);
  int high = std::max<int>(s.anchor, list.current);
  if (low != high) fill(list, low, high, s.anchor);
  draw_window(list);
  return KeyEffect::restart;
}

// A key for edit_item: "=" steps up, Backspace down, any other edits.
KeyEffect edit_key(ListBox& list, std::uint16_t key) {
  const std::uint8_t ch = key_char(key);
  int step = ch == '=' ? 1 : ch == 8 ? -1 : 0;
  ItemEditEnd result = list.edit_item != nullptr ? list.edit_item(step, list) : ItemEditEnd::done;
  if (result == ItemEditEnd::leave) return KeyEffect::leave;
  if (result == ItemEditEnd::changed) return after_move(list, true);
  if (result != ItemEditEnd::done &&
      (!in_window(list.current) || list.current < list.first || list.current > last_of(list)))
    return after_move(list, true);
  const std::uint16_t ended_by = ui_state.keys.key_code;
  // An edit ended by another key (F6, Ctrl-B): that key acts next, as in a form.
  if (ended_by != key && ended_by != 0 && ended_by != key_enter && !is_movement_key(ended_by))
    return KeyEffect::again;
  // The key that ended an edit moves, as in a form: "6" then Down.
  return after_move(list, move_cursor(list, ended_by));
}

KeyEffect act_on_key(ListBox& list, std::uint16_t key) {
  if (key == 0) return KeyEffect::stay;
  const std::uint8_t ch = key_char(key);
  if (ch == '*') {
    fill(list, list.first, list.last, list.current);
    draw_window(list);
    return KeyEffect::restart;
  }
  if (ch == 2 || key == key_alt_m) return mark_key(list);  // Ctrl-B or Alt-M
  if (list.all_keys == 0 && is_movement_key(key)) return after_move(list, move_cursor(list, key));
  return edit_key(list, key);
}

// Takes the cursor off the item it was on, if it moved, and puts it on the current one.
void show_cursor_item(ListBox& list, int& previous) {
  if (list.current != previous) {
    draw_one(list, previous, item_flags(previous, false));
    previous = list.current;
  }
  draw_one(list, list.current, item_flags(list.current, true));
  set_cursor(state().cell_row, cursor_stop_col(list));
}

}  // namespace

ItemEditEnd accept_always(int, ListBox&) { return ItemEditEnd::done; }
int accept_always(std::int16_t, std::int16_t, std::int16_t) { return 1; }

ListBoxEnd list_box_run(ListBox& list, std::int16_t* cursor) {
  std::int16_t own_cursor = list.current;
  if (cursor == nullptr) cursor = &own_cursor;
  call_key_line();
  bind(list, cursor);
  align_window(list);
  prepare(list);
  draw_window(list);
  bool key_to_handle = false;  // the key that ended a cell edit, not read anew
  for (;;) {
    state().marking = false;
    int previous = list.current;
    for (;;) {
      *cursor = list.current;
      show_cursor_item(list, previous);
      if (!key_to_handle) read_program_key();
      key_to_handle = false;
      if (call_key_handler() != 0) {
        ui_state.messages.messages_mode = 0;
        return ListBoxEnd::key_handler;
      }
      const KeyEffect effect = act_on_key(list, ui_state.keys.key_code);
      if (effect == KeyEffect::leave) {
        *cursor = list.current;
        return ListBoxEnd::edit_item;
      }
      if (effect == KeyEffect::restart) break;
      key_to_handle = effect == KeyEffect::again;
    }
  }
}

void write_cell_text(int role, const char* text) {
  write_text(state().cell_row, state().cell_col, role, text);
}

EditEnd edit_cell_text(int width, int role) {
  int col = state().list != nullptr ? cursor_stop_col(*state().list) : state().cell_col;
  return line_edit(state().cell_row, col, width, role);
}

bool edit_cell_int(std::int16_t* value, int width, int role) {
  char* buffer = ui_state.form.edit_buffer;
  auto result = std::to_chars(buffer, buffer + edit_buffer_size - 1, *value);
  *result.ptr = '\0';
  if (edit_cell_text(width, role) != EditEnd::accepted) return false;
  *value = text_to_int16(buffer);
  return true;
}

}  // namespace textui
