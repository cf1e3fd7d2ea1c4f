// Small Gerber-format files, one for each image or layer parameter and for
// apertures with holes, converted seven ways: each output is either refused
// with the parameter named, or read back by convert without an error and
// drawn by gerbv like its input moved the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/run_convert.h"
#include "tests/support/test_support.h"

namespace test_support {
namespace {

struct Fixture {
  const char* name;
  const char* head;     // after %FS and %MO
  const char* tail;     // before M02
  const char* refused;  // the variants that refuse it, as " turned odd"
};

// A plot that shows which way it turns: pads and lines off both axes.
const char* const body =
    "%ADD10R,0.3X0.1*%%ADD11C,0.05*%D10*X5000Y2500D03*X-3000Y4000D03*D11*X-5000Y-5000D02*"
    "X2000Y-3000D01*X2000Y0D01*";

const Fixture fixtures[] = {
    {"io", "%IOA-0.5B-0.25*%", "", ""},
    {"of", "%OFA0.3B0.2*%", "", ""},
    {"mi", "%MIA1B0*%", "", " odd tilted"},
    {"sf", "%SFA1.5B1*%", "", " odd tilted"},
    {"ir", "%IR90*%", "", ""},
    {"ro", "%RO30*%", "", ""},
    {"as", "%ASAYBX*%", "", " turned mirrored odd tilted"},
    {"ij", "%IJA0.5B0.2*%", "", " turned half mirrored odd tilted"},
    {"ko", "%KODX-0.8Y-0.8I0.5J0.4*%", "", " odd tilted"},
    // At odd angles the block is written once for each copy.
    {"sr", "%SRX1Y3I0J0.4*%", "%SR*%", ""},
    {"panel", "%SRX2Y3I0.6J0.5*%", "%SR*%", ""},
    {"holes",
     "%ADD12C,0.3X0.15X0.08*%%ADD13R,0.4X0.3X0.2X0.1*%%ADD14P,0.4X6X15X0.15X0.1*%"
     "D12*X5000Y-5000D03*D13*X-5000Y5000D03*D14*X0Y-6000D03*",
     "", ""},
};

struct Variant {
  const char* name;
  std::vector<std::string> options;
  const char* viewer;  // how gerbv shows the input to match
  // Pixels allowed apart: at an odd angle gerbv turns the picture, whose
  // round edges then fall on other pixels than the output's own.
  long long slack = 0;
};

const Variant variants[] = {
    {"format", {"--out-format", "3.5,T,A,in"}, ""},
    {"units", {"--out-format", "3.5,L,A,mm"}, ""},
    {"renumbered", {"--out-format", "2.4,L,A,in", "--dmap", "10=11,11=10,12=13,13=12"}, ""},
    {"turned", {"--out-format", "2.4,L,A,in", "--rotate", "90"}, "-r 270"},
    {"half", {"--out-format", "2.4,L,A,in", "--rotate", "180"}, "-r 180"},
    {"mirrored", {"--out-format", "2.4,L,A,in", "--mirror"}, "-m Y"},
    {"odd", {"--out-format", "2.4,L,A,in", "--rotate", "45"}, "-r 315", 8},
    {"tilted", {"--out-format", "2.4,L,A,in", "--rotate", "30", "--mirror"}, "-r 330 -m Y", 8},
};

std::vector<std::string> arguments(const Variant& v, const std::string& out) {
  std::vector<std::string> all = {"--batch",     "--in", "in.gbr",    "--out", out,
                                  "--in-format", "auto", "--options", "%"};
  all.insert(all.end(), v.options.begin(), v.options.end());
  return all;
}

class ParameterRendering : public ::testing::TestWithParam<Fixture> {
 protected:
  test_support::TemporaryDirectory directory_{"photoplot-parameters"};
  const std::string dir_ = directory_.path();
};

TEST_P(ParameterRendering, CarriedOrRefusedByName) {
  const Fixture& f = GetParam();
  const std::string parameter = std::string(f.head).substr(0, std::string(f.head).find('%', 1) + 1);
  test_support::write_file(dir_ + "/in.gbr",
                           std::string("%FSLAX24Y24*%%MOIN*%") + f.head + body + f.tail + "M02*");
  const std::string window = "-O '-1.6;-1.6' -W 3.2x3.2";
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const std::string out = std::string(v.name) + ".gbr";
    const ConvertRun run = run_convert(dir_, arguments(v, out));
    if (std::string(f.refused).find(std::string(" ") + v.name) != std::string::npos) {
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.err.find("Parameter can't be converted. Block=" + parameter), std::string::npos)
          << run.err;
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Every output written reads back with the format it states.
    const ConvertRun back =
        run_convert(dir_, {"--batch", "--action", "inspect", "--in", out, "--in-format", "auto"});
    EXPECT_EQ(back.status, 0) << back.out << back.err;
    EXPECT_EQ(back.err.find("Error"), std::string::npos) << back.err;
    PngImage expected, output;
    std::string error;
    ASSERT_TRUE(gerbv_picture(dir_, "in.gbr", window + " " + v.viewer, expected, error)) << error;
    ASSERT_TRUE(gerbv_picture(dir_, out, window, output, error)) << error;
    long long drawn = 0;
    for (uint32_t p : expected.pixels) drawn += p != expected.pixels[0];
    ASSERT_GT(drawn, 1000) << "the input draws nothing";
    EXPECT_LE(pixels_apart(expected, output), v.slack)
        << out << " differs from its input at" << where_apart(expected, output) << "\n"
        << test_support::read_file(dir_ + "/" + out);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParameterRendering, ::testing::ValuesIn(fixtures),
                         [](const ::testing::TestParamInfo<Fixture>& fixture) {
                           return std::string(fixture.param.name);
                         });

// A block with a command that is not understood fails every conversion;
// with its error ignored it is written as it came, whole.
TEST(NotUnderstoodParameter, RefusedOrCopiedWhole) {
  test_support::TemporaryDirectory directory{"photoplot-parameters"};
  const std::string dir = directory.path();
  const std::string block = "%ADD15C,.031*X.015%";
  test_support::write_file(dir + "/in.gbr",
                           "%FSLAX24Y24*%%MOIN*%" + block + "%ADD10C,0.01*%D10*X100D03*M02*");
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const ConvertRun run = run_convert(dir, arguments(v, std::string(v.name) + ".gbr"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Parameter can't be converted. Block=" + block), std::string::npos)
        << run.err;
  }
  std::vector<std::string> ignoring = arguments(variants[1], "kept.gbr");
  ignoring.push_back("--ignore-errors");
  const ConvertRun run = run_convert(dir, ignoring);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string kept = test_support::read_file(dir + "/kept.gbr");
  EXPECT_NE(kept.find(block), std::string::npos) << kept;
  EXPECT_NE(kept.find("%ADD10C,0.254*%"), std::string::npos) << kept;
}

}  // namespace
}  // namespace test_support
