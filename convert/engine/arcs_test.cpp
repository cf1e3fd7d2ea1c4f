#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;

struct Point {
  long x, y;
};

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
    EXPECT_EQ(f.engine->report.statistics.trace_count[10], 9);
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
  // clang-format off
  struct Case { uint8_t mirror; uint8_t options; const char* input; const char* output; };
  // clang-format on
  const Case cases[] = {
      {0, 0, "X0Y1000D02*G02X1000Y0I0J1000D01*", "*D10*Y1000D2*G2X1000Y0J1000D1*"},
      {0, 0, "X0Y1000D02*G02X1000Y0I0J-1000D01*", "*D10*Y1000D2*G2X1000Y0J1000D1*"},
      {1, 0, "X0Y1000D02*G02X1000Y0I0J1000D01*", "*D10*Y1000D2*G3X-1000Y0J1000D1*"},
      {0, option_xy, "G75*X1000D02*G03X1000Y0I-1000J0D01*",
       "*G75*D10*X1000Y0D2*G3X1000Y0I-1000J0D1*"},
      {0, 0, "X1000D02*G02X2000Y1000I1000J0*", "*D10*X1000D2*X2000Y1000*"},  // D02: a move
      {0, 0, "X1000D02*G02D01*", "*D10*X1000D2*D1*"},  // no X, Y, I or J: the dot D01 alone draws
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
  f.env.arc_mode = ArcMode::full_circle;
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
  full.env.arc_mode = ArcMode::full_circle;
  EXPECT_EQ(full.convert("X1000D02*G03X-1000I-1000D01*"),
            "*D10*X866Y-500D2*G3X-866Y500I-866J500D1*");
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
  f.env.in_format.int_digits = 3;
  f.env.out_format.coordinate_mode = CoordinateMode::incremental;
  f.env.arc_mode = ArcMode::full_circle;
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
  EXPECT_EQ(f.engine->report.statistics.trace_count[10], 32767);
}

// A Gerber-format arc shorter than an output unit starts and ends on one
// output point: in 360 mode that would be a full circle, so it is written as
// the dot it draws. An arc of nearly a full turn stays a full circle.
TEST(Arcs, ArcShorterThanAnOutputUnit) {
  struct Case {
    const char* arc;
    const char* output;
  };
  const Case cases[] = {
      {"G03X10000Y1I-10000J0D01*", "X1000D2*D1*"},
      {"G02X10000Y-1I-10000J0D01*", "X1000D2*D1*"},
      {"G02X10000Y1I-10000J0D01*", "X1000D2*G2I-1000D1*"},
      {"G03X10000Y-1I-10000J0D01*", "X1000D2*G3I-1000D1*"},
      {"G03X10001Y0I-10000J0D01*", "X1000D2*D1*"},          // on the line through the centre
      {"G03X10000Y0I-10000J0D01*", "X1000D2*G3I-1000D1*"},  // a full circle
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.output_options = option_comments;
    f.env.in_format.int_digits = 2;
    f.env.in_format.dec_digits = 4;
    const std::string head = "%FSLAX24Y24*%%ADD10C,0.01*%D10*G75*X10000Y0D02*";
    const std::string output = f.convert(head + c.arc);
    EXPECT_NE(output.find("G75*D10*" + std::string(c.output)), std::string::npos)
        << c.arc << " gives " << output;
  }
}

TEST(Arcs, QuadrantCentreIsTheOneWithinAQuarterTurn) {
  struct Case {
    bool clockwise;
    int64_t step_x, step_y, i, j;
    QuadrantCentre expected;
  };
  const Case cases[] = {
      {true, 1000, -1000, 0, 1000, {0, -1000, true}},   // (0,1000) to (1000,0)
      {false, -1000, 1000, 1000, 0, {-1000, 0, true}},  // and back
      {false, 1000, 1000, 0, 1000, {0, 1000, true}},    // (0,-1000) to (1000,0)
      // 53 degrees across the -Y axis: the signs of travel would name (5000,5000).
      {true, -5000, 0, 2500, 5000, {-2500, 5000, true}},
      // A unit beyond a quarter turn, as rounded ends make it, rather than a
      // centre two units off that keeps within it.
      {true, 1001, -1000, 1, 1000, {1, -1000, true}},
      // Half a turn: no choice of signs keeps within a quarter.
      {true, 2000, 0, 1000, 0, {1000, 0, false}},
  };
  for (const Case& c : cases) {
    const QuadrantCentre centre = quadrant_centre(c.clockwise, c.step_x, c.step_y, c.i, c.j);
    EXPECT_EQ(centre.i, c.expected.i) << c.step_x << "," << c.step_y;
    EXPECT_EQ(centre.j, c.expected.j) << c.step_x << "," << c.step_y;
    EXPECT_EQ(centre.within_quarter, c.expected.within_quarter) << c.step_x << "," << c.step_y;
  }
}

// A Gerber-format file turned by an odd angle: quadrant-mode arcs are written
// in 360 mode with the centre their offsets name, and the output's mode
// statements say, before every arc, the mode it is written in.
TEST(Arcs, QuadrantArcsTurnedByAnOddAngleWrittenIn360Mode) {
  const std::string quarters = "X0Y1000D02*G02X1000Y0I0J1000D01*X0Y-1000I1000J0D01*";
  const std::string turned = "X707Y707D2*G2Y-707I-707J-707D1*X-707I-707J707*";
  struct Case {
    ArcMode arc_mode;
    uint8_t mirror;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      // No mode statement: one G75, before the first arc.
      {ArcMode::quadrant, 0, quarters, "D10*X707Y707D2*G75*G2Y-707I-707J-707D1*X-707I-707J707*"},
      {ArcMode::quadrant, 0, "G74*" + quarters, "G75*D10*" + turned},
      {ArcMode::full_circle, 0, "G74*" + quarters, "G75*D10*" + turned},
      {ArcMode::quadrant, 1, quarters, "D10*X-707Y707D2*G75*G3Y-707I707J-707D1*X707I707J707*"},
      // 360 mode, then quadrant mode again.
      {ArcMode::quadrant, 0, "G75*X1000D02*G03X0Y1000I-1000J0D01*G74*X-1000Y0I0J1000D01*",
       "G75*D10*X707Y-707D2*G3Y707I-707J707D1*G75*X-707I-707J-707*"},
      // Nothing in quadrant mode: no statement is added.
      {ArcMode::full_circle, 0, "X1000D02*G03X0Y1000I-1000J0D01*",
       "D10*X707Y-707D2*G3Y707I-707J707D1*"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.output_options = option_comments;
    f.env.arc_mode = c.arc_mode;
    f.env.mirror = c.mirror;
    f.env.rotation.degrees = 45.0;
    classify_rotation(f.env);
    const std::string head = "%FSLAX23Y23*%%ADD10C,0.01*%D10*";
    EXPECT_EQ(f.convert(head + c.input + "M02*"),
              "**%FSLAX23Y23*%*%ADD10C,0.01*%" + c.output + "M02*")
        << c.input;
    EXPECT_TRUE(f.host.questions.empty()) << c.input;
  }
}

// The arcs an absolute output draws (D01 in force), read as a viewer reads
// them: the centre is the start plus I and J in 360 mode.
struct ArcRead {
  bool quadrant;
  Point from, to, centre;
};

std::vector<ArcRead> arcs_drawn(const std::string& output, bool quadrant) {
  std::vector<ArcRead> arcs;
  Point at{0, 0};
  int g = 1;
  int d = 2;
  size_t start = 0;
  for (size_t end; (end = output.find('*', start)) != std::string::npos; start = end + 1) {
    if (output[start] == '%') {  // a parameter block, to its closing "%"
      end = output.find('%', start + 1);
      continue;
    }
    const std::string block = output.substr(start, end - start);
    Point to = at;
    Point offset{0, 0};
    for (size_t i = 0; i < block.size(); ++i) {
      char* stop;
      const long v = std::strtol(block.c_str() + i + 1, &stop, 10);
      switch (block[i]) {
        case 'G':
          if (v == 74 || v == 75) quadrant = v == 74;
          if (v <= 3) g = static_cast<int>(v);
          break;
        case 'X': to.x = v; break;
        case 'Y': to.y = v; break;
        case 'I': offset.x = v; break;
        case 'J': offset.y = v; break;
        case 'D':
          if (v < 4) d = static_cast<int>(v);
          break;
        default: break;
      }
      i = static_cast<size_t>(stop - block.c_str()) - 1;
    }
    if ((g == 2 || g == 3) && d == 1 && block.find_first_of("XYIJ") != std::string::npos) {
      arcs.push_back({quadrant, at, to, {at.x + offset.x, at.y + offset.y}});
    }
    at = to;
  }
  return arcs;
}

// Eight arcs of 70 degrees round (2000,1000), two in each quadrant, one
// each way: each written by its centre turned (and mirrored) with the plot.
TEST(Arcs, QuadrantArcsKeepTheirCentresAtAnyAngle) {
  const double pi = 3.14159265358979;
  const Point centre{2000, 1000};
  std::string input = "%FSLAX23Y23*%%ADD10C,0.01*%D10*";
  for (int quarter = 0; quarter < 4; ++quarter) {
    for (const bool clockwise : {false, true}) {
      double from = (quarter * 90 + 10) * pi / 180;
      double to = (quarter * 90 + 80) * pi / 180;
      if (clockwise) std::swap(from, to);
      const long sx = std::lround(1000 * std::cos(from));
      const long sy = std::lround(1000 * std::sin(from));
      input += "X" + std::to_string(centre.x + sx) + "Y" + std::to_string(centre.y + sy) +
               "D02*G0" + (clockwise ? "2" : "3") + "X" +
               std::to_string(centre.x + std::lround(1000 * std::cos(to))) + "Y" +
               std::to_string(centre.y + std::lround(1000 * std::sin(to))) + "I" +
               std::to_string(std::labs(sx)) + "J" + std::to_string(std::labs(sy)) + "D01*";
    }
  }
  for (const double degrees : {30.0, 45.0, 135.0, 300.0}) {
    for (const uint8_t mirror : {0, 1}) {
      SCOPED_TRACE(std::to_string(degrees) + (mirror ? " mirrored" : ""));
      EngineFixture f;
      f.env.output_options = option_comments;
      f.env.mirror = mirror;
      f.env.rotation.degrees = degrees;
      classify_rotation(f.env);
      const std::string out = f.convert(input + "M02*");
      EXPECT_TRUE(f.result.files_ok);
      const double a = degrees * pi / 180;
      const double x = centre.x * std::cos(a) + centre.y * std::sin(a);
      const Point expected{std::lround(mirror ? -x : x),
                           std::lround(centre.y * std::cos(a) - centre.x * std::sin(a))};
      const std::vector<ArcRead> arcs = arcs_drawn(out, true);
      ASSERT_EQ(arcs.size(), 8u) << out;
      for (const ArcRead& arc : arcs) {
        EXPECT_FALSE(arc.quadrant) << out;
        EXPECT_NEAR(arc.centre.x, expected.x, 1) << out;
        EXPECT_NEAR(arc.centre.y, expected.y, 1) << out;
        expect_on_circle({arc.from, arc.to}, expected, 1000);
      }
    }
  }
}

// An RS-274-D output has no 360 mode to write: the arc is still refused
// (Arcs.QuadrantArcUnderAnOddRotationIsRefused), or drawn as chords round
// the centre it names.
TEST(Arcs, QuadrantArcTurnedByAnOddAngleAsChords) {
  EngineFixture f;
  f.env.output_options = option_arcs;
  f.env.rotation.degrees = 30.0;
  classify_rotation(f.env);
  const std::string out = f.convert(
      "G74*X0Y1000D02*G02X1000Y0I0J1000D01*X0Y-1000I1000J0D01*"
      "X1000Y0D02*G03X0Y1000I1000J0D01*");
  EXPECT_TRUE(f.host.questions.empty());
  EXPECT_EQ(out.find("G7"), std::string::npos) << out;
  const std::vector<Point> points = drawn_points(out);
  ASSERT_EQ(points.size(), 3u * 9u) << "three quarter turns the short way: " << out;
  expect_on_circle(points, {0, 0}, 1000);
  EXPECT_EQ(points.back().x, 500) << out;
  EXPECT_EQ(points.back().y, 866) << out;
}

// An arc of half a turn in quadrant mode names no centre: turned by an odd
// angle it is asked about, once per action, as one crossing quadrants.
TEST(Arcs, QuadrantArcBeyondAQuarterTurnedByAnOddAngle) {
  const std::string half = "X-1000Y0D02*G02X1000Y0I1000J0D01*";
  EngineFixture f;
  f.env.output_options = option_comments;
  f.env.rotation.degrees = 45.0;
  classify_rotation(f.env);
  f.host.default_answer = 0;
  const std::string out = f.convert("%FSLAX23Y23*%%ADD10C,0.01*%D10*" + half + half + "M02*");
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0], "Different quadrants: G02X1000Y0I1000J0D01* Ignore");
  EXPECT_TRUE(f.result.files_ok);
  EXPECT_NE(out.find("G75*G2X707Y-707I707J-707D1*"), std::string::npos) << out;

  EngineFixture refused;
  refused.env.output_options = option_comments;
  refused.env.rotation.degrees = 45.0;
  classify_rotation(refused.env);
  refused.convert("%FSLAX23Y23*%%ADD10C,0.01*%D10*" + half + "M02*");
  EXPECT_FALSE(refused.result.files_ok);
  ASSERT_EQ(refused.host.questions.size(), 1u);
  EXPECT_EQ(refused.host.questions[0].rfind("Different quadrants", 0), 0u);
}

// Each part of a Split starts in the mode its arcs are written in.
TEST(Arcs, SplitPartTurnedByAnOddAngleStartsIn360Mode) {
  EngineFixture f;
  f.env.action = Action::split;
  f.env.output_options = option_comments;
  f.env.rotation.degrees = 45.0;
  classify_rotation(f.env);
  f.convert(
      "%FSLAX23Y23*%%ADD10C,0.01*%D10*G74*X0Y1000D02*G02X1000Y0I0J1000D01*M02*"
      "X0Y1000D02*G02X1000Y0I0J1000D01*M02*");
  EXPECT_TRUE(f.result.files_ok);
  const std::string second = f.files.read("out.02");
  EXPECT_NE(second.find("%*G75*X707Y707D2*G2Y-707I-707J-707D1*"), std::string::npos) << second;
  EXPECT_EQ(second.find("G74"), std::string::npos) << second;
}

}  // namespace
}  // namespace convert
