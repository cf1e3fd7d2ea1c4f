// Apertures of the Gerber format: standard aperture definitions (%ADD) and
// aperture macros (%AM), read from their parameter text, carried through a
// conversion (D Code map, units, rotation, mirror) and written back, and
// reduced to plain geometry for drawing.
//
// Texts handed in and out are the inside of a parameter block without the
// "%" signs: "ADD10C,0.004*" or "AMOC8*5,1,8,0,0,1.08239X$1,22.5*".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

enum class ApertureShape : uint8_t { circle, rectangle, obround, polygon, macro };

// One aperture definition in the units it was given in.
//   circle:    diameter [, hole diameter [, hole y size]]
//   rectangle: x size, y size [, hole diameter [, hole y size]]
//   obround:   x size, y size [, hole diameter [, hole y size]]
//   polygon:   outer diameter, vertices [, rotation in degrees [, hole diameter [, hole y]]]
//   macro:     the values of $1, $2, ... (may be empty)
struct ApertureDefinition {
  int d_code = 0;
  ApertureShape shape = ApertureShape::circle;
  std::string macro_name;  // shape == macro
  std::vector<double> modifiers;

  bool operator==(const ApertureDefinition&) const = default;
};

// How the plot is carried from input to output: lengths are multiplied by
// unit_factor (1, 25.4 or 1/25.4), the plot is turned clockwise by
// rotation_degrees about the origin, then X is mirrored (x -> -x) when mirror.
// The plot scale is not part of it: apertures are the plotter's tools.
struct ApertureTransform {
  double unit_factor = 1.0;
  double rotation_degrees = 0.0;
  bool mirror = false;

  bool identity() const { return unit_factor == 1.0 && rotation_degrees == 0.0 && !mirror; }
};

// A parsed aperture macro: its name and its body (primitives, comments,
// variable assignments) as text, one statement an entry without the "*".
struct ApertureMacro {
  std::string name;
  std::vector<std::string> statements;
};

// The macros of one file, by name, as read so far.
using MacroTable = std::map<std::string, ApertureMacro>;

// Parsing. On failure they return false and set error to a short reason.
bool parse_aperture_definition(std::string_view text, ApertureDefinition& out, std::string& error);
bool parse_aperture_macro(std::string_view text, ApertureMacro& out, std::string& error);

// Writing: the parameter text of a definition ("ADD10R,0.06X0.03*"), numbers
// with as many decimals as they need (up to 10), trailing zeros dropped.
std::string format_aperture_definition(const ApertureDefinition& definition);
std::string format_aperture_macro(const ApertureMacro& macro);

// The blocks that carry a definition through the transform, in order: any
// new macro needed (a rectangle or obround turned by an angle other than a
// multiple of 90 degrees becomes a macro drawing the same shape turned,
// named TURNED_R<D Code> or TURNED_O<D Code>), then the definition itself.
// The definition's d_code is written as it is: set the output D Code first.
// A macro-based definition keeps its values (they stay in the input's
// units); its macro, carried by carry_aperture_macro, does the scaling.
// Each string is the inside of one parameter block.
std::vector<std::string> carry_aperture_definition(const ApertureDefinition& definition,
                                                   const ApertureTransform& transform);
// The same, checked: false with error when a carried block would not read
// back (a size grown out of range by the change of units).
bool carry_aperture_definition(const ApertureDefinition& definition,
                               const ApertureTransform& transform, std::vector<std::string>& blocks,
                               std::string& error);

// A macro carried primitive by primitive: lengths scaled (an expression as
// "(expr)x25.4"), positions turned and mirrored, rotations adjusted.
// false with error when a statement cannot be read.
bool carry_aperture_macro(const ApertureMacro& macro, const ApertureTransform& transform,
                          ApertureMacro& out, std::string& error);

// Plain geometry of a flashed aperture, for drawing: filled circles and
// polygons in the definition's units about the flash point, in drawing order;
// a clear part (exposure off, or a hole) erases what is below it.
struct AperturePoint {
  double x = 0.0;
  double y = 0.0;
};
struct AperturePart {
  bool dark = true;
  bool circle = false;  // a circle: centre and diameter
  AperturePoint centre;
  double diameter = 0.0;
  std::vector<AperturePoint> outline;  // otherwise a closed polygon
};
struct ApertureGeometry {
  std::vector<AperturePart> parts;
  double stroke_width = 0.0;  // width of a line drawn with it (circle: diameter)
};

// false with error when a macro is unknown or its expressions cannot be
// evaluated with the definition's values.
bool aperture_geometry(const ApertureDefinition& definition, const MacroTable& macros,
                       ApertureGeometry& out, std::string& error);

}  // namespace convert
