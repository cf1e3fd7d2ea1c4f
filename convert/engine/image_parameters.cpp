#include "convert/engine/image_parameters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>

#include "convert/engine/macro_expression.h"
#include "convert/engine/macros.h"

namespace convert {

namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string upper(std::string_view text) {
  std::string result;
  for (char c : text) result += upper(c);
  return result;
}

bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// A linear map of the plane: (x, y) -> (a x + b y, c x + d y).
struct Linear {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0;

  Linear operator*(const Linear& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d};
  }
  AperturePoint operator()(AperturePoint p) const { return {a * p.x + b * p.y, c * p.x + d * p.y}; }
  double determinant() const { return a * d - b * c; }
  Linear inverse() const {
    const double det = determinant();
    return {d / det, -b / det, -c / det, a / det};
  }
  // Against the map's own size, which the plot scale sets.
  bool negligible(double v) const {
    return std::fabs(v) <=
           1e-9 * std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
  }
  bool diagonal() const { return negligible(b) && negligible(c); }
  // Each axis onto an axis: a quarter turn, a mirror, a scale.
  bool keeps_axes() const { return diagonal() || (negligible(a) && negligible(d)); }
  bool same(const Linear& o) const {
    return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d);
  }
};

Linear counter_clockwise(double degrees) {
  const double turn = normalized_degrees(degrees);
  // Right angles exactly.
  if (turn == 0.0) return {};
  if (turn == 90.0) return {0.0, -1.0, 1.0, 0.0};
  if (turn == 180.0) return {-1.0, 0.0, 0.0, -1.0};
  if (turn == 270.0) return {0.0, 1.0, -1.0, 0.0};
  const double r = turn * std::numbers::pi / 180.0;
  return {std::cos(r), -std::sin(r), std::sin(r), std::cos(r)};
}

// The turn and mirror of the plot, as apertures and objects see them.
Linear orientation(const ApertureTransform& t) {
  Linear turn = counter_clockwise(-t.rotation_degrees);
  if (t.mirror) turn = Linear{-1.0, 0.0, 0.0, 1.0} * turn;
  return turn;
}

// Where positions go: orientation, then the units and the plot scale.
Linear placement(const ApertureTransform& t, const PlotMove& move) {
  return Linear{move.scale_x * t.unit_factor, 0.0, 0.0, move.scale_y * t.unit_factor} *
         orientation(t);
}

bool only_units(const ApertureTransform& t, const PlotMove& move) {
  return normalized_degrees(t.rotation_degrees) == 0.0 && !t.mirror && move.scale_x == 1.0 &&
         move.scale_y == 1.0 && move.offset_x == 0.0 && move.offset_y == 0.0;
}

std::string text_of(double v) {
  const double rounded = std::round(v * 1e10) / 1e10;
  // Beyond any number: no text, so that the command does not read again and
  // is refused.
  if (!std::isfinite(rounded)) return "";
  return format_aperture_number(rounded == 0.0 ? 0.0 : rounded);
}

// Letter-value pairs such as "A0.0000B0.0000", each letter one of allowed.
bool read_values(std::string_view rest, std::string_view allowed, std::map<char, double>& values) {
  while (!rest.empty()) {
    const char letter = upper(rest[0]);
    if (allowed.find(letter) == std::string_view::npos) return false;
    rest.remove_prefix(1);
    size_t end = 0;
    while (end < rest.size() && !std::isalpha(static_cast<unsigned char>(rest[end]))) ++end;
    double value = 0.0;
    if (!parse_aperture_number(rest.substr(0, end), value)) return false;
    values[letter] = value;
    rest.remove_prefix(end);
  }
  return true;
}

double value_of(const std::map<char, double>& values, char letter, double fallback) {
  const auto found = values.find(letter);
  return found == values.end() ? fallback : found->second;
}

// A linear image parameter P becomes L P L^-1; the offset of the conversion
// then moves the image once more unless it is a fixed point of P.
bool carry_linear(const Linear& p, const Linear& l, const PlotMove& move, Linear& out) {
  if (near(l.determinant(), 0.0)) return false;
  const AperturePoint o{move.offset_x, move.offset_y};
  const AperturePoint moved = p(o);
  if (!near(moved.x, o.x) || !near(moved.y, o.y)) return false;
  out = l * p * l.inverse();
  return true;
}

// The counter-clockwise angle of a rotation, false when it is none.
bool rotation_angle(const Linear& r, double& degrees) {
  if (!near(r.a, r.d) || !near(r.b, -r.c) || !near(r.a * r.a + r.c * r.c, 1.0)) return false;
  degrees = std::atan2(r.c, r.a) * 180.0 / std::numbers::pi;
  degrees = normalized_degrees(std::round(degrees * 1e6) / 1e6);
  return true;
}

bool carry_mirror(std::string_view rest, const Linear& l, const PlotMove& move, std::string& out) {
  std::map<char, double> v;
  if (!read_values(rest, "AB", v)) return false;
  const Linear p{value_of(v, 'A', 0.0) != 0.0 ? -1.0 : 1.0, 0.0, 0.0,
                 value_of(v, 'B', 0.0) != 0.0 ? -1.0 : 1.0};
  Linear q;
  if (!carry_linear(p, l, move, q) || !q.diagonal()) return false;
  out = std::string("MIA") + (q.a < 0.0 ? "1" : "0") + "B" + (q.d < 0.0 ? "1" : "0");
  return true;
}

bool carry_scale(std::string_view rest, const Linear& l, const PlotMove& move, std::string& out) {
  std::map<char, double> v;
  if (!read_values(rest, "AB", v)) return false;
  const Linear p{value_of(v, 'A', 1.0), 0.0, 0.0, value_of(v, 'B', 1.0)};
  Linear q;
  if (!carry_linear(p, l, move, q) || !q.diagonal()) return false;
  out = "SFA" + text_of(q.a) + "B" + text_of(q.d);
  return true;
}

bool carry_offset(const std::string& code, std::string_view rest, const Linear& l,
                  std::string& out) {
  std::map<char, double> v;
  if (!read_values(rest, "AB", v)) return false;
  const AperturePoint t = l({value_of(v, 'A', 0.0), value_of(v, 'B', 0.0)});
  out = code + "A" + text_of(t.x) + "B" + text_of(t.y);
  return true;
}

bool carry_rotation(const std::string& code, std::string_view rest, const Linear& l,
                    const PlotMove& move, std::string& out) {
  double angle = 0.0;
  if (!parse_aperture_number(rest, angle)) return false;
  Linear q;
  if (!carry_linear(counter_clockwise(angle), l, move, q) || !rotation_angle(q, angle)) {
    return false;
  }
  out = code + text_of(angle);
  return true;
}

// gerbv's picture of AYBX: (x, y) -> (-y, -x).
bool carry_axes(std::string_view rest, const Linear& l, const PlotMove& move, std::string& out,
                std::string_view command) {
  const std::string axes = upper(rest);
  if (axes.empty() || axes == "AXBY") {
    out = command;
    return true;
  }
  if (axes != "AYBX") return false;
  const Linear swap{0.0, -1.0, -1.0, 0.0};
  Linear q;
  if (!carry_linear(swap, l, move, q) || !q.same(swap)) return false;
  out = command;
  return true;
}

// Justification puts the image's corner at the origin: only a change of
// units, which scales the whole image, leaves its meaning as it is.
bool carry_justify(std::string_view rest, const ApertureTransform& t, const PlotMove& move,
                   std::string& out) {
  if (!only_units(t, move)) return false;
  out = "IJ";
  while (!rest.empty()) {
    const char axis = upper(rest[0]);
    if (axis != 'A' && axis != 'B') return false;
    out += axis;
    rest.remove_prefix(1);
    if (!rest.empty() && (upper(rest[0]) == 'L' || upper(rest[0]) == 'C')) {
      out += upper(rest[0]);
      rest.remove_prefix(1);
      continue;
    }
    size_t end = 0;
    while (end < rest.size() && !std::isalpha(static_cast<unsigned char>(rest[end]))) ++end;
    double value = 0.0;
    if (!parse_aperture_number(rest.substr(0, end), value)) return false;
    out += text_of(value * t.unit_factor);
    rest.remove_prefix(end);
  }
  return true;
}

// A knockout box turns into a box only where the turn keeps the axes; its
// corner is a position, its sizes and border are lengths.
bool carry_knockout(std::string_view rest, const Linear& l, const PlotMove& move,
                    const ApertureTransform& t, std::string& out) {
  out = "KO";
  if (!rest.empty() && (upper(rest[0]) == 'C' || upper(rest[0]) == 'D')) {
    out += upper(rest[0]);
    rest.remove_prefix(1);
  }
  std::map<char, double> v;
  if (!read_values(rest, "XYIJK", v) || !l.keeps_axes()) return false;
  const bool box = v.count('X') || v.count('Y') || v.count('I') || v.count('J');
  // Around the image: its outline holds the apertures, which the plot scale
  // does not scale.
  if (!box && (move.scale_x != 1.0 || move.scale_y != 1.0)) return false;
  if (box) {
    const AperturePoint from =
        l({value_of(v, 'X', 0.0) + move.offset_x, value_of(v, 'Y', 0.0) + move.offset_y});
    const AperturePoint size = l({value_of(v, 'I', 0.0), value_of(v, 'J', 0.0)});
    out += "X" + text_of(std::min(from.x, from.x + size.x)) + "Y" +
           text_of(std::min(from.y, from.y + size.y)) + "I" + text_of(std::fabs(size.x)) + "J" +
           text_of(std::fabs(size.y));
  }
  if (v.count('K')) {
    if (move.scale_x != move.scale_y) return false;
    out += "K" + text_of(v['K'] * t.unit_factor * move.scale_x);
  }
  return true;
}

// The copies of a step and repeat lie at i I, j J from the block's origin.
// Carried, each count and step goes with its axis. Where the turn or the
// mirror reverses an axis the copies would go the other way: the block's
// origin moves to the last of them, from where they repeat forwards.
bool carry_repeat(std::string_view rest, const Linear& l, std::string& out,
                  std::string_view command, AperturePoint& origin, RepeatCopies* copies) {
  origin = {};
  if (copies != nullptr) *copies = {};
  std::map<char, double> v;
  if (!read_values(rest, "XYIJ", v)) return false;
  const double counts[2] = {value_of(v, 'X', 1.0), value_of(v, 'Y', 1.0)};
  const double steps[2] = {value_of(v, 'I', 0.0), value_of(v, 'J', 0.0)};
  for (double count : counts) {
    if (count < 1.0 || count != std::floor(count) || count > 1e9) return false;
  }
  if (!l.keeps_axes()) {
    // One copy: the steps mean nothing.
    if (counts[0] == 1.0 && counts[1] == 1.0) {
      out = command;
      return true;
    }
    // Each copy is the block written again: the output grows by it.
    if (copies == nullptr || counts[0] * counts[1] > repeat_copies_max) return false;
    *copies = {static_cast<int>(counts[0]), static_cast<int>(counts[1]), steps[0], steps[1]};
    out = "SRX1Y1I0J0";
    return true;
  }
  double new_counts[2] = {1.0, 1.0};
  double new_steps[2] = {0.0, 0.0};
  for (int axis = 0; axis < 2; ++axis) {
    const AperturePoint step =
        l(axis == 0 ? AperturePoint{steps[0], 0.0} : AperturePoint{0.0, steps[1]});
    const AperturePoint unit = l(axis == 0 ? AperturePoint{1.0, 0.0} : AperturePoint{0.0, 1.0});
    const int to = std::fabs(unit.x) < std::fabs(unit.y) ? 1 : 0;
    const double along = to == 0 ? step.x : step.y;
    if (along < 0.0) (to == 0 ? origin.x : origin.y) = (counts[axis] - 1.0) * along;
    new_counts[to] = counts[axis];
    new_steps[to] = std::fabs(along);
  }
  out = "SRX" + text_of(new_counts[0]) + "Y" + text_of(new_counts[1]) + "I" +
        text_of(new_steps[0]) + "J" + text_of(new_steps[1]);
  return true;
}

// Load mirroring and rotation act on each object about its own origin: the
// plot's orientation turns them, its offset and scale do not.
bool carry_load_mirror(std::string_view rest, const Linear& o, std::string& out) {
  const std::string how = upper(rest);
  if (how != "N" && how != "X" && how != "Y" && how != "XY") return false;
  const bool x = how == "X" || how == "XY";
  const bool y = how == "Y" || how == "XY";
  const Linear q = o * Linear{x ? -1.0 : 1.0, 0.0, 0.0, y ? -1.0 : 1.0} * o.inverse();
  if (!q.diagonal()) return false;
  const bool new_x = q.a < 0.0;
  const bool new_y = q.d < 0.0;
  out = std::string("LM") + (new_x && new_y ? "XY" : new_x ? "X" : new_y ? "Y" : "N");
  return true;
}

bool carry_load_rotation(std::string_view rest, const Linear& o, std::string& out) {
  double angle = 0.0;
  if (!parse_aperture_number(rest, angle)) return false;
  if (!rotation_angle(o * counter_clockwise(angle) * o.inverse(), angle)) return false;
  out = "LR" + text_of(angle);
  return true;
}

bool carry(std::string_view command, const ApertureTransform& transform, const PlotMove& move,
           std::string& out, AperturePoint& origin, RepeatCopies* copies);

}  // namespace

bool is_image_parameter(std::string_view code) {
  for (const char* c :
       {"MI", "SF", "OF", "IO", "IR", "RO", "AS", "IJ", "KO", "SR", "LM", "LR", "LS"}) {
    if (code == c) return true;
  }
  return false;
}

bool carry_image_parameter(std::string_view command, const ApertureTransform& transform,
                           const PlotMove& move, std::string& out, AperturePoint* origin,
                           RepeatCopies* copies) {
  std::string same;
  AperturePoint moved;
  AperturePoint unmoved;
  if (!carry(command, transform, move, out, moved, copies) ||
      !carry(command, {}, {}, same, unmoved, nullptr)) {
    return false;
  }
  // A value grown out of what can be read (by the change of units) is refused.
  std::string again;
  if (!carry(out, {}, {}, again, unmoved, nullptr)) return false;
  if (origin != nullptr) *origin = moved;
  // Understood, and meaning after the conversion what it meant before: the
  // text is kept as it came.
  if (out == same) out = command;
  return true;
}

namespace {

bool carry(std::string_view command, const ApertureTransform& transform, const PlotMove& move,
           std::string& out, AperturePoint& origin, RepeatCopies* copies) {
  origin = {};
  if (command.size() < 2) return false;
  const std::string code = upper(command.substr(0, 2));
  const std::string_view rest = command.substr(2);
  const Linear l = placement(transform, move);
  bool carried = false;
  if (code == "MI") {
    carried = carry_mirror(rest, l, move, out);
  } else if (code == "SF") {
    carried = carry_scale(rest, l, move, out);
  } else if (code == "OF" || code == "IO") {
    carried = carry_offset(code, rest, l, out);
  } else if (code == "IR" || code == "RO") {
    carried = carry_rotation(code, rest, l, move, out);
  } else if (code == "AS") {
    carried = carry_axes(rest, l, move, out, command);
  } else if (code == "IJ") {
    carried = carry_justify(rest, transform, move, out);
  } else if (code == "KO") {
    carried = carry_knockout(rest, l, move, transform, out);
  } else if (code == "SR") {
    carried = carry_repeat(rest, l, out, command, origin, copies);
  } else if (code == "LM") {
    carried = carry_load_mirror(rest, orientation(transform), out);
  } else if (code == "LR") {
    carried = carry_load_rotation(rest, orientation(transform), out);
  } else if (code == "LS") {
    double scale = 0.0;
    carried = parse_aperture_number(rest, scale);
    out = command;
  }
  return carried;
}

}  // namespace

}  // namespace convert
