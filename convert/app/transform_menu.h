// The plot transformation menu (F10): offsets, clockwise rotation, mirror,
// scale factors and chord angle, and the button that saves the environment.
#pragma once

#include <cstdint>

#include "textui/form.h"

namespace convert {

// The fields of the transformation menu by their place in the table; the
// links between them name these.
enum TransformField : std::uint8_t {
  field_x_offset,
  field_y_offset,
  field_rotation,
  field_mirror,
  field_scale_x,
  field_scale_y,
  field_save_button,
  field_chord_angle,
};

inline constexpr int transform_field_count = field_chord_angle + 1;
// The first visit opens on "Save Environment".
inline constexpr std::uint8_t transform_first_field = field_save_button;

extern const textui::FormField transform_fields[transform_field_count];

int transform_screen();

// Validators: the range tests of the settings.
int accept_rotation(double value);
int accept_offset(double value);
int accept_scale(double value);
int accept_chord_angle(double value);

// Change routines; each works on its own setting whatever it is given.
int rotation_changed(void* value);
int chord_angle_changed(void* value);
int save_environment_pressed(void* value);

}  // namespace convert
