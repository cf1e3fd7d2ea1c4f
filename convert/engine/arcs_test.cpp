#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/engine/engine_test_support.h"

namespace convert {
namespace {

using testing::EngineFixture;

struct Point { long x, y; };

// The points that absolute output blocks draw to (D1 in force), in order.
std::vector<Point> drawn_points(const std::string& output) {
  std::vector<Point> points;
  Point at{0, 0};
  int d = 2;
  size_t start = 0;
  for (size_t end; (end = output.find('*', start)) != std::string::npos; start = end + 1) {
    const std::string block = output.substr(start, end - start);
    bool moved = false;
    for (size_t i = 0; i < block.size(); ++i) {
      const char c = block[i];
      if (c == 'X' || c == 'Y' || c == 'D') {
        char* stop;
        const long v = std::strtol(block.c_str() + i + 1, &stop, 10);
        if (c == 'X') at.x = v;
        if (c == 'Y') at.y = v;
        if (c == 'D' && v < 4) d = static_cast<int>(v);
        if (c != 'D') moved = true;
        i = static_cast<size_t>(stop - block.c_str()) - 1;
      }
    }
    if (moved && d == 1) points.push_back(at);
  }
  return points;
}

void expect_on_circle(const std::vector<Point>& points, Point centre, double radius) {
  for (const Point& p : points) {
    EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), radius, 1.0) << p.x << "," << p.y;
  }
}

TEST(Arcs, QuarterArcAsNineChords) {
  for (const char* j : {"J1000", "J-1000"}) {
    EngineFixture f;
    f.env.output_options = option_arcs;
    const std::string out = f.convert(std::string("X0Y1000D02*G02X1000Y0I0") + j + "D01*");
    const std::vector<Point> points = drawn_points(out);
    ASSERT_EQ(points.size(), 9u) << out;
    expect_on_circle(points, {0, 0}, 1000);
    EXPECT_EQ(points.back().x, 1000) << out;
    EXPECT_EQ(points.back().y, 0) << out;
    for (size_t i = 1; i < points.size(); ++i) {
      EXPECT_GT(points[i].x, points[i - 1].x) << "clockwise from the top: " << out;
    }
    EXPECT_EQ(f.engine->statistics.trace_count[10], 9);
    EXPECT_TRUE(f.host.questions.empty());
  }
}

TEST(Arcs, FullCircleAsThirtySixChords) {
  EngineFixture f;
  f.env.output_options = option_arcs;
  const std::string out = f.convert("G75*X1000Y0D02*G03X1000Y0I-1000J0D01*");
  const std::vector<Point> points = drawn_points(out);
  ASSERT_EQ(points.size(), 36u) << out;
  expect_on_circle(points, {0, 0}, 1000);
  EXPECT_GT(points.front().y, 0) << "counter-clockwise: " << out;
  EXPECT_EQ(points.back().x, 1000);
  EXPECT_EQ(points.back().y, 0);
  EXPECT_EQ(out.find("G75"), std::string::npos) << "arcs as chords drop G75";
}

TEST(Arcs, WrittenAsArcs) {
  struct Case { uint8_t mirror; uint8_t options; const char* input; const char* output; };
  const Case cases[] = {
      {0, 0, "X0Y1000D02*G02X1000Y0I0J1000D01*", "*D10*Y1000D2*G2X1000Y0J1000D1*"},
      {0, 0, "X0Y1000D02*G02X1000Y0I0J-1000D01*", "*D10*Y1000D2*G2X1000Y0J1000D1*"},
      {1, 0, "X0Y1000D02*G02X1000Y0I0J1000D01*", "*D10*Y1000D2*G3X-1000Y0J1000D1*"},
      {0, option_xy, "G75*X1000D02*G03X1000Y0I-1000J0D01*",
       "*G75*D10*X1000Y0D2*G3X1000Y0I-1000J0D1*"},
      {0, 0, "X1000D02*G02X2000Y1000I1000J0*", "*D10*X1000D2*X2000Y1000*"},  // D02: a move
      {0, 0, "X1000D02*G02D01*", "*D10*X1000D2*"},            // no X, Y, I or J
      {0, 0, "X1000D02*G02X1000I1000D01*", "*D10*X1000D2*"},  // quadrant arc of length 0
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.mirror = c.mirror;
    f.env.output_options = c.options;
    EXPECT_EQ(f.convert(c.input), c.output) << c.input;
    EXPECT_TRUE(f.result.files_ok) << c.input;
  }
}

TEST(Arcs, DegenerateArcIsAStraightLine) {
  EngineFixture f;
  f.env.output_options = option_arcs;
  f.env.arc_mode = arcs_360;
  EXPECT_EQ(f.convert("X1000D02*G02X2000Y500I0J0D01*"), "*D10*X1000D2*X2000Y500D1*");
}

TEST(Arcs, DifferentQuadrantsAskedOncePerAction) {
  EngineFixture f;
  f.env.output_options = option_arcs;
  f.host.default_answer = 0;
  // Both quarter arcs cross the Y axis above the centre.
  const std::string arc = "X-707Y707D02*G02X707Y707I707J707D01*";
  const std::string out = f.convert(arc + arc);
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0], "Different quadrants: G02X707Y707I707J707D01* Ignore");
  EXPECT_TRUE(f.result.files_ok);
  const std::vector<Point> points = drawn_points(out);
  EXPECT_EQ(points.size(), 2u * 9u) << out;
  expect_on_circle(points, {0, 0}, 1000);

  EngineFixture refused;
  refused.env.output_options = option_arcs;
  refused.convert(arc);
  EXPECT_FALSE(refused.result.files_ok);
}

TEST(Arcs, QuadrantArcUnderAnOddRotationIsRefused) {
  EngineFixture f;
  f.env.rotation.degrees = 30.0;
  classify_rotation(f.env);
  f.host.default_answer = 0;
  const std::string out = f.convert("X0Y1000D02*G02X1000Y0I0J1000D01*G01X0Y0D01*");
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0], "Can't rotate arc: G02X1000Y0I0J1000D01* Ignore");
  // Nothing of the arc; the next draw starts from the last written point.
  EXPECT_EQ(out, "*D10*X500Y866D2*X0Y0D1*");

  EngineFixture refused;
  refused.env.rotation.degrees = 30.0;
  classify_rotation(refused.env);
  refused.convert("X0Y1000D02*G02X1000Y0I0J1000D01*");
  EXPECT_FALSE(refused.result.files_ok);

  // 360-mode offsets are signed and turn with the plot.
  EngineFixture full;
  full.env.rotation.degrees = 30.0;
  classify_rotation(full.env);
  full.env.arc_mode = arcs_360;
  EXPECT_EQ(full.convert("X1000D02*G03X-1000I-1000D01*"), "*D10*X866Y-500D2*G3X-866Y500I-866J500D1*");
  EXPECT_TRUE(full.host.questions.empty());
}

TEST(Arcs, UnequalScalesRefuseArcs) {
  EngineFixture f;
  f.env.scale_y = 2.0;
  f.host.default_answer = 0;
  // The refused block's Y stays stored, as after any dropped block.
  EXPECT_EQ(f.convert("X1000D02*G02X2000Y1000I1000D01M02*G01X0D01*"), "*D10*X1000D2*X0Y2000D1*");
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0], "Can't scale circles: G02X2000Y1000I1000D01M02* Ignore");
}

TEST(Arcs, IncrementalArcTooLargeFails) {
  EngineFixture f;
  f.env.in_int_digits = 3;
  f.env.out_coordinate_mode = coordinates_incremental;
  f.env.arc_mode = arcs_360;
  f.convert("G03X200000I100000D01*");
  EXPECT_FALSE(f.result.files_ok);
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_NE(f.host.messages[0].find("Number too large for output format"), std::string::npos);
}

TEST(Arcs, ChordAngleZeroGivesTheMostChords) {
  EngineFixture f;
  f.env.output_options = option_arcs;
  f.env.chord_angle.degrees = 0.0;
  update_angle(f.env.chord_angle);
  f.convert("X0Y1000D02*G02X1000Y0I0J1000D01*");
  EXPECT_EQ(f.engine->statistics.trace_count[10], 32767);
}

// A Gerber-format arc shorter than an output unit starts and ends on one
// output point: in 360 mode that would be a full circle, so it is written as
// the dot it draws. An arc of nearly a full turn stays a full circle.
TEST(Arcs, ArcShorterThanAnOutputUnit) {
  struct Case { const char* arc; const char* output; };
  const Case cases[] = {
      {"G03X10000Y1I-10000J0D01*", "X1000D2*D1*"},
      {"G02X10000Y-1I-10000J0D01*", "X1000D2*D1*"},
      {"G02X10000Y1I-10000J0D01*", "X1000D2*G2I-1000D1*"},
      {"G03X10000Y-1I-10000J0D01*", "X1000D2*G3I-1000D1*"},
      {"G03X10001Y0I-10000J0D01*", "X1000D2*D1*"},  // on the line through the centre
      {"G03X10000Y0I-10000J0D01*", "X1000D2*G3I-1000D1*"},  // a full circle
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.output_options = option_comments;
    f.env.in_int_digits = 2;
    f.env.in_dec_digits = 4;
    const std::string head = "%FSLAX24Y24*%%ADD10C,0.01*%D10*G75*X10000Y0D02*";
    const std::string output = f.convert(head + c.arc);
    EXPECT_NE(output.find("G75*D10*" + std::string(c.output)), std::string::npos)
        << c.arc << " gives " << output;
  }
}

}  // namespace
}  // namespace convert
