#pragma once

#include <cstdint>

#include "textui/form.h"

namespace plot {

constexpr int settings_field_count = 9;

// The settings menu of the main screen.
extern const textui::FormField settings_form[settings_field_count];

}  // namespace plot
