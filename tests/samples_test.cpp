// Real photoplot files: each RS-274-D or RS-274-X sample converts in its own
// format, the converted file inspects to the same counts and corners, and a
// 2.4 file converted to 3.5 and back gives its original coordinates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/batch/file_list.h"
#include "convert/engine/engine.h"
#include "tests/support/gerber_samples.h"
#include "tests/support/test_directory.h"

namespace convert {
namespace {

// How a sample is read. Without the "%" option parameter blocks are dropped
// as comments. Regions (G36, G37) and two G codes in one block where one
// only sets a mode (G75G03) are read: nothing may be asked.
struct Sample {
  const char* file;
  int int_digits;
  int dec_digits;
  int zeros;  // 0 trailing omitted, 1 leading omitted, 2 every digit written
  Units units;
  bool d03_modal;
};

// Files with 6 decimals (4.6, 3.6) are read with 5 decimals and one more
// integer digit: with leading zeros omitted the integers read are the same,
// only their unit is ten times larger, which converting a file to its own
// format and inspecting it do not see.
const Sample samples[] = {
    {"l1.off", 2, 3, 1, Units::inch, false},
    {"d1.grb", 1, 3, 1, Units::inch, false},
    {"cd1r2.1_sieb0.off", 2, 4, 0, Units::inch, false},
    {"l1-3.grb", 2, 4, 0, Units::inch, false},
    {"cslk.gbx", 2, 3, 1, Units::inch, false},
    {"hellboard.front.gbr", 2, 4, 1, Units::inch, false},
    {"top-cop.gbx", 2, 4, 2, Units::inch, false},
    {"SE_SG_IF_V2.GTL", 2, 3, 1, Units::inch, false},
    {"rs232_cm.top", 3, 4, 2, Units::inch, false},
    {"1.grb", 2, 4, 1, Units::inch, false},
    {"artwork_1.grb", 3, 3, 1, Units::mm, false},
    {"EtchLayer2Bottom.gdo", 2, 4, 1, Units::inch, false},
    {"test-circular-interpolation-1.gbx", 2, 3, 1, Units::inch, false},
    {"Top.pho", 3, 5, 1, Units::inch, false},
    {"80101_0125_F200_L02.gdo", 2, 4, 1, Units::inch, false},
    {"MinnowMax_lyr1_GAF.art", 2, 5, 0, Units::inch, false},
    {"l3_vcc.art", 2, 5, 1, Units::inch, false},
    {"LimeSDR-QPCIe_1v2.GBL", 4, 4, 1, Units::mm, false},
    {"chibi_2024-B.Mask.gbr", 5, 5, 1, Units::mm, false},
    {"chibi_2024-F.SilkS.gbr", 5, 5, 1, Units::mm, false},
    {"Gerber_TopSilkLayer.GTO", 4, 5, 1, Units::inch, false},
    {"panel_Bottom.gbr", 5, 3, 1, Units::mm, false},
    {"Conductive-1.fph", 5, 5, 1, Units::mm, false},
    {"ZXINET.GTL", 4, 4, 1, Units::mm, true},
    {"combined.gtl", 2, 3, 1, Units::inch, false},
    {"IRNASIoTbank1.2.Top", 3, 5, 1, Units::inch, false},
    {"copper_bottom.gbr", 3, 4, 1, Units::mm, false},
    {"design_export.gto", 3, 3, 1, Units::mm, false},
    {"clockblock-F_SilkS.gbr", 3, 4, 1, Units::inch, false},
    {"arduino-uno.cmp", 2, 4, 1, Units::inch, false},
    {"single-quadrant-IV-to-I.gbr", 3, 4, 1, Units::inch, false},
    {"multi-quadrant-I-to-III.gbr", 3, 4, 1, Units::inch, false},
    {"TopCopper.gtl", 2, 4, 2, Units::inch, false},
};
// Left out: ekf.gap is the aperture table that goes with l1.off, not a
// photoplot file.

// The project's own files, read the same way (4.6 as 5.5).
const Sample fixtures[] = {
    {"fixtures/macros.gbr", 2, 4, 1, Units::inch, false},
    {"fixtures/regions_mm.gbr", 5, 5, 1, Units::mm, false},
    {"fixtures/quadrant_trailing.gbr", 2, 3, 0, Units::inch, false},
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class SampleHost : public EngineHost {
 public:
  ErrorAnswer ask_not_yes(const char* text) override {
    const std::string question = text;
    if (question.rfind("Invalid G code: ", 0) == 0) {
      ++invalid_g;
      return ErrorAnswer::ignore;
    }
    if (question.rfind("Doubly defined field: ", 0) == 0) {
      ++doubly_defined;
      return ErrorAnswer::ignore;
    }
    unexpected.push_back(question);
    return ErrorAnswer::give_up;
  }
  YesNo ask_yes_no(const char*) override { return YesNo::yes; }
  void post_message(const char* text) override { messages.emplace_back(text); }
  void post_status(const char*) override {}
  void show_message_line(const char*) override {}
  void post_warning(const char* text) override { warnings.emplace_back(text); }
  bool poll_break() override { return false; }

  std::size_t invalid_g = 0;
  std::size_t doubly_defined = 0;
  std::vector<std::string> unexpected;
  std::vector<std::string> messages;
  std::vector<std::string> warnings;
};

struct Counts {
  bool ok = false;
  std::size_t invalid_g = 0;
  std::size_t doubly_defined = 0;
  std::string summary;
  std::string corners;
  std::vector<long long> per_d_code;
  std::vector<std::string> warnings;
};

class Samples : public test_support::TestDirectory {
 protected:
  // Runs one action on input into output with the sample's format on both
  // sides, the output format changed by out_format when given.
  Counts run(const Sample& s, Action action, const char* input, const char* output,
             int out_int = -1, int out_dec = -1, int out_zeros = -1) {
    Environment e;
    e.in_format.int_digits = static_cast<uint8_t>(s.int_digits);
    e.in_format.dec_digits = static_cast<uint8_t>(s.dec_digits);
    e.in_format.zero_suppression =
        s.zeros == 0 ? ZeroSuppression::trailing : ZeroSuppression::leading;
    e.in_format.units = e.out_format.units = s.units;
    e.out_format.int_digits = static_cast<uint8_t>(out_int >= 0 ? out_int : s.int_digits);
    e.out_format.dec_digits = static_cast<uint8_t>(out_dec >= 0 ? out_dec : s.dec_digits);
    const int zeros = out_zeros >= 0 ? out_zeros : s.zeros;
    e.out_format.zero_suppression =
        zeros == 0 ? ZeroSuppression::trailing
                   : (zeros == 1 ? ZeroSuppression::leading : ZeroSuppression::all);
    e.d03_modal = s.d03_modal ? 1 : 0;
    e.action = action;
    std::snprintf(e.in_file_name, sizeof e.in_file_name, "%s", input);
    std::snprintf(e.out_file_name, sizeof e.out_file_name, "%s", output);

    SampleHost host;
    FileListService files(host);
    Engine engine(e, host, files);
    const ActionResult result = engine.run_action();
    for (const std::string& q : host.unexpected) ADD_FAILURE() << "asked: " << q;
    for (const std::string& m : host.messages) ADD_FAILURE() << "told: " << m;
    Counts counts;
    counts.invalid_g = host.invalid_g;
    counts.doubly_defined = host.doubly_defined;
    counts.ok = result.files_ok && result.report_written;
    counts.warnings = host.warnings;
    counts.summary = engine.report.summary_line();
    counts.corners = engine.report.corners_line();
    for (int d = 4; d < d_code_count; ++d) {
      counts.per_d_code.push_back(engine.report.statistics.trace_count[d]);
      counts.per_d_code.push_back(engine.report.statistics.pad_count[d]);
    }
    return counts;
  }

  // Each file converts in its own format, and the output inspects the same.
  template <std::size_t n>
  void convert_each_in_its_own_format(const Sample (&files)[n]) {
    for (const Sample& s : files) {
      SCOPED_TRACE(s.file);
      std::filesystem::remove("sample.gbr");
      ASSERT_EQ(symlink(test_support::gerber_path(s.file).c_str(), "sample.gbr"), 0);
      std::filesystem::remove("same.gbr");

      const std::string text = read_file("sample.gbr");
      const std::size_t regions = occurrences(text, "G36") + occurrences(text, "G37");

      const Counts converted = run(s, Action::convert, "sample.gbr", "same.gbr");
      EXPECT_TRUE(converted.ok);
      // Read without the option "%", as an RS-274-D file: the user of a file
      // in the Gerber format is told once.
      const std::vector<std::string> left_out = {
          "File 'sample.gbr' has %FS: its format and apertures are left out; --options % "
          "keeps them"};
      EXPECT_EQ(converted.warnings,
                text.find("%FS") != std::string::npos ? left_out : std::vector<std::string>{});
      EXPECT_EQ(converted.invalid_g + converted.doubly_defined, 0u);
      EXPECT_EQ(
          occurrences(read_file("same.gbr"), "G36") + occurrences(read_file("same.gbr"), "G37"),
          regions)
          << "regions are written through";
      const Counts original = run(s, Action::inspect, "sample.gbr", "unused.gbr");
      const Counts again = run(s, Action::inspect, "same.gbr", "unused.gbr");
      EXPECT_TRUE(original.ok);
      EXPECT_TRUE(again.ok);
      EXPECT_EQ(original.invalid_g + original.doubly_defined, 0u);
      EXPECT_EQ(again.invalid_g + again.doubly_defined, 0u) << "the converted file is clean";
      EXPECT_EQ(original.summary, converted.summary);
      EXPECT_EQ(again.summary, original.summary);
      EXPECT_EQ(again.corners, original.corners);
      EXPECT_TRUE(again.per_d_code == original.per_d_code);
      EXPECT_EQ(original.summary.find(" 0 traces"), std::string::npos) << original.summary;
    }
  }

  // A 2.4 file converted to 3.5 and back gives its original coordinates.
  template <std::size_t n>
  void convert_there_and_back(const Sample (&files)[n]) {
    for (const Sample& s : files) {
      if (s.int_digits != 2 || s.dec_digits != 4) continue;
      SCOPED_TRACE(s.file);
      for (const char* name : {"sample.gbr", "direct.gbr", "wide.gbr", "back.gbr"}) {
        std::filesystem::remove(name);
      }
      ASSERT_EQ(symlink(test_support::gerber_path(s.file).c_str(), "sample.gbr"), 0);
      EXPECT_TRUE(run(s, Action::convert, "sample.gbr", "direct.gbr").ok);
      EXPECT_TRUE(run(s, Action::convert, "sample.gbr", "wide.gbr", 3, 5, 1).ok);
      Sample wide = s;
      wide.int_digits = 3;
      wide.dec_digits = 5;
      wide.zeros = 1;
      const Counts back = run(wide, Action::convert, "wide.gbr", "back.gbr", 2, 4, s.zeros);
      EXPECT_TRUE(back.ok);
      ASSERT_FALSE(back.warnings.empty());
      EXPECT_EQ(back.warnings.back(),
                "Output has 4 decimals, input 5: points rounded to 0.0001 inch");
      const std::string direct = read_file("direct.gbr");
      EXPECT_GT(direct.size(), 100u);
      EXPECT_TRUE(read_file("back.gbr") == direct) << "2.4 -> 3.5 -> 2.4 differs";
      EXPECT_TRUE(read_file("wide.gbr") != direct);
    }
  }
};

TEST_F(Samples, EachConvertsInItsOwnFormatAndInspectsTheSame) {
  SKIP_WITHOUT_SAMPLES();
  convert_each_in_its_own_format(samples);
}

TEST_F(Samples, FixturesConvertInTheirOwnFormatAndInspectTheSame) {
  convert_each_in_its_own_format(fixtures);
}

TEST_F(Samples, TwoFourThroughThreeFiveGivesTheOriginalCoordinates) {
  SKIP_WITHOUT_SAMPLES();
  convert_there_and_back(samples);
}

TEST_F(Samples, FixtureThroughThreeFiveGivesTheOriginalCoordinates) {
  convert_there_and_back(fixtures);
}

}  // namespace
}  // namespace convert
