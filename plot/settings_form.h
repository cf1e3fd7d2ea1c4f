#pragma once

#include <cstdint>

#include "textui/form.h"

namespace plot {

// The fields of the settings form by their place in the table; the links
// between them name these.
enum SettingsField : std::uint8_t {
  field_file_name,
  field_baud,
  field_port,
  field_options,
  field_bits,
  field_spare,  // never drawn or entered; no link leads to it
  field_com,
  field_parity,
  field_lpt,
};

constexpr int settings_field_count = field_lpt + 1;

// The settings menu of the main screen.
extern const textui::FormField settings_form[settings_field_count];

}  // namespace plot
