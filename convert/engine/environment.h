// The settings of convert: input and output format, file names, plot
// transformations, arc settings, output options and the D Code map.
#pragma once

#include <climits>
#include <cstdint>

namespace convert {

// One angle as the user enters it, with the values derived from it.
struct AngleSetting {
  double degrees = 0.0;
  double sine = 0.0;
  double cosine = 0.0;
  double radians = 0.0;
};

// Degrees to radians with the ten-digit factor the settings have always used.
inline constexpr double DEG_TO_RAD = 0.01745329252;

// Block-end characters by in_block_end / out_block_end: "*", "$", CR, LF.
inline constexpr char block_end_table[4] = {'*', '$', '\r', '\n'};

// Bits of output_options.
enum OutputOption : uint8_t {
  option_d = 0x01,         // "D": D01/D02 in every motion block
  option_g = 0x02,         // "G": G code in every motion block
  option_g54 = 0x04,       // "G54": G54 in aperture change blocks
  option_lf = 0x08,        // "LF": CR-LF after every block end
  option_xy = 0x10,        // "XY": X, Y, I, J even when unchanged
  option_comments = 0x20,  // "%": copy comments
  option_shutter = 0x40,   // "Sh": close shutter after aperture change
  option_arcs = 0x80,      // "Arcs": arcs written as chords
};

// The values are the menus' choice numbers and the environment file's.
enum class Action : uint8_t { convert = 0, inspect = 1, split = 2 };
enum class ZeroSuppression : uint8_t { trailing = 0, leading = 1, all = 2 };
enum class CoordinateMode : uint8_t { incremental = 0, absolute = 1 };
enum class Units : uint8_t { inch = 0, mm = 1 };
// Arcs not announced by G74 or G75: quadrant (G74) or full circle (G75, "360").
enum class ArcMode : uint8_t { quadrant = 0, full_circle = 1 };

// Digits of a numeric format: integer and decimal (KiCad and EasyEDA write
// 6 decimals).
inline constexpr int int_digits_max = 5;
inline constexpr int dec_digits_max = 6;

// A file name or pattern the run uses: a path up to the system's limit. The
// environment file and the screen's fields keep 30 characters of it.
inline constexpr int file_name_size = PATH_MAX;
inline constexpr int file_name_max = 30;
inline constexpr int d_code_count = 1000;

// How the numbers of a file are written: the digits before and after the
// decimal point, which zeros are left out, absolute or incremental, inch or
// mm. The input's and the output's have the same fields.
struct NumberFormat {
  uint8_t int_digits = 2;
  uint8_t dec_digits = 3;
  ZeroSuppression zero_suppression = ZeroSuppression::leading;
  CoordinateMode coordinate_mode = CoordinateMode::absolute;
  Units units = Units::inch;
  bool operator==(const NumberFormat&) const = default;
};

struct Environment {
  Environment();

  // Input format.
  NumberFormat in_format{};
  uint8_t in_block_end = 0;
  char in_file_name[file_name_size] = "in.pho";
  // The aperture table that goes with the input; empty for none.
  char aperture_table[file_name_size] = "";
  // Each input's format from its own %FS/%MO instead of the fields above;
  // never stored in the environment file.
  uint8_t in_format_from_file = 0;

  // Output format.
  // The output in each input's own format instead of the fields below (with
  // in_format_from_file); never stored in the environment file.
  uint8_t out_format_from_input = 0;
  NumberFormat out_format{};
  uint8_t out_block_end = 0;
  char out_file_name[file_name_size] = "out.pho";

  // Options.
  Action action = Action::convert;  // never stored in the environment file
  uint8_t output_options = 0;
  ArcMode arc_mode = ArcMode::quadrant;
  uint8_t d03_modal = 0;

  // Plot transformations: offset, clockwise rotation, mirror of X, scale.
  float x_offset = 0.0f;
  float y_offset = 0.0f;
  AngleSetting rotation{};
  uint8_t rotation_class = 0;  // 0..3 for 0/90/180/270 degrees, 4 otherwise
  uint8_t mirror = 0;
  double scale_x = 1.0;
  double scale_y = 1.0;
  AngleSetting chord_angle{10.0, 0.0, 0.0, 0.0};

  // Output D Code for each input D Code 4..999; 0 deletes it.
  int16_t d_code_map[d_code_count] = {};
};

// The D Code the output writes for an aperture: the map's, for one it has.
inline int output_d_code(const Environment& env, int aperture) {
  return aperture >= 0 && aperture < d_code_count ? env.d_code_map[aperture] : aperture;
}

// Entry d = d for every d from 4 to 999.
void reset_d_code_map(Environment& environment);

// radians, sine and cosine from degrees.
void update_angle(AngleSetting& angle);

// rotation_class from the rotation's degrees; trigonometry only for class 4.
void classify_rotation(Environment& environment);

// Range tests of the menus and the environment file loader.
bool scale_in_range(double value);  // greater than 0, finite
// Any finite offset its single-precision field holds: whether the plot it
// moves fits the output is the conversion's to say ("Number too large for
// output format").
bool offset_in_range(double value);
bool rotation_in_range(double value);     // 0 <= r < 360
bool chord_angle_in_range(double value);  // 0 <= c <= 90
// A scale the output format can carry: one by which one step of the input
// still fits it.
bool scale_fits_output(const Environment& environment, double scale);

}  // namespace convert
