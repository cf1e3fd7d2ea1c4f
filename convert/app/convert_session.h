// convert's whole state: the settings, the screen the loop builds next, the
// cursors each screen keeps between visits, and the engine with its
// surroundings.
#pragma once

#include <cstdint>
#include <string>

#include "convert/app/convert_program.h"
#include "convert/app/d_code_screens.h"
#include "convert/app/main_menu.h"
#include "convert/app/preview_screen.h"
#include "convert/app/screen_host.h"
#include "convert/app/transform_menu.h"
#include "convert/batch/file_list.h"
#include "convert/engine/engine.h"
#include "convert/engine/environment.h"
#include "textui/list_box.h"

namespace convert {

// Everything a fresh run (and a fresh test) starts again from: one value,
// so resetting it is one assignment.
struct ConvertRecords {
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
  // The two list screens of D Codes.
  textui::ListBox counts_list = counts_list_box();
  textui::ListBox transcoding_list = transcoding_list_box();
  // What the last reading of the preview left.
  PreviewReading preview;
};

// The records, and the one engine of the run built on their environment:
// the engine's counts stay for the list screens.
struct ConvertSession : ConvertRecords {
  ScreenHost host;
  FileListService files{host};
  Engine engine{environment, host, files};

  // Every record at its start value and the engine's counts cleared.
  void reset();
};

// Global because the screens, forms and change routines the text UI library
// calls back take no argument to reach it; the forms point into it, so it
// never moves.
extern ConvertSession session;

}  // namespace convert
