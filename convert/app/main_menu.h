// The main menu: input format on the left, output format on the right, the
// file names, the action, the output options, the arc mode and D03.
#pragma once

#include <cstdint>

#include "textui/form.h"

namespace convert {

// The fields in table order; the links between them use these names.
namespace main_menu_field {
enum Field : std::uint8_t {
  in_file, out_file, action, in_zeros, out_zeros, in_int_digits, in_dec_digits, out_int_digits,
  out_dec_digits, in_units, options, in_eob, out_eob, out_mode, in_mode, out_units, arcs,
  d03_modal,
};
}  // namespace main_menu_field

inline constexpr int main_menu_field_count = main_menu_field::d03_modal + 1;

extern const textui::FormField main_menu_fields[main_menu_field_count];

// Draws the fixed texts and runs the form; the value of run_form.
int main_menu_screen();

// The validator of the two file-name fields: a name is one word, so that
// the environment file can hold it (an empty name or one with a blank is
// refused).
int accept_file_name(const char* text);

}  // namespace convert
