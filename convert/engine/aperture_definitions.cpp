/*
 * Reads aperture definitions from text, writes them back, carries them through a unit change, a
 * turn and a mirroring, and builds the outlines and circles they draw. Parsed text becomes an
 * ApertureDefinition whose modifiers keep the order of the text; the template table and hole_index
 * tell which positions a shape uses. Carrying yields text blocks again, and the overload with an
 * error parses those blocks as a check. A shape that its own template cannot turn becomes a macro,
 * while existing macros are looked up by name and drawn by macro_geometry.
 */
#include "convert/engine/aperture_definitions.h"

#include <cmath>
#include <numbers>

#include "convert/engine/macros.h"
#include "posix/text.h"

namespace convert {

namespace {

// A standard aperture's letter and how many modifiers it takes, hole sizes included: a circle has
// a diameter and up to two hole sizes, so 1 to 3.
struct Template {
  char letter;
  ApertureShape shape;
  size_t least, most;  // modifiers
};
constexpr Template TEMPLATES[] = {
    {'C', ApertureShape::circle, 1, 3},
    {'R', ApertureShape::rectangle, 2, 4},
    {'O', ApertureShape::obround, 2, 4},
    {'P', ApertureShape::polygon, 2, 5},
};

// Null for a macro, which has no letter; format_aperture_definition writes the macro's name in
// that case.
const Template* find_template(ApertureShape shape) {
  for (const Template& t : TEMPLATES) {
    if (t.shape == shape) return &t;
  }
  return nullptr;
}

// Where the hole's sizes start among a standard aperture's modifiers.
size_t hole_index(ApertureShape shape) {
  // A polygon has diameter, vertices and rotation before its hole, a rectangle or obround two
  // sizes, a circle one. One modifier from this index on is a round hole, two are a rectangular
  // one.
  switch (shape) {
    case ApertureShape::circle: return 1;
    case ApertureShape::polygon: return 3;
    default: return 2;
  }
}

// Checks the count first, so that the tests after it, and callers once it returns true, may index
// the required modifiers. Macros pass unchecked, as only their body gives their variables a
// meaning; that early return also keeps t from being null.
bool check_sizes(const ApertureDefinition& d, std::string& error) {
  const std::vector<double>& m = d.modifiers;
  if (d.shape == ApertureShape::macro) return true;
  const Template* t = find_template(d.shape);
  if (m.size() < t->least) {
    error = "Missing aperture size";
    return false;
  }
  if (m.size() > t->most) {
    error = "Too many aperture modifiers";
    return false;
  }
  for (size_t i = 0; i < m.size(); ++i) {
    // A polygon's rotation is an angle and may be negative.
    const bool rotation = d.shape == ApertureShape::polygon && i == 2;
    if (!rotation && m[i] < 0.0) {
      error = "Negative aperture size";
      return false;
    }
  }
  if (d.shape == ApertureShape::polygon && (m[1] != std::floor(m[1]) || m[1] < 3 || m[1] > 12)) {
    error = "Polygon vertices not 3 to 12";
    return false;
  }
  // Only a larger hole is refused: writing rounds sizes, and a hole just
  // below its aperture's size may round to equal it. A rectangular hole has
  // two sizes.
  const size_t hole = hole_index(d.shape);
  // The smaller side limits the hole: a 3 by 1 rectangle takes a hole of 1 but not of 1.5.
  // Polygons are left out of this test, since their second modifier is a count of vertices.
  const double room = d.shape == ApertureShape::circle ? m[0] : std::min(m[0], m[1]);
  for (size_t i = hole; i < m.size() && d.shape != ApertureShape::polygon; ++i) {
    if (m[i] > room) {
      error = "Hole not inside the aperture";
      return false;
    }
  }
  return true;
}

// Ten decimals drop the binary remainder of scaling and turning: 0.30000000000000004 becomes 0.3.
std::string number(double v) { return format_aperture_number(std::round(v * 1e10) / 1e10); }

// A shape turned by an angle its definition cannot say (a rectangle,
// obround or rectangular hole by a non-right angle), as a macro of the same
// shape at that angle, counter-clockwise: its name is made from the D Code,
// which is unique in the output.
std::string turned_shape_macro(const ApertureDefinition& d, double unit, double angle,
                               std::string& name) {
  // Indexed by the value of the shape, so the order must match ApertureShape. Polygons do not come
  // here, as their own modifiers can state a rotation.
  static constexpr char names[][9] = {"TURNED_C", "TURNED_R", "TURNED_O"};
  name = names[static_cast<int>(d.shape)] + std::to_string(d.d_code);
  const std::vector<double>& m = d.modifiers;
  std::string text = "AM" + name + "*";
  // A circle gets here only for its rectangular hole; the disc itself needs no angle.
  if (d.shape == ApertureShape::circle) {
    text += "1,1," + number(m[0] * unit) + ",0,0*";
  } else {
    const bool rectangle = d.shape == ApertureShape::rectangle;
    const double w = m[0] * unit;
    const double h = m[1] * unit;
    // An obround with equal sides is a plain circle, so its angle is dropped.
    if (rectangle || w == h) {
      text += rectangle ? "21,1," + number(w) + "," + number(h) + ",0,0," + number(angle) + "*"
                        : "1,1," + number(w) + ",0,0*";
    } else {
      // A straight middle and a round end at each side of it.
      const bool wide = w > h;
      const double round = wide ? h : w;
      // For 3 by 1, the middle is a box of 2 by 1 and the ends are circles of diameter 1, centred
      // at -1 and 1 on the X axis before the turn.
      const double straight = std::fabs(w - h);
      text += "21,1," + number(wide ? straight : w) + "," + number(wide ? h : straight) + ",0,0," +
              number(angle) + "*";
      for (const double side : {-0.5, 0.5}) {
        // The circle is written without an angle, so its centre is turned here; the box above
        // carries the angle itself.
        const AperturePoint c = rotate_ccw(
            wide ? AperturePoint{side * straight, 0.0} : AperturePoint{0.0, side * straight},
            angle);
        text += "1,1," + number(round) + "," + number(c.x) + "," + number(c.y) + "*";
      }
    }
  }
  const size_t hole = hole_index(d.shape);
  // Exposure 0 cuts the hole out of what came before, so the hole must follow the shape. A round
  // hole at the centre looks the same at any angle.
  if (m.size() == hole + 1) text += "1,0," + number(m[hole] * unit) + ",0,0*";
  if (m.size() == hole + 2) {
    text += "21,0," + number(m[hole] * unit) + "," + number(m[hole + 1] * unit) + ",0,0," +
            number(angle) + "*";
  }
  return text;
}

void add_circle(ApertureGeometry& out, bool dark, AperturePoint centre, double diameter) {
  AperturePart part;
  part.dark = dark;
  part.circle = true;
  part.centre = centre;
  part.diameter = diameter;
  out.parts.push_back(std::move(part));
}

// Centred on the origin, with corners counter-clockwise from the lower left; dark is false for a
// hole.
void add_box(ApertureGeometry& out, double w, double h, bool dark = true) {
  AperturePart part;
  part.dark = dark;
  part.outline = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  out.parts.push_back(std::move(part));
}

}  // namespace

bool parse_aperture_definition(std::string_view text, ApertureDefinition& out, std::string& error) {
  // Starts afresh, so nothing of an earlier definition remains; on failure out may be partly
  // filled.
  out = ApertureDefinition();
  if (text.substr(0, 3) != "ADD") {
    error = "Not an aperture definition";
    return false;
  }
  text.remove_prefix(3);
  size_t digits = 0;
  int64_t code = 0;
  // Stops as soon as the code passes INT32_MAX, so one more digit cannot overflow the 64 bits.
  while (digits < text.size() && posix::is_digit(text[digits]) && code <= INT32_MAX) {
    code = code * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || code > INT32_MAX) {
    error = "Bad D Code";
    return false;
  }
  out.d_code = static_cast<int>(code);
  text.remove_prefix(digits);
  // The closing star is optional. One still found after this means a further block follows.
  if (!text.empty() && text.back() == '*') text.remove_suffix(1);
  if (text.find('*') != std::string_view::npos) {
    error = "Text after the aperture definition";
    return false;
  }
  const size_t comma = text.find(',');
  const std::string_view name = text.substr(0, comma);
  if (name.empty()) {
    error = "Missing aperture template";
    return false;
  }
  // A macro unless the name is exactly one template letter: "C" is a circle, "C1" or "c" a macro
  // name.
  out.shape = ApertureShape::macro;
  for (const Template& t : TEMPLATES) {
    if (name.size() == 1 && name[0] == t.letter) out.shape = t.shape;
  }
  if (out.shape == ApertureShape::macro) out.macro_name = std::string(name);
  if (comma != std::string_view::npos) {
    std::string_view rest = text.substr(comma + 1);
    for (;;) {
      // Each pass takes the text up to the next X, and the last takes the rest: "0.5X0.25" gives
      // two modifiers. The slot is added first so the number can be read straight into it.
      const size_t x = rest.find_first_of("Xx");
      out.modifiers.push_back(0.0);
      if (!parse_aperture_number(rest.substr(0, x), out.modifiers.back())) {
        error = "Bad aperture size";
        return false;
      }
      if (x == std::string_view::npos) break;
      rest.remove_prefix(x + 1);
    }
  }
  // Some writers give a square as a rectangle of one size.
  if ((out.shape == ApertureShape::rectangle || out.shape == ApertureShape::obround) &&
      out.modifiers.size() == 1) {
    // Done before check_sizes, which would refuse a rectangle or obround with one size.
    out.modifiers.push_back(out.modifiers[0]);
  }
  return check_sizes(out, error);
}

std::string format_aperture_definition(const ApertureDefinition& definition) {
  std::string text = "ADD" + std::to_string(definition.d_code);
  const Template* t = find_template(definition.shape);
  text += t != nullptr ? std::string(1, t->letter) : definition.macro_name;
  for (size_t i = 0; i < definition.modifiers.size(); ++i) {
    // A comma goes before the first modifier and an X before each later one, as the parser splits
    // them.
    text += (i == 0 ? "," : "X") + format_aperture_number(definition.modifiers[i]);
  }
  return text + "*";
}

std::vector<std::string> carry_aperture_definition(const ApertureDefinition& definition,
                                                   const ApertureTransform& transform) {
  // The sizes are indexed without a check, so the definition must already have passed check_sizes.
  // The result is one block, or a macro followed by the definition that names it, in that order
  // because the macro must be known first.
  ApertureDefinition d = definition;
  std::vector<double>& m = d.modifiers;
  const double turn = normalized_degrees(transform.rotation_degrees);
  // A macro's variables stay in the input's units: its body scales them
  // where they are lengths.
  if (d.shape == ApertureShape::macro) return {format_aperture_definition(d)};
  const auto scale = [&](size_t i) {
    if (i < m.size()) m[i] = std::round(m[i] * transform.unit_factor * 1e10) / 1e10;
  };
  // Exact comparison: a turn even slightly off a right angle takes the macro path where the shape
  // needs one.
  const bool right_angle = turn == 0.0 || turn == 90.0 || turn == 180.0 || turn == 270.0;
  const bool quarter = turn == 90.0 || turn == 270.0;
  const size_t hole = hole_index(d.shape);
  // Read before the polygon case may add a modifier, and used for the hole swap at the end.
  const bool square_hole = m.size() == hole + 2;
  // Symmetric shapes: mirrored after a clockwise turn is turned back.
  const double angle = normalized_degrees(transform.mirror ? turn : -turn);
  const auto as_macro = [&]() -> std::vector<std::string> {
    std::string name;
    // Takes the untouched definition, not d, because the macro writer scales the sizes itself. The
    // new macro has its numbers written in, so the modifiers are cleared.
    std::string macro = turned_shape_macro(definition, transform.unit_factor, angle, name);
    d.shape = ApertureShape::macro;
    d.macro_name = name;
    m.clear();
    return {macro, format_aperture_definition(d)};
  };
  switch (d.shape) {
    case ApertureShape::rectangle:
    case ApertureShape::obround:
      if (!right_angle) return as_macro();
      // A quarter turn of a 2 by 1 shape is the same shape 1 by 2; a half turn changes nothing.
      if (quarter) std::swap(m[0], m[1]);
      break;
    case ApertureShape::circle:
      // With a round hole or none, a circle looks the same at any angle.
      if (!right_angle && square_hole) return as_macro();
      break;
    case ApertureShape::polygon: {
      // Mirrored, a polygon with an odd number of vertices also turns by a
      // half turn: its corner on the X axis moves to the other side.
      const double rotation = m.size() > 2 ? m[2] : 0.0;
      const bool odd = std::fmod(m[1], 2.0) != 0.0;
      // A pentagon at 10 degrees turned by 30 comes to -20; mirrored as well, 180 - (10 - 30) =
      // 200.
      const double mirrored =
          transform.mirror ? (odd ? 180.0 : 0.0) - (rotation - turn) : rotation - turn;
      const double carried = std::round(normalized_degrees(mirrored) * 1e10) / 1e10;
      if (m.size() > 2) {
        m[2] = carried;
      } else if (carried != 0.0) {
        // A rotation is added only when it is not zero, so an unturned polygon keeps its two
        // modifiers.
        m.push_back(carried);
      }
      break;
    }
    case ApertureShape::macro: break;
  }
  for (size_t i = 0; i < m.size(); ++i) {
    // A polygon's vertices and rotation are not lengths and must not be scaled.
    if (!(d.shape == ApertureShape::polygon && (i == 1 || i == 2))) scale(i);
  }
  // A polygon's hole turns with its rotation (as gerbv draws it).
  if (quarter && square_hole && d.shape != ApertureShape::polygon) std::swap(m[hole], m[hole + 1]);
  return {format_aperture_definition(d)};
}

// Parses each carried block again, since scaling and rounding can bring a size outside what the
// parser accepts. On failure the blocks are cleared, so that no caller writes part of a
// definition.
bool carry_aperture_definition(const ApertureDefinition& definition,
                               const ApertureTransform& transform, std::vector<std::string>& blocks,
                               std::string& error) {
  blocks = carry_aperture_definition(definition, transform);
  for (const std::string& block : blocks) {
    ApertureMacro macro;
    ApertureDefinition carried;
    const bool read = block.starts_with("AM") ? parse_aperture_macro(block, macro, error)
                                              : parse_aperture_definition(block, carried, error);
    if (!read) {
      error = "Aperture out of range once carried: " + error;
      blocks.clear();
      return false;
    }
  }
  return true;
}

bool aperture_geometry(const ApertureDefinition& definition, const MacroTable& macros,
                       ApertureGeometry& out, std::string& error) {
  out = ApertureGeometry();
  const std::vector<double>& m = definition.modifiers;
  if (definition.shape == ApertureShape::macro) {
    const auto found = macros.find(definition.macro_name);
    if (found == macros.end()) {
      error = "Unknown aperture macro " + definition.macro_name;
      return false;
    }
    // The macro's geometry is complete in itself; the hole steps below are for standard shapes.
    return macro_geometry(found->second, m, out, error);
  }
  // The definition may not have come from the parser, and the code below indexes its sizes.
  if (!check_sizes(definition, error)) return false;
  const size_t hole = hole_index(definition.shape);
  switch (definition.shape) {
    case ApertureShape::circle:
      add_circle(out, true, {}, m[0]);
      out.stroke_width = m[0];
      break;
    case ApertureShape::rectangle:
      add_box(out, m[0], m[1]);
      out.stroke_width = std::min(m[0], m[1]);
      break;
    case ApertureShape::obround: {
      const double round = std::min(m[0], m[1]);
      const double straight = std::fabs(m[0] - m[1]);
      const bool wide = m[0] > m[1];
      // With equal sides there is no middle, and the loop stops after one circle, since both
      // centres would coincide.
      if (straight > 0.0) add_box(out, wide ? straight : m[0], wide ? m[1] : straight);
      for (const double side : {-0.5, 0.5}) {
        if (straight == 0.0 && side > 0.0) break;
        add_circle(out, true,
                   wide ? AperturePoint{side * straight, 0.0} : AperturePoint{0.0, side * straight},
                   round);
      }
      out.stroke_width = round;
      break;
    }
    case ApertureShape::polygon: {
      AperturePart part;
      const int n = static_cast<int>(m[1]);
      const double rotation = m.size() > 2 ? m[2] : 0.0;
      for (int i = 0; i < n; ++i) {
        // The first corner lies on the X axis at half the diameter, then is turned by the
        // rotation. Four corners follow at 0, 90, 180 and 270 degrees from it.
        part.outline.push_back(rotate_ccw({m[0] / 2, 0.0}, rotation + 360.0 * i / n));
      }
      out.parts.push_back(std::move(part));
      out.stroke_width = m[0];
      break;
    }
    case ApertureShape::macro: break;
  }
  // Holes are added after the dark parts as parts that are not dark.
  if (m.size() == hole + 1) add_circle(out, false, {}, m[hole]);
  if (m.size() == hole + 2) {
    add_box(out, m[hole], m[hole + 1], false);
    if (definition.shape == ApertureShape::polygon) {
      // Two hole sizes on a polygon mean five modifiers, so the rotation in m[2] is present; the
      // box just added is the last part.
      for (AperturePoint& p : out.parts.back().outline) p = rotate_ccw(p, m[2]);
    }
  }
  return true;
}

}  // namespace convert
