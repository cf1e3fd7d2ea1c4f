// The settings form of the main screen: its fields, the links between them
// and the captions of their choices.
#pragma once

#include <cstdint>

#include "textui/form.h"

namespace plot {

struct TransmitSettings;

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

// The settings menu of the main screen, on one session's settings. A change
// marks the active session's settings changed; a port setting reopens its port.
struct SettingsForm {
  explicit SettingsForm(TransmitSettings& settings);
  SettingsForm(const SettingsForm&) = delete;
  SettingsForm& operator=(const SettingsForm&) = delete;

  textui::FormField fields[settings_field_count];

 private:
  // The captions as the form takes them: null-ended lists.
  const char* baud_choices_[7];
  const char* port_choices_[3];
  const char* bits_choices_[3];
  const char* parity_choices_[4];
  const char* env_choices_[3];
};

}  // namespace plot
