#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;
using test_support::Files;

TEST(OutputWriter, WriteNumberExamples) {
  // clang-format off
  struct Case { uint8_t int_digits, dec_digits; ZeroSuppression zeros; int32_t v; const char* text; };
  // clang-format on
  const Case cases[] = {
      // clang-format off
      {2, 3, ZeroSuppression::trailing, 1500, "015"},   {2, 3, ZeroSuppression::leading, 1500, "1500"},
      {2, 3, ZeroSuppression::all, 1500, "01500"},      {2, 3, ZeroSuppression::trailing, -25, "-00025"},
      {2, 3, ZeroSuppression::leading, -25, "-25"},     {2, 3, ZeroSuppression::all, -25, "-00025"},
      {2, 3, ZeroSuppression::trailing, 0, "0"},        {2, 3, ZeroSuppression::leading, 0, "0"},
      {2, 3, ZeroSuppression::all, 0, "00000"},         {2, 3, ZeroSuppression::leading, 123456, "123456"},
      {2, 3, ZeroSuppression::all, 123456, "123456"},   {2, 3, ZeroSuppression::trailing, 99999, "99999"},
      // clang-format on
      {5, 5, ZeroSuppression::trailing, 2147483647, "2147483647"},
      {5, 5, ZeroSuppression::trailing, 70, "000000007"},
      {5, 5, ZeroSuppression::all, -5, "-0000000005"},
      {5, 5, ZeroSuppression::leading, -2147483647 - 1, "-2147483648"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.out_format.int_digits = c.int_digits;
    f.env.out_format.dec_digits = c.dec_digits;
    f.env.out_format.zero_suppression = c.zeros;
    f.feed("");
    f.engine->writer.write_number(c.v);
    EXPECT_EQ(f.written(), c.text) << c.v << " zeros " << int(c.zeros) << " digits "
                                   << int(c.int_digits) << "." << int(c.dec_digits);
  }
}

TEST(OutputWriter, TrailingNumberTooLarge) {
  struct Case {
    uint8_t int_digits, dec_digits;
    int32_t v;
  };
  // An output without digits holds nothing but 0: it must not drop the number.
  for (const Case c : {Case{2, 3, 123456}, Case{2, 3, -100000}, Case{0, 0, 17}, Case{0, 0, -1}}) {
    const int32_t v = c.v;
    EngineFixture f;
    f.env.out_format.int_digits = c.int_digits;
    f.env.out_format.dec_digits = c.dec_digits;
    f.env.out_format.zero_suppression = ZeroSuppression::trailing;
    f.feed("");
    try {
      f.engine->writer.write_number(v);
      ADD_FAILURE() << v << " written as " << f.written();
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.code(), ErrorCode::number_too_large);
    }
  }
}

// One draw from (0, 0) to 1500 with aperture 10, by the output options.
TEST(OutputWriter, OptionTable) {
  // clang-format off
  struct Case { uint8_t options; uint8_t block_end; const char* input; const char* output; };
  // clang-format on
  const Case cases[] = {
      {0, 0, "X1500D01*", "*D10*X1500D1*"},
      {option_d, 0, "X1500D01*", "*D10*X1500D01*"},
      {option_g, 0, "X1500D01*", "*G54D10*G1X1500D1*"},
      {option_g54, 0, "X1500D01*", "*G54D10*G1X1500D1*"},
      {option_xy, 0, "X1500D01*", "*D10*X1500Y0D1*"},
      {option_lf, 0, "X1500D01*", "*\r\nD10*\r\nX1500D1*\r\n"},
      {0, 1, "X1500D01*", "$D10$X1500D1$"},
      {0, 0, "X1500D01*X2000*Y5*", "*D10*X1500D1*X2000*Y5*"},
      {option_d | option_g, 0, "X1500D01*X2000*", "*G54D10*G1X1500D01*G1X2000D01*"},
      // Flashes: one per point; with D03 modal every point is flashed.
      {0, 0, "X100Y100D03*D03*", "*D10*X100Y100D3*"},
      {0, 0, "X100D03*X200*", "*D10*X100D3*X200D2*"},
      // A draw of length 0 with the shutter closed exposes a pad; a repeated
      // one at the same point, or a move of length 0, writes nothing.
      {0, 0, "X100Y100D02*X100Y100D01*", "*D10*X100Y100D2*D1*"},
      {0, 0, "X100Y100D02*X100Y100D01*X100Y100D01*D02*X100Y100*", "*D10*X100Y100D2*D1*"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.output_options = c.options;
    f.env.out_block_end = c.block_end;
    EXPECT_EQ(f.convert(c.input), c.output) << c.input << " options " << int(c.options);
  }
}

// Numbers of every length, on both sides of four digits (the length whose
// characters a block works out for X and Y at once), in a format that
// holds ten digits.
TEST(OutputWriter, CoordinatesOfEveryLength) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"X1Y22D01*", "*D10*X1Y22D1*"},
      {"X333Y4444D01*", "*D10*X333Y4444D1*"},
      {"X9999Y10000D01*", "*D10*X9999Y10000D1*"},
      {"X10000Y9999D01*", "*D10*X10000Y9999D1*"},
      {"X-9999Y-10D01*", "*D10*X-9999Y-10D1*"},
      {"X-1Y9D01*X0Y-9*X5*", "*D10*X-1Y9D1*X0Y-9*X5*"},
      {"X12345678Y-99999999D01*", "*D10*X12345678Y-99999999D1*"},
      {"X123456789Y-2147483647D01*", "*D10*X123456789Y-2147483647D1*"},
      {"X2147483647D01*", "*D10*X2147483647D1*"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.in_format.int_digits = f.env.out_format.int_digits = 5;
    f.env.in_format.dec_digits = f.env.out_format.dec_digits = 5;
    EXPECT_EQ(f.convert(c.input), c.output) << c.input;
    EXPECT_TRUE(f.result.files_ok) << c.input;
  }
}

// A straight trace's direction from its steps: equal magnitudes are
// diagonal whatever their signs, up to the largest.
TEST(OutputWriter, TraceDirections) {
  struct Case {
    const char* input;
    TraceDirection direction;
  };
  const Case cases[] = {
      {"X0Y100D01*", trace_vertical},
      {"X100Y0D01*", trace_horizontal},
      {"X-100Y0D01*", trace_horizontal},
      {"X100Y100D01*", trace_diagonal},
      {"X100Y-100D01*", trace_diagonal},
      {"X-100Y100D01*", trace_diagonal},
      {"X100Y50D01*", trace_other},
      {"X-100Y-99D01*", trace_other},
      {"X-2147483647Y2147483647D01*", trace_diagonal},
      {"X2147483647Y-2147483646D01*", trace_other},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.in_format.int_digits = f.env.out_format.int_digits = 5;
    f.env.in_format.dec_digits = f.env.out_format.dec_digits = 5;
    f.convert(c.input);
    const PlotStatistics& s = f.engine->report.statistics;
    for (int d = trace_horizontal; d <= trace_other; ++d) {
      EXPECT_EQ(s.line_traces[d], d == c.direction ? 1 : 0) << c.input << " direction " << d;
    }
  }
}

TEST(OutputWriter, D03Modal) {
  EngineFixture f;
  f.env.d03_modal = 1;
  EXPECT_EQ(f.convert("X100D03*X200*X300D02*"), "*D10*X100D3*X200D3*X300D2*");
  EXPECT_EQ(f.engine->report.statistics.pad_count[10], 2);
}

TEST(OutputWriter, ZeroLengthDrawCountsAsVertical) {
  EngineFixture f;
  f.convert("X100Y100D02*X100Y100D01*");
  EXPECT_EQ(f.engine->report.statistics.line_traces[trace_vertical], 1);
  EXPECT_EQ(f.engine->report.statistics.trace_count[10], 1);
}

TEST(OutputWriter, IncrementalSplitOfLongSteps) {
  struct Case {
    uint8_t options;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {0, "X250000D01*", "*D10*X83333D1*X83333*X83333*X1*"},
      {0, "X99999D01*", "*D10*X99999D1*"},
      {0, "X-250000Y-3D01*", "*D10*X-83333Y-1D1*X-83333Y-1*X-83333Y-1*X-1*"},
      // Steps are rounded down, so the last block can be a short extra one.
      {0, "Y200000X100000D03*", "*D10*Y66666X33333D2*Y66666X33333*Y66666X33333*Y2X1D3*"},
      {option_g, "X250000D01*", "*G54D10*G1X83333D1*G1X83333*G1X83333*G1X1*"},
      {option_xy, "X200000D01*", "*D10*X66666Y0D1*X66666Y0*X66666Y0*X2Y0*"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.in_format.int_digits = 3;
    f.env.out_format.coordinate_mode = CoordinateMode::incremental;
    f.env.output_options = c.options;
    EXPECT_EQ(f.convert(c.input), c.output) << c.input;
    EXPECT_TRUE(f.result.files_ok) << c.input;
    const PlotStatistics& s = f.engine->report.statistics;
    EXPECT_EQ(s.trace_count[10] + s.pad_count[10], 1) << "one step, counted once: " << c.input;
  }
}

TEST(OutputWriter, NoOutputDigitsFitsOnlyZero) {
  EngineFixture f;
  f.env.out_format.int_digits = 0;
  f.env.out_format.dec_digits = 0;
  f.env.out_format.coordinate_mode = CoordinateMode::incremental;
  f.convert("X1000D01*");
  EXPECT_FALSE(f.result.files_ok);
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_EQ(f.host.messages[0],
            "\aError at char 8: Number too large for output format. Block=X1000D01*");
}

// An output that is synced when closed has its write-back started as it is
// written; where that cannot be done (the null device is no plain file) the
// output is written all the same, and either way byte for byte as without.
TEST(OutputWriter, WriteBackAsTheOutputGrows) {
  std::string input;
  std::string expected = "*D10*";
  for (int i = 0; expected.size() < 2 * OutputStream::write_back_step; ++i) {
    const std::string x = std::to_string(1000 + i % 50000);
    input += "X" + x + "D01*";
    expected += "X" + x + (i == 0 ? "D1*" : "*");
  }
  struct Case {
    bool synced;
    const char* output;
  };
  const Case cases[] = {{false, "out.pho"}, {true, "out.pho"}, {true, "NUL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + (c.synced ? " synced" : ""));
    EngineFixture f(Files::real);
    f.files.sync_outputs = c.synced;
    std::snprintf(f.env.out_file_name, sizeof f.env.out_file_name, "%s", c.output);
    const std::string written = f.convert(input);
    EXPECT_TRUE(f.result.files_ok);
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_EQ(f.files.closed, std::vector<std::string>{std::string(c.output) + ":0"});
    if (std::string(c.output) == "out.pho") {
      EXPECT_TRUE(written == expected);
    }
  }
}

}  // namespace
}  // namespace convert
