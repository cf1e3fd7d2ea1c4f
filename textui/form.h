// Forms: static tables of fields drawn on the screen and worked through
// with the keyboard, the one-line editor they share with list box cells,
// and the pop-up field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textui {

enum FieldKind : std::uint8_t {
  kind_float = 0,   // float, shown with "%f"
  kind_int = 1,     // int16_t, shown with "%d"
  kind_text = 2,    // char buffer of at least width + 1 bytes
  kind_choice = 3,  // uint8_t index into the choice table
  kind_pairs = 4,   // uint8_t bit set, two captions per row
  kind_button = 5,  // its caption in a box; Enter runs on_change
  kind_none = 6,    // not drawn, never entered
  kind_double = 7,  // double, shown with "%.15g"
  kind_flags = 9,   // uint8_t bit set, "-"/"+" per row, descriptions beside
};

// A link that leads nowhere.
inline constexpr std::uint8_t no_link = 0xFF;

using RealValidator = int (*)(double value);       // kind_float, kind_double
using IntValidator = int (*)(std::int16_t value);  // kind_int
using TextValidator = int (*)(const char* text);   // kind_text
using ChoiceTable = const char* const*;            // captions, null-ended
using ChangeRoutine = int (*)(void* value);

// What a field's `aux` names depends on its kind; each use has its own typed
// member so tables need no casts:
//   {.real = check_scale}, {.integer = check_port}, {.text = accept_always},
//   {.choices = unit_captions}.
// A member the kind does not use stays null; a null validator accepts.
struct FieldAux {
  RealValidator real = nullptr;
  IntValidator integer = nullptr;
  TextValidator text = nullptr;
  ChoiceTable choices = nullptr;
};

struct FormField {
  FieldKind kind;
  std::uint8_t width;
  std::uint8_t row;
  std::uint8_t col;
  std::uint8_t left;  // index of the field Left leads to, or no_link
  std::uint8_t right;
  std::uint8_t up;
  std::uint8_t down;
  const char* label;  // caption in a box above the field, or null
  void* value;        // the application's variable
  FieldAux aux;
  ChangeRoutine on_change;  // called with `value` after a change; a button's action
};

inline constexpr std::size_t edit_buffer_size = 98;

// The editing modes (Alt-E, Insert) and the edit buffer, the value's text
// while a field is visited and the text a line edit accepted, are
// ui_state.form (ui_state.h).
// The edit buffer's text.
const char* edited_text();

// Shows the form under the title and runs it until the program's global key
// handler answers non-zero; returns that answer. `current` keeps the cursor's
// field between visits.
int run_form(const char* title, const FormField* fields, std::uint8_t* current, int count);
// The field an arrow key leads to from field `index`: its link when that is
// a field of the form that can be entered, else `index` itself.
int next_field(const FormField* fields, int count, int index, std::uint16_t key);
// Draws every field of the form run_form is running.
void draw_form();
void draw_field_frame(const FormField& field);
void draw_field_value(const FormField& field);
// The value's text, cut to the field's width, into edit_buffer.
void format_field_value(const FormField& field);
// Works in one field until a key comes that the field does not use; that key
// stays in the last key. False when a new value was refused.
bool edit_field(const FormField& field);

// How a line edit ended.
enum class EditEnd {
  not_started,  // the last key is no editing key: nothing drawn
  cancelled,    // with Esc; the last key is then 0
  accepted,     // the text is in the edit buffer; the last key is the one that ended it
};
// Edits a line of text starting with the last key.
EditEnd line_edit(int row, int col, int width, int role);
// What one key did to the line editor.
enum class LineKey {
  text_changed,
  cursor_moved,  // only the cursor moved
  finished,      // the edit is finished
};
LineKey line_edit_key(std::uint16_t key);

// Shows one field in a box at the text cursor and edits it there; the field's
// row, column and links are rewritten. False when left with Esc before
// anything was typed.
bool popup_field(FormField& field);

// The conversions of accepted text: blanks and tabs skipped, then the longest
// number at the start (0 when there is none). Integers keep their low 16 bits.
std::int16_t text_to_int16(const char* text);
double text_to_real(const char* text);

// Stands wherever a table needs a validator or change routine that always agrees.
int accept_always();
int accept_always(double value);
int accept_always(std::int16_t value);
int accept_always(const char* text);
int accept_always(void* value);

}  // namespace textui
