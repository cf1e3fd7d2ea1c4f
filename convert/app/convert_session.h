// convert's whole state: the settings, the screen the loop builds next and
// the cursors each screen keeps between visits. One object, so a fresh run
// (and a fresh test) is one assignment.
#pragma once

#include <cstdint>
#include <string>

#include "convert/app/convert_program.h"
#include "convert/app/d_code_screens.h"
#include "convert/app/main_menu.h"
#include "convert/app/transform_menu.h"
#include "convert/engine/environment.h"

namespace convert {

struct ConvertSession {
  // The settings, and the path of the environment file start-up looked for.
  Environment environment{};
  std::string environment_path;
  // The screen the loop builds next.
  ScreenOperation current_screen = main_menu_screen;
  // The fields the two forms' cursors return to.
  std::uint8_t main_menu_current = 0;
  std::uint8_t transform_current = transform_first_field;
  // The D Code of the current cell, shared by both list screens.
  std::int16_t list_cursor = list_cursor_start;
  // The ranges of auto transcoding, remembered for the run.
  DCodeRange transcode_from = transcode_from_start;
  DCodeRange transcode_to = transcode_to_start;
};

// The forms and screens point into this object: it never moves.
extern ConvertSession session;

}  // namespace convert
