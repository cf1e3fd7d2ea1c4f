/*
 * Draws a picture into a grid with one byte per dot, then reads it back in braille cells. draw
 * breaks the items up into polylines in plot units; polyline_in_plot turns their points into dots,
 * line clips and steps between them, and set stores the result. Coordinates stay doubles until
 * they are known to lie in or near the grid, so far-off points cannot wrap into view. Plot y grows
 * upwards and rows grow downwards; to_dots makes that turn.
 */
#include "convert/app/picture_dots.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace convert {

namespace {

// Bits of a braille cell's dots by (row, column) within the cell.
constexpr std::uint8_t braille_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// A flash whose shape reaches less than this many dots is one dot.
constexpr double smallest_outline = 1.5;

}  // namespace

// Takes the coarser of the two scales, so the box fits both ways. In 8 x 4 dots a box of 700 x 300
// needs 700/7 = 100 and 300/3 = 100 units per dot; one of 300 x 300 needs 43 and 100, gets 100 and
// leaves room at the sides. An empty box gives the default view.
DotView fit_view(const PictureBounds& box, int width, int height) {
  DotView view;
  if (box.empty()) return view;
  view.centre_x = (box.min_x + box.max_x) / 2.0;
  view.centre_y = (box.min_y + box.max_y) / 2.0;
  // Between the centres of the first and last dot lie width - 1 steps. The floor of 1 prevents a
  // division by zero in a grid one dot wide.
  const double across = (box.max_x - box.min_x) / std::max(width - 1, 1);
  const double down = (box.max_y - box.min_y) / std::max(height - 1, 1);
  view.units_per_dot = std::max(across, down);
  // A box that is a single point gives 0, by which to_dots would divide.
  if (!(view.units_per_dot > 0.0)) view.units_per_dot = 1.0;
  return view;
}

DotGrid::DotGrid(int width, int height)
    : width_(width), height_(height), dots_(static_cast<std::size_t>(width * height), 0) {}

// The view's centre falls in the middle of the grid, which is between two dots when the size is
// even. With 8 dots, 100 units per dot and the centre at x = 350, x = 700 gives 3.5 + 3.5 = column
// 7.
void DotGrid::to_dots(const DotView& view, int width, int height, double x, double y,
                      double& column, double& row) {
  column = (x - view.centre_x) / view.units_per_dot + (width - 1) / 2.0;
  row = (height - 1) / 2.0 - (y - view.centre_y) / view.units_per_dot;
}

// Outside the grid reads as unset, so a braille cell that hangs over the edge needs no special
// case.
bool DotGrid::dot(int column, int row) const {
  if (column < 0 || column >= width_ || row < 0 || row >= height_) return false;
  return dots_[static_cast<std::size_t>(row * width_ + column)] != 0;
}

void DotGrid::set(int column, int row) {
  if (column < 0 || column >= width_ || row < 0 || row >= height_) return;
  dots_[static_cast<std::size_t>(row * width_ + column)] = 1;
}

// Cell row 1, column 3 covers dot rows 4 to 7 and dot columns 6 and 7.
std::uint8_t DotGrid::braille_bits(int cell_row, int cell_column) const {
  std::uint8_t bits = 0;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 2; ++c) {
      if (dot(cell_column * 2 + c, cell_row * 4 + r)) bits |= braille_bit[r][c];
    }
  }
  return bits;
}

// Clipped to the grid (Liang-Barsky), then stepped dot by dot.
void DotGrid::line(double x0, double y0, double x1, double y1) {
  // The line is start + t * (dx, dy); t0 and t1 close in on the part inside the grid.
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  double t0 = 0.0;
  double t1 = 1.0;
  // A point t is inside edge i when t * p[i] <= q[i]; the edges are left, right, top, bottom.
  const double p[4] = {-dx, dx, -dy, dy};
  // To the dots' centres: stepping then lands on whole dots.
  const double q[4] = {x0, width_ - 1 - x0, y0, height_ - 1 - y0};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: the line is wholly outside it or not cut by it, and dividing by p
    // would fail.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return;
      continue;
    }
    const double t = q[i] / p[i];
    // Negative p means the line enters across this edge, positive that it leaves. From x = -5 to
    // 10 in 6 columns, the left edge gives t0 = 5/15 and the right t1 = 10/15, so x runs from 0 to
    // 5.
    if (p[i] < 0.0) {
      if (t > t1) return;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return;
      t1 = std::min(t1, t);
    }
  }
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  const double bx = x0 + t1 * dx, by = y0 + t1 * dy;
  // One step per dot along the longer direction leaves no gaps. After clipping the number is
  // bounded by the grid's size, so it fits an int.
  const int steps = static_cast<int>(std::ceil(std::max(std::fabs(bx - ax), std::fabs(by - ay))));
  for (int i = 0; i <= steps; ++i) {
    // A line shorter than any step still sets its one dot, without dividing 0 by 0.
    const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
    set(static_cast<int>(std::lround(ax + t * (bx - ax))),
        static_cast<int>(std::lround(ay + t * (by - ay))));
  }
}

// The first point is set by itself, so a list of one point shows as a dot; draw relies on this for
// small flashes.
void DotGrid::polyline_in_plot(const std::vector<PicturePoint>& points, bool closed) {
  double previous_column = 0.0, previous_row = 0.0;
  double first_column = 0.0, first_row = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    double column, row;
    to_dots(view_, width_, height_, points[i].x, points[i].y, column, row);
    if (i == 0) {
      first_column = column;
      first_row = row;
      // Tested as doubles: a point far outside must not wrap into the grid.
      if (column > -0.5 && column < width_ - 0.5 && row > -0.5 && row < height_ - 0.5) {
        set(static_cast<int>(std::lround(column)), static_cast<int>(std::lround(row)));
      }
    } else {
      line(previous_column, previous_row, column, row);
    }
    previous_column = column;
    previous_row = row;
  }
  // With two points the closing line would just retrace the first.
  if (closed && points.size() > 2) line(previous_column, previous_row, first_column, first_row);
}

void DotGrid::draw(const Picture& picture, const DotView& view) {
  // Must come before any drawing, as polyline_in_plot reads the view from here.
  view_ = view;
  // Lets one grid be drawn again and again without traces of the last picture.
  std::fill(dots_.begin(), dots_.end(), 0);
  // Aperture shapes are measured in lengths; this factor brings them to plot units.
  const double units = picture.units_per_length();
  std::vector<PicturePoint> outline;
  for (const PictureItem& item : picture.items()) {
    switch (item.kind) {
      case PictureKind::stroke: polyline_in_plot({item.from, item.to}, false); break;
      case PictureKind::arc:
        // Half a dot in plot units, so the value passed shrinks as the view zooms in.
        polyline_in_plot(arc_points(item, view.units_per_dot / 2.0), false);
        break;
      case PictureKind::flash: {
        const ApertureGeometry* geometry = picture.aperture_of(item);
        const double reach = geometry != nullptr ? aperture_reach(*geometry) : 0.0;
        // A missing aperture has reach 0 and ends here too, which is why geometry can be used
        // below without a test. A reach of 10 units is 1 dot at 10 units per dot, drawn as a dot,
        // but 2 dots at 5, drawn as an outline.
        if (reach * units / view.units_per_dot < smallest_outline) {
          polyline_in_plot({item.from}, false);
          break;
        }
        for (const AperturePart& part : geometry->parts) {
          // Parts that are not dark get no outline.
          if (!part.dark) continue;
          outline.clear();
          if (part.circle) {
            // A corner every 15 degrees. The first is not repeated at the end; the closed polyline
            // adds the last side.
            constexpr int sides = 24;
            const double r = part.diameter / 2.0;
            for (int i = 0; i < sides; ++i) {
              const double a = 2.0 * std::numbers::pi * i / sides;
              const double x = item.from.x + (part.centre.x + r * std::cos(a)) * units;
              const double y = item.from.y + (part.centre.y + r * std::sin(a)) * units;
              outline.push_back(
                  {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))});
            }
          } else {
            for (const AperturePoint& p : part.outline) {
              outline.push_back({static_cast<int32_t>(std::lround(item.from.x + p.x * units)),
                                 static_cast<int32_t>(std::lround(item.from.y + p.y * units))});
            }
          }
          polyline_in_plot(outline, true);
        }
        break;
      }
      case PictureKind::region:
        // Contours are closed one at a time, so no line joins one to the next.
        for (uint32_t c = item.first; c < item.first + item.count; ++c) {
          const PictureContour& contour = picture.contours()[c];
          // All contours share the picture's one list of points; first and count cut out this
          // one's share.
          outline.assign(picture.points().begin() + contour.first,
                         picture.points().begin() + contour.first + contour.count);
          polyline_in_plot(outline, true);
        }
        break;
    }
  }
}

}  // namespace convert
