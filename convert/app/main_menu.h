// The main menu: input format on the left, output format on the right, the
// file names, the action, the output options, the arc mode and D03.
#pragma once

#include <cstdint>

#include "textui/form.h"

namespace convert {

inline constexpr int main_menu_field_count = 18;

extern const textui::FormField main_menu_fields[main_menu_field_count];

// Draws the fixed texts and runs the form; the value of run_form.
int main_menu_screen();

// The validator of the two file-name fields: a name is one word, so that
// the environment file can hold it (an empty name or one with a blank is
// refused).
int accept_file_name(const char* text);

}  // namespace convert
