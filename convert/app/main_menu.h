// The main menu: input format on the left, output format on the right, the
// file names, the action, the output options, the arc mode and D03.
#pragma once

#include <cstdint>

#include "textui/form.h"

namespace convert {

// The fields of the main menu by their place in the table; the links
// between them name these.
enum MainMenuField : std::uint8_t {
  field_in_file,
  field_out_file,
  field_action,
  field_in_zeros,
  field_out_zeros,
  field_in_int_digits,
  field_in_dec_digits,
  field_out_int_digits,
  field_out_dec_digits,
  field_in_units,
  field_options,
  field_in_eob,
  field_out_eob,
  field_out_mode,
  field_in_mode,
  field_out_units,
  field_arcs,
  field_d03_modal,
};

inline constexpr int main_menu_field_count = field_d03_modal + 1;

extern const textui::FormField main_menu_fields[main_menu_field_count];

// Draws the fixed texts and runs the form; the value of run_form.
int main_menu_screen();

// The validator of the two file-name fields: a name is one word, so that
// the environment file can hold it (an empty name or one with a blank is
// refused).
int accept_file_name(const char* text);

}  // namespace convert
