// An RS-274-D file with its CAM350 aperture table (the real l1.off and
// ekf.gap of the sample corpus, and a small pair of the project's own),
// converted by convert --batch --apertures into files of the Gerber format:
// each %ADD must be its table line, one for every D Code the file uses, and
// an independent viewer (gerbv) must draw the output like the input drawn
// with the table's apertures, transformed the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/run_convert.h"
#include "tests/support/samples.h"
#include "tests/support/test_support.h"

namespace test_support {
namespace {

struct GapAperture {
  char shape = 'C';   // C for ROUND, R for SQUARE
  double inch = 0.0;  // the size in mil, as inch
};

// The table read here on its own terms: code, shape and the size in mil.
std::map<int, GapAperture> gap_apertures(const std::string& text) {
  std::map<int, GapAperture> apertures;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    int code = 0;
    char shape[16] = "";
    double mil = 0.0;
    if (std::sscanf(line.c_str(), "D%d %15s %lf", &code, shape, &mil) != 3) continue;
    apertures[code] = {std::string(shape) == "SQUARE" ? 'R' : 'C', mil / 1000.0};
  }
  return apertures;
}

// The letters of a block, each with the signed number after it:
// "X-12Y5D01" gives X -12, Y 5, D 01.
std::vector<std::pair<char, std::string>> fields_of(const std::string& block) {
  std::vector<std::pair<char, std::string>> fields;
  for (size_t i = 0; i < block.size(); ++i) {
    if (block[i] < 'A' || block[i] > 'Z') continue;
    size_t end = i + 1;
    if (end < block.size() && (block[end] == '-' || block[end] == '+')) ++end;
    while (end < block.size() && std::isdigit(static_cast<unsigned char>(block[end]))) ++end;
    fields.emplace_back(block[i], block.substr(i + 1, end - i - 1));
    i = end - 1;
  }
  return fields;
}

// The D Codes the file selects: every D of 10 and above (D01 to D03 draw).
std::set<int> used_d_codes(const std::string& text) {
  std::set<int> codes;
  for (const auto& [letter, value] : fields_of(text)) {
    if (letter == 'D' && !value.empty() && std::stoi(value) >= 10) codes.insert(std::stoi(value));
  }
  return codes;
}

struct Definition {
  int code = 0;
  char shape = 0;
  std::vector<double> sizes;
};

// The %ADD blocks of a file of the Gerber format, in order.
std::vector<Definition> definitions_of(const std::string& text) {
  std::vector<Definition> definitions;
  for (size_t at = text.find("%ADD"); at != std::string::npos; at = text.find("%ADD", at + 1)) {
    const size_t end = text.find("*%", at);
    if (end == std::string::npos) break;
    Definition d;
    char shape[2] = "";
    int taken = 0;
    if (std::sscanf(text.c_str() + at, "%%ADD%d%1[A-Z],%n", &d.code, shape, &taken) < 2) continue;
    d.shape = shape[0];
    std::istringstream sizes(text.substr(at + taken, end - at - taken));
    for (std::string size; std::getline(sizes, size, 'X');) d.sizes.push_back(std::stod(size));
    definitions.push_back(d);
  }
  return definitions;
}

// The input with the table's apertures in front of it, written here from
// the table's own lines, in the input's format (2.3, leading, inch).
std::string reference_file(const std::map<int, GapAperture>& apertures, const std::string& plot) {
  std::string text = "%FSLAX23Y23*%%MOIN*%";
  char block[96];
  for (const auto& [code, a] : apertures) {
    if (a.shape == 'C') {
      std::snprintf(block, sizeof block, "%%ADD%dC,%.6f*%%", code, a.inch);
    } else {
      std::snprintf(block, sizeof block, "%%ADD%dR,%.6fX%.6f*%%", code, a.inch, a.inch);
    }
    text += block;
  }
  return text + plot;
}

// What a plot draws, in units of 0.1 mil: traces (aperture, from, to) and
// flashes (aperture, point), as sets: a draw of no length and a flash
// repeated on the spot add nothing to the picture.
struct Drawing {
  std::set<std::tuple<int, long, long, long, long>> traces;
  std::set<std::tuple<int, long, long>> flashes;
};

struct NumberFormat {
  int int_digits = 2;
  int dec_digits = 3;
  bool trailing = false;  // trailing zeros omitted
  double inch = 1.0;      // the length of a unit of the file in inch
};

double read_coordinate(const std::string& digits, const NumberFormat& f) {
  const bool negative = !digits.empty() && digits[0] == '-';
  std::string magnitude = digits.substr(negative || digits[0] == '+' ? 1 : 0);
  if (f.trailing) magnitude.resize(static_cast<size_t>(f.int_digits + f.dec_digits), '0');
  const double value = std::stod(magnitude) / std::pow(10.0, f.dec_digits) * f.inch;
  return negative ? -value : value;
}

// A plot of absolute X, Y, D blocks (modal coordinates and D function), its
// points turned clockwise by quarter_turns on the way; parameter blocks and
// G codes are passed over.
Drawing drawing_of(const std::string& text, const NumberFormat& f, int quarter_turns) {
  Drawing drawing;
  std::string blocks;
  bool parameter = false;
  for (char c : text) {
    if (c == '%')
      parameter = !parameter;
    else if (!parameter && c != '\0' && c != '\r' && c != '\n')
      blocks += c;
  }
  double x = 0.0, y = 0.0;
  int d_function = 2, aperture = 10;
  const auto point = [&](double px, double py) {
    for (int i = 0; i < quarter_turns; ++i) {
      const double turned_x = py;
      py = -px;
      px = turned_x;
    }
    return std::pair{std::lround(px * 10000.0), std::lround(py * 10000.0)};
  };
  std::istringstream stream(blocks);
  std::string block;
  while (std::getline(stream, block, '*')) {
    bool moved = false;
    double nx = x, ny = y;
    for (const auto& [letter, value] : fields_of(block)) {
      if (value.empty()) continue;
      if (letter == 'X') nx = read_coordinate(value, f), moved = true;
      if (letter == 'Y') ny = read_coordinate(value, f), moved = true;
      if (letter == 'D') {
        const int d = std::stoi(value);
        if (d >= 10)
          aperture = d;
        else
          d_function = d, moved = true;
      }
    }
    if (!moved) continue;
    const auto from = point(x, y);
    const auto to = point(nx, ny);
    if (d_function == 1 && from != to) {
      drawing.traces.emplace(aperture, from.first, from.second, to.first, to.second);
    }
    if (d_function == 3) drawing.flashes.emplace(aperture, to.first, to.second);
    x = nx;
    y = ny;
  }
  return drawing;
}

struct Variant {
  const char* name;
  std::vector<std::string> options;
  NumberFormat out;
  int quarter_turns;  // clockwise
  bool mm;
};

// A plot in 2.3, leading zeros omitted, inch, and its table, as l1.off and
// ekf.gap in the test's directory, with what they hold at least.
struct RescuePair {
  std::string plot;
  std::string table;
  size_t table_size;
  size_t used;
  size_t traces;
  size_t flashes;
  long long dark;  // pixels gerbv draws
};

class LegacyRescue : public ::testing::Test {
 protected:
  void link(const RescuePair& pair) {
    ASSERT_EQ(symlink(pair.plot.c_str(), (dir_ + "/l1.off").c_str()), 0);
    ASSERT_EQ(symlink(pair.table.c_str(), (dir_ + "/ekf.gap").c_str()), 0);
  }
  void rescue(const RescuePair& pair);
  bool render(const std::string& file, PngImage& image) {
    std::string error;
    if (!gerbv_picture(dir_, file, "", image, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  }

  test_support::TemporaryDirectory temporary_{"photoplot-legacy"};
  const std::string dir_ = temporary_.path();
};

// clang-format off
const RescuePair real_pair{test_support::sample_path("l1.off"), test_support::sample_path("ekf.gap"),
                           199, 41, 5001, 3001, 100001};
// clang-format on
const RescuePair own_pair{SOURCE_DIR "/tests/fixtures/legacy.pho",
                          // clang-format off
                          SOURCE_DIR "/tests/fixtures/legacy.gap", 5, 5, 8, 11, 2000};
// clang-format on

TEST_F(LegacyRescue, TheRealPairBecomesGerberFilesThatDrawLikeTheInput) {
  SKIP_WITHOUT_SAMPLES();
  rescue(real_pair);
}

TEST_F(LegacyRescue, OurOwnPairBecomesGerberFilesThatDrawLikeTheInput) { rescue(own_pair); }

void LegacyRescue::rescue(const RescuePair& pair) {
  link(pair);
  const std::string plot = test_support::read_file(dir_ + "/l1.off");
  const std::map<int, GapAperture> table =
      gap_apertures(test_support::read_file(dir_ + "/ekf.gap"));
  const std::set<int> used = used_d_codes(plot);
  ASSERT_GE(used.size(), pair.used);
  ASSERT_EQ(table.size(), pair.table_size);
  test_support::write_file(dir_ + "/reference.gbr", reference_file(table, plot));

  PngImage expected;
  ASSERT_TRUE(render("reference.gbr", expected));
  const Drawing input = drawing_of(plot, {2, 3, false, 1.0}, 0);
  ASSERT_GE(input.traces.size(), pair.traces);
  ASSERT_GE(input.flashes.size(), pair.flashes);

  const Variant variants[] = {
      {"inch", {"--out-format", "2.4,leading,absolute,inch"}, {2, 4, false, 1.0}, 0, false},
      {"mm", {"--out-format", "3.3,trailing,absolute,mm"}, {3, 3, true, 1.0 / 25.4}, 0, true},
      {"turned",
       {"--out-format", "2.3,leading,absolute,inch", "--rotate", "90"},
       {2, 3, false, 1.0},
       1,
       false},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const std::string out = std::string(v.name) + ".gbr";
    std::vector<std::string> arguments = {
        "--batch",     "--in",   "l1.off", "--out", out, "--in-format", "2.3,leading,absolute,inch",
        "--apertures", "ekf.gap"};
    arguments.insert(arguments.end(), v.options.begin(), v.options.end());
    const ConvertRun run = run_convert(dir_, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = test_support::read_file(dir_ + "/" + out);
    EXPECT_EQ(text.rfind(v.mm ? "%FSTAX33Y33*%%MOMM*%%ADD" : "%FSLAX2", 0), 0u)
        << text.substr(0, 40);

    // One %ADD for each D Code used, each its ekf.gap line.
    std::set<int> defined;
    const std::vector<Definition> definitions = definitions_of(text);
    for (const Definition& d : definitions) {
      SCOPED_TRACE("D" + std::to_string(d.code));
      defined.insert(d.code);
      const auto line = table.find(d.code);
      ASSERT_NE(line, table.end());
      EXPECT_EQ(d.shape, line->second.shape);
      ASSERT_EQ(d.sizes.size(), line->second.shape == 'R' ? 2u : 1u);
      for (const double size : d.sizes) {
        EXPECT_NEAR(size / (v.mm ? 25.4 : 1.0), line->second.inch, 1e-6);
      }
    }
    EXPECT_EQ(definitions.size(), defined.size()) << "a D Code defined twice";
    EXPECT_EQ(defined, used);

    // The same traces and flashes with the same apertures, turned as told.
    const Drawing turned_input = drawing_of(plot, {2, 3, false, 1.0}, v.quarter_turns);
    const Drawing output = drawing_of(text, v.out, 0);
    EXPECT_TRUE(output.traces == turned_input.traces);
    EXPECT_TRUE(output.flashes == turned_input.flashes);

    // gerbv draws it, like the input with the table's apertures. A turned
    // picture is compared by its coordinates only: gerbv smooths the edges
    // of a picture it turns itself differently.
    PngImage drawn;
    ASSERT_TRUE(render(out, drawn));
    long long dark = 0;
    for (uint32_t p : drawn.pixels) dark += p != drawn.pixels[0];
    EXPECT_GE(dark, pair.dark) << "the output draws next to nothing";
    if (v.quarter_turns == 0) {
      EXPECT_EQ(pixels_apart(expected, drawn), 0) << out << " differs from the input";
    }
  }
}

// A table the converter cannot read stops the run before any file is
// written, the report included; Inspect names what does not fit.
TEST_F(LegacyRescue, BadTablesTouchNothingAndInspectChecksThePair) {
  SKIP_WITHOUT_SAMPLES();
  link(real_pair);
  struct Case {
    const char* table;
    const char* message;
  };
  const Case cases[] = {
      {"units inch\nD10 C 0.004\nD11 X 0.01\n",
       "table.apt line 3: Unknown shape. Line=D11 X 0.01\n"},
      {"units inch\nD10 R\n", "table.apt line 2: Missing aperture size. Line=D10 R\n"},
      {"units mm\nD10 C 0.1\nD10 C 0.2\n",
       "table.apt line 3: D Code defined twice (line 2). Line=D10 C 0.2\n"},
      {"\x1f\x8b\x08\x00gzip", "table.apt line 1: Not a text file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test_support::write_file(dir_ + "/table.apt", c.table);
    const ConvertRun run = run_convert(dir_, {"--batch", "--quiet", "--in", "l1.off", "--out",
                                              "out.gbr", "--apertures", "table.apt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.gbr"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/report.cvt"));
  }

  test_support::write_file(dir_ + "/table.apt", "units inch\nD10 C 0.004\nD11 C 0.006\nD9 C 1\n");
  const ConvertRun inspect = run_convert(dir_, {"--batch", "--quiet", "--in", "l1.off",
                                                "--apertures", "table.apt", "--action", "inspect"});
  EXPECT_EQ(inspect.status, 1);
  EXPECT_EQ(inspect.err.rfind("No aperture in 'table.apt' for D Codes 12 13 14 17 18 21 ", 0), 0u)
      << inspect.err;
  const std::string report = test_support::read_file(dir_ + "/report.cvt");
  EXPECT_NE(report.find(" 381 383\n  Apertures of 'table.apt' never used: 9\n"), std::string::npos)
      << report;
}

}  // namespace
}  // namespace test_support
