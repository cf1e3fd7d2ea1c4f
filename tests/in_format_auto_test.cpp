// convert --batch --in-format auto on every sample in the Gerber format:
// each converts exactly as with the format its own %FS and %MO declare and
// the option "%", given by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/gerber_samples.h"
#include "tests/support/run_convert.h"
#include "tests/support/test_directory.h"

namespace {

// One row drives one test. The format string gives integer and decimal digits, the zeros omitted,
// absolute coordinates and the unit: "2.4,T,A,inch" is two digits before the point, four after,
// trailing zeros omitted.
struct Sample {
  const char* file;
  const char* format;  // as declared, for --in-format
  // Adds --d03-modal to both runs alike, so the flag itself can't make their outputs differ.
  bool d03_modal;
};

// l1.off (no %FS) and ekf.gap (an aperture table) are not in the Gerber format.
const Sample samples[] = {
    {"d1.grb", "1.3,L,A,inch", false},
    {"cd1r2.1_sieb0.off", "2.4,T,A,inch", false},
    {"l1-3.grb", "2.4,T,A,inch", false},
    {"cslk.gbx", "2.3,L,A,inch", false},
    {"hellboard.front.gbr", "2.4,L,A,inch", false},
    {"top-cop.gbx", "2.4,L,A,inch", false},  // no zero letter, every digit written
    {"SE_SG_IF_V2.GTL", "2.3,L,A,inch", false},
    {"rs232_cm.top", "3.4,L,A,inch", false},
    {"1.grb", "2.4,L,A,inch", false},
    {"artwork_1.grb", "3.3,L,A,mm", false},
    {"EtchLayer2Bottom.gdo", "2.4,L,A,inch", false},
    {"test-circular-interpolation-1.gbx", "2.3,L,A,inch", false},
    {"Top.pho", "3.5,L,A,inch", false},
    {"80101_0125_F200_L02.gdo", "2.4,L,A,inch", false},
    {"MinnowMax_lyr1_GAF.art", "2.5,T,A,inch", false},
    {"l3_vcc.art", "2.5,L,A,inch", false},
    {"LimeSDR-QPCIe_1v2.GBL", "4.4,L,A,mm", false},
    {"chibi_2024-B.Mask.gbr", "4.6,L,A,mm", false},
    {"chibi_2024-F.SilkS.gbr", "4.6,L,A,mm", false},
    {"Gerber_TopSilkLayer.GTO", "3.6,L,A,inch", false},
    {"panel_Bottom.gbr", "5.3,L,A,mm", false},
    {"Conductive-1.fph", "4.6,L,A,mm", false},
    {"ZXINET.GTL", "4.4,L,A,mm", true},
    {"combined.gtl", "2.3,L,A,inch", false},
    {"IRNASIoTbank1.2.Top", "3.5,L,A,inch", false},
    {"copper_bottom.gbr", "3.4,L,A,mm", false},
    {"design_export.gto", "3.3,L,A,mm", false},
    {"clockblock-F_SilkS.gbr", "3.4,L,A,inch", false},
    {"arduino-uno.cmp", "2.4,L,A,inch", false},
    {"single-quadrant-IV-to-I.gbr", "3.4,L,A,inch", false},
    {"multi-quadrant-I-to-III.gbr", "3.4,L,A,inch", false},
    {"TopCopper.gtl", "2.4,L,A,inch", false},  // D: no zeros omitted
};

const Sample fixtures[] = {
    {"fixtures/macros.gbr", "2.4,L,A,inch", false},
    {"fixtures/regions_mm.gbr", "4.6,L,A,mm", false},
    {"fixtures/quadrant_trailing.gbr", "2.3,T,A,inch", false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Sample.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.file; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from TestDirectory.
class InFormatAuto : public test_support::TestDirectory,
                     public ::testing::WithParamInterface<Sample> {};

TEST_P(InFormatAuto, ConvertsTheSampleAsItsDeclaredFormatDoes) {
  const Sample& s = GetParam();
  SKIP_UNLESS_AT_HAND(s.file);
  // The link is made relative to the current directory while convert is handed directory_, so the
  // two must be the same place.
  ASSERT_EQ(symlink(test_support::gerber_path(s.file).c_str(), "sample.gbr"), 0);
  // The two runs differ only in the input format, the output name and the "%" option; a difference
  // in the results therefore comes from how the format was found.
  auto convert = [&](const char* format, const char* out) {
    // clang-format off
    std::vector<std::string> arguments{"--batch",      "--in",         "sample.gbr",
                                       "--out",        out,            "--in-format",
                                       format,         "--out-format", "3.5,leading,absolute,inch",
                                       "--ignore-errors", "--quiet"};
    // clang-format on
    if (s.d03_modal) arguments.push_back("--d03-modal");
    // auto keeps the file's parameters by itself: the option "%".
    if (std::string(format) != "auto") arguments.insert(arguments.end(), {"--options", "%"});
    return test_support::run_convert(directory_.string(), arguments);
  };
  // The baseline. Its failure ends the test, since the comparisons below would mean nothing
  // without it.
  const test_support::ConvertRun declared = convert(s.format, "declared.gbr");
  ASSERT_EQ(declared.status, 0) << declared.err;
  const test_support::ConvertRun automatic = convert("auto", "auto.gbr");
  EXPECT_EQ(automatic.status, 0) << automatic.err;
  // Holds only while the printed text names neither the output file nor the input format, which
  // differ between the runs.
  EXPECT_EQ(automatic.out, declared.out);
  const std::string output = read_file("auto.gbr");
  // Keeps two empty or nearly empty outputs from passing as equal.
  EXPECT_GT(output.size(), 40u);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print both files whole.
  EXPECT_TRUE(output == read_file("declared.gbr")) << "the outputs differ";
}

// GoogleTest accepts only letters, digits and underscores here, and no name twice in an
// instantiation: "top-cop.gbx" becomes "top_cop_gbx", so a "top_cop.gbx" beside it would clash.
std::string test_name(const ::testing::TestParamInfo<Sample>& info) {
  std::string name;
  for (const char* c = info.param.file; *c != '\0'; ++c) {
    name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Samples, InFormatAuto, ::testing::ValuesIn(samples), test_name);
INSTANTIATE_TEST_SUITE_P(Fixtures, InFormatAuto, ::testing::ValuesIn(fixtures), test_name);

}  // namespace
