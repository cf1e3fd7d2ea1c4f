// F7: a picture of what the output will hold. The first input file is read
// once with the settings in force (offset, rotation, mirror, scale, arcs)
// and nothing is written; while it is read the screen names it and says
// that Ctrl-C stops the reading. Its picture is drawn in braille cells over
// rows 1 to 22, fitted and centred. + and - zoom, the arrows pan, Home
// fits, Esc goes back to the main menu.
#pragma once

#include <string>

#include "convert/app/picture_dots.h"
#include "convert/engine/environment.h"
#include "convert/engine/picture.h"

namespace convert {

inline constexpr int preview_first_row = 1;
inline constexpr int preview_rows = 22;
inline constexpr int preview_dot_width = 80 * 2;
inline constexpr int preview_dot_height = preview_rows * 4;

inline constexpr const char* preview_key_text = "+/-=Zoom;Arrows=Pan;Home=Fit;Esc=Main menu";

// What one reading of the input leaves for the screen.
struct PreviewReading {
  std::string file_name;     // the file read; empty when none matched
  std::string corners_line;  // the report's corners line; empty without plot data
  std::string error;         // the message of a failed read, without its tone
  bool has_plot = false;
  Picture picture;
};

// Reads the first file of the environment's input pattern as Convert
// would, writing nothing (no output, no report) and leaving the program's
// counts as they are.
void read_preview(const Environment& in_force, PreviewReading& reading);

// Where the view stands: zoom 1 is the fitted picture.
struct PreviewView {
  double zoom = 1.0;
  double pan_x = 0.0;  // output units from the fitted centre
  double pan_y = 0.0;
};

// The view's dots; false for a key that does not change it.
DotView preview_dot_view(const PreviewReading& reading, const PreviewView& view);
bool preview_key(std::uint16_t key, const PreviewReading& reading, PreviewView& view);

// Draws the whole screen for the reading and the view.
void draw_preview(const PreviewReading& reading, const PreviewView& view);

// The screen operation of the screen loop.
int preview_screen();

}  // namespace convert
