/*
 * Reads Gerber aperture macros into statement texts, then either evaluates them to circles and
 * polygons or rewrites them for a scaled, turned or mirrored plot. Parsing stores the text and
 * discards the split form, so both later paths split a statement again and meet the same checks.
 * primitive_modifier_roles is their common base: it settles how many modifiers a primitive may
 * have, which lets later steps index them directly, and tells the carrier which are lengths,
 * positions or angles. Evaluation follows file order, since an assignment changes the variables
 * for the statements after it.
 */
#include "convert/engine/macros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <numbers>

#include "posix/text.h"

namespace convert {

namespace {

// Bounds the index in an assignment as well as the number of flash values that macro_geometry
// loads.
constexpr int MAX_VARIABLE = 9999;
constexpr int MAX_MOIRE_RINGS = 100;
// Segments per arc, so an arc of a thermal quarter has 17 points, both ends included.
constexpr int ARC_STEPS = 16;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text and lives no longer than that text; a blank string
// gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

using Roles = std::vector<ModifierRole>;

// Adds a polygon made of the corners, turned counter-clockwise about the
// macro origin.
void add_polygon(ApertureGeometry& out, bool dark, const std::vector<AperturePoint>& corners,
                 double rotation) {
  AperturePart part;
  part.dark = dark;
  for (const AperturePoint& p : corners) part.outline.push_back(rotate_ccw(p, rotation));
  out.parts.push_back(std::move(part));
}

void add_circle(ApertureGeometry& out, bool dark, AperturePoint centre, double diameter,
                double rotation) {
  AperturePart part;
  part.dark = dark;
  part.circle = true;
  part.centre = rotate_ccw(centre, rotation);
  part.diameter = diameter;
  out.parts.push_back(std::move(part));
}

std::vector<AperturePoint> box(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// One quarter of a thermal's ring: the part of the annulus of radii inner
// and outer lying beyond gap/2 of both axes, in the first quadrant.
std::vector<AperturePoint> thermal_quarter(double outer, double inner, double half_gap) {
  std::vector<AperturePoint> points;
  // The outer circle meets the edge of the gap where outer x sin(a) = half_gap. With outer 1 and
  // half_gap 0.5 the arc runs from 30 to 60 degrees.
  const double a0 = std::asin(std::min(1.0, half_gap / outer));
  const double a1 = std::numbers::pi / 2 - a0;
  for (int i = 0; i <= ARC_STEPS; ++i) {
    const double a = a0 + (a1 - a0) * i / ARC_STEPS;
    points.push_back({outer * std::cos(a), outer * std::sin(a)});
  }
  if (inner > half_gap) {
    const double b0 = std::asin(half_gap / inner);
    const double b1 = std::numbers::pi / 2 - b0;
    for (int i = ARC_STEPS; i >= 0; --i) {
      const double a = b0 + (b1 - b0) * i / ARC_STEPS;
      points.push_back({inner * std::cos(a), inner * std::sin(a)});
    }
  } else {
    points.push_back({half_gap, half_gap});
  }
  return points;
}

// Appends the parts of one primitive to out. The modifiers are indexed without a check here, so
// their number must have passed primitive_modifier_roles first, as it does in
// split_macro_statement.
bool primitive_geometry(int code, const std::vector<double>& m, ApertureGeometry& out,
                        std::string& error) {
  // primitive_modifier_roles accepts a primitive whose last modifier is left out; the missing
  // rotation then counts as 0.
  const auto rotation_at = [&m](size_t i) { return i < m.size() ? m[i] : 0.0; };
  switch (code) {
    case 1: add_circle(out, m[0] != 0.0, {m[2], m[3]}, m[1], rotation_at(4)); return true;
    case 2:
    case 20: {
      const double dx = m[4] - m[2];
      const double dy = m[5] - m[3];
      const double length = std::hypot(dx, dy);
      const double half = m[1] / 2;
      // (nx, ny) is half the width at right angles to the line. From (0,0) to (3,4) with width 1
      // it is (-0.4, 0.3). A line of length zero has no direction, so a fixed one avoids dividing
      // by zero.
      const double nx = length > 0.0 ? -dy / length * half : 0.0;
      const double ny = length > 0.0 ? dx / length * half : half;
      add_polygon(out, m[0] != 0.0,
                  {{m[2] + nx, m[3] + ny},
                   {m[2] - nx, m[3] - ny},
                   {m[4] - nx, m[5] - ny},
                   {m[4] + nx, m[5] + ny}},
                  rotation_at(6));
      return true;
    }
    case 21:
      add_polygon(out, m[0] != 0.0,
                  box(m[3] - m[1] / 2, m[4] - m[2] / 2, m[3] + m[1] / 2, m[4] + m[2] / 2),
                  rotation_at(5));
      return true;
    case 22:
      add_polygon(out, m[0] != 0.0, box(m[3], m[4], m[3] + m[1], m[4] + m[2]), rotation_at(5));
      return true;
    case 4: {
      // The integer division drops a trailing rotation: a triangle has 2 + 4x2 + 1 = 11 modifiers,
      // and (11 - 2) / 2 = 4 points, one more than its vertex count of 3.
      const size_t points = (m.size() - 2) / 2;
      if (m[1] != std::floor(m[1]) || m[1] < 1 || static_cast<size_t>(m[1]) + 1 != points) {
        error = "Outline vertex count does not match its points";
        return false;
      }
      std::vector<AperturePoint> corners;
      // The last point closes the outline in the Gerber format, so it is not added as another
      // corner.
      for (size_t i = 0; i + 1 < points; ++i) corners.push_back({m[2 + 2 * i], m[3 + 2 * i]});
      add_polygon(out, m[0] != 0.0, corners, m.size() % 2 == 1 ? m.back() : 0.0);
      return true;
    }
    case 5: {
      const double n = std::round(m[1]);
      // Written as a negated range so that a value that is not a number is refused too.
      if (!(n >= 3 && n <= 12)) {
        error = "Polygon vertices not 3 to 12";
        return false;
      }
      std::vector<AperturePoint> corners;
      for (int i = 0; i < static_cast<int>(n); ++i) {
        // The first vertex lies on the positive X side of the centre. The mirror rules in
        // carry_primitive rely on this, as it makes the polygon symmetric about the X axis through
        // its centre.
        const double a = 2 * std::numbers::pi * i / n;
        corners.push_back({m[2] + m[4] / 2 * std::cos(a), m[3] + m[4] / 2 * std::sin(a)});
      }
      add_polygon(out, m[0] != 0.0, corners, rotation_at(5));
      return true;
    }
    case 6: {
      const AperturePoint c{m[0], m[1]};
      const double rotation = rotation_at(8);
      double outer = m[2];
      const double rings = std::min(std::round(m[5]), static_cast<double>(MAX_MOIRE_RINGS));
      for (int i = 0; i < rings && outer > 0.0; ++i) {
        add_circle(out, true, c, outer, rotation);
        // A ring is a dark disc followed by a clear one, so the order from the outside in matters.
        // Outer diameter 5 with thickness 0.5 and gap 0.5 gives dark 5, clear 4, then dark 3.
        const double inner = outer - 2 * m[3];
        if (inner > 0.0) add_circle(out, false, c, inner, rotation);
        outer = inner - 2 * m[4];
        // Without a positive step the diameter would not shrink, and the same circles would be
        // added again up to the ring limit.
        if (!(m[3] + m[4] > 0.0)) break;
      }
      // The cross hair comes after the rings because a clear disc added later would cut into it.
      const double t = m[6] / 2;
      const double l = m[7] / 2;
      add_polygon(out, true, box(c.x - l, c.y - t, c.x + l, c.y + t), rotation);
      add_polygon(out, true, box(c.x - t, c.y - l, c.x + t, c.y + l), rotation);
      return true;
    }
    case 7: {
      const double outer = m[2] / 2;
      const double inner = m[3] / 2;
      const double half_gap = m[4] / 2;
      // The inner corner of a quarter, (half_gap, half_gap), lies half_gap x sqrt(2) from the
      // centre, and the outer radius must reach beyond it. A gap of 1 needs an outer radius above
      // 0.7071. The first two conditions also keep outer above zero for the division in
      // thermal_quarter.
      if (!(outer > inner && inner >= 0.0 && half_gap >= 0.0 &&
            outer > half_gap * std::sqrt(2.0))) {
        error = "Thermal sizes do not leave a ring";
        return false;
      }
      const std::vector<AperturePoint> quarter = thermal_quarter(outer, inner, half_gap);
      // The signs mirror the first quadrant into the other three. Mirroring in one axis reverses
      // the corner order, so two of the pieces run clockwise.
      for (const double sx : {1.0, -1.0}) {
        for (const double sy : {1.0, -1.0}) {
          std::vector<AperturePoint> piece;
          for (const AperturePoint& p : quarter)
            piece.push_back({m[0] + sx * p.x, m[1] + sy * p.y});
          add_polygon(out, true, piece, rotation_at(5));
        }
      }
      return true;
    }
    default: error = "Unknown macro primitive " + std::to_string(code); return false;
  }
}

// A plot transform applied to the modifiers of one macro, as text.
class ModifierCarrier {
 public:
  explicit ModifierCarrier(const ApertureTransform& t)
      : unit_(t.unit_factor),
        turn_(normalized_degrees(t.rotation_degrees)),
        mirror_(t.mirror ? -1.0 : 1.0) {
    // Right angles exactly, so that positions stay plain numbers.
    if (turn_ == 0.0) {
      cos_ = 1.0, sin_ = 0.0;
    } else if (turn_ == 90.0) {
      cos_ = 0.0, sin_ = 1.0;
    } else if (turn_ == 180.0) {
      cos_ = -1.0, sin_ = 0.0;
    } else if (turn_ == 270.0) {
      cos_ = 0.0, sin_ = -1.0;
    } else {
      const double r = turn_ * std::numbers::pi / 180.0;
      cos_ = std::cos(r);
      sin_ = std::sin(r);
    }
  }

  std::string length(const std::string& e) const { return combine({{1.0, e}}, 0.0, true); }

  // The point turned clockwise, then mirrored, in the new units.
  void turn(const std::string& x, const std::string& y, std::string& new_x,
            std::string& new_y) const {
    // A clockwise turn gives x' = x cos + y sin and y' = y cos - x sin; the mirror then negates
    // x'. At 90 degrees (0.5, 0) becomes (0, -0.5). new_x is written before x and y are read
    // again, so the results must not be the same strings as the inputs.
    new_x = combine({{mirror_ * cos_, x}, {mirror_ * sin_, y}}, 0.0, true);
    new_y = combine({{-sin_, x}, {cos_, y}}, 0.0, true);
  }

  std::string mirror_x(const std::string& x) const { return combine({{mirror_, x}}, 0.0, true); }

  // Mirroring a lower-left line moves its corner by its width.
  std::string mirror_corner(const std::string& x, const std::string& width) const {
    // A box from 0.5 with width 2 ends at 2.5; mirrored it spans -2.5 to -0.5, so its new left
    // edge is -x - width.
    if (mirror_ > 0.0) return length(x);
    return combine({{-1.0, x}, {-1.0, width}}, 0.0, true);
  }

  // Counter-clockwise in the Gerber format: a clockwise turn subtracts.
  std::string rotation(const std::string& r) const {
    // The mirror reverses the sense of both angles: 22.5 turned by 100 and mirrored is -22.5 + 100
    // = 77.5.
    return combine({{mirror_, r}}, mirror_ * -turn_, false);
  }

  bool mirrors() const { return mirror_ < 0.0; }

  bool turns_by_multiple_of(double step) const {
    // Rounding can leave the remainder just below step instead of just above zero, so both ends
    // count as a multiple.
    const double rest = std::fmod(turn_, step);
    return rest < 1e-9 || step - rest < 1e-9;
  }

  // Set when a modifier could not be carried.
  const std::string& error() const { return error_; }

  std::string negated(const std::string& e) const { return combine({{-1.0, e}}, 0.0, true); }

  // A polygon with an odd number of vertices is not symmetric about the Y
  // axis: mirrored, it is the polygon turned by another half turn about its
  // centre, which is (x, -y) seen from the macro origin turned half a turn.
  std::string rotation_half_turned(const std::string& r) const {
    return combine({{mirror_, r}}, mirror_ * -turn_ + 180.0, false);
  }

  // A rotation whose turn is carried by the positions: only the mirror acts.
  std::string rotation_mirrored(const std::string& r) const {
    return combine({{mirror_, r}}, 0.0, false);
  }

 private:
  struct Part {
    double factor;
    std::string expression;
  };

  // sum(factor x expression) + constant, multiplied out, each length in the
  // new units when scaled. An unchanged modifier keeps its text exactly.
  std::string combine(std::vector<Part> parts, double constant, bool scaled) const {
    const double unit = scaled ? unit_ : 1.0;
    // Terms with a zero cosine or sine go first. Without a turn this leaves x alone with factor 1,
    // and the test below can return its text untouched.
    std::erase_if(parts, [](const Part& part) { return part.factor == 0.0; });
    if (parts.size() == 1 && parts[0].factor == 1.0 && constant == 0.0 && unit == 1.0) {
      return parts[0].expression;
    }
    SumOfProducts sum = SumOfProducts::number(constant);
    for (const Part& part : parts) {
      SumOfProducts expression;
      if (!SumOfProducts::read(part.expression, expression, error_) ||
          !sum.add(expression, part.factor, error_)) {
        // The text returned on failure is a mere placeholder: error_ is set, and carry_primitive
        // looks at it once all modifiers are done.
        return part.expression;
      }
    }
    double value = 0.0;
    // Unscaled sums are angles. A constant one is folded into [0, 360), so 0 turned by 90 becomes
    // 270, while one with a variable stays an expression such as $3-90.
    if (!scaled && sum.constant(value)) return format_aperture_number(normalized_degrees(value));
    return sum.text(unit, 10);
  }

  double unit_;
  double turn_;
  double mirror_;
  double cos_ = 1.0;
  double sin_ = 0.0;
  // Mutable because the const methods report failure through it. The class does not clear it
  // itself, so a carrier should not be used further after a failure.
  mutable std::string error_;
};

// Rewrites one primitive as text. The plot's turn goes either into the positions or into the
// rotation modifier, and the choice made in turn_positions must hold for both, or the turn would
// be applied twice or lost.
bool carry_primitive(const MacroStatement& statement, const ModifierCarrier& carrier,
                     std::string& out, std::string& error) {
  Roles roles;
  if (!primitive_modifier_roles(statement.code, statement.modifiers.size(), roles, error)) {
    return false;
  }
  std::vector<std::string> m = statement.modifiers;
  // Lines, outlines and circles have positions that turn with the plot, and
  // so do shapes that look the same after the turn (a thermal or moire by a
  // quarter turn, a polygon by a multiple of its corner angle): readers that
  // turn those about their own centre instead of the macro origin then draw
  // them right too. The others keep their shape's axes and turn by their
  // rotation, which is about the macro origin.
  const int code = statement.code;
  // A vertex count given as a variable or expression cannot be known here, so such a polygon does
  // not get its positions turned.
  double vertices = 0.0;
  const bool known_vertices = code == 5 && parse_aperture_number(m[1], vertices) && vertices >= 3 &&
                              vertices == std::floor(vertices);
  // An unknown count is handled as odd. That suits even counts too, because the half-turned form
  // needs only the symmetry about the X axis, which a polygon of any count has.
  const bool odd_polygon_mirrored =
      code == 5 && carrier.mirrors() && !(known_vertices && std::fmod(vertices, 2.0) == 0.0);
  const bool turn_positions =
      code == 1 || code == 2 || code == 20 || code == 4 ||
      ((code == 6 || code == 7) && carrier.turns_by_multiple_of(90.0)) ||
      (known_vertices && !odd_polygon_mirrored && carrier.turns_by_multiple_of(360.0 / vertices));
  // Inputs come from statement.modifiers and results go to m, so a modifier already carried is not
  // carried a second time.
  for (size_t i = 0; i < m.size(); ++i) {
    const std::string& original = statement.modifiers[i];
    switch (roles[i]) {
      case ModifierRole::exposure:
      case ModifierRole::count: break;
      case ModifierRole::length: m[i] = carrier.length(original); break;
      case ModifierRole::x:
        if (turn_positions) {
          carrier.turn(original, statement.modifiers[i + 1], m[i], m[i + 1]);
          // turn has written the y as well; without this step the y case would replace it with the
          // unturned value.
          ++i;
        } else if (odd_polygon_mirrored) {
          m[i] = carrier.length(original);
          m[i + 1] = carrier.negated(statement.modifiers[i + 1]);
          ++i;
        } else if (code == 22) {
          // Modifier 1 of this primitive is the width, which the mirrored corner has to move by.
          m[i] = carrier.mirror_corner(original, statement.modifiers[1]);
        } else {
          m[i] = carrier.mirror_x(original);
        }
        break;
      case ModifierRole::y: m[i] = carrier.length(original); break;
      case ModifierRole::rotation:
        m[i] = turn_positions         ? carrier.rotation_mirrored(original)
               : odd_polygon_mirrored ? carrier.rotation_half_turned(original)
                                      : carrier.rotation(original);
        break;
    }
  }
  // A primitive that left its rotation out gets one when the plot needs it: a thermal turned by 30
  // degrees gains 330. When the positions carry the turn, a rotation of 0 stays 0 and nothing is
  // missing.
  if (!turn_positions && roles.back() != ModifierRole::rotation) {
    const std::string added =
        odd_polygon_mirrored ? carrier.rotation_half_turned("0") : carrier.rotation("0");
    if (added != "0") m.push_back(added);
  }
  if (!carrier.error().empty()) {
    error = carrier.error();
    return false;
  }
  out = std::to_string(code);
  for (const std::string& modifier : m) out += "," + modifier;
  return true;
}

}  // namespace

double normalized_degrees(double degrees) {
  // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 in the next step.
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which lies outside the
  // range.
  return d == 360.0 ? 0.0 : d;
}

AperturePoint rotate_ccw(AperturePoint p, double degrees) {
  // Returns the point bit for bit, with no rounding from the trigonometry.
  if (degrees == 0.0) return p;
  const double r = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(r);
  const double s = std::sin(r);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

bool primitive_modifier_roles(int code, size_t count, Roles& roles, std::string& error) {
  using R = ModifierRole;
  constexpr R E = R::exposure, L = R::length, X = R::x, Y = R::y, A = R::rotation, N = R::count;
  // The fixed modifiers of each primitive; the last, a rotation, may be
  // missing where older files leave it out.
  struct Fixed {
    int code;
    size_t size;
    // Sized for primitive 6, the longest. Shorter rows leave a tail that is not read, as no more
    // than size roles are copied out.
    ModifierRole roles[9];
  };
  static constexpr Fixed fixed[] = {
      // clang-format off
      {1, 5, {E, L, X, Y, A}},           {2, 7, {E, L, X, Y, X, Y, A}}, {20, 7, {E, L, X, Y, X, Y, A}},
      {21, 6, {E, L, L, X, Y, A}},       {22, 6, {E, L, L, X, Y, A}},   {5, 6, {E, N, X, Y, L, A}},
      {6, 9, {X, Y, L, L, L, N, L, L, A}}, {7, 6, {X, Y, L, L, L, A}},
      // clang-format on
  };
  // A triangle needs 2 + (3 + 1)x2 = 10 modifiers. Beyond that, an odd number means that a
  // rotation follows the points.
  if (code == 4) {
    // exposure, vertex count, (count + 1) points, rotation.
    if (count < 10) {
      error = "Outline with fewer than 3 vertices";
      return false;
    }
    roles = {E, N};
    for (size_t i = 2; i + 1 < count; i += 2) {
      roles.push_back(X);
      roles.push_back(Y);
    }
    if (count % 2 == 1) roles.push_back(A);
    return true;
  }
  const Fixed* const found = std::find_if(std::begin(fixed), std::end(fixed),
                                          [code](const Fixed& f) { return f.code == code; });
  if (found == std::end(fixed)) {
    error = "Unknown macro primitive " + std::to_string(code);
    return false;
  }
  // Either the full number or one less passes: primitive 21 takes 6 or 5 modifiers, and 7 is an
  // error.
  if (count != found->size && count + 1 != found->size) {
    error =
        "Macro primitive " + std::to_string(code) + " with " + std::to_string(count) + " modifiers";
    return false;
  }
  roles.assign(found->roles, found->roles + count);
  return true;
}

// The first character decides the kind: $ starts an assignment, digits a primitive or a comment.
// Expressions are checked for syntax without values, so a division by zero that depends on a
// variable shows up only on evaluation.
bool split_macro_statement(std::string_view text, MacroStatement& out, std::string& error) {
  out = MacroStatement();
  const std::string_view body = trim(text);
  if (body.empty()) {
    error = "Empty macro statement";
    return false;
  }
  if (body.front() == '$') {
    const size_t equals = body.find('=');
    double index = 0.0;
    const std::string_view name =
        trim(body.substr(1, equals == std::string_view::npos ? 0 : equals - 1));
    // The digit test comes before the parse to refuse signs and decimal points, which a number
    // parser could accept.
    if (equals == std::string_view::npos || name.empty() ||
        name.find_first_not_of("0123456789") != std::string_view::npos ||
        !parse_aperture_number(name, index) || index < 1 || index > MAX_VARIABLE) {
      error = "Bad variable assignment";
      return false;
    }
    out.kind = MacroStatement::Kind::assignment;
    out.code = static_cast<int>(index);
    out.modifiers.emplace_back(body.substr(equals + 1));
    return check_macro_expression(out.modifiers.back(), error);
  }
  size_t end = 0;
  while (end < body.size() && posix::is_digit(body[end])) ++end;
  double code = 0.0;
  // Three digits at most keep the code within 999, so the later cast to int cannot overflow.
  if (end == 0 || end > 3 || !parse_aperture_number(body.substr(0, end), code)) {
    error = "Bad macro primitive";
    return false;
  }
  // Decided before any comma is looked at, since a comment may hold free text with commas in it.
  if (code == 0.0) {
    out.kind = MacroStatement::Kind::comment;
    return true;
  }
  out.kind = MacroStatement::Kind::primitive;
  out.code = static_cast<int>(code);
  std::string_view rest = body.substr(end);
  if (trim(rest).empty() || trim(rest).front() != ',') {
    error = "Macro primitive without modifiers";
    return false;
  }
  rest = trim(rest).substr(1);
  for (;;) {
    const size_t comma = rest.find(',');
    out.modifiers.emplace_back(trim(rest.substr(0, comma)));
    if (!check_macro_expression(out.modifiers.back(), error)) return false;
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  Roles roles;
  // The roles are thrown away; the call is for its check of the code and the number of modifiers.
  return primitive_modifier_roles(out.code, out.modifiers.size(), roles, error);
}

bool parse_aperture_macro(std::string_view text, ApertureMacro& out, std::string& error) {
  out = ApertureMacro();
  if (text.substr(0, 2) != "AM") {
    error = "Not a macro";
    return false;
  }
  text.remove_prefix(2);
  const size_t star = text.find('*');
  if (star == std::string_view::npos || trim(text.substr(0, star)).empty()) {
    error = "Macro without a name";
    return false;
  }
  out.name = std::string(text.substr(0, star));
  text.remove_prefix(star + 1);
  while (!text.empty()) {
    const size_t next = text.find('*');
    const std::string_view statement = text.substr(0, next);
    // Blank statements are skipped, so a doubled star at the end of a macro does no harm.
    if (!trim(statement).empty()) {
      MacroStatement split;
      // The split form serves as a check; what is stored is the statement's own text, blanks
      // included.
      if (!split_macro_statement(statement, split, error)) return false;
      out.statements.emplace_back(statement);
    }
    if (next == std::string_view::npos) break;
    text.remove_prefix(next + 1);
  }
  if (out.statements.empty()) {
    error = "Macro without primitives";
    return false;
  }
  return true;
}

std::string format_aperture_macro(const ApertureMacro& macro) {
  std::string text = "AM" + macro.name + "*";
  for (const std::string& statement : macro.statements) text += statement + "*";
  return text;
}

// Evaluates the statements in order with $1 taken from values[0], $2 from values[1] and so on. An
// assignment replaces a variable for the statements after it, even one that came from values.
bool macro_geometry(const ApertureMacro& macro, const std::vector<double>& values,
                    ApertureGeometry& out, std::string& error) {
  out = ApertureGeometry();
  MacroVariables variables;
  for (size_t i = 0; i < values.size() && i < MAX_VARIABLE; ++i) {
    variables[static_cast<int>(i + 1)] = values[i];
  }
  for (const std::string& text : macro.statements) {
    MacroStatement statement;
    if (!split_macro_statement(text, statement, error)) return false;
    if (statement.kind == MacroStatement::Kind::comment) continue;
    std::vector<double> m;
    for (const std::string& modifier : statement.modifiers) {
      m.push_back(0.0);
      if (!evaluate_macro_expression(modifier, variables, m.back(), error)) return false;
    }
    if (statement.kind == MacroStatement::Kind::assignment) {
      variables[statement.code] = m[0];
      continue;
    }
    if (!primitive_geometry(statement.code, m, out, error)) return false;
  }
  return true;
}

}  // namespace convert

namespace convert {

// Each statement is split even under an identity transform, so a malformed macro fails either way.
// Assignments and comments keep their text, which leaves the variables in input units.
bool carry_aperture_macro(const ApertureMacro& macro, const ApertureTransform& transform,
                          ApertureMacro& out, std::string& error) {
  out = ApertureMacro();
  out.name = macro.name;
  const ModifierCarrier carrier(transform);
  for (const std::string& text : macro.statements) {
    MacroStatement statement;
    if (!split_macro_statement(text, statement, error)) return false;
    if (statement.kind != MacroStatement::Kind::primitive || transform.identity()) {
      out.statements.push_back(text);
      continue;
    }
    out.statements.emplace_back();
    if (!carry_primitive(statement, carrier, out.statements.back(), error)) return false;
    MacroStatement carried;
    // Carrying can push a modifier past the accepted range, for example when 25.4 multiplies a
    // large literal, so the new text has to pass the same checks as the input.
    if (!split_macro_statement(out.statements.back(), carried, error)) {
      error = "Macro out of range once carried: " + error;
      return false;
    }
  }
  return true;
}

}  // namespace convert
