// A picture drawn into a grid of dots, as a braille screen shows it: the
// centre lines of strokes and arcs, the outlines of flashes and regions
// (a flash smaller than a dot is one dot). A view says which part of the
// plot the grid shows; fitting keeps the aspect (dots are square).
#pragma once

#include <cstdint>
#include <vector>

#include "convert/engine/picture.h"

namespace convert {

struct DotView {
  double centre_x = 0.0;  // output integer units at the grid's centre
  double centre_y = 0.0;
  double units_per_dot = 1.0;
};

// The whole of box, centred, in width x height dots.
DotView fit_view(const PictureBounds& box, int width, int height);

class DotGrid {
 public:
  DotGrid(int width, int height);

  void draw(const Picture& picture, const DotView& view);

  int width() const { return width_; }
  int height() const { return height_; }
  bool dot(int column, int row) const;
  // Where a plot point falls, in dots (may lie outside the grid).
  static void to_dots(const DotView& view, int width, int height, double x, double y,
                      double& column, double& row);

  // The 8 dots of the braille cell at (cell_row, cell_column), cells of 2x4
  // dots, as the bits of U+2800 + bits.
  std::uint8_t braille_bits(int cell_row, int cell_column) const;

 private:
  void set(int column, int row);
  void line(double x0, double y0, double x1, double y1);  // in dots, clipped
  void polyline_in_plot(const std::vector<PicturePoint>& points, bool closed);

  int width_;
  int height_;
  DotView view_;
  std::vector<std::uint8_t> dots_;
};

}  // namespace convert
