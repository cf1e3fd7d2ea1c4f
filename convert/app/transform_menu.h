// The plot transformation menu (F10): offsets, clockwise rotation, mirror,
// scale factors and chord angle, and the button that saves the environment.
#pragma once

#include <cstdint>

#include "textui/form.h"

namespace convert {

inline constexpr int transform_field_count = 8;
// The first visit opens on "Save Environment".
inline constexpr std::uint8_t transform_first_field = 6;

extern const textui::FormField transform_fields[transform_field_count];
extern std::uint8_t transform_current;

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
