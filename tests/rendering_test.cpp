// Real Gerber-format files converted with comments kept ("%") into another
// numeric format, the other units, three D Codes renumbered, turned by 90
// degrees and mirrored: an independent viewer (gerbv) must draw each output
// like its input transformed the same way, up to one pixel at 400 dpi.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/gerber_samples.h"
#include "tests/support/png_image.h"
#include "tests/support/run_convert.h"
#include "tests/support/test_support.h"

namespace test_support {
namespace {

// Conversions whose pictures are known to differ, and why. Quadrant-mode
// (G74) arcs that fit no centre, or sweep across a quadrant boundary, are
// drawn by the viewer with a centre it guesses from the direction of travel,
// which a turn or a mirror changes: single-quadrant-IV-to-I's turned output
// names the one centre that gives an arc of at most 90 degrees, as its input
// does, yet only the input is drawn round that centre.
struct KnownDifference {
  const char* file;
  const char* variant;
};
const KnownDifference known_differences[] = {
    {"test-circular-interpolation-1.gbx", "turned"},
    {"test-circular-interpolation-1.gbx", "mirrored"},
    {"single-quadrant-IV-to-I.gbr", "turned"},
    {"single-quadrant-IV-to-I.gbr", "mirrored"},
    // A region's 360-mode arc ends on its own centre: the viewer takes the
    // end's angle to be 0 (towards +X), which a mirror does not turn round,
    // so it draws the exact mirror of the contour as another shape.
    {"l1-3.grb", "mirrored"},
};

bool known_to_differ(const std::string& file, const std::string& variant) {
  for (const KnownDifference& k : known_differences) {
    if (file == k.file && variant == k.variant) return true;
  }
  return false;
}

// The first three D Codes the file defines.
std::vector<int> defined_d_codes(const std::string& text) {
  std::vector<int> codes;
  for (size_t at = text.find("%ADD"); at != std::string::npos && codes.size() < 3;
       at = text.find("%ADD", at + 1)) {
    codes.push_back(std::atoi(text.c_str() + at + 4));
  }
  return codes;
}

struct Variant {
  std::string name;
  Format out;
  int rotation_class = 0;
  int mirror = 0;
  std::vector<std::pair<int, int>> map;
  const char* viewer_transform = "";  // how gerbv shows the input to match
  const char* viewer_export = "";     // how gerbv first rewrites the input to match
};

std::string environment_text(const Format& in, const Variant& v) {
  char text[512];
  std::snprintf(text, sizeof text,
                "[Convert Environment V2\r\n%d %d %d in.gbr\r\n%d %d %d %s.gbr\r\n"
                "0.000000 0.000000 32\r\n1.000000 1.000000 %d %d 0\r\n0 %d %d %s 10.000000\r\n"
                "0 1\r\n%zu\r\n",
                in.int_digits, in.dec_digits, 2 + (in.trailing ? 0 : 1), v.out.int_digits,
                v.out.dec_digits, 2 + (v.out.trailing ? 0 : 1), v.name.c_str(), v.rotation_class,
                v.mirror, in.units, v.out.units, v.rotation_class == 1 ? "90.000000" : "0.000000",
                v.map.size());
  std::string result = text;
  for (const auto& [from, to] : v.map) {
    result += std::to_string(from) + " " + std::to_string(to) + "\r\n";
  }
  return result;
}

// gerbv's window options for the plot corners of the report, in inches,
// with half an inch around them for the apertures.
std::string window_of(const std::string& report) {
  const size_t at = report.find("Plot corners: ");
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  char unit[8] = "";
  if (at == std::string::npos ||
      std::sscanf(report.c_str() + at, "Plot corners: (%lf,%lf) --- (%lf,%lf) %7[a-z]", &x0, &y0,
                  &x1, &y1, unit) != 5) {
    return "";
  }
  const double inch = std::string(unit) == "mm" ? 25.4 : 1.0;
  x0 = x0 / inch - 0.5;
  y0 = y0 / inch - 0.5;
  x1 = x1 / inch + 0.5;
  y1 = y1 / inch + 0.5;
  char text[160];
  std::snprintf(text, sizeof text, "-O '%.4f;%.4f' -W %.4fx%.4f", x0, y0, x1 - x0, y1 - y0);
  return text;
}

class Rendering : public ::testing::TestWithParam<const char*> {
 protected:
  // gerbv's picture of file, turned or mirrored as told, of the window
  // given, so that the pixels of two pictures lie on the same grid.
  bool render(const std::string& file, const std::string& transform, const std::string& window,
              PngImage& image) {
    std::string error;
    if (!gerbv_picture(dir_, file, window + " " + transform, image, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  }

  // gerbv's pictures of input (drawn with transform) and of output, over
  // window, alike to one pixel; the input must draw something.
  void expect_alike(const std::string& input, const std::string& transform,
                    const std::string& output, const std::string& window) {
    PngImage expected, converted;
    ASSERT_TRUE(render(input, transform, window, expected));
    ASSERT_TRUE(render(output, "", window, converted));
    long long drawn = 0;
    for (uint32_t p : expected.pixels) drawn += p != expected.pixels[0];
    ASSERT_GT(drawn, 0) << "the input draws nothing";
    EXPECT_EQ(pixels_apart(expected, converted), 0)
        << test_support::read_file(dir_ + "/" + output) << "\ndiffers from its input at"
        << where_apart(expected, converted) << " with " << window;
  }

  test_support::TemporaryDirectory directory_{"photoplot-render"};
  const std::string dir_ = directory_.path();
};

TEST_P(Rendering, ConvertedFilesDrawLikeTheirInput) {
  SKIP_UNLESS_AT_HAND(GetParam());
  const std::string sample = gerber_path(GetParam());
  ASSERT_EQ(symlink(sample.c_str(), (dir_ + "/in.gbr").c_str()), 0);
  const std::string text = test_support::read_file(sample);
  const Format in = format_of(text);

  Format other = in;  // another numeric format
  other.int_digits = std::min(in.int_digits + 1, 5);
  other.dec_digits = in.dec_digits == 6 ? 5 : in.dec_digits + 1;
  other.trailing = !in.trailing;
  Format units = in;  // the other units, with room for the values
  units.units = 1 - in.units;
  if (units.units == 1) {
    units.int_digits = std::min(in.int_digits + 1, 5);
  } else {
    units.dec_digits = std::min(in.dec_digits + 1, 6);
  }
  std::vector<std::pair<int, int>> renumbered;
  const std::vector<int> codes = defined_d_codes(text);
  for (size_t i = 0; i < codes.size(); ++i) {
    renumbered.emplace_back(codes[i], codes[(i + 1) % codes.size()]);
  }
  const std::vector<Variant> variants = {
      {"format", other, 0, 0, {}, ""},
      {"units", units, 0, 0, {}, ""},
      {"renumbered", in, 0, 0, renumbered, ""},
      // gerbv turns counter-clockwise; its own rewritten file keeps the pixels
      // on the grid where a turned picture would be off by rounding.
      {"turned", in, 1, 0, {}, "", "-T '0x0r270'"},
      {"mirrored", in, 0, 1, {}, "-m Y"},  // x -> -x
  };

  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    test_support::write_file(dir_ + "/" + v.name + ".CNV", environment_text(in, v));
    const ConvertRun run = run_convert(dir_, {"--batch", v.name});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string window = window_of(test_support::read_file(dir_ + "/report.cvt"));
    ASSERT_NE(window, "") << test_support::read_file(dir_ + "/report.cvt");
    PngImage expected, output;
    std::string input = "in.gbr";
    if (*v.viewer_export != '\0') {
      input = "viewer_" + v.name + ".gbr";
      const std::string command = "cd '" + dir_ + "' && gerbv -x rs274x " + v.viewer_export +
                                  " -o " + input + " in.gbr >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    ASSERT_TRUE(render(input, v.viewer_transform, window, expected));
    ASSERT_TRUE(render(v.name + ".gbr", "", window, output));
    long long drawn = 0;
    for (uint32_t p : expected.pixels) drawn += p != expected.pixels[0];
    ASSERT_GT(drawn, 0) << "the input draws nothing";
    if (known_to_differ(GetParam(), v.name)) continue;
    EXPECT_EQ(pixels_apart(expected, output), 0)
        << v.name << ".gbr (" << output.width << "x" << output.height
        << " pixels) differs from its input (" << expected.width << "x" << expected.height << ") at"
        << where_apart(expected, output) << " with " << window;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, Rendering, ::testing::ValuesIn(gerber_samples));
INSTANTIATE_TEST_SUITE_P(Fixtures, Rendering, ::testing::ValuesIn(gerber_fixtures));

// The viewer's own faults behind the known differences: two files that mean
// the same picture by the Gerber format, drawn differently. When one of
// these fails the viewer has mended it, and its known difference can go.
class ViewerFaults : public Rendering {};

TEST_F(ViewerFaults, DrawsTheSamePictureTwoWays) {
  struct Case {
    const char* known_difference;
    const char* first;
    const char* first_transform;
    const char* second;
  };
  const std::string head = "%FSLAX24Y24*%%MOIN*%%ADD10C,0.15*%D10*";
  const Case cases[] = {
      // A 360-mode arc that ends on its centre, and its exact mirror.
      {"l1-3.grb mirrored",
       "G75*G36*X0Y0D02*G01X10000Y0D01*G03X5000Y1000I-5000J1000D01*"
       "G01X0Y0D01*G37*M02*",
       "-m Y", "G75*G36*X0Y0D02*G01X-10000Y0D01*G02X-5000Y1000I5000J1000D01*G01X0Y0D01*G37*M02*"},
      // A quadrant-mode arc of 53 degrees across the -Y axis, whose only
      // centre within 90 degrees is (0,0.5), and the same arc in 360 mode.
      {"single-quadrant-IV-to-I.gbr turned", "G74*X2500Y0D02*G02X-2500Y0I2500J5000D01*M02*", "",
       "G75*X2500Y0D02*G02X-2500Y0I-2500J5000D01*M02*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.known_difference);
    test_support::write_file(dir_ + "/first.gbr", head + c.first);
    test_support::write_file(dir_ + "/second.gbr", head + c.second);
    const std::string window = "-O '-1.6;-0.9' -W 3.2x1.8";
    PngImage first, second;
    ASSERT_TRUE(render("first.gbr", c.first_transform, window, first));
    ASSERT_TRUE(render("second.gbr", "", window, second));
    EXPECT_GT(pixels_apart(first, second), 0) << "the viewer now draws both alike";
  }
}

// Small hand-made files whose conversion once lost what they expose: each
// output, in millimetres, must draw as its input. A file cut short is
// written as far as it goes only when its error is ignored. (Every D
// function is written as D0n: without its M02 a file is known to the viewer
// as one of the Gerber format by them.)
class HandMadeRendering : public Rendering {};

TEST_F(HandMadeRendering, ConversionsDrawLikeTheirInput) {
  struct Case {
    const char* what;
    const char* body;
    bool ignore_errors;
  };
  const Case cases[] = {
      {"a dark and a clear flash at one point, beside a pad",
       "%ADD10C,0.5*%%ADD11C,0.2*%D11*X1000Y0D03*D10*X0Y0D03*%LPC*%X0Y0D03*M02*", false},
      {"a region of two contours that meet at the start of the second",
       "G36*X0Y0D02*X2000Y0D01*X0Y1000D01*X0Y0D01*X0Y0D02*X0Y2000D01*X1000Y0D01*X0Y0D01*G37*"
       "M02*",
       false},
      {"a file cut short", "%ADD10C,0.1*%D10*X0Y0D02*X1500Y0D01*Y1500D01*X0Y0D03*", true},
  };
  const std::string head = "%FSLAX23Y23*%%MOIN*%";
  const std::string window = "-O '-0.6;-0.6' -W 2.7x2.7";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::write_file(dir_ + "/in.gbr", head + c.body);
    test_support::write_file(dir_ + "/out.gbr", "old output");
    std::vector<std::string> arguments = {"--batch",    "--in",        "in.gbr", "--out",
                                          "out.gbr",    "--in-format", "auto",   "--out-format",
                                          "3.4,L,A,mm", "--options",   "%,D",    "--yes"};
    if (c.ignore_errors) {
      const ConvertRun refused = run_convert(dir_, arguments);
      EXPECT_EQ(refused.status, 1) << refused.err;
      EXPECT_NE(refused.err.find("File ends early"), std::string::npos) << refused.err;
      EXPECT_EQ(test_support::read_file(dir_ + "/out.gbr"), "old output");
      arguments.push_back("--ignore-errors");
    }
    const ConvertRun run = run_convert(dir_, arguments);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    expect_alike("in.gbr", "", "out.gbr", window);
  }
}

// Files of our own, converted and drawn beside their input.
class OwnFiles : public Rendering {
 protected:
  // The conversion of in.gbr to out.gbr with the arguments, drawn by gerbv
  // beside the input that gerbv first rewrites turned clockwise by turn
  // degrees and then draws with viewer (a mirror); so is the file also when
  // one is named.
  void expect_drawn_alike(const std::vector<std::string>& arguments, int turn,
                          const std::string& viewer, const std::string& also = "") {
    std::vector<std::string> command = {"--batch", "--quiet",   "--yes",   "--in",
                                        "in.gbr",  "--out",     "out.gbr", "--in-format",
                                        "auto",    "--options", "%"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ConvertRun run = run_convert(dir_, command);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string window = window_of(test_support::read_file(dir_ + "/report.cvt"));
    ASSERT_NE(window, "");
    std::string input = "in.gbr";
    if (turn != 0) {
      input = "viewer.gbr";
      const std::string rewrite = "cd '" + dir_ + "' && gerbv -x rs274x -T '0x0r" +
                                  std::to_string(360 - turn) + "' -o viewer.gbr in.gbr " +
                                  ">/dev/null 2>&1";
      ASSERT_EQ(std::system(rewrite.c_str()), 0) << rewrite;
    }
    expect_alike(input, viewer, "out.gbr", window);
    if (!also.empty()) expect_alike(input, viewer, also, window);
  }
};

// Quadrant-mode arcs turned by an odd angle are written in 360 mode round
// the centres they name. Two arcs in each quadrant, one each way, in a file
// that states no arc mode, and in one that changes it back and forth.
TEST_F(OwnFiles, QuadrantArcsTurnedByAnOddAngle) {
  const std::string head = "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.020*%\nD10*\n";
  const std::string quadrant_arcs =
      "X29848Y11736D02*\nG03X21736Y19848I9848J1736D01*\n"
      "X21736Y19848D02*\nG02X29848Y11736I1736J9848D01*\n"
      "X18264Y19848D02*\nG03X10152Y11736I1736J9848D01*\n"
      "X10152Y11736D02*\nG02X18264Y19848I9848J1736D01*\n"
      "X10152Y8264D02*\nG03X18264Y152I9848J1736D01*\n"
      "X18264Y152D02*\nG02X10152Y8264I1736J9848D01*\n"
      "X21736Y152D02*\nG03X29848Y8264I1736J9848D01*\n"
      "X29848Y8264D02*\nG02X21736Y152I9848J1736D01*\n";
  const std::string files[] = {
      head + quadrant_arcs + "M02*\n",
      // Three quarters of a circle and a whole one in 360 mode between them.
      head + "G74*\n" + quadrant_arcs + "G75*\nX30000Y10000D02*\nG02X20000Y20000I-10000J0D01*\n" +
          "X25000Y10000D02*\nG03X25000Y10000I-5000J0D01*\nG74*\n" + quadrant_arcs + "M02*\n",
  };
  struct Case {
    std::vector<std::string> arguments;
    int turn;
    const char* viewer;
  };
  const Case cases[] = {
      {{"--rotate", "45", "--out-format", "2.4,L,A,in"}, 45, ""},
      {{"--rotate", "30", "--mirror", "--out-format", "2.4,L,A,in"}, 30, "-m Y"},
      {{"--rotate", "120", "--out-format", "3.4,T,A,mm"}, 120, ""},
  };
  for (const std::string& file : files) {
    test_support::write_file(dir_ + "/in.gbr", file);
    for (const Case& c : cases) {
      SCOPED_TRACE(file.substr(head.size(), 4) + " turned " + std::to_string(c.turn));
      expect_drawn_alike(c.arguments, c.turn, c.viewer);
      // The engine's own picture of what it wrote is what reading the
      // output back pictures: every arc is read in the mode it was written in.
      const std::string out_format = c.arguments.back();
      ASSERT_EQ(
          run_convert(dir_, {"--batch", "--quiet", "--yes", "--in", "in.gbr", "--out", "out.gbr",
                             "--in-format", "auto", "--options", "%", "--svg", "written.svg",
                             "--out-format", out_format, "--rotate", c.arguments[1]})
              .status,
          0);
      ASSERT_EQ(run_convert(dir_, {"--batch", "--quiet", "--yes", "--action", "inspect", "--in",
                                   "out.gbr", "--in-format", "auto", "--options", "%", "--svg",
                                   "read.svg", "--out-format", out_format})
                    .status,
                0);
      EXPECT_EQ(test_support::read_file(dir_ + "/read.svg"),
                test_support::read_file(dir_ + "/written.svg"));
    }
  }
  // An RS-274-D output cannot say 360 mode: the arc is refused.
  test_support::write_file(dir_ + "/in.pho", quadrant_arcs);
  const ConvertRun refused = run_convert(dir_, {"--batch", "--in", "in.pho", "--out", "out.pho",
                                                "--in-format", "2.4,L,A,in", "--rotate", "45"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Can't rotate arc. Block=G03X21736Y19848I9848J1736D01*"),
            std::string::npos)
      << refused.err;
  // With its aperture table the output is in the Gerber format, and can.
  test_support::write_file(dir_ + "/in.pho", "D10*\n" + quadrant_arcs + "M02*\n");
  test_support::write_file(dir_ + "/table.apt", "units inch\nD10 C 0.020\n");
  const ConvertRun rescued =
      run_convert(dir_, {"--batch", "--yes", "--in", "in.pho", "--out", "rescued.gbr",
                         "--in-format", "2.4,L,A,in", "--apertures", "table.apt", "--out-format",
                         "2.4,L,A,in", "--rotate", "45"});
  ASSERT_EQ(rescued.status, 0) << rescued.err;
  test_support::write_file(dir_ + "/in.gbr", files[0]);
  expect_drawn_alike({"--rotate", "45", "--out-format", "2.4,L,A,in"}, 45, "", "rescued.gbr");
}

// A coordinate with more integer digits than the file's %FS declares, with
// leading zeros omitted, is the number its digits say when the file's own
// format is read; the output needs the room for it.
TEST_F(OwnFiles, MoreIntegerDigitsThanDeclared) {
  test_support::write_file(dir_ + "/in.gbr",
                           "%FSLAX13Y13*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,2X1*%\nD10*\n"
                           "X1000Y1000D02*\nX12000Y1000D01*\nX12000Y15500D01*\n"
                           "G75*\nG03X2000Y15500I-5000J0D01*\nG01X1000Y1000D01*\n"
                           "D11*\nX6500Y8000D03*\nM02*\n");
  expect_drawn_alike({"--out-format", "2.3,L,A,mm"}, 0, "");
  expect_drawn_alike({"--out-format", "2.4,T,A,mm"}, 0, "");
  struct Refusal {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Refusal refusals[] = {
      // The format given by hand holds as given.
      {{"--in-format", "1.3,L,A,mm"}, "Bad block. Block=X12000?Y1000D01*"},
      {{"--in-format", "auto", "--out-format", "1.3,T,A,mm"},
       "Number too large for output format. Block=X12000Y1000D01*"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> command = {"--batch", "--yes", "--in", "in.gbr", "--out", "out.pho"};
    command.insert(command.end(), r.arguments.begin(), r.arguments.end());
    const ConvertRun run = run_convert(dir_, command);
    EXPECT_EQ(run.status, 1) << r.message;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  }
}

// A file joined to itself after its M02 and split into the other units:
// each part must draw like the file alone, though the second part's
// apertures were already defined in the first.
class SplitRendering : public Rendering {};

TEST_P(SplitRendering, EachPartDrawsLikeTheFile) {
  SKIP_UNLESS_AT_HAND(GetParam());
  const std::string sample = gerber_path(GetParam());
  ASSERT_EQ(symlink(sample.c_str(), (dir_ + "/in.gbr").c_str()), 0);
  const std::string text = test_support::read_file(sample);
  test_support::write_file(dir_ + "/twice.gbr", text + text);
  const Format in = format_of(text);
  Variant split{"split", in, 0, 0, {}, ""};
  split.out.units = 1 - in.units;
  if (split.out.units == 1) {
    split.out.int_digits = std::min(in.int_digits + 1, 5);
  } else {
    split.out.dec_digits = std::min(in.dec_digits + 1, 6);
  }
  test_support::write_file(dir_ + "/split.CNV", environment_text(in, split));
  const ConvertRun run =
      run_convert(dir_, {"--batch", "split", "--action", "split", "--in", "twice.gbr"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string window = window_of(test_support::read_file(dir_ + "/report.cvt"));
  ASSERT_NE(window, "") << test_support::read_file(dir_ + "/report.cvt");
  ASSERT_FALSE(std::filesystem::exists(dir_ + "/split.03"));
  PngImage expected;
  ASSERT_TRUE(render("in.gbr", "", window, expected));
  for (const char* part : {"split.01", "split.02"}) {
    SCOPED_TRACE(part);
    PngImage output;
    ASSERT_TRUE(render(part, "", window, output));
    EXPECT_EQ(pixels_apart(expected, output), 0)
        << part << " differs from its input at" << where_apart(expected, output);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, SplitRendering,
                         ::testing::Values("copper_bottom.gbr", "l3_vcc.art", "TopCopper.gtl"));
INSTANTIATE_TEST_SUITE_P(Fixtures, SplitRendering, ::testing::ValuesIn(gerber_fixtures));

}  // namespace
}  // namespace test_support
