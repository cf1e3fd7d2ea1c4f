// The plot transformation menu (F10): offsets, clockwise rotation, mirror,
// scale factors and chord angle, and the button that saves the environment.
#pragma once

#include <cstdint>

#include "textui/form.h"

namespace convert {

// The fields in table order; the links between them use these names.
namespace transform_field {
enum Field : std::uint8_t {
  x_offset, y_offset, rotation, mirror, scale_x, scale_y, save_button, chord_angle,
};
}  // namespace transform_field

inline constexpr int transform_field_count = transform_field::chord_angle + 1;
// The first visit opens on "Save Environment".
inline constexpr std::uint8_t transform_first_field = transform_field::save_button;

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
