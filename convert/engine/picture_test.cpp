/*
 * Checks the list of drawn items a Picture collects and the SVG text picture_svg makes from it.
 * Some tests run plotter data through an EngineFixture whose picture pointer is set first, so the
 * items pass through the D Code map and the plot transformations. The others call define_aperture,
 * the add_ methods and the region calls directly, with coordinates in whole output units. Items
 * are compared as short strings from describe, and the SVG by searching for exact fragments, so a
 * change in number formatting or attribute order fails these tests too.
 */
#include "convert/engine/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert/engine/picture_svg.h"
#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;

// The kind's number indexes the names, so their order must stay that of PictureKind. A flash or
// region prints only its from point; an arc adds its end, sense and centre, as in "arc D10 0,1000
// 1000,0 cw 0,0".
std::string describe(const PictureItem& item) {
  const char* kinds[] = {"stroke", "arc", "flash", "region"};
  std::string text = kinds[static_cast<int>(item.kind)];
  text += " D" + std::to_string(item.d_code) + " " + std::to_string(item.from.x) + "," +
          std::to_string(item.from.y);
  if (item.kind == PictureKind::stroke || item.kind == PictureKind::arc) {
    text += " " + std::to_string(item.to.x) + "," + std::to_string(item.to.y);
  }
  if (item.kind == PictureKind::arc) {
    text += std::string(item.clockwise ? " cw " : " ccw ") + std::to_string(item.centre.x) + "," +
            std::to_string(item.centre.y);
  }
  return text;
}

std::vector<std::string> describe_all(const Picture& picture) {
  std::vector<std::string> all;
  for (const PictureItem& item : picture.items()) all.push_back(describe(item));
  return all;
}

TEST(Picture, HoldsWhatTheOutputHoldsInOutputUnits) {
  // Input 2.3, output 2.3; D11 mapped to 20, D12 deleted; a move is not drawn.
  struct Case {
    const char* name;
    Action action;
    uint8_t rotation;
    std::vector<std::string> expected;
  };
  // D11 strokes from 1000,0 to 2000,0 and flashes at 2000,500. The D12 stroke to 0,0 is dropped
  // and does not move the output's position, so the D10 stroke starts at 2000,500 and not at 0,0.
  const std::string text = "D11*X1000Y0D02*X2000Y0D01*X2000Y500D03*D12*X0Y0D01*D10*X0Y1000D01*";
  const Case cases[] = {
      {"convert",
       Action::convert,
       0,
       {"stroke D20 1000,0 2000,0", "flash D20 2000,500", "stroke D10 2000,500 0,1000"}},
      // Rotation 90 clockwise: (x, y) becomes (y, -x).
      {"rotated",
       Action::convert,
       1,
       {"stroke D20 0,-1000 0,-2000", "flash D20 500,-2000", "stroke D10 500,-2000 1000,0"}},
      // Inspect measures without the plot transformations.
      {"inspect",
       Action::inspect,
       1,
       {"stroke D20 1000,0 2000,0", "flash D20 2000,500", "stroke D10 2000,500 0,1000"}},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.action = c.action;
    f.env.rotation_class = c.rotation;
    f.env.d_code_map[11] = 20;
    // A D Code mapped to 0 is deleted; D10 has no entry set here and keeps its number.
    f.env.d_code_map[12] = 0;
    Picture picture;
    f.picture = &picture;
    f.convert(text);
    EXPECT_EQ(describe_all(picture), c.expected) << c.name;
  }
}

TEST(Picture, WriteNothingKeepsTheTransformations) {
  EngineFixture f;
  f.env.rotation_class = 1;
  Picture picture;
  f.picture = &picture;
  f.write_nothing = true;
  f.convert("X1000Y0D02*X2000Y0D01*");
  // The points are still turned, 1000,0 to 0,-1000, unlike those of an inspect run, although no
  // output file is made.
  EXPECT_EQ(describe_all(picture), std::vector<std::string>{"stroke D10 0,-1000 0,-2000"});
  EXPECT_FALSE(f.files.exists("out.pho"));
  // Comparing the whole list also shows that nothing besides NUL was closed.
  EXPECT_EQ(f.files.closed, std::vector<std::string>{"NUL:0"});
}

// The centre and direction the picture keeps for an arc are those the chords
// of the same arc follow: every chord end lies on the kept circle, on the
// kept side of travel.
TEST(Picture, ArcsAgreeWithTheirChords) {
  struct Case {
    const char* text;
    bool mirror;
    const char* expected;
  };
  // Without G75 the offsets carry no sign: from 0,1000 a J of 1000 leads down to the centre 0,0.
  // With G75 they are signed, and an end equal to the start is a full circle. Mirroring negates x,
  // which also turns cw into ccw.
  const Case cases[] = {
      {"X0Y1000D02*G02X1000Y0I0J1000D01*", false, "arc D10 0,1000 1000,0 cw 0,0"},
      {"X0Y1000D02*G02X1000Y0I0J1000D01*", true, "arc D10 0,1000 -1000,0 ccw 0,0"},
      {"X1000Y0D02*G03X0Y1000I1000J0D01*", false, "arc D10 1000,0 0,1000 ccw 0,0"},
      {"G75*X1000Y0D02*G03X-1000Y0I-1000J0D01*", false, "arc D10 1000,0 -1000,0 ccw 0,0"},
      {"G75*X1000Y0D02*G02X1000Y0I-1000J0D01*", false, "arc D10 1000,0 1000,0 cw 0,0"},
  };
  for (const Case& c : cases) {
    EngineFixture arcs;
    arcs.env.mirror = c.mirror;
    Picture arc_picture;
    arcs.picture = &arc_picture;
    arcs.convert(c.text);
    // An assertion that stops the test, because the next line reads item 0.
    ASSERT_EQ(arc_picture.items().size(), 1u) << c.text;
    const PictureItem arc = arc_picture.items()[0];
    EXPECT_EQ(describe(arc), c.expected) << c.text;

    EngineFixture chords;
    chords.env.mirror = c.mirror;
    // With this option the same data gives strokes, the chords, in place of one arc item.
    chords.env.output_options = option_arcs;
    Picture chord_picture;
    chords.picture = &chord_picture;
    chords.convert(c.text);
    ASSERT_GT(chord_picture.items().size(), 2u) << c.text;
    const double radius = std::hypot(arc.from.x - arc.centre.x, arc.from.y - arc.centre.y);
    for (const PictureItem& chord : chord_picture.items()) {
      ASSERT_EQ(chord.kind, PictureKind::stroke);
      // Chord ends are whole units. Rounding moves each coordinate by up to half a unit, so an end
      // can be about 0.71 off the circle; the tolerance of one unit covers that.
      EXPECT_NEAR(std::hypot(chord.to.x - arc.centre.x, chord.to.y - arc.centre.y), radius, 1.0)
          << c.text;
      // The turn from centre->from to centre->to has the arc's sense.
      const double cross =
          static_cast<double>(chord.from.x - arc.centre.x) * (chord.to.y - arc.centre.y) -
          static_cast<double>(chord.from.y - arc.centre.y) * (chord.to.x - arc.centre.x);
      // A negative cross product is a clockwise turn: from 0,1000 to 1000,0 about 0,0 it is 0*0 -
      // 1000*1000. The products are taken in double, since those of large coordinates would not
      // fit 32 bits.
      EXPECT_EQ(cross < 0, arc.clockwise) << c.text;
    }
  }
}

TEST(Picture, CapLeavesTheRestOutAndSaysSo) {
  Picture picture(3);
  // Strokes 0 to 2 fill the cap of three; the last two are only counted.
  for (int i = 0; i < 5; ++i) picture.add_stroke({i, 0}, {i, 10}, 10);
  EXPECT_EQ(picture.items().size(), 3u);
  EXPECT_EQ(picture.left_out(), 2u);
  EXPECT_NE(picture_svg(picture).find("cut short: 2 more items"), std::string::npos);
}

TEST(Picture, RegionsCollectContoursAndDropFlashes) {
  Picture picture;
  picture.begin_region();
  picture.add_stroke({0, 0}, {100, 0}, 10);
  picture.add_stroke({100, 0}, {100, 100}, 10);
  picture.add_stroke({100, 100}, {0, 0}, 10);
  // A move inside a region starts the next contour at its point.
  picture.add_move({200, 0});
  picture.add_flash({50, 50}, 10);
  picture.add_stroke({200, 0}, {300, 0}, 10);
  picture.add_stroke({300, 0}, {300, 100}, 10);
  picture.end_region();
  picture.begin_region();  // empty: no item
  picture.end_region();
  ASSERT_EQ(picture.items().size(), 1u);
  const PictureItem& region = picture.items()[0];
  EXPECT_EQ(region.kind, PictureKind::region);
  // A region's count is of contours, and a contour's count is of points: the start and one per
  // stroke, so 1 + 3 and then 1 + 2.
  ASSERT_EQ(region.count, 2u);
  EXPECT_EQ(picture.contours()[0].count, 4u);
  EXPECT_EQ(picture.contours()[1].count, 3u);
  // With three decimals 100 units are 0.1. Both contours end in Z, also the second, whose strokes
  // never return to 200,0.
  EXPECT_NE(picture_svg(picture).find("<path d=\"M0 0L0.1 0L0.1 0.1L0 0ZM0.2 0L0.3 0L0.3 0.1Z\"/>"),
            std::string::npos)
      << picture_svg(picture);
}

TEST(Picture, BoundsFollowArcsAndApertures) {
  Picture picture;
  ApertureDefinition circle;
  circle.shape = ApertureShape::circle;
  circle.modifiers = {0.2};  // 200 units across with 3 decimals
  picture.define_aperture(10, circle);
  // Half a circle over the top: the bottom half is not in the box.
  picture.add_arc({1000, 0}, {-1000, 0}, {0, 0}, false, 10);
  // The radius of 1000 plus half the aperture, 100, gives 1100 at the left, right and top. The
  // lowest points are the arc's ends at y 0, so the bottom is only the half width, -100.
  const PictureBounds box = picture.bounds();
  EXPECT_NEAR(box.min_x, -1100, 1e-6);
  EXPECT_NEAR(box.max_x, 1100, 1e-6);
  EXPECT_NEAR(box.min_y, -100, 1e-6);
  EXPECT_NEAR(box.max_y, 1100, 1e-6);
}

// A macro's shape is made once for each set of modifiers and shared by
// every D Code that names it alike; a macro defined again is a new shape.
TEST(Picture, AlikeDefinitionsShareOneShape) {
  const auto macro = [](const char* text) {
    ApertureMacro parsed;
    std::string error;
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a lambda
    // returning one cannot do.
    EXPECT_TRUE(parse_aperture_macro(text, parsed, error)) << text << ": " << error;
    return parsed;
  };
  const auto definition = [](const char* text) {
    ApertureDefinition parsed;
    std::string error;
    EXPECT_TRUE(parse_aperture_definition(text, parsed, error)) << text << ": " << error;
    return parsed;
  };
  Picture picture;
  picture.define_macro(macro("AMTARGET*6,0,0,$1,0.01,0.01,3,0.002,$1,0*"));
  // The text says ADD10 every time; the number passed as d is the one the flashes below are looked
  // up by.
  for (int d = 10; d < 20; ++d) picture.define_aperture(d, definition("ADD10TARGET,0.5*"));
  picture.define_aperture(20, definition("ADD20TARGET,0.25*"));
  picture.define_aperture(21, definition("ADD21C,0.5*"));
  // The same macro stated again (as a further part of a file does) changes nothing.
  picture.define_macro(macro("AMTARGET*6,0,0,$1,0.01,0.01,3,0.002,$1,0*"));
  picture.define_aperture(22, definition("ADD22TARGET,0.5*"));
  // The same name with other statements: the next definition draws them.
  picture.define_macro(macro("AMTARGET*1,1,$1,0,0*"));
  picture.define_aperture(23, definition("ADD23TARGET,0.5*"));
  picture.define_aperture(24, definition("ADD24TARGET,0.25*"));
  picture.define_aperture(25, definition("ADD25C,0.5*"));
  for (int d = 10; d <= 25; ++d) picture.add_flash({0, 0}, d);

  // The five are TARGET at 0.5 and 0.25, the plain circle, and the redefined TARGET at 0.5 and
  // 0.25.
  ASSERT_EQ(picture.apertures().size(), 5u);
  std::vector<int32_t> shapes;
  for (const PictureItem& item : picture.items()) shapes.push_back(item.aperture);
  // D10 to D19 share shape 0. D22 finds it again after the identical restatement, while D23 and
  // D24 get new shapes 3 and 4. D25 still shares D21's circle, since redefining a macro does not
  // touch standard apertures.
  EXPECT_EQ(shapes, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 3, 4, 2}));
  EXPECT_GT(picture.apertures()[0].parts.size(), 3u);  // rings and a crosshair
  // The reach is measured from the centre, so a diameter of 0.25 gives 0.125.
  EXPECT_NEAR(aperture_reach(picture.apertures()[1]), 0.125, 1e-3);
  EXPECT_EQ(picture.apertures()[3].parts.size(), 1u);  // the circle of the new statements
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PictureSvg, OutputUnitsViewBoxAndApertureWidths) {
  Picture picture;
  picture.set_units(false, 3);
  ApertureDefinition circle;
  circle.modifiers = {0.01};
  picture.define_aperture(10, circle);
  picture.add_stroke({0, 0}, {1500, -250}, 10);
  picture.add_stroke({1500, -250}, {1500, 0}, 10);
  const std::string svg = picture_svg(picture);
  // The plot spans 0 to 1.5 by -0.25 to 0, and half the 0.01 aperture is added on each side: 1.51
  // by 0.26. The viewBox has y downwards, so its top is the plot's highest y, 0.005, negated.
  EXPECT_TRUE(
      contains(svg, "width=\"1.51in\" height=\"0.26in\" viewBox=\"-0.005 -0.005 1.51 0.26\""))
      << svg;
  // Two strokes that meet end to start with the same aperture become one path, which keeps the
  // plot's own sign of y.
  EXPECT_TRUE(contains(svg, "stroke-width=\"0.01\" d=\"M0 0L1.5 -0.25L1.5 0\"")) << svg;
  EXPECT_FALSE(contains(svg, "no definition")) << svg;

  Picture mm;
  mm.set_units(true, 4);
  mm.add_flash({-12345, 5}, 11);
  const std::string svg_mm = picture_svg(mm);
  EXPECT_TRUE(contains(svg_mm, "mm\" height=")) << svg_mm;
  // Four decimals make -12345 into -1.2345. D11 has no definition and a lone flash gives the plot
  // no size, so the least diameter applies: 0.01 inch is 0.254 mm, radius 0.127.
  EXPECT_TRUE(contains(svg_mm, "<circle cx=\"-1.2345\" cy=\"0.0005\" r=\"0.127\"/>")) << svg_mm;
  EXPECT_TRUE(contains(svg_mm, "no definition (RS-274-D data)")) << svg_mm;
}

TEST(PictureSvg, PolarityGroupsInOrder) {
  Picture picture;
  picture.add_flash({0, 0}, 10);
  picture.set_polarity(false);
  picture.add_flash({1, 0}, 10);
  picture.add_flash({2, 0}, 10);
  picture.set_polarity(true);
  picture.add_flash({3, 0}, 10);
  const std::string svg = picture_svg(picture);
  std::vector<std::string> groups;
  for (std::size_t at = svg.find("<g color=\""); at != std::string::npos;
       at = svg.find("<g color=\"", at + 1)) {
    // The searched text is 10 characters long, and the colour after it is 7, such as #ffffff.
    groups.push_back(svg.substr(at + 10, 7));
  }
  // The two light flashes share a group, but the last dark one must not join the first: later
  // groups paint over earlier ones.
  EXPECT_EQ(groups, (std::vector<std::string>{"#000000", "#ffffff", "#000000"})) << svg;
}

TEST(PictureSvg, ArcFlags) {
  struct Case {
    PicturePoint from, to, centre;
    bool clockwise;
    const char* path;
  };
  // After the radii and the axis rotation come the large-arc flag, the sweep flag and the end. SVG
  // draws nothing for an arc that ends where it starts, hence the two halves through the opposite
  // point. In the last case that point is at 1200000000 + 2400000000 = 3600000000, above the
  // 32-bit limit of 2147483647.
  const Case cases[] = {
      // A clockwise quarter: small, negative sense in the plot's axes.
      {{0, 1000}, {1000, 0}, {0, 0}, true, "M0 1A1 1 0 0 0 1 0"},
      // Three quarters counter-clockwise: large, positive sense.
      {{1000, 0}, {0, -1000}, {0, 0}, false, "M1 0A1 1 0 1 1 0 -1"},
      // A full circle in two halves.
      {{1000, 0}, {1000, 0}, {0, 0}, false, "M1 0A1 1 0 0 1 -1 0A1 1 0 0 1 1 0"},
      // A full circle whose opposite point lies beyond 32 bits.
      {{-1200000000, 0},
       {-1200000000, 0},
       {1200000000, 0},
       false,
       "M-1200000 0A2400000 2400000 0 0 1 3600000 0A2400000 2400000 0 0 1 -1200000 0"},
  };
  for (const Case& c : cases) {
    Picture picture;
    picture.add_arc(c.from, c.to, c.centre, c.clockwise, 10);
    const std::string svg = picture_svg(picture);
    // The closing quote is part of the search, so the path must hold nothing after the expected
    // arcs.
    EXPECT_TRUE(contains(svg, std::string("d=\"") + c.path + "\"")) << svg;
  }
}

TEST(PictureSvg, FlashesUseTheApertureShapeAndMaskItsHoles) {
  Picture picture;
  ApertureDefinition ring;
  ring.modifiers = {0.1, 0.04};  // a circle with a hole
  picture.define_aperture(12, ring);
  picture.add_flash({1000, 2000}, 12);
  const std::string svg = picture_svg(picture);
  // The shape is defined once under an id with its index, and the flash at 1000,2000 places it at
  // 1,2.
  EXPECT_TRUE(contains(svg, "<use xlink:href=\"#a0\" x=\"1\" y=\"2\"/>")) << svg;
  EXPECT_TRUE(contains(svg, "<mask id=\"m0\"")) << svg;
  // Black in a mask hides what it covers, so the hole lets earlier drawing show through instead of
  // painting over it. Its radius is half the second modifier, 0.04.
  EXPECT_TRUE(contains(svg, "r=\"0.02\" fill=\"#000000\"")) << svg;
}

}  // namespace
}  // namespace convert
