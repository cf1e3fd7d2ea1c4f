#include "convert/app/picture_dots.h"

#include <gtest/gtest.h>

#include <string>

namespace convert {
namespace {

// The grid as rows of "#" and ".".
std::string dots_of(const DotGrid& grid) {
  std::string text;
  for (int row = 0; row < grid.height(); ++row) {
    for (int column = 0; column < grid.width(); ++column) {
      text += grid.dot(column, row) ? '#' : '.';
    }
    text += '\n';
  }
  return text;
}

TEST(PictureDots, FitsAndCentresKeepingTheAspect) {
  // 8 x 4 dots; a box twice as wide as high fills the width.
  Picture picture;
  picture.add_stroke({0, 0}, {700, 0}, 10);
  picture.add_stroke({700, 0}, {700, 300}, 10);
  DotGrid grid(8, 4);
  grid.draw(picture, fit_view(picture.bounds(), 8, 4));
  EXPECT_EQ(dots_of(grid),
            ".......#\n"
            ".......#\n"
            ".......#\n"
            "########\n");
  // A square box in the same grid is centred across.
  Picture square;
  square.add_stroke({0, 0}, {300, 300}, 10);
  grid.draw(square, fit_view(square.bounds(), 8, 4));
  EXPECT_EQ(dots_of(grid),
            ".....#..\n"
            "....#...\n"
            "...#....\n"
            "..#.....\n");
}

TEST(PictureDots, BrailleBitsFollowTheDotNumbers) {
  // Dots 1, 2, 3, 7 down the left column, 4, 5, 6, 8 down the right.
  Picture picture;
  picture.add_flash({0, 3}, 10);  // top left of the cell
  picture.add_flash({1, 0}, 10);  // bottom right
  DotGrid grid(2, 4);
  DotView view;
  view.centre_x = 0.5;
  view.centre_y = 1.5;
  grid.draw(picture, view);
  EXPECT_EQ(grid.braille_bits(0, 0), 0x01 | 0x80);
}

TEST(PictureDots, FarAwayGeometryIsClippedAndNeverWrapsIn) {
  Picture picture;
  // A line across the whole coordinate range, through the view's centre,
  // and points far outside that a narrowing conversion would wrap.
  picture.add_stroke({-2000000000, 0}, {2000000000, 0}, 10);
  // At this scale the flash lies 2^32 + 3 dots across and 2^32 + 2 down:
  // cut to 32 bits it would be dot (3, 2).
  picture.add_flash({2000000000, -2000000000}, 10);
  DotGrid grid(6, 3);
  DotView view;
  view.units_per_dot = 2e9 / (4294967296.0 + 0.5);
  grid.draw(picture, view);
  EXPECT_EQ(dots_of(grid),
            "......\n"
            "######\n"
            "......\n");
}

}  // namespace
}  // namespace convert
