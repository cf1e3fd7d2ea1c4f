/*
 * Turns a finished picture into the text of one SVG document. SvgWriter first settles the box and
 * the widths that depend on its size, then writes the header, the definitions of flashed apertures
 * and the items in plot order, so that later polarity paints over earlier. All text goes through
 * one SvgText, which writes integer coordinates digit by digit and other lengths rounded.
 * Consecutive strokes and arcs of one width run on in an open path element, so end_path() has to
 * come before anything else is written among the items.
 */
#include "convert/engine/picture_svg.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>

namespace convert {

namespace {

constexpr double inch_mm = 25.4;

class SvgText {
 public:
  explicit SvgText(const Picture& picture) : picture_(picture) {}

  // An output integer as a length: 12345 with 3 decimals is "12.345".
  void integer(int64_t units) {
    const int decimals = picture_.decimals();
    if (units < 0) {
      text_ += '-';
      units = -units;
    }
    // Works on the digits, so no rounding gets in. With 3 decimals, 5 is padded to "0005" and
    // written as "0.005", and 12000 loses its zeros and the point to become "12".
    std::string digits = std::to_string(units);
    if (decimals <= 0) {
      text_ += digits;
      return;
    }
    if (digits.size() <= static_cast<std::size_t>(decimals)) {
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    }
    const std::size_t point = digits.size() - static_cast<std::size_t>(decimals);
    std::size_t end = digits.size();
    while (end > point && digits[end - 1] == '0') --end;
    text_.append(digits, 0, point);
    if (end > point) {
      text_ += '.';
      text_.append(digits, point, end - point);
    }
  }

  // A length in output units (inch or mm), to a thousandth of an output unit.
  void length(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*f", picture_.decimals() + 3, value);
    std::string number = buffer;
    // Without a point the zeros belong to the number, and trimming would turn "10" into "1".
    if (number.find('.') != std::string::npos) {
      while (number.back() == '0') number.pop_back();
      if (number.back() == '.') number.pop_back();
    }
    // A tiny negative value rounds to "-0.000000", which the trimming leaves as "-0".
    if (number == "-0") number = "0";
    text_ += number;
  }

  // A length in output integer units, not necessarily whole.
  void scaled(double units) { length(units / picture_.units_per_length()); }

  void point(PicturePoint p) { point(p.x, p.y); }
  void point(int64_t x, int64_t y) {
    integer(x);
    text_ += ' ';
    integer(y);
  }

  // The attributes x, y, width and height, lengths in output units.
  void box(double x, double y, double width, double height) {
    // Each name after the first also closes the quote of the value before it; the last quote is
    // added after the loop.
    const char* names[] = {" x=\"", "\" y=\"", "\" width=\"", "\" height=\""};
    const double values[] = {x, y, width, height};
    for (int i = 0; i < 4; ++i) {
      text_ += names[i];
      length(values[i]);
    }
    text_ += '"';
  }

  void raw(const char* s) { text_ += s; }
  void raw(const std::string& s) { text_ += s; }

  // A comment's text may not hold "--".
  void comment(const std::string& s) {
    std::string safe;
    for (char c : s) {
      // "a--b" becomes "a- -b". The space before the closing mark does the same for a text ending
      // in "-".
      if (c == '-' && !safe.empty() && safe.back() == '-') safe += ' ';
      safe += c;
    }
    text_ += "<!-- " + safe + " -->\n";
  }

  std::string& text() { return text_; }

 private:
  const Picture& picture_;
  std::string text_;
};

void part_shape(SvgText& svg, const AperturePart& part, const char* fill) {
  if (part.circle) {
    svg.raw("<circle cx=\"");
    svg.length(part.centre.x);
    svg.raw("\" cy=\"");
    svg.length(part.centre.y);
    svg.raw("\" r=\"");
    svg.length(part.diameter / 2.0);
    svg.raw("\"");
  } else {
    svg.raw("<polygon points=\"");
    bool first = true;
    for (const AperturePoint& p : part.outline) {
      if (!first) svg.raw(" ");
      first = false;
      svg.length(p.x);
      svg.raw(",");
      svg.length(p.y);
    }
    svg.raw("\"");
  }
  // Without a fill of its own the shape takes the colour of the group it is used in, so one
  // definition serves both dark and clear flashes.
  if (fill != nullptr) {
    svg.raw(" fill=\"");
    svg.raw(fill);
    svg.raw("\"");
  }
  svg.raw("/>");
}

// An aperture's shape about (0, 0) as a group to flash with <use>. Clear
// parts cut only the aperture's own dark parts: they go into a mask.
void aperture_definition(SvgText& svg, int index, const ApertureGeometry& geometry) {
  // One clear part is enough to need the mask. Painting it white instead would wipe out what
  // earlier items drew beneath the aperture.
  bool has_clear = false;
  for (const AperturePart& part : geometry.parts) has_clear = has_clear || !part.dark;
  const double reach = aperture_reach(geometry);
  const std::string id = "a" + std::to_string(index);
  if (!has_clear) {
    svg.raw("<g id=\"" + id + "\">");
    for (const AperturePart& part : geometry.parts) part_shape(svg, part, nullptr);
    svg.raw("</g>\n");
    return;
  }
  svg.raw("<mask id=\"m" + std::to_string(index) + "\" maskUnits=\"userSpaceOnUse\"");
  svg.box(-reach, -reach, 2 * reach, 2 * reach);
  svg.raw(">");
  for (const AperturePart& part : geometry.parts) {
    // In a mask white lets through and black holds back. The parts are painted in their order, so
    // a dark part after a clear one fills in again.
    part_shape(svg, part, part.dark ? "#ffffff" : "#000000");
  }
  svg.raw("</mask>\n<g id=\"" + id + "\"><rect");
  // The square covers the whole reach of the dark parts, and only what the mask lets through is
  // seen. It has no fill, so it takes the polarity's colour where it is used.
  svg.box(-reach, -reach, 2 * reach, 2 * reach);
  svg.raw(" mask=\"url(#m" + std::to_string(index) + ")\"/></g>\n");
}

void arc_path(SvgText& svg, const PictureItem& arc) {
  const double radius = std::hypot(static_cast<double>(arc.from.x) - arc.centre.x,
                                   static_cast<double>(arc.from.y) - arc.centre.y);
  const double sweep = arc_sweep(arc);
  // In the plot's axes (Y up) counter-clockwise is the positive direction.
  const char* direction = arc.clockwise ? " 0 " : " 1 ";
  auto arc_to = [&](int64_t to_x, int64_t to_y, bool large) {
    svg.raw("A");
    svg.scaled(radius);
    svg.raw(" ");
    svg.scaled(radius);
    svg.raw(" 0 ");
    svg.raw(large ? "1" : "0");
    svg.raw(direction);
    svg.point(to_x, to_y);
  };
  // SVG draws nothing for an arc that ends where it starts. From (10, 0) about (0, 0), the first
  // half goes to (-10, 0) and the second comes back.
  if (arc.from == arc.to) {
    // A full circle: two halves, the first to the opposite point, which
    // may lie beyond the 32 bits of the plot's points.
    arc_to(2 * int64_t{arc.centre.x} - arc.from.x, 2 * int64_t{arc.centre.y} - arc.from.y, false);
    arc_to(arc.to.x, arc.to.y, false);
  } else {
    // Two arcs of this radius and direction can join the ends; the large flag picks the longer
    // one, as for a sweep of 270 degrees.
    arc_to(arc.to.x, arc.to.y, sweep > std::numbers::pi);
  }
}

class SvgWriter {
 public:
  explicit SvgWriter(const Picture& picture) : picture_(picture), svg_(picture) {}

  std::string write() {
    // A copy, since it may be widened below.
    PictureBounds box = picture_.bounds();
    // Thin, yet visible when the whole plot is looked at.
    const double to_output = picture_.millimetres() ? inch_mm : 1.0;
    const double side = box.empty() ? 0.0
                                    : std::max(box.max_x - box.min_x, box.max_y - box.min_y) /
                                          picture_.units_per_length();
    // Both sizes grow with the plot's longer side: 20 inches give at least 0.02 for the hairline
    // and 0.1 for the circle. They must be set before items() uses them.
    hairline_ = std::max(hairline_inch * to_output, side / 1000.0);
    small_circle_ = std::max(small_circle_inch * to_output, side / 200.0);
    // bounds() counts an item without a definition as having no size, so the circles drawn for
    // such flashes could stick out of the box.
    if (picture_.has_undefined_apertures() && !box.empty()) {
      const double margin = small_circle_ / 2.0 * picture_.units_per_length();
      box.add(box.min_x, box.min_y, margin);
      box.add(box.max_x, box.max_y, margin);
    }
    const double unit = picture_.units_per_length();
    double x = 0.0, y = 0.0, w = 1.0, h = 1.0;
    if (!box.empty()) {
      x = box.min_x / unit;
      // The items are drawn with Y turned over, so the top of the box is the negated maximum: a
      // plot from 2 to 5 gives y = -5 and height 3.
      y = -box.max_y / unit;
      // A viewBox of zero width or height shows nothing, so a plot with no extent one way gets one
      // integer unit.
      w = std::max((box.max_x - box.min_x) / unit, 1.0 / unit);
      h = std::max((box.max_y - box.min_y) / unit, 1.0 / unit);
    }
    const char* unit_name = picture_.millimetres() ? "mm" : "in";
    svg_.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg_.raw(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"");
    svg_.length(w);
    svg_.raw(unit_name);
    svg_.raw("\" height=\"");
    svg_.length(h);
    svg_.raw(unit_name);
    svg_.raw("\" viewBox=\"");
    svg_.length(x);
    svg_.raw(" ");
    svg_.length(y);
    svg_.raw(" ");
    svg_.length(w);
    svg_.raw(" ");
    svg_.length(h);
    svg_.raw("\">\n");
    if (box.empty()) svg_.comment("No plot data.");
    if (picture_.has_undefined_apertures()) {
      svg_.comment(
          "Some apertures have no definition (RS-274-D data): their strokes are drawn as "
          "hairlines and their flashes as small circles.");
    }
    for (const std::string& note : picture_.notes()) {
      svg_.comment("Aperture without its shape, " + note);
    }
    if (picture_.left_out() != 0) {
      svg_.comment("The picture is cut short: " + std::to_string(picture_.left_out()) +
                   " more items of the plot are not drawn.");
    }
    definitions();
    // Clear items are painted in this same white, so the background has to lie beneath them for
    // them to look like gaps.
    svg_.raw("<rect");
    svg_.box(x, y, w, h);
    svg_.raw(" fill=\"#ffffff\"/>\n");
    // The flip lets the items keep the plot's own coordinates, Y up. Round caps give a stroke the
    // ends of a round aperture and make one of no length show as a dot.
    svg_.raw("<g transform=\"scale(1,-1)\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n");
    items();
    svg_.raw("</g>\n</svg>\n");
    // Moves the text out, so a writer is good for one call.
    return std::move(svg_.text());
  }

 private:
  void definitions() {
    std::set<int32_t> flashed;
    for (const PictureItem& item : picture_.items()) {
      // Strokes and arcs need just a width, so only flashed apertures are defined, once each
      // however often they are flashed.
      if (item.kind == PictureKind::flash && item.aperture >= 0) flashed.insert(item.aperture);
    }
    if (flashed.empty()) return;
    svg_.raw("<defs>\n");
    for (int32_t index : flashed) {
      aperture_definition(svg_, index, picture_.apertures()[static_cast<std::size_t>(index)]);
    }
    svg_.raw("</defs>\n");
  }

  void end_path() {
    // Closes both the path data and its element; with no path open it does nothing.
    if (path_open_) svg_.raw("\"/>\n");
    path_open_ = false;
  }

  // Strokes and arcs of one width share a path.
  void stroke_path(double width) {
    // Different apertures of equal stroke width share a path too.
    if (path_open_ && width == path_width_) return;
    end_path();
    svg_.raw("<path fill=\"none\" stroke=\"currentColor\" stroke-width=\"");
    svg_.length(width);
    svg_.raw("\" d=\"");
    path_open_ = true;
    path_empty_ = true;
    path_width_ = width;
  }

  // A stroke that starts where the last one ended goes on from there.
  void move_to(PicturePoint p) {
    // A new path always needs its own "M", even if pen_ still matches from the path before. Two
    // joined strokes become "M0 0L10 0L10 10" when there are no decimals.
    if (path_empty_ || !(p == pen_)) {
      svg_.raw("M");
      svg_.point(p);
    }
    path_empty_ = false;
  }

  void items() {
    bool group_open = false;
    bool dark = true;
    for (const PictureItem& item : picture_.items()) {
      // A new group starts only when the polarity changes. Items are not gathered by polarity,
      // since clear ones must cover just the dark ones before them.
      if (!group_open || item.dark != dark) {
        end_path();
        if (group_open) svg_.raw("</g>\n");
        dark = item.dark;
        // Filled shapes take the colour through the group's fill; stroked paths name currentColor
        // themselves and switch the fill off.
        svg_.raw(dark ? "<g color=\"#000000\" fill=\"currentColor\" stroke=\"none\">\n"
                      : "<g color=\"#ffffff\" fill=\"currentColor\" stroke=\"none\">\n");
        group_open = true;
      }
      const ApertureGeometry* geometry = picture_.aperture_of(item);
      switch (item.kind) {
        case PictureKind::stroke:
          stroke_path(geometry != nullptr ? geometry->stroke_width : hairline_);
          move_to(item.from);
          svg_.raw("L");
          svg_.point(item.to);
          pen_ = item.to;
          break;
        case PictureKind::arc:
          stroke_path(geometry != nullptr ? geometry->stroke_width : hairline_);
          move_to(item.from);
          arc_path(svg_, item);
          pen_ = item.to;
          break;
        case PictureKind::flash:
          end_path();
          if (geometry != nullptr) {
            // The name matches the one aperture_definition gives this index. The shape is defined
            // about (0, 0), so x and y move it to the flash point.
            svg_.raw("<use xlink:href=\"#a" + std::to_string(item.aperture) + "\" x=\"");
            svg_.integer(item.from.x);
            svg_.raw("\" y=\"");
            svg_.integer(item.from.y);
            svg_.raw("\"/>\n");
          } else {
            svg_.raw("<circle cx=\"");
            svg_.integer(item.from.x);
            svg_.raw("\" cy=\"");
            svg_.integer(item.from.y);
            svg_.raw("\" r=\"");
            svg_.length(small_circle_ / 2.0);
            svg_.raw("\"/>\n");
          }
          break;
        case PictureKind::region:
          end_path();
          region(item);
          break;
      }
    }
    end_path();
    if (group_open) svg_.raw("</g>\n");
  }

  void region(const PictureItem& item) {
    // All contours share one path, filled by SVG's default nonzero rule: an inner contour leaves a
    // hole only if it runs the other way round from the outer one.
    svg_.raw("<path d=\"");
    const auto& contours = picture_.contours();
    const auto& points = picture_.points();
    for (uint32_t c = item.first; c < item.first + item.count; ++c) {
      const PictureContour& contour = contours[c];
      for (uint32_t p = contour.first; p < contour.first + contour.count; ++p) {
        svg_.raw(p == contour.first ? "M" : "L");
        svg_.point(points[p]);
      }
      // Draws the edge back to the contour's first point, which the stored points may not repeat.
      svg_.raw("Z");
    }
    svg_.raw("\"/>\n");
  }

  const Picture& picture_;
  SvgText svg_;
  double hairline_ = 0.0;
  double small_circle_ = 0.0;
  bool path_open_ = false;
  bool path_empty_ = true;
  // Where the last stroke or arc ended; of use only while path_empty_ is false.
  PicturePoint pen_;
  double path_width_ = 0.0;
};

}  // namespace

std::string picture_svg(const Picture& picture) { return SvgWriter(picture).write(); }

}  // namespace convert
