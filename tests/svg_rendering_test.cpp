// The SVG picture of each Gerber-format sample's conversion, drawn by a
// standard SVG renderer (rsvg-convert), against the converted file drawn by
// an independent Gerber viewer (gerbv) over the same window: at 400 dpi at
// most 1% of the plot's pixels may differ.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/gerber_samples.h"
#include "tests/support/png_image.h"
#include "tests/support/run_convert.h"
#include "tests/support/test_support.h"

namespace test_support {
namespace {

constexpr double dpi = 400.0;

bool installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Converted into its own format and units, parameter blocks kept ("%").
std::string same_format_environment(const Format& f) {
  const int flags = 2 + (f.trailing ? 0 : 1);
  char text[400];
  std::snprintf(text, sizeof text,
                "[Convert Environment V2\r\n%d %d %d in.gbr\r\n%d %d %d out.gbr\r\n"
                "0.000000 0.000000 32\r\n1.000000 1.000000 0 0 0\r\n0 %d %d 0.000000 "
                "10.000000\r\n0 1\r\n0\r\n",
                f.int_digits, f.dec_digits, flags, f.int_digits, f.dec_digits, flags, f.units,
                f.units);
  return text;
}

bool dark(uint32_t rgb) {
  const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return r + g + b < 3 * 128;
}

class SvgRendering : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The dependency script installs both: a missing one is a broken set-up.
    ASSERT_TRUE(installed("rsvg-convert") && installed("gerbv"))
        << "rsvg-convert or gerbv is not installed";
  }

  bool run(const std::string& command) const {
    return std::system(("cd '" + dir_ + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
  }

  test_support::TemporaryDirectory temporary_{"photoplot-svg"};
  const std::string dir_ = temporary_.path();
};

// Samples the comparison cannot judge yet, each with the reason.
const std::map<std::string, const char*> not_compared = {
    {"single-quadrant-IV-to-I.gbr", "gerbv draws its two quadrant arcs as dots"},
    {"test-circular-interpolation-1.gbx", "its quadrant arcs fit no centre"},
};

TEST_P(SvgRendering, DrawsAsTheViewerDrawsTheOutput) {
  if (const auto skipped = not_compared.find(GetParam()); skipped != not_compared.end()) {
    GTEST_SKIP() << skipped->second;
  }
  SKIP_UNLESS_AT_HAND(GetParam());
  const std::string sample = gerber_path(GetParam());
  ASSERT_EQ(symlink(sample.c_str(), (dir_ + "/in.gbr").c_str()), 0);
  const Format format = format_of(test_support::read_file(sample));
  std::ofstream(dir_ + "/SAME.CNV", std::ios::binary) << same_format_environment(format);
  const ConvertRun converted =
      run_convert(dir_, {"--batch", "--ignore-errors", "--svg", "out.svg", "SAME"});
  ASSERT_EQ(converted.status, 0) << converted.err;

  // The window the SVG shows, in inches for the viewer.
  const std::string svg = test_support::read_file(dir_ + "/out.svg");
  const std::size_t at = svg.find("viewBox=\"");
  ASSERT_NE(at, std::string::npos);
  double box[4];
  ASSERT_EQ(std::sscanf(svg.c_str() + at, "viewBox=\"%lf %lf %lf %lf\"", &box[0], &box[1], &box[2],
                        &box[3]),
            4);
  const double inch = format.units == 1 ? 25.4 : 1.0;
  const double x = box[0] / inch, top = -box[1] / inch;
  const double width = box[2] / inch, height = box[3] / inch;
  char window[200];
  std::snprintf(window, sizeof window, "-O %.6fx%.6f -W %.6fx%.6f", x, top - height, width, height);

  ASSERT_TRUE(run("rsvg-convert -d 400 -p 400 -b white -o svg.png out.svg"));
  ASSERT_TRUE(run(std::string("gerbv -x png -D 400 -B 0 ") + window +
                  " -b '#FFFFFF' -f '#000000FF' -o gerbv.png out.gbr"));
  PngImage drawn, viewed;
  std::string error;
  ASSERT_TRUE(read_png(dir_ + "/svg.png", drawn, error)) << error;
  ASSERT_TRUE(read_png(dir_ + "/gerbv.png", viewed, error)) << error;
  EXPECT_LE(std::abs(drawn.width - std::lround(width * dpi)), 1);
  EXPECT_LE(std::abs(viewed.height - drawn.height), 1);

  // A dark pixel of one picture differs when the other has no dark pixel at
  // it or next to it: edges that the renderers round a pixel apart, and the
  // one-pixel seams gerbv leaves between overlapping strokes, do not count.
  long long plot = 0, differ = 0;
  const int w = std::min(drawn.width, viewed.width), h = std::min(drawn.height, viewed.height);
  const auto dark_near = [&](const PngImage& other, int column, int row) {
    for (int r = std::max(row - 1, 0); r <= std::min(row + 1, h - 1); ++r) {
      for (int c = std::max(column - 1, 0); c <= std::min(column + 1, w - 1); ++c) {
        if (dark(other.at(c, r))) return true;
      }
    }
    return false;
  };
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const bool a = dark(drawn.at(column, row)), b = dark(viewed.at(column, row));
      plot += a || b;
      if (a != b) differ += !dark_near(a ? viewed : drawn, column, row);
    }
  }
  ASSERT_GT(plot, 0) << "nothing drawn";
  EXPECT_LE(differ * 100, plot) << differ << " of " << plot << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Samples, SvgRendering, ::testing::ValuesIn(gerber_samples));
INSTANTIATE_TEST_SUITE_P(Fixtures, SvgRendering, ::testing::ValuesIn(gerber_fixtures));

}  // namespace
}  // namespace test_support
