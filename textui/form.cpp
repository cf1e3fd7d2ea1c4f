/*
 * Draws fields from a table and lets the user work through them by keyboard. run_form draws once,
 * then loops: edit_field works in the current field until a key arrives that it does not use, the
 * program's key handler is asked, and next_field turns an arrow key into the next index. These
 * steps hand the key on through the shared last key in ui_state, not through return values, so a
 * key reader must leave its key there. Typed text goes from the work line to the edit buffer and
 * reaches the program's variable once the validator agrees.
 */
#include "textui/form.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "posix/file_names.h"
#include "posix/text.h"
#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/ui_state.h"
#include "textui/utilities.h"

namespace textui {

namespace {

// Bit sets have eight bits: rows beyond them cannot be shown or toggled.
constexpr int max_bit_rows = 8;

constexpr int box_horizontal = 0xC4;
constexpr int box_vertical = 0xB3;
constexpr int box_top_left = 0xDA;
constexpr int box_top_right = 0xBF;
constexpr int box_bottom_left = 0xC0;
constexpr int box_bottom_right = 0xD9;
constexpr int box_tee_left = 0xC3;
constexpr int box_tee_right = 0xB4;
constexpr int box_tee_top = 0xC2;
constexpr int box_tee_bottom = 0xC1;

FormState& form() { return ui_state.form; }
LineEditorState& line() { return ui_state.line; }
// A reference to the shared last key, so assigning 0 through it swallows the key for everything
// that looks at it later.
std::uint16_t& the_key() { return ui_state.keys.key_code; }

// Writes the part of the text that falls in columns lo .. hi - 1.
void write_clipped_text(int row, int col, int role, const char* text, int lo, int hi) {
  // Clamping both limits to the screen also bounds the copy below: at most screen_cols characters
  // can land in part, which leaves room for the terminator.
  lo = std::max(lo, 0);
  hi = std::min(hi, screen_cols);
  char part[screen_cols + 1];
  int n = 0;
  for (int i = 0; text[i] != '\0' && col + i < hi; ++i) {
    if (col + i >= lo) part[n++] = text[i];
  }
  part[n] = '\0';
  // Text that starts left of lo loses its head: with col 3 and lo 5, "abcdef" is written from 'c'
  // at column 5.
  if (n > 0) write_text(row, std::max(col, lo), role, part);
}

enum RealStyle { real_fixed, real_general };

// "%f" and "%.15g", whatever the C library's locale says the decimal point is.
void format_real(char* out, std::size_t size, double value, RealStyle style) {
  // Large enough for the widest double in fixed notation: a sign, 309 digits, the point and six
  // decimals.
  char text[512];
  auto result =
      style == real_fixed
          ? std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6)
          : std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 15);
  // A failed conversion gives an empty string, and a result too long for out is cut to size - 1
  // characters.
  std::size_t n = result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - text) : 0;
  n = std::min(n, size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

const char* skip_blanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

bool is_text_like(FieldKind kind) {
  return kind == kind_float || kind == kind_int || kind == kind_text || kind == kind_double;
}

bool is_bit_set_kind(FieldKind kind) { return kind == kind_pairs || kind == kind_flags; }

bool is_enterable(FieldKind kind) {
  return is_text_like(kind) || kind == kind_choice || is_bit_set_kind(kind) || kind == kind_button;
}

// The same limit that line_edit puts on its width, so a field is drawn, coloured and edited over
// the same columns.
int field_width(const FormField& field) { return std::min<int>(field.width, max_line_width); }

// Stops at 255 so that every caption index fits the uint8_t a choice is stored in; a null table
// counts as empty.
int caption_count(const FormField& field) {
  int n = 0;
  if (field.aux.choices != nullptr) {
    while (n < 255 && field.aux.choices[n] != nullptr) ++n;
  }
  return n;
}

// Rows inside the box below the field's first line.
int inner_rows(const FormField& field) {
  switch (field.kind) {
    case kind_choice: return caption_count(field);
    case kind_flags: return std::min(caption_count(field), max_bit_rows);
    // Two captions make a row, so an odd last one is left out: five captions give two rows.
    case kind_pairs: return std::min(caption_count(field) / 2, max_bit_rows);
    case kind_button: return 0;
    default: return is_text_like(field.kind) ? 1 : 0;
  }
}

std::uint8_t* byte_value(const FormField& field) { return static_cast<std::uint8_t*>(field.value); }

void put_frame(int row, int col, int ch) { fill_cells(row, col, frame_attr(), 1, ch); }

void frame_line(int row, int col, int width) {
  fill_cells(row, col, frame_attr(), width, box_horizontal);
}

// A caption centred on `mid`, kept inside columns lo .. hi - 1 so that it
// never overwrites the box lines; one too wide for them shows its start.
void write_caption(int row, int mid, const char* text, int lo, int hi) {
  int len = static_cast<int>(std::strlen(text));
  int col = len > hi - lo ? lo : mid - len / 2;
  write_clipped_text(row, col, role_normal, text, lo, hi);
}

// Clamped because callers compute positions from the field table, which may lie beyond the screen
// edge.
void place_cursor(int row, int col) {
  set_cursor(std::clamp(row, 0, screen_rows - 1), std::clamp(col, 0, screen_cols - 1));
}

// Runs after the variable already holds the new value; the routine's answer is ignored.
void call_change(const FormField& field) {
  if (field.on_change != nullptr) field.on_change(field.value);
}

// Colours row k of a bit-set field: the left half when the bit is clear,
// the right half when it is set.
void colour_bit_row(const FormField& field, int k) {
  // The column between the halves belongs to the dividing line: width 9 gives half 4, so the left
  // run covers offsets 0 to 3, the line is at 4 and the right run covers 5 to 8.
  int half = field_width(field) / 2;
  bool set = (*byte_value(field) >> k & 1) != 0;
  set_run_role(field.row + k, field.col, half, set ? role_normal : role_highlight);
  set_run_role(field.row + k, field.col + half + 1, half, set ? role_highlight : role_normal);
}

// Offers the edited value to the validator and stores it when accepted.
// False when refused.
bool offer_real(const FormField& field, double value) {
  // A float variable cannot hold what is beyond its range.
  if (field.kind == kind_float && std::isfinite(value) && std::fabs(value) > FLT_MAX) return false;
  // An infinity passes the range test above, so it is stored unless the validator refuses it.
  if (field.aux.real != nullptr && field.aux.real(value) == 0) return false;
  if (field.kind == kind_float)
    *static_cast<float*>(field.value) = static_cast<float>(value);
  else
    *static_cast<double*>(field.value) = value;
  call_change(field);
  return true;
}

// The validator sees the value after it was reduced to 16 bits: typed 70000 arrives here as 4464.
bool offer_int(const FormField& field, std::int16_t value) {
  if (field.aux.integer != nullptr && field.aux.integer(value) == 0) return false;
  *static_cast<std::int16_t*>(field.value) = value;
  call_change(field);
  return true;
}

bool offer_text(const FormField& field, const char* text) {
  if (field.aux.text != nullptr && field.aux.text(text) == 0) return false;
  // The variable holds width + 1 bytes.
  std::size_t n = strnlen(text, field.width);
  char* target = static_cast<char*>(field.value);
  std::memmove(target, text, n);
  target[n] = '\0';
  call_change(field);
  return true;
}

bool offer_edit_buffer(const FormField& field) {
  switch (field.kind) {
    case kind_float:
    case kind_double: return offer_real(field, text_to_real(form().edit_buffer));
    case kind_int: return offer_int(field, text_to_int16(form().edit_buffer));
    default: return offer_text(field, form().edit_buffer);
  }
}

// Returns true when the form may act on the last key, and false after a beep when a value was
// refused or a wildcard could not be expanded.
bool edit_text_like(const FormField& field) {
  for (;;) {
    place_cursor(field.row, field.col);
    // Refilled before the key is read, because restart_line copies the edit buffer into the work
    // line when edit mode is on.
    format_field_value(field);
    read_program_key();
    bool result = true;
    std::uint8_t ch = key_char(the_key());
    // As the first key on an integer, '=' adds one and Backspace subtracts one without opening the
    // line editor. The step is done unsigned and wraps, so 32767 goes to -32768.
    if (field.kind == kind_int && (ch == '=' || ch == 8)) {
      auto stored = static_cast<std::uint16_t>(*static_cast<std::int16_t*>(field.value));
      auto stepped = static_cast<std::uint16_t>(ch == '=' ? stored + 1 : stored - 1);
      result = offer_int(field, static_cast<std::int16_t>(stepped));
      draw_field_value(field);
    } else {
      EditEnd r = line_edit(field.row, field.col, field_width(field), role_highlight);
      // line_edit has already set the last key to 0, so after redrawing the stored value the form
      // stays on this field.
      if (r == EditEnd::cancelled) {
        draw_field_value(field);
        return true;
      }
      // The key was no editing key and is left for the form; a text field goes on, since the key
      // may be Alt-X.
      if (r == EditEnd::not_started && field.kind != kind_text) return true;
      if (r == EditEnd::accepted) {
        // The offer must come before the redraw: draw_field_value refills the edit buffer from the
        // variable and would overwrite the typed text. After a refusal the redraw brings the old
        // value back.
        result = offer_edit_buffer(field);
        draw_field_value(field);
      }
    }
    // Alt-X arrives here either as the first key or as the key that ended an edit, whose text has
    // been offered by then, so the expansion works on the variable and not on the edit buffer.
    if (field.kind == kind_text && the_key() == key_alt_x) {
      if (posix::expand_wildcard(static_cast<char*>(field.value), field.width) != 0) {
        call_change(field);
        draw_field_value(field);
        // The field stays current and waits for a new key, with the expanded text as its value.
        continue;
      }
      result = false;
    }
    if (!result) beep();
    return result;
  }
}

// Up or Down over the rows of a multi-row field; false when the key leaves
// the field through its link instead (a missing link keeps the cursor).
bool move_row(const FormField& field, std::uint16_t key, int& i, int rows) {
  // A true result means the key was used up. At the first row Up leaves when there is an up link;
  // without one the key counts as used and the cursor stays.
  if (key == key_up) {
    if (i > 0) {
      --i;
      return true;
    }
    return field.up == no_link;
  }
  if (i + 1 < rows) {
    ++i;
    return true;
  }
  return field.down == no_link;
}

bool edit_choice(const FormField& field) {
  int n = caption_count(field);
  std::uint8_t* value = byte_value(field);
  // A stored value beyond the captions starts the cursor at the first row; the variable itself
  // changes only on Enter.
  int i = *value < n ? *value : 0;
  for (;;) {
    place_cursor(field.row + i, field.col);
    read_program_key();
    switch (the_key()) {
      case 0: break;  // a mouse event without a key
      case key_down:
      case key_up:
        if (!move_row(field, the_key(), i, n)) return true;
        break;
      case key_enter:
        if (n == 0) break;
        // The old choice loses its highlight before the variable is overwritten, since its row can
        // be found only from the old value.
        if (*value < n)
          set_run_role(field.row + *value, field.col, field_width(field), role_normal);
        *value = static_cast<std::uint8_t>(i);
        call_change(field);
        // Drawn after the change routine, so a choice that the routine itself altered is the one
        // highlighted.
        draw_field_value(field);
        break;
      default: return true;
    }
  }
}

// The cursor's column says what Enter does: the left column clears the row's bit and the right one
// sets it, so pressing Enter twice changes nothing further.
bool edit_bit_set(const FormField& field) {
  int rows = inner_rows(field);
  int half = field_width(field) / 2;
  std::uint8_t* value = byte_value(field);
  int i = 0;
  // The cursor starts on the side that matches bit 0; later row moves keep the column whatever the
  // other bits are.
  bool right_column = (*value & 1) != 0;
  for (;;) {
    place_cursor(field.row + i, right_column ? field.col + half + 1 : field.col);
    read_program_key();
    switch (the_key()) {
      case 0: break;
      case key_enter:
        if (rows == 0) break;
        // Row k stands for bit k: on row 2 a value of 1 becomes 5 in the right column, and 5
        // becomes 1 in the left one.
        if (right_column)
          *value = static_cast<std::uint8_t>(*value | 1u << i);
        else
          *value = static_cast<std::uint8_t>(*value & ~(1u << i));
        call_change(field);
        colour_bit_row(field, i);
        break;
      case key_up:
      case key_down:
        if (!move_row(field, the_key(), i, rows)) return true;
        break;
      // Left first crosses from the right column to the left one and leaves the field only from
      // there, and only if a link exists. Right mirrors this.
      case key_left:
        if (right_column)
          right_column = false;
        else if (field.left != no_link)
          return true;
        break;
      case key_right:
        if (!right_column)
          right_column = true;
        else if (field.right != no_link)
          return true;
        break;
      default: return true;
    }
  }
}

bool edit_button(const FormField& field) {
  // A button has no rows of its own; its caption is the label, which draw_field_frame puts two
  // rows above field.row.
  int caption_row = field.row - 2;
  place_cursor(caption_row, field.col);
  read_program_key();
  if (the_key() == key_enter) {
    set_run_role(caption_row, field.col, field_width(field), role_highlight);
    // The highlight lasts as long as the action runs. If the action changes the last key, the form
    // goes on with that key instead of Enter.
    call_change(field);
    set_run_role(caption_row, field.col, field_width(field), role_normal);
  }
  return true;
}

// Needs ed.width to be set. The line is padded with blanks to its full width, which lets the
// editing moves work on a fixed length; in edit mode it starts with the value's text, otherwise
// empty, so that typing replaces the value.
void restart_line() {
  LineEditorState& ed = line();
  ed.pos = 0;
  std::memset(ed.work_line, ' ', static_cast<std::size_t>(ed.width));
  ed.work_line[ed.width] = '\0';
  if (form().edit_mode) {
    std::size_t n = strnlen(form().edit_buffer, static_cast<std::size_t>(ed.width));
    std::memcpy(ed.work_line, form().edit_buffer, n);
  }
  ed.started = true;
}

// Leaves out the padding by trimming blanks at the end; blanks typed there go too, while leading
// and inner ones stay. A blank line has length 0.
LineKey finish_line() {
  LineEditorState& ed = line();
  ed.length = ed.width;
  while (ed.length > 0 && ed.work_line[ed.length - 1] == ' ') --ed.length;
  return LineKey::finished;
}

// Index of a field that can be entered: `index` itself, else the first one.
int enterable_index(const FormField* fields, int count, int index) {
  if (index < count && is_enterable(fields[index].kind)) return index;
  for (int i = 0; i < count; ++i) {
    if (is_enterable(fields[i].kind)) return i;
  }
  return -1;
}

std::uint8_t link_for_key(const FormField& field, std::uint16_t key) {
  switch (key) {
    case key_left: return field.left;
    case key_right: return field.right;
    case key_up: return field.up;
    case key_down: return field.down;
    default: return no_link;
  }
}

}  // namespace

int next_field(const FormField* fields, int count, int index, std::uint16_t key) {
  // A key that is no arrow yields no_link, 255. With count at most 255, as run_form ensures, that
  // is never below count, so the index stays unchanged.
  std::uint8_t link = link_for_key(fields[index], key);
  return link < count && is_enterable(fields[link].kind) ? link : index;
}

std::int16_t text_to_int16(const char* text) {
  const char* p = skip_blanks(text);
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Unsigned arithmetic makes overflow wrap in a defined way: "40000" becomes -25536, and "-5" is
  // built as 65531 and read back as -5.
  std::uint16_t value = 0;
  for (; posix::is_digit(*p); ++p)
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

double text_to_real(const char* text) {
  const char* p = skip_blanks(text);
  const char* end = p + std::strlen(p);
  // from_chars accepts no leading plus, so it is skipped here. Before a minus it is kept, so that
  // "+-5" fails to parse and gives 0 instead of -5.
  if (*p == '+' && p[1] != '-') ++p;
  double value = 0.0;
  auto result = std::from_chars(p, end, value);
  // from_chars leaves value untouched in this case, so the sign of the exponent decides: "1e-400"
  // gives 0 and "-1e400" gives minus infinity.
  if (result.ec == std::errc::result_out_of_range) {
    // Too small gives zero, too large the infinity of its sign.
    const char* e = std::find_if(p, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
    bool tiny = e != result.ptr && e + 1 != result.ptr && e[1] == '-';
    double magnitude = tiny ? 0.0 : HUGE_VAL;
    value = *p == '-' ? -magnitude : magnitude;
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return value;
}

// The overloads share one name; the type of the table member being initialised picks the one that
// fits.
int accept_always() { return 1; }
int accept_always(double) { return 1; }
int accept_always(std::int16_t) { return 1; }
int accept_always(const char*) { return 1; }
int accept_always(void*) { return 1; }

const char* edited_text() { return form().edit_buffer; }

void format_field_value(const FormField& field) {
  // Emptied first, so a null value or a kind without text leaves an empty string and not the
  // previous field's text.
  form().edit_buffer[0] = '\0';
  if (field.value != nullptr) {
    switch (field.kind) {
      case kind_float:
        format_real(form().edit_buffer, edit_buffer_size, *static_cast<const float*>(field.value),
                    real_fixed);
        break;
      case kind_double:
        format_real(form().edit_buffer, edit_buffer_size, *static_cast<const double*>(field.value),
                    real_general);
        break;
      case kind_int: {
        // to_chars writes no terminator; an int16_t needs six characters at most, so the buffer
        // has room for one.
        auto result = std::to_chars(form().edit_buffer, form().edit_buffer + edit_buffer_size - 1,
                                    *static_cast<const std::int16_t*>(field.value));
        *result.ptr = '\0';
        break;
      }
      case kind_text: {
        std::size_t n = strnlen(static_cast<const char*>(field.value), field.width);
        n = std::min(n, edit_buffer_size - 1);
        std::memcpy(form().edit_buffer, field.value, n);
        form().edit_buffer[n] = '\0';
        break;
      }
      default: break;
    }
  }
  // The cut to the field's width applies to numbers as well: 3.141593 in a field of width 4
  // becomes "3.14".
  form().edit_buffer[std::min<std::size_t>(field.width, edit_buffer_size - 1)] = '\0';
}

// The label box takes the three rows above field.row, the values start at field.row and the
// closing line follows them. With row 5 and two inner rows, the label is on row 3, its box spans 2
// to 4, the values are on 5 and 6, and the bottom is on 7.
void draw_field_frame(const FormField& field) {
  if (!is_enterable(field.kind)) return;
  const int r = field.row;
  const int c = field.col;
  const int w = field_width(field);
  const int mid = c + w / 2;
  const int g = inner_rows(field);
  const bool two_columns = is_bit_set_kind(field.kind);

  for (int k = 0; k < g; ++k) {
    switch (field.kind) {
      case kind_choice: write_caption(r + k, mid, field.aux.choices[k], c, c + w); break;
      case kind_pairs:
        write_caption(r + k, c + w / 4, field.aux.choices[2 * k], c, mid);
        write_caption(r + k, mid + w / 4 + 1, field.aux.choices[2 * k + 1], mid + 1, c + w);
        break;
      case kind_flags:
        write_caption(r + k, c + w / 4, "-", c, mid);
        write_caption(r + k, mid + w / 4 + 1, "+", mid + 1, c + w);
        // The description stands outside the box, one column past its right border, and is not
        // limited to the field's width.
        write_text(r + k, c + w + 1, role_normal, field.aux.choices[k]);
        break;
      default: break;
    }
  }

  if (field.label != nullptr) {
    frame_line(r - 3, c, w);
    put_frame(r - 3, c - 1, box_top_left);
    put_frame(r - 3, c + w, box_top_right);
    put_frame(r - 2, c - 1, box_vertical);
    put_frame(r - 2, c + w, box_vertical);
    // This line is the label box's bottom and the value box's top at once, hence tees when rows
    // follow and closing corners when none do, as for a button.
    put_frame(r - 1, c - 1, g > 0 ? box_tee_left : box_bottom_left);
    put_frame(r - 1, c + w, g > 0 ? box_tee_right : box_bottom_right);
    write_caption(r - 2, mid, field.label, c, c + w);
  } else {
    put_frame(r - 1, c - 1, box_top_left);
    put_frame(r - 1, c + w, box_top_right);
  }
  frame_line(r - 1, c, w);

  if (g > 0) {
    for (int k = 0; k < g; ++k) {
      put_frame(r + k, c - 1, box_vertical);
      put_frame(r + k, c + w, box_vertical);
      if (two_columns) put_frame(r + k, mid, box_vertical);
    }
    frame_line(r + g, c, w);
    put_frame(r + g, c - 1, box_bottom_left);
    put_frame(r + g, c + w, box_bottom_right);
    // The tees come last, because frame_line has filled both rows straight across the dividing
    // column.
    if (two_columns) {
      put_frame(r + g, mid, box_tee_bottom);
      put_frame(r - 1, mid, box_tee_top);
    }
  }
}

void draw_field_value(const FormField& field) {
  if (field.value == nullptr) return;
  const int w = field_width(field);
  if (is_text_like(field.kind)) {
    blank(field.row, field.col, w);
    // Overwrites the shared edit buffer, so text still needed from it must be used before a field
    // is drawn.
    format_field_value(field);
    write_clipped_text(field.row, field.col, role_normal, form().edit_buffer, field.col,
                       field.col + w);
  } else if (field.kind == kind_choice) {
    std::uint8_t selected = *byte_value(field);
    // A value beyond the captions highlights nothing. An earlier highlight is not removed here;
    // edit_choice does that.
    if (selected < caption_count(field))
      set_run_role(field.row + selected, field.col, w, role_highlight);
  } else if (is_bit_set_kind(field.kind)) {
    for (int k = 0; k < inner_rows(field); ++k) colour_bit_row(field, k);
  }
}

bool edit_field(const FormField& field) {
  // A button may have no variable, since its action is what matters, so it goes on to edit_button.
  if (field.value == nullptr && field.kind != kind_button) {
    // Nothing to edit: still take a key so the form can move on.
    if (is_enterable(field.kind)) {
      place_cursor(field.row, field.col);
      read_program_key();
    }
    return true;
  }
  if (is_text_like(field.kind)) return edit_text_like(field);
  switch (field.kind) {
    case kind_choice: return edit_choice(field);
    case kind_pairs:
    case kind_flags: return edit_bit_set(field);
    case kind_button: return edit_button(field);
    default: return true;
  }
}

// Works from the table kept in ui_state, so a hook can redraw the running form without having its
// parameters. Each frame precedes its value, because captions are written in the normal role and
// would undo the highlights.
void draw_form() {
  for (int i = 0; i < form().count; ++i) {
    draw_field_frame(form().fields[i]);
    draw_field_value(form().fields[i]);
  }
}

int run_form(const char* title, const FormField* fields, std::uint8_t* current, int count) {
  std::uint8_t own_current = 0;
  if (current == nullptr) current = &own_current;
  if (fields == nullptr) count = 0;
  // Keeps every index within the uint8_t of `current` and below no_link.
  count = std::clamp(count, 0, 255);
  form().fields = fields;
  form().count = count;
  if (title != nullptr) write_title(0, title);
  draw_form();
  call_key_line();
  for (;;) {
    // Checked on each round, as hooks can change the caller's `current` between keys; an index
    // that cannot be entered falls back to the first field that can.
    int index = enterable_index(fields, count, *current);
    if (index >= 0) {
      *current = static_cast<std::uint8_t>(index);
      // The result is not needed: a refused value has already been replaced by the old one on
      // screen, and the key that ended the edit still moves the cursor.
      edit_field(fields[index]);
    } else {
      read_program_key();  // nothing to enter: the key handler still gets every key
    }
    // Asked before the key moves the cursor, so a non-zero answer ends the form with `current`
    // still on the field just visited.
    int answer = call_key_handler();
    if (answer != 0) {
      ui_state.messages.messages_mode = 0;
      return answer;
    }
    if (index < 0) continue;
    if (the_key() == key_alt_b) {
      map_mouse_buttons();
      continue;
    }
    *current = static_cast<std::uint8_t>(next_field(fields, count, index, the_key()));
  }
}

EditEnd line_edit(int row, int col, int width, int role) {
  // A mouse event without a key must not start an edit: it would blank the value.
  if (the_key() == 0) return EditEnd::not_started;
  LineEditorState& ed = line();
  // Keeps the work line within its buffer and at least one column wide, which the moves in
  // line_edit_key rely on.
  ed.width = std::clamp(width, 1, max_line_width);
  ed.started = false;
  // The first key is tried before anything is drawn; if it does not edit, the screen and the edit
  // buffer stay as they were and the key is left for the caller.
  if (line_edit_key(the_key()) == LineKey::finished) return EditEnd::not_started;
  bool changed = true;
  for (;;) {
    // Edit mode shows in the colour, so the role two above the given one must be its edit-mode
    // counterpart.
    if (changed) write_text(row, col, form().edit_mode ? role + 2 : role, ed.work_line);
    place_cursor(row, col + ed.pos);
    read_program_key();
    LineKey r = line_edit_key(the_key());
    if (r == LineKey::finished) break;
    changed = r == LineKey::text_changed;
  }
  // Esc ends the edit like other unused keys; clearing it here keeps the form from acting on it,
  // and the edit buffer is not touched.
  if (key_char(the_key()) == 27) {
    the_key() = 0;
    return EditEnd::cancelled;
  }
  std::memcpy(form().edit_buffer, ed.work_line, static_cast<std::size_t>(ed.length));
  form().edit_buffer[ed.length] = '\0';
  return EditEnd::accepted;
}

LineKey line_edit_key(std::uint16_t key) {
  FormState& f = form();
  // Switching the mode restarts the line and drops what was typed so far: it begins with the edit
  // buffer's text when the mode goes on and blank when it goes off.
  if (key == key_alt_e) {
    f.edit_mode = !f.edit_mode;
    restart_line();
  } else if (!line().started) {
    restart_line();
  }
  LineEditorState& ed = line();
  char* text = ed.work_line;
  const int w = ed.width;
  const std::uint8_t ch = key_char(key);
  if (ch >= 0x20 && ch <= 0x7E) {
    // The tail moves right and its last character falls off: inserting 'x' at position 1 of
    // "abcde" gives "axbcd".
    if (f.insert_mode)
      std::memmove(text + ed.pos + 1, text + ed.pos, static_cast<std::size_t>(w - ed.pos - 1));
    text[ed.pos] = static_cast<char>(ch);
    // The cursor stops at the last column, where further characters replace each other.
    if (ed.pos + 1 < w) ++ed.pos;
    return LineKey::text_changed;
  }
  // Counts as a change even at position 0, so Backspace as a first key opens the editor. At
  // position 2, "abcde" becomes "acde" and a blank.
  if (ch == 8) {
    if (ed.pos > 0) {
      std::memmove(text + ed.pos - 1, text + ed.pos, static_cast<std::size_t>(w - ed.pos));
      text[w - 1] = ' ';
      --ed.pos;
    }
    return LineKey::text_changed;
  }
  if (key == key_delete) {
    std::memmove(text + ed.pos, text + ed.pos + 1, static_cast<std::size_t>(w - ed.pos - 1));
    text[w - 1] = ' ';
    return LineKey::text_changed;
  }
  // Neither key ends the edit: 0 is an event without a key, and Alt-E has done its work above.
  if (key == 0 || key == key_alt_e) return LineKey::text_changed;
  // Outside edit mode arrows fall through and end the edit, so they lead to other fields. In edit
  // mode they do so only at the line's ends; Right or Insert as a first key therefore opens the
  // editor.
  if (f.edit_mode) {
    if (key == key_left && ed.pos > 0) {
      --ed.pos;
      return LineKey::cursor_moved;
    }
    if (key == key_right && ed.pos + 1 < w) {
      ++ed.pos;
      return LineKey::cursor_moved;
    }
    if (key == key_insert) {
      f.insert_mode = !f.insert_mode;
      return LineKey::cursor_moved;
    }
  }
  return finish_line();
}

bool popup_field(FormField& field) {
  // Leaves a column for the border on each side.
  field.width = static_cast<std::uint8_t>(std::min<int>(field.width, screen_cols - 2));
  const int g = inner_rows(field);
  // Three rows for a label box alone, five with one value row and the bottom line; more value rows
  // add one each, up to the screen's height.
  int height = field.kind == kind_button ? 3 : 5;
  if (g > 1) height = std::min(4 + g, static_cast<int>(screen_rows));
  const int box_width = field.width + 2;

  // Puts the value row, or a button's caption, on the cursor's row; the tests below then push the
  // box back onto the screen where it would stick out.
  int top = cursor_row() - (height == 3 ? 1 : 3);
  if (top < 0)
    top = 0;
  else if (top + height > screen_rows)
    top = screen_rows - height;
  int left = cursor_col() - 1;
  if (left < 0)
    left = 0;
  else if (left + box_width > screen_cols)
    left = screen_cols - box_width;

  field.row = static_cast<std::uint8_t>(top + 3);
  field.col = static_cast<std::uint8_t>(left + 1);
  // Without links the arrow keys cannot leave a choice or bit set, so the cursor stays inside the
  // box.
  field.left = field.right = field.up = field.down = no_link;

  Cell saved[screen_rows * screen_cols];
  // Must come before the drawing, and the restore below must use the same rectangle.
  save_rect(top, left, height, box_width, saved);
  draw_field_frame(field);
  draw_field_value(field);
  // A refused value brings the user back into the field until edit_field returns true.
  while (!edit_field(field)) {
  }
  restore_rect(top, left, height, box_width, saved);
  // Esc during a started line edit has already become 0 in line_edit and counts as true here; an
  // Esc still present came as a key the field did not use.
  if (the_key() == key_esc) {
    the_key() = 0;
    return false;
  }
  return true;
}

}  // namespace textui
