/*
 * Builds a bounded list of drawn items and works out their geometry. An item takes the index of
 * the aperture its D Code has when it is added, so a later definition does not change it. Between
 * begin_region and end_region, strokes and arcs make no items of their own but add to a shared
 * list of points, which close_contour cuts into the contours of the open region. Each stored item
 * and point is paid for through room(), and a dropped contour or empty region gives its entries
 * back. bounds() reads the finished lists.
 */
#include "convert/engine/picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace convert {

namespace {

constexpr double full_turn = 2.0 * std::numbers::pi;

// Converting to double before subtracting keeps the difference of two far apart 32-bit coordinates
// from overflowing.
double angle_of(PicturePoint p, PicturePoint centre) {
  return std::atan2(static_cast<double>(p.y) - centre.y, static_cast<double>(p.x) - centre.x);
}

double radius_of(PicturePoint p, PicturePoint centre) {
  return std::hypot(static_cast<double>(p.x) - centre.x, static_cast<double>(p.y) - centre.y);
}

}  // namespace

double aperture_reach(const ApertureGeometry& geometry) {
  double reach = geometry.stroke_width / 2.0;
  for (const AperturePart& part : geometry.parts) {
    if (!part.dark) continue;
    if (part.circle) {
      // A circle of diameter 2 centred at (3, 4) reaches 5 + 1 = 6. For an outline the farthest
      // point is one of its corners.
      reach = std::max(reach, std::hypot(part.centre.x, part.centre.y) + part.diameter / 2.0);
    }
    for (const AperturePoint& p : part.outline) reach = std::max(reach, std::hypot(p.x, p.y));
  }
  return reach;
}

void PictureBounds::add(double x, double y, double margin) {
  // The first point replaces the initial box, which would otherwise pull the bounds towards 0 and
  // 1. The margin is applied afterwards, to the first point too.
  if (empty()) {
    min_x = max_x = x;
    min_y = max_y = y;
  }
  min_x = std::min(min_x, x - margin);
  min_y = std::min(min_y, y - margin);
  max_x = std::max(max_x, x + margin);
  max_y = std::max(max_y, y + margin);
}

void Picture::set_units(bool millimetres, int decimals) {
  millimetres_ = millimetres;
  decimals_ = decimals;
  units_per_length_ = std::pow(10.0, decimals);
}

void Picture::define_macro(const ApertureMacro& macro) {
  const auto known = macros_.find(macro.name);
  if (known != macros_.end() && known->second.statements == macro.statements) return;
  macros_[macro.name] = macro;
  // A changed macro gets a new generation, so shapes cached under the old one are no longer found.
  // The first definition gives 1, the same statements again leave it at 1, and other statements
  // make it 2.
  ++macro_generations_[macro.name];
}

void Picture::define_aperture(int d_code, const ApertureDefinition& definition,
                              const MacroTable& macros, double to_output) {
  // Only the picture's own macros are known by name from one call to the
  // next; a table handed in may mean another macro by the same name.
  const bool shared = macros.empty();
  // Generation 0 stays for plain shapes and for macros the picture does not know. to_output is
  // part of the key because the stored geometry is already scaled.
  ShapeKey key{definition.shape, definition.macro_name, 0, definition.modifiers, to_output};
  if (shared) {
    if (definition.shape == ApertureShape::macro) {
      const auto generation = macro_generations_.find(definition.macro_name);
      if (generation != macro_generations_.end()) key.generation = generation->second;
    }
    const auto known = shapes_.find(key);
    if (known != shapes_.end()) {
      aperture_by_d_code_[d_code] = known->second;
      return;
    }
  }
  ApertureGeometry geometry;
  std::string error;
  const MacroTable* table = macros.empty() ? &macros_ : &macros;
  MacroTable both;
  if (!macros.empty() && !macros_.empty()) {
    both = macros_;
    // A macro handed in wins over the picture's own of the same name.
    for (const auto& [name, macro] : macros) both[name] = macro;
    table = &both;
  }
  if (!aperture_geometry(definition, *table, geometry, error)) {
    notes_.push_back("D" + std::to_string(d_code) + ": " + error);
    // The D Code loses any earlier definition, but items already added keep theirs. The failure is
    // not cached, so the same definition given again adds another note.
    aperture_by_d_code_[d_code] = -1;
    return;
  }
  if (to_output != 1.0) {
    geometry.stroke_width *= to_output;
    for (AperturePart& part : geometry.parts) {
      part.centre.x *= to_output;
      part.centre.y *= to_output;
      part.diameter *= to_output;
      for (AperturePoint& p : part.outline) {
        p.x *= to_output;
        p.y *= to_output;
      }
    }
  }
  // Geometries are only appended, never replaced: items and shapes_ hold indexes into this list.
  const auto index = static_cast<int32_t>(apertures_.size());
  aperture_by_d_code_[d_code] = index;
  apertures_.push_back(std::move(geometry));
  if (shared) shapes_.emplace(std::move(key), index);
}

void Picture::define_apertures(const std::map<int, ApertureDefinition>& table,
                               const MacroTable& macros, double to_output) {
  for (const auto& [d_code, definition] : table) {
    define_aperture(d_code, definition, macros, to_output);
  }
}

int32_t Picture::aperture_index(int d_code) const {
  const auto found = aperture_by_d_code_.find(d_code);
  return found == aperture_by_d_code_.end() ? -1 : found->second;
}

const ApertureGeometry* Picture::aperture_of(const PictureItem& item) const {
  if (item.aperture < 0 || static_cast<std::size_t>(item.aperture) >= apertures_.size()) {
    return nullptr;
  }
  return &apertures_[static_cast<std::size_t>(item.aperture)];
}

bool Picture::room(std::size_t entries) {
  if (used_ + entries > cap_) {
    // Counts refused requests. A region asks no more after its first refusal, so it adds one here
    // however many points are lost.
    ++left_out_;
    return false;
  }
  used_ += entries;
  return true;
}

void Picture::add_stroke(PicturePoint from, PicturePoint to, int d_code) {
  if (in_region_) {
    // An edge goes on from the open contour when it starts at its last point: (0,0) to (10,0),
    // then (10,0) to (10,10), stores three points. Any other start closes the contour and opens a
    // new one.
    const bool continues = contour_start_ < points_.size() && points_.back() == from;
    if (!continues) {
      close_contour();
      push_region_point(from);
    }
    push_region_point(to);
    return;
  }
  if (!room(1)) return;
  PictureItem item;
  item.kind = PictureKind::stroke;
  item.dark = dark_;
  item.d_code = static_cast<int16_t>(d_code);
  item.aperture = aperture_index(d_code);
  item.from = from;
  item.to = to;
  if (item.aperture < 0) undefined_apertures_ = true;
  items_.push_back(item);
}

void Picture::add_arc(PicturePoint from, PicturePoint to, PicturePoint centre, bool clockwise,
                      int d_code) {
  PictureItem item;
  item.kind = PictureKind::arc;
  item.dark = dark_;
  item.clockwise = clockwise;
  item.d_code = static_cast<int16_t>(d_code);
  item.aperture = aperture_index(d_code);
  item.from = from;
  item.to = to;
  item.centre = centre;
  if (in_region_) {
    // A region's outline is kept as points: chords within a ten-thousandth
    // of an inch or millimetre of the arc.
    const std::vector<PicturePoint> along = arc_points(item, units_per_length_ / 10000.0);
    // The first chord goes through add_stroke, which decides whether the arc continues the open
    // contour or starts another. The rest follow on from it.
    add_stroke(from, along.size() > 1 ? along[1] : to, 0);
    for (std::size_t i = 2; i < along.size(); ++i) push_region_point(along[i]);
    return;
  }
  if (!room(1)) return;
  if (item.aperture < 0) undefined_apertures_ = true;
  items_.push_back(item);
}

void Picture::add_flash(PicturePoint at, int d_code) {
  // A flash inside a region is dropped before room() is asked, so it does not count as left out.
  if (in_region_ || !room(1)) return;
  PictureItem item;
  item.kind = PictureKind::flash;
  item.dark = dark_;
  item.d_code = static_cast<int16_t>(d_code);
  item.aperture = aperture_index(d_code);
  item.from = item.to = at;
  if (item.aperture < 0) undefined_apertures_ = true;
  items_.push_back(item);
}

void Picture::add_move(PicturePoint) {
  // Outside a region a move needs no record, as each item carries its own start.
  if (in_region_) close_contour();
}

void Picture::set_polarity(bool dark) { dark_ = dark; }

void Picture::begin_region() {
  // Regions do not nest: a second begin ends the first.
  if (in_region_) end_region();
  in_region_ = true;
  region_full_ = false;
  contour_start_ = points_.size();
  if (!room(1)) {
    region_full_ = true;
    return;
  }
  PictureItem item;
  item.kind = PictureKind::region;
  item.dark = dark_;
  // The item is stored ahead of its contours, with the polarity in force now; close_contour raises
  // its count as they are completed.
  item.first = static_cast<uint32_t>(contours_.size());
  region_item_ = items_.size();
  items_.push_back(item);
}

void Picture::end_region() {
  if (!in_region_) return;
  close_contour();
  in_region_ = false;
  // This has to come before region_item_ is used: when begin_region found no room, it does not
  // name this region. A region that filled up later keeps the contours closed before that.
  if (region_full_) return;
  if (items_[region_item_].count == 0) {
    // Nothing was drawn inside it.
    items_.pop_back();
    --used_;
  }
}

void Picture::push_region_point(PicturePoint p) {
  if (region_full_) return;
  if (!room(1)) {
    region_full_ = true;
    return;
  }
  points_.push_back(p);
}

void Picture::close_contour() {
  const std::size_t count = points_.size() - contour_start_;
  // The edge back to the first point is not stored; whoever draws the contour closes it. A contour
  // cut short by the cap is dropped whole, and its points are given back to the cap.
  if (!region_full_ && count >= 2) {
    contours_.push_back({static_cast<uint32_t>(contour_start_), static_cast<uint32_t>(count)});
    ++items_[region_item_].count;
  } else {
    // Fewer than two points enclose nothing.
    used_ -= count;
    points_.resize(contour_start_);
  }
  contour_start_ = points_.size();
}

PictureBounds Picture::bounds() const {
  PictureBounds box;
  for (const PictureItem& item : items_) {
    const ApertureGeometry* geometry = aperture_of(item);
    // Aperture geometry is in inches or millimetres and the items are in integer units, hence the
    // factor. Regions have no aperture and get 0.
    const double reach = geometry != nullptr ? aperture_reach(*geometry) * units_per_length_ : 0.0;
    switch (item.kind) {
      case PictureKind::flash:
      case PictureKind::stroke:
        box.add(item.from.x, item.from.y, reach);
        box.add(item.to.x, item.to.y, reach);
        break;
      case PictureKind::arc: {
        // The ends and every axis extreme the arc passes.
        box.add(item.from.x, item.from.y, reach);
        box.add(item.to.x, item.to.y, reach);
        const double radius = radius_of(item.from, item.centre);
        const double start = angle_of(item.from, item.centre);
        const double sweep = arc_sweep(item);
        for (int quarter = 0; quarter < 4; ++quarter) {
          const double axis = quarter * full_turn / 4.0;
          // How far along the arc's own direction the axis lies from the start; within the sweep,
          // the arc passes it. Counter-clockwise from 45 to 135 degrees the sweep is 90: the 90
          // degree axis is 45 along and counts, while the 0 degree axis is 315 along and does not.
          double past = item.clockwise ? start - axis : axis - start;
          past = std::fmod(past, full_turn);
          if (past < 0) past += full_turn;
          if (past <= sweep) {
            box.add(item.centre.x + radius * std::cos(axis),
                    item.centre.y + radius * std::sin(axis), reach);
          }
        }
        break;
      }
      case PictureKind::region:
        for (uint32_t c = item.first; c < item.first + item.count; ++c) {
          const PictureContour& contour = contours_[c];
          for (uint32_t p = contour.first; p < contour.first + contour.count; ++p) {
            box.add(points_[p].x, points_[p].y);
          }
        }
        break;
    }
  }
  return box;
}

double arc_sweep(const PictureItem& arc) {
  if (arc.from == arc.to) return full_turn;
  const double start = angle_of(arc.from, arc.centre);
  const double end = angle_of(arc.to, arc.centre);
  // atan2 jumps at half a turn, so the difference may have the wrong sign. Clockwise from 90 to
  // 180 degrees gives -90, and one full turn more makes it 270.
  double sweep = arc.clockwise ? start - end : end - start;
  while (sweep <= 0.0) sweep += full_turn;
  while (sweep > full_turn) sweep -= full_turn;
  return sweep;
}

std::vector<PicturePoint> arc_points(const PictureItem& arc, double tolerance) {
  const double radius = radius_of(arc.from, arc.centre);
  const double sweep = arc_sweep(arc);
  // A chord of angle a is off the arc by r (1 - cos(a / 2)).
  double step = full_turn / 8.0;
  // The test also keeps a radius of zero from dividing and acos within its range. With radius 1000
  // and tolerance 0.1 the step is about 0.0283 radians, so a full circle takes 223 chords; the
  // starting step of an eighth of a turn gives it at least 8.
  if (radius > tolerance && tolerance > 0.0) {
    step = std::min(step, 2.0 * std::acos(1.0 - tolerance / radius));
  }
  const int n = std::clamp(static_cast<int>(std::ceil(sweep / step)), 1, 4096);
  const double start = angle_of(arc.from, arc.centre);
  const double direction = arc.clockwise ? -1.0 : 1.0;
  std::vector<PicturePoint> points;
  points.reserve(static_cast<std::size_t>(n) + 1);
  points.push_back(arc.from);
  for (int i = 1; i < n; ++i) {
    const double a = start + direction * sweep * i / n;
    points.push_back({static_cast<int32_t>(std::lround(arc.centre.x + radius * std::cos(a))),
                      static_cast<int32_t>(std::lround(arc.centre.y + radius * std::sin(a)))});
  }
  // The ends are copied, not computed: a rounding difference of one unit would make add_stroke see
  // a gap before the next edge and split the contour.
  points.push_back(arc.to);
  return points;
}

}  // namespace convert
