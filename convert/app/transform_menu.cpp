/*
 * Describes the transformation form as a table whose entries point straight into the session's
 * environment, so the form edits the live settings without a copy to write back. Each entry
 * carries a validator or a list of choices for its value and a routine to run on a change or a
 * button press. The links between entries are positions in the table, so its order has to match
 * the TransformField enumeration.
 */
#include "convert/app/transform_menu.h"

#include "convert/app/convert_session.h"
#include "convert/app/main_menu.h"
#include "convert/batch/environment_file.h"

namespace convert {

namespace {

using textui::FormField;
using textui::kind_button;
using textui::kind_choice;
using textui::kind_double;
using textui::kind_float;
using textui::kind_text;

constexpr std::uint8_t none = textui::no_link;
// For the fields whose new value needs no follow-up work on other settings.
constexpr textui::ChangeRoutine unchanged = textui::accept_always;

// The null pointer ends the list, since the table entry passes no count.
constexpr const char* const mirror_choices[] = {"Straight", "Mirrored", nullptr};

}  // namespace

int accept_rotation(double value) { return rotation_in_range(value) ? 1 : 0; }
int accept_offset(double value) { return offset_in_range(value) ? 1 : 0; }
// A scale the output format cannot carry would only fail the next action
// with "Number too large for output format".
int accept_scale(double value) { return scale_fits_output(session.environment, value) ? 1 : 0; }
int accept_chord_angle(double value) { return chord_angle_in_range(value) ? 1 : 0; }

// An empty name is accepted without asking accept_file_name, so the table can be cleared; a null
// pointer is refused.
int accept_table_name(const char* text) {
  return text != nullptr && (text[0] == '\0' || accept_file_name(text)) ? 1 : 0;
}

// The form's field points only at the degrees, so the classification has to be renewed after each
// edit to stay in step with them.
int rotation_changed(void*) {
  classify_rotation(session.environment);
  return 1;
}

// As with the rotation, the form changes only the degrees; update_angle is then given the whole
// angle to work on.
int chord_angle_changed(void*) {
  update_angle(session.environment.chord_angle);
  return 1;
}

// Saves to the path the session holds, and answers 0 when the save did not succeed.
int save_environment_pressed(void*) {
  return save_environment(session.environment, session.environment_path, session.host) ? 1 : 0;
}

// Kind, width, row, column, links left, right, up, down; label, value,
// validator or choices, change routine.
const FormField transform_fields[transform_field_count] = {
    // clang-format off
    {kind_float, 8, 5, 10, none, field_y_offset, none, field_save_button,
     "X Offset", &session.environment.x_offset, {.real = accept_offset}, unchanged},
    {kind_float, 8, 5, 26, field_x_offset, field_scale_x, none, field_rotation,
     "Y Offset", &session.environment.y_offset, {.real = accept_offset}, unchanged},
    {kind_double, 12, 11, 26, field_save_button, field_mirror, field_y_offset, field_chord_angle,
     "Rotate (deg)", &session.environment.rotation.degrees,
     {.real = accept_rotation}, rotation_changed},
    {kind_choice, 8, 10, 42, field_rotation, none, field_scale_x, none,
     nullptr, &session.environment.mirror, {.choices = mirror_choices}, unchanged},
    {kind_double, 8, 5, 41, field_y_offset, field_scale_y, none, field_mirror,
     "Scale X", &session.environment.scale_x, {.real = accept_scale}, unchanged},
    {kind_double, 8, 5, 56, field_scale_x, none, none, field_mirror,
     "Scale Y", &session.environment.scale_y, {.real = accept_scale}, unchanged},
    {kind_button, 16, 13, 6, none, field_rotation, field_x_offset, field_aperture_table,
     "Save Environment", nullptr, {}, save_environment_pressed},
    {kind_double, 12, 16, 26, none, none, field_rotation, field_aperture_table,
     "Chord Angle", &session.environment.chord_angle.degrees,
     {.real = accept_chord_angle}, chord_angle_changed},
    {kind_text, 30, 21, 6, none, none, field_chord_angle, none,
     "Aperture Table", session.environment.aperture_table, {.text = accept_table_name},
     // clang-format on
     unchanged},
};

// The current field is kept in the session, not in a local, so its value outlasts a single run of
// the form.
int transform_screen() {
  return textui::run_form("P l o t   T r a n s f o r m a t i o n s", transform_fields,
                          &session.transform_current, transform_field_count);
}

}  // namespace convert
