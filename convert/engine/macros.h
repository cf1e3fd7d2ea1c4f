// Aperture macros of the Gerber format: the role of each modifier of each
// primitive, carrying them through a conversion, and the evaluation of a
// macro to plain geometry.
//
// Carrying a macro keeps its variables in the input's units: the values of
// an %ADD that uses the macro are copied unchanged, and each modifier that is
// a length is scaled where it is used. A variable that serves as a length in
// one primitive and as a count in another is thus never scaled by mistake.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/engine/aperture_definitions.h"
#include "convert/engine/macro_expression.h"

namespace convert {

// Degrees in [0, 360).
double normalized_degrees(double degrees);

// A point turned counter-clockwise about the origin, as the Gerber format
// turns apertures.
AperturePoint rotate_ccw(AperturePoint p, double degrees);

enum class ModifierRole : uint8_t { exposure, length, x, y, rotation, count };

// The roles of the modifiers of primitive code when it has count modifiers;
// false with error for an unknown primitive or a wrong number of modifiers.
bool primitive_modifier_roles(int code, size_t count, std::vector<ModifierRole>& roles,
                              std::string& error);

// One statement of a macro body, split.
struct MacroStatement {
  enum class Kind : uint8_t { comment, assignment, primitive } kind = Kind::comment;
  int code = 0;                        // primitive code, or the variable assigned
  std::vector<std::string> modifiers;  // primitive modifiers, or the one expression
};

bool split_macro_statement(std::string_view text, MacroStatement& out, std::string& error);

// The geometry of a macro flashed with the given $1, $2, ... values.
bool macro_geometry(const ApertureMacro& macro, const std::vector<double>& values,
                    ApertureGeometry& out, std::string& error);

}  // namespace convert
