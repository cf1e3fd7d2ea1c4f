/*
 * Runs whole actions on short plots and compares the report, the output text, the host's messages
 * and the result flags with exact values. The cases cover a full table, a plot without data, a
 * failed file, a report that cannot be created and formats set in the environment. Most go through
 * the fixture's convert; the failed file runs one engine twice, to show that counts start afresh.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;

const std::string header =
    "\n\n  ---- CONVERT Report ----    Tue Jan 01 00:00:00 1970\n"
    "  --Input--                               --Output--\n";
const std::string dashes = "----------------------------------------\n";

TEST(ActionDriver, ReportWithTranscodedRow) {
  EngineFixture f;
  f.env.d_code_map[11] = 20;
  // Aperture 10: two horizontal traces, one vertical, one at 45 degrees and
  // one arc; aperture 11 (drawn as 20): one pad.
  f.convert("X1000D01*X2000*Y1000*X3000Y2000*G02X4000Y1000I0J1000*D11*G01X0Y0D03*");
  EXPECT_TRUE(f.result.files_ok);
  EXPECT_TRUE(f.result.report_written);
  // The arc steps by (1000,-1000), equal magnitudes, yet counts as other, since directions are
  // counted for G01 alone: 5 - 2 - 1 - 1 = 1.
  const std::string summary = "5 traces (H=2 V=1 45s=1 other=1), 1 pads in 1 file(s)";
  EXPECT_EQ(f.files.read("report.cvt"),
            header + "  in.pho                                  out.pho\n" + "\n" + summary + "\n" +
                "Plot corners: (0.000,0.000) --- (4.000,2.000) inches. Highest DC=11\n\n\n" +
                " D Code   Mapped to    Traces      Pads\n" + dashes +
                "  10                    5           0    \n" +
                "  11         20         0           1    \n" + dashes);
  EXPECT_EQ(f.host.message_lines, std::vector<std::string>{summary});
  EXPECT_EQ(f.engine->report.statistics.highest_d_code, 11);
}

TEST(ActionDriver, NoPlotData) {
  EngineFixture f;
  f.env.action = Action::inspect;
  // D02 makes neither trace nor pad, so the highest D Code stays 0 and no table is written.
  f.convert("X1000D02*Y5*");
  EXPECT_EQ(f.files.read("report.cvt"),
            header + "  in.pho                                  \n" + "No plot data!\n");
}

// The counts of a failed file stay in the report; its highest D Code is
// this action's, never one left over from an action before.
TEST(ActionDriver, FailedFileKeepsItsCounts) {
  EngineFixture f;
  f.files.write("in.pho", "D30*X1D01*");
  Engine engine(f.env, f.host, f.files);
  engine.run_action();
  EXPECT_EQ(engine.report.statistics.highest_d_code, 30);
  f.files.write("in.pho", "X1D01*G99*");
  EXPECT_FALSE(engine.run_action().files_ok);
  // This file selects no D Code, so its trace falls to 10; the 30 of the first run must be gone.
  EXPECT_EQ(engine.report.statistics.highest_d_code, 10);
  const std::string report = f.files.read("report.cvt");
  EXPECT_NE(report.find("  in.pho                                  out.pho\n"), std::string::npos);
  EXPECT_NE(report.find("1 traces (H=1 V=0 45s=0 other=0), 0 pads in 0 file(s)\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("  10                    1           0    \n"), std::string::npos);
}

TEST(ActionDriver, ReportThatCannotBeCreated) {
  EngineFixture f;
  f.files.report_refused = true;
  EXPECT_EQ(f.convert("X1D01*"), "*D10*X1D1*");
  EXPECT_TRUE(f.result.files_ok);
  EXPECT_FALSE(f.result.report_written);
  // One message only: later writes to the missing report return at once.
  EXPECT_EQ(f.host.messages, std::vector<std::string>{"\aCan't write file 'report.cvt'"});
  EXPECT_EQ(f.engine->report.summary_line(),
            "1 traces (H=1 V=0 45s=0 other=0), 0 pads in 1 file(s)");
}

TEST(ActionDriver, FormatsComeFromTheEnvironment) {
  EngineFixture f;
  f.env.in_block_end = 2;
  f.env.out_block_end = 3;
  f.env.in_format.int_digits = 3;
  f.env.in_format.dec_digits = 4;
  f.env.out_format.int_digits = 3;
  f.env.out_format.dec_digits = 2;
  f.env.out_format.zero_suppression = ZeroSuppression::all;
  f.env.output_options = option_xy;
  // 1234567 at four decimals is 123.4567, rounded to 123.46 at two. The line break inside Y5 0000
  // does not end the number: 50000 is 5.0000, padded to 00500. The unchanged D1 is not repeated.
  EXPECT_EQ(f.convert("X1234567D01\r\nY5\n0000\r"), "\nD10\nX12346Y00000D1\nX12346Y00500\n");
}

}  // namespace
}  // namespace convert
