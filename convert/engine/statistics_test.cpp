#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;

// Two horizontal traces, one vertical, one at 45 degrees and one arc.
constexpr const char* five_traces = "X1000D01*X2000*Y1000*X3000Y2000*G02X4000Y1000I0J1000*";

TEST(Statistics, SummaryLine) {
  EngineFixture f;
  f.convert(five_traces);
  const PlotStatistics& s = f.engine->report.statistics;
  EXPECT_EQ(f.engine->report.summary_line(),
            "5 traces (H=2 V=1 45s=1 other=1), 0 pads in 1 file(s)");
  EXPECT_EQ(s.trace_count[10], 5);
  EXPECT_EQ(s.highest_d_code, 10);
  EXPECT_TRUE(f.engine->report.d_code_used(10));
  EXPECT_FALSE(f.engine->report.d_code_used(11));
}

// Counts of a big plot make the line longer than the message line: it is
// kept whole for the command line and the report.
TEST(Statistics, SummaryLineIsNotCut) {
  EngineFixture f;
  f.convert("");
  PlotStatistics& s = f.engine->report.statistics;
  s.total_traces = 9876543210;
  s.line_traces[trace_horizontal] = 4000000000;
  s.line_traces[trace_vertical] = 3000000000;
  s.line_traces[trace_diagonal] = 2000000000;
  s.total_pads = 1234567890;
  s.file_count = 32;
  EXPECT_EQ(f.engine->report.summary_line(),
            "9876543210 traces (H=4000000000 V=3000000000 45s=2000000000 other=876543210), "
            "1234567890 pads in 32 file(s)");
}

TEST(Statistics, CornersLineCountsMoves) {
  struct Case {
    Units out_units;
    uint8_t out_dec;
    const char* corners;
  };
  const Case cases[] = {
      {Units::inch, 3, "Plot corners: (-5.000,0.000) --- (1.000,1.000) inches. Highest DC=10"},
      {Units::mm, 3, "Plot corners: (-127.000,0.000) --- (25.400,25.400) mm. Highest DC=10"},
      {Units::inch, 4, "Plot corners: (-5.000,0.000) --- (1.000,1.000) inches. Highest DC=10"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.out_format.units = c.out_units;
    f.env.out_format.dec_digits = c.out_dec;
    f.env.action = Action::inspect;  // extents are in output units for Inspect as well
    f.convert("X-5000Y0D02*X1000Y1000D03*");
    EXPECT_EQ(f.engine->report.corners_line(), c.corners);
    EXPECT_EQ(f.engine->report.statistics.pad_count[10], 1);
  }
}

TEST(Statistics, DirectionClasses) {
  struct Case {
    double rotation;
    const char* input;
    int64_t h, v, diag;
  };
  const Case cases[] = {
      {0.0, "X1000D01*", 1, 0, 0},
      {45.0, "X1000D01*", 0, 0, 1},  // classes use the output deltas
      {90.0, "X1000D01*", 0, 1, 0},
      {0.0, "X1000Y1D01*", 0, 0, 0},
      {0.0, "X-1000Y1000D01*", 0, 0, 1},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.rotation.degrees = c.rotation;
    classify_rotation(f.env);
    f.convert(c.input);
    const PlotStatistics& s = f.engine->report.statistics;
    EXPECT_EQ(s.line_traces[trace_horizontal], c.h) << c.input << " rotated " << c.rotation;
    EXPECT_EQ(s.line_traces[trace_vertical], c.v) << c.input << " rotated " << c.rotation;
    EXPECT_EQ(s.line_traces[trace_diagonal], c.diag) << c.input << " rotated " << c.rotation;
    EXPECT_EQ(s.total_traces, 1) << c.input;
  }
}

TEST(Statistics, CountedUnderTheInputAperture) {
  EngineFixture f;
  f.env.d_code_map[11] = 20;
  EXPECT_EQ(f.convert("D11*X100D01*X200D03*"), "*D20*X100D1*X200D3*");
  const Engine& e = *f.engine;
  EXPECT_EQ(e.report.statistics.trace_count[11], 1);
  EXPECT_EQ(e.report.statistics.pad_count[11], 1);
  EXPECT_EQ(e.report.statistics.trace_count[20], 0);
  EXPECT_TRUE(e.report.d_code_transcoded(11));
  EXPECT_FALSE(e.report.d_code_transcoded(20));
}

// Before a Gerber-format file selects an aperture its draws and flashes
// expose nothing: no trace, no pad, nothing in the picture; their points
// still reach the corners, as a move's do.
TEST(Statistics, NothingDrawnBeforeTheFirstAperture) {
  EngineFixture f;
  Picture picture;
  f.picture = &picture;
  f.env.output_options = option_comments;
  f.convert(
      "%FSLAX23Y23*%%ADD10C,0.01*%X100Y200D01*X300Y-100D03*G75*G02X400Y0I100J0D01*"
      "D10*G01X500Y0D01*M02*");
  ASSERT_TRUE(f.result.files_ok);
  EXPECT_EQ(f.engine->report.summary_line(),
            "1 traces (H=1 V=0 45s=0 other=0), 0 pads in 1 file(s)");
  EXPECT_EQ(f.engine->report.corners_line(),
            "Plot corners: (0.100,-0.100) --- (0.500,0.200) inches. Highest DC=10");
  ASSERT_EQ(picture.items().size(), 1u);
  EXPECT_EQ(picture.items()[0].kind, PictureKind::stroke);
  EXPECT_EQ(picture.items()[0].d_code, 10);
}

}  // namespace
}  // namespace convert
