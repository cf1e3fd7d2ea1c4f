#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "convert/engine/message_text.h"
#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;
using test_support::Files;

// Default formats unless said otherwise: input text to output text.
TEST(ConversionRun, BlockTable) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"D11*", "*"},  // selects, writes nothing
      {"D11*X100D01*", "*D11*X100D1*"},
      {"X100Y100D02*D03*", "*D10*X100Y100D2*D3*"},  // D03 alone flashes here
      {"X100Y100D02*D11*", "*D10*X100Y100D2*"},     // D11 alone never flashes
      {"G54D11*X100D01*", "*D11*X100D1*"},
      {"G54D10X100*D01*", "*D10*X100D1*"},  // the X is stored, not acted on
      {"G55X100D03*", "*D10*X100D3*"},
      {"G00X100*G1Y100D01*", "*D10*X100D2*Y100D1*"},
      {"X100D01M02*", "*D10*X100D1*M02*"},
      {"X100D01*M30*", "*D10*X100D1*M02*"},
      {"G91*X10D01*X10*", "*G90*D10*X10D1*X20*"},
      {"X100D02*G91*G90*Y100D01*", "*D10*X100D2*G90*G90*Y100D1*"},
      {"G74*G75*", "*G74*G75*"},
      {"X100D01*M64*X50D01*", "*D10*X100D1*X150*"},  // the point becomes the origin
      {"D11*X100D01*M02*X200D01*", "*D11*X100D1*M02*D10*X200D1*"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    EXPECT_EQ(f.convert(c.input), c.output) << c.input;
    EXPECT_TRUE(f.result.files_ok) << c.input;
    EXPECT_TRUE(f.host.questions.empty()) << c.input;
  }
}

// Regions: written through whatever the options and the map; their contours
// are no traces. The aperture in force before the region is written before it.
TEST(ConversionRun, Regions) {
  // clang-format off
  struct Case { uint8_t options; int16_t map11; const char* input; const char* output; };
  // clang-format on
  const Case cases[] = {
      {0, 11, "D11*G36*X100D02*X200D01*Y100*G37*X300D01*", "*D11*G36*X100D2*X200D1*Y100*G37*X300*"},
      {option_arcs, 0, "D11*G36*X100D02*X200D01*G37*D10*X300D01*",
       "*G36*X100D2*X200D1*G37*D10*X300D1*"},
      {0, 11, "G01G36*X100D02*X200D01*G37*", "*D10*G36*X100D2*X200D1*G37*"},
      {0, 11, "G36*D11*X100D02*X200D01*G37*X300D01*", "*D10*G36*X100D2*X200D1*G37*D11*X300D1*"},
      // The contour's D01s exposed nothing: a D01 where it ended is a dot.
      {0, 11, "D11*G36*X100D02*X200D01*Y100*X100Y0*G37*D02*D01*",
       "*D11*G36*X100D2*X200D1*Y100*X100Y0*G37*D1*"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.output_options = c.options;
    f.env.d_code_map[11] = c.map11;
    EXPECT_EQ(f.convert(c.input), c.output) << c.input;
    EXPECT_TRUE(f.result.files_ok) << c.input;
    EXPECT_TRUE(f.host.questions.empty()) << c.input;
  }
  EngineFixture f;
  f.convert("D11*G36*X100D02*X200D01*Y100*G37*X300D01*");
  EXPECT_EQ(f.engine->report.statistics.trace_count[11], 1) << "only the trace after the region";
}

// Gerber-format files with "%" on: the format, units and apertures follow
// the output; a G70 is written for the output's units.
TEST(ConversionRun, GerberFormatParameters) {
  EngineFixture f;
  f.env.output_options = option_comments;
  f.env.in_format.int_digits = 2;
  f.env.in_format.dec_digits = 4;
  f.env.out_format.int_digits = 3;
  f.env.out_format.dec_digits = 3;
  f.env.out_format.units = Units::mm;
  f.env.d_code_map[10] = 22;
  EXPECT_EQ(f.convert("%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%G70*D10*G75G03X10000Y0I5000J0D01*M02*"),
            "**%FSLAX33Y33*%*%MOMM*%*%ADD22C,0.254*%G71*G75*D22*G3X25400I12700D1*M02*");
  EXPECT_TRUE(f.result.files_ok);

  // A file that states no units is in inches: a millimetre output says so
  // before its apertures, or before its first block.
  EngineFixture plain;
  plain.env.output_options = option_comments;
  plain.env.out_format.units = Units::mm;
  EXPECT_EQ(plain.convert("%FSLAX23Y23*%%IPPOS*%%ADD10C,0.01*%D10*X1000D01*"),
            "**%FSLAX23Y23*%*%IPPOS*%%MOMM*%*%ADD10C,0.254*%D10*X25400D1*");
  EXPECT_EQ(plain.convert("%FSLAX23Y23*%X1000D02*"), "**%FSLAX23Y23*%%MOMM*%X25400D2*");
}

// A file's %FS after its first blocks: the D10 it selected before stays
// selected, as any reader keeps it; the D10 a file of the old kind starts
// with does not.
TEST(ConversionRun, AnApertureSelectedBeforeTheFormatStaysSelected) {
  for (const char* select : {"D10*", "G54D10*"}) {
    SCOPED_TRACE(select);
    EngineFixture f;
    f.env.output_options = option_comments;
    const std::string output =
        f.convert(std::string(select) + "%FSLAX23Y23*%%ADD10C,0.01*%X1000D01*M02*");
    EXPECT_NE(output.find("D10*X1000D1*"), std::string::npos) << output;
    EXPECT_EQ(f.engine->report.statistics.trace_count[10], 1) << output;
    EXPECT_TRUE(f.result.files_ok) << output;
    EXPECT_EQ(f.result.files_verified, 1) << output;
  }
  EngineFixture f;
  f.env.output_options = option_comments;
  const std::string output = f.convert("%FSLAX23Y23*%%ADD10C,0.01*%X1000D01*M02*");
  EXPECT_EQ(output.find("D10*X"), std::string::npos) << output;
  EXPECT_EQ(f.engine->report.statistics.total_traces, 0) << output;
}

// A parameter that cannot be rewritten fails the file with its text quoted,
// and nothing of it is written.
TEST(ConversionRun, BadParameterBlocks) {
  struct Case {
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      {"X1D01*%FSLQX23Y23*%X2D01*", "\aError at char 6: Bad parameter block. Block=%FSLQX23Y23*%"},
      {"%ADD10C,1*%%ADD11R,1X2*%",
       "\aError at char 11: Two different apertures for one D Code. Block=%ADD11R,1X2*%"},
      {"%ADD181C,.031*X.015%",
       "\aError at char 19: Parameter can't be converted. Block=%ADD181C,.031*X.015%"},
      // An aperture whose definition cannot be read fails the file once used.
      {"%ADD12C,A*%%ADD13C,1*%D13*X1D03*D12*X2D03*",
       "\aError at char 41: Bad parameter block. Block=%ADD12C,A*%"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.output_options = option_comments;
    f.env.d_code_map[11] = 10;
    const std::string written = f.convert(c.input);
    EXPECT_FALSE(f.result.files_ok) << c.input;
    ASSERT_EQ(f.host.messages.size(), 1u) << c.input;
    EXPECT_EQ(f.host.messages[0], c.message);
    EXPECT_EQ(written.find("%FSLQ"), std::string::npos) << written;
    EXPECT_EQ(written.find("ADD11"), std::string::npos) << written;
    EXPECT_EQ(written.find("X.015"), std::string::npos) << written;
  }
}

// A refused parameter whose error is ignored is written as it came, whole:
// cut apart or partly rewritten it would say something else.
TEST(ConversionRun, IgnoredParameterIsCopiedWhole) {
  EngineFixture f;
  f.env.output_options = option_comments;
  f.env.out_format.units = Units::mm;
  f.host.default_answer = 0;
  const std::string written = f.convert("%FSLAX23Y23*%%ADD13PD10*AMX*G75*%%MIA1B0*%X1000D02*M02*");
  EXPECT_TRUE(f.result.files_ok);
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0], "Parameter can't be converted: %ADD13PD10*AMX*G75*% Ignore");
  EXPECT_NE(written.find("%ADD13PD10*AMX*G75*%"), std::string::npos) << written;
  // The next one is carried as ever.
  EXPECT_NE(written.find("%MIA1B0*%"), std::string::npos) << written;
}

TEST(ConversionRun, DeletedAperture) {
  EngineFixture f;
  f.env.d_code_map[11] = 0;
  EXPECT_EQ(f.convert("X100D02*D11*X200D01*X250D03*D10*X300D01*"), "*D10*X100D2*X300D1*");
  EXPECT_EQ(f.engine->report.statistics.trace_count[11], 0);
  EXPECT_EQ(f.engine->report.statistics.trace_count[10], 1);
}

// Blocks the run refuses: the question, and with "yes" what is written.
TEST(ConversionRun, RefusedBlocks) {
  struct Case {
    const char* input;
    const char* question;
    const char* output;
  };
  const Case cases[] = {
      {"G54*X100D01*", "Invalid D code: G54* Ignore", "*D10*X100D1*"},
      {"G99*X100D01*", "Invalid G code: G99* Ignore", "*D10*X100D1*"},
      {"X100Y100D11*X5D01*", "Invalid D code: X100Y100D11* Ignore", "*D10*X5Y100D1*"},
      {"M05*X100D01*", "Bad block: M05* Ignore", "*D10*X100D1*"},
      {"G99M02*X1D01*", "Invalid G code: G99M02* Ignore", "*D10*X1D1*"},  // M not handled
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.host.default_answer = 0;
    EXPECT_EQ(f.convert(c.input), c.output) << c.input;
    ASSERT_EQ(f.host.questions.size(), 1u) << c.input;
    EXPECT_EQ(f.host.questions[0], c.question);
    EXPECT_TRUE(f.result.files_ok) << c.input;

    EngineFixture refused;
    refused.convert(c.input);
    EXPECT_FALSE(refused.result.files_ok) << c.input;
    ASSERT_EQ(refused.host.messages.size(), 1u) << c.input;
    EXPECT_EQ(refused.host.messages[0].rfind("\aError at char ", 0), 0u) << c.input;
  }
}

TEST(ConversionRun, ErrorLine) {
  EngineFixture f;
  f.convert("X1*G01Q5X1*X2*");
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_EQ(f.host.messages[0], "\aError at char 7: Bad block. Block=G01Q?5X1*");
  EXPECT_EQ(f.engine->run.file_error, ErrorCode::bad_block);
  EXPECT_EQ(f.files.closed, std::vector<std::string>{"out.pho:3"});
}

TEST(ConversionRun, OffsetsAndInputModes) {
  // clang-format off
  struct Case { CoordinateMode mode; float x_off, y_off; const char* input; const char* output; };
  // clang-format on
  const Case cases[] = {
      {CoordinateMode::incremental, 1.0f, 0.5f, "X100D02*X100D01*Y-100*",
       "*D10*X1100Y500D2*X1200D1*Y400*"},
      {CoordinateMode::absolute, 1.0f, 0.0f, "X100D02*G91*X50D01*G90*Y100D01*",
       "*D10*X1100D2*G90*X1150D1*G90*Y100*"},
      {CoordinateMode::absolute, 1.0f, 0.5f, "X100D02*M64*X100Y100D01*",
       "*D10*X1100Y500D2*X1200Y600D1*"},
      {CoordinateMode::incremental, 0.0f, 0.0f, "X10D01*X10*Y-5*", "*D10*X10D1*X20*Y-5*"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.in_format.coordinate_mode = c.mode;
    f.env.x_offset = c.x_off;
    f.env.y_offset = c.y_off;
    EXPECT_EQ(f.convert(c.input), c.output) << c.input;
  }
}

// The input units of G70 and G71 restart the position and the scales.
TEST(ConversionRun, UnitsChangeMidFile) {
  EngineFixture f;
  f.env.in_format.units = Units::mm;
  EXPECT_EQ(f.convert("X2540D01*G70*X1000D01*G71*X2540D01*"), "*D10*X100D1*X1000*X100*");
}

TEST(ConversionRun, SplitAfterEndOfPlot) {
  EngineFixture f;
  f.env.action = Action::split;
  f.convert("D11*X100D01*M02*X200D01*M02*");
  EXPECT_TRUE(f.result.files_ok);
  EXPECT_EQ(f.files.read("out.01"), "*D11*X100D1*M02*");
  EXPECT_EQ(f.files.read("out.02"), "D10*X200D1*M02*");
  EXPECT_FALSE(f.files.exists("out.03"));
  const std::string report = f.files.read("report.cvt");
  EXPECT_NE(report.find("  in.pho" + std::string(34, ' ') + "out.01\n" + std::string(42, ' ') +
                        "out.02\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(f.engine->report.statistics.file_count, 1);
}

// Each part of a Split of a Gerber-format file is a file of its own: it
// states again the format, units, macros, apertures and the polarity in
// force, and the arc mode the rest is read in.
TEST(ConversionRun, SplitOfAGerberFormatFile) {
  EngineFixture f;
  f.env.action = Action::split;
  f.env.output_options = option_comments;
  f.env.out_format.units = Units::mm;
  f.env.d_code_map[10] = 22;
  f.convert(
      "%FSLAX23Y23*%%MOIN*%%AMDOT*1,1,$1,0,0*%%ADD10C,0.01*%%ADD11DOT,0.02*%"
      "D10*X100D01*%LPC*%M02*"
      "%ADD12C,0.03*%D11*X200D03*M02*"
      "D12*X300D03*M02*");
  EXPECT_TRUE(f.result.files_ok);
  EXPECT_EQ(f.files.read("out.01"),
            "**%FSLAX23Y23*%*%MOMM*%*%AMDOT*1,1,$1x25.4,0,0*%*%ADD22C,0.254*%*%ADD11DOT,0.02*%"
            "D22*X2540D1**%LPC*%M02*");
  const std::string head =
      "%FSLAX23Y23*%*%MOMM*%*%AMDOT*1,1,$1x25.4,0,0*%*%ADD22C,0.254*%*%ADD11DOT,0.02*%*";
  EXPECT_EQ(f.files.read("out.02"), head + "%LPC*%*G74*" + "*%ADD12C,0.762*%D11*X5080D3*M02*");
  EXPECT_EQ(f.files.read("out.03"), head + "%ADD12C,0.762*%*%LPC*%*G74*D12*X7620D3*M02*");

  // The parts share their apertures: a later part cannot define one otherwise.
  EngineFixture other;
  other.env.action = Action::split;
  other.env.output_options = option_comments;
  other.convert("%FSLAX23Y23*%%ADD10C,0.01*%D10*X100D01*M02*%ADD10C,0.02*%D10*X200D01*M02*");
  EXPECT_FALSE(other.result.files_ok);
  ASSERT_EQ(other.host.messages.size(), 1u);
  EXPECT_NE(other.host.messages[0].find("Two different apertures for one D Code"),
            std::string::npos);
}

TEST(ConversionRun, InspectWritesNothing) {
  const char* input = "X100D02*G02X200Y100I100J0D01*X300D03*";
  EngineFixture convert;
  convert.convert(input);
  EngineFixture inspect;
  inspect.env.action = Action::inspect;
  inspect.env.rotation.degrees = 90.0;
  classify_rotation(inspect.env);
  inspect.env.x_offset = 5.0f;
  inspect.env.output_options = option_arcs;
  inspect.convert(input);
  EXPECT_FALSE(inspect.files.exists("out.pho"));
  EXPECT_TRUE(inspect.result.files_ok);
  EXPECT_EQ(inspect.engine->report.summary_line(), convert.engine->report.summary_line());
  EXPECT_EQ(inspect.engine->report.corners_line(), convert.engine->report.corners_line());
  EXPECT_EQ(inspect.host.statuses.at(0), "Inspecting file 'in.pho'");
  EXPECT_EQ(convert.host.statuses.at(0), "Converting file 'in.pho' to file 'out.pho'");
}

// Inspect reads its plain blocks straight from the buffer; Convert writes
// each: they count, measure and question a long file alike, the digits
// shifted or not, with a step too large among the plain blocks.
TEST(ConversionRun, InspectCountsPlainBlocksAsConvertDoes) {
  std::string input = "G90*D10*";
  for (int i = 0; i < 20000; ++i) {
    input += "X" + std::to_string(i * 7919 % 200000);
    if (i % 3) input += "Y" + std::to_string(i * 31 % 150000);
    if (i % 4 == 0) input += "D0" + std::to_string(1 + i % 3);
    input += i % 2 ? "*\r\n" : "*";
    if (i % 97 == 0) input += "D" + std::to_string(10 + i % 5) + "*";
    if (i % 101 == 0) input += "G03X5Y5I5J0D01*G01*";
    if (i == 19990) input += "X2000000000*X-2000000000*";  // a step beyond 32 bits
  }
  input += "M02*";
  for (const int out_decimals : {5, 4}) {
    SCOPED_TRACE(out_decimals);
    EngineFixture convert;
    EngineFixture inspect;
    inspect.env.action = Action::inspect;
    for (EngineFixture* f : {&convert, &inspect}) {
      f->env.in_format.int_digits = 5;
      f->env.in_format.dec_digits = 5;
      f->env.out_format.int_digits = 6;
      f->env.out_format.dec_digits = static_cast<uint8_t>(out_decimals);
      f->host.default_answer = 0;
      f->convert(input);
    }
    EXPECT_EQ(inspect.engine->report.summary_line(), convert.engine->report.summary_line());
    EXPECT_EQ(inspect.engine->report.corners_line(), convert.engine->report.corners_line());
    EXPECT_EQ(inspect.host.questions, convert.host.questions);
    EXPECT_EQ(inspect.host.messages, convert.host.messages);
    // Shifted a digit to the right, the step fits.
    if (out_decimals == 5) {
      ASSERT_EQ(convert.host.messages.size(), 1u);
      EXPECT_NE(convert.host.messages[0].find("Block=X-2000000000*"), std::string::npos)
          << convert.host.messages[0];
    }
    EXPECT_EQ(inspect.result.files_ok, out_decimals != 5);
  }
}

TEST(ConversionRun, InspectStillFailsOnNumbersTooLarge) {
  EngineFixture f;
  f.env.action = Action::inspect;
  f.env.out_format.zero_suppression = ZeroSuppression::trailing;
  f.env.in_format.int_digits = 3;
  f.convert("X123456D01*");
  EXPECT_FALSE(f.result.files_ok);
}

TEST(ConversionRun, WriteErrorsFailTheFile) {
  // Small enough for the final flush, and large enough to fill the buffer.
  const std::string small = "X100D01*";
  std::string large_text;
  for (int i = 0; i < 20000; ++i) large_text += "X" + std::to_string(i % 2 ? 100 : 200) + "D01*";
  const std::string& large = large_text;
  for (const std::string* input : {&small, &large}) {
    EngineFixture f;
    f.files.disk_full = true;
    f.convert(*input);
    EXPECT_FALSE(f.result.files_ok);
    EXPECT_EQ(f.engine->report.statistics.file_count, 0);
    EXPECT_EQ(f.files.closed, std::vector<std::string>{"out.pho:5"});
    ASSERT_EQ(f.host.messages.size(), 1u) << "one message per failure";
    const std::string& m = f.host.messages[0];
    if (input == &small) {
      EXPECT_EQ(m, "\aDisk write error (Disk full, etc.)");
    } else {
      EXPECT_EQ(m.rfind("\aError at char ", 0), 0u) << m;
      EXPECT_NE(m.find(": Disk write error (Disk full, etc.). Block="), std::string::npos) << m;
    }
  }
}

// Failures of the files, each met where it happens: an input that exists
// but cannot be opened, an output whose writes fail once it holds a
// buffer, an input rewritten while it is read.
TEST(ConversionRun, FailuresOfFilesInMemory) {
  {
    EngineFixture f;
    f.memory_files().unreadable.insert("in.pho");
    f.convert("X1D01*");
    EXPECT_FALSE(f.result.files_ok);
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"\aCan't read file 'in.pho'"});
    EXPECT_EQ(f.engine->run.file_error, ErrorCode::cant_open);
    EXPECT_FALSE(f.files.exists("out.pho"));
  }
  {
    EngineFixture f;
    f.memory_files().output_limit = OutputStream::buffer_size + 100;
    std::string text;
    while (text.size() < 4 * OutputStream::buffer_size) text += "X100Y100D01*X200Y200D01*";
    f.convert(text);
    EXPECT_FALSE(f.result.files_ok);
    EXPECT_EQ(f.engine->run.file_error, ErrorCode::disk_write);
    EXPECT_EQ(f.files.closed, std::vector<std::string>{"out.pho:5"});
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].find(": Disk write error (Disk full, etc.). Block="),
              std::string::npos)
        << f.host.messages[0];
    // What was written before the failed write stays, as it was written.
    EngineFixture whole;
    const std::string all = whole.convert(text);
    const std::string kept = f.files.read("out.pho");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LE(kept.size(), static_cast<size_t>(f.memory_files().output_limit));
    EXPECT_EQ(all.compare(0, kept.size(), kept), 0);
  }
  for (const bool rewritten : {false, true}) {
    EngineFixture f;
    f.feed("X1D01*");
    if (rewritten) f.files.write("in.pho", "X2D01*");
    EXPECT_EQ(f.engine->reader.input_changed(), rewritten);
  }
}

TEST(ConversionRun, FilesThatCannotBeOpened) {
  EngineFixture f;
  f.env.in_file_name[0] = 'x';  // xn.pho does not exist
  f.convert("X1D01*");
  EXPECT_FALSE(f.result.files_ok);
  EXPECT_EQ(f.host.messages, std::vector<std::string>{"\aCan't read file 'xn.pho'"});
  EXPECT_EQ(f.files.read("report.cvt").find("xn.pho"), std::string::npos);
  EXPECT_EQ(f.engine->run.file_error, ErrorCode::cant_open);
}

TEST(ConversionRun, CtrlBreakStopsBeforeTheFile) {
  EngineFixture f;
  f.host.breaks = {true, true};  // the first is cleared by the action
  f.convert("X1D01*");
  EXPECT_FALSE(f.result.files_ok);
  EXPECT_EQ(f.host.message_lines, std::vector<std::string>{"Aborted"});
  EXPECT_FALSE(f.files.exists("out.pho"));
  EXPECT_EQ(f.files.read("report.cvt").find("in.pho"), std::string::npos);
}

TEST(ConversionRun, EveryFileStartsFreeOfErrors) {
  EngineFixture f;
  f.files.write("in.pho", "G99*");
  Engine engine(f.env, f.host, f.files);
  EXPECT_FALSE(engine.run_action().files_ok);
  f.files.write("in.pho", "X1D01*");
  EXPECT_TRUE(engine.run_action().files_ok);
  EXPECT_EQ(engine.report.statistics.file_count, 1);
}

TEST(ConversionRun, OffsetTooLargeFailsTheFile) {
  EngineFixture f;
  f.env.x_offset = 3.0e6f;
  f.convert("X1D01*");
  EXPECT_FALSE(f.result.files_ok);
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_NE(f.host.messages[0].find("Number too large for output format"), std::string::npos);
}

// Ctrl-C is looked at inside a file too: the file fails with "Aborted"
// and the rest of it is not read.
TEST(ConversionRun, CtrlBreakInsideAFileFailsIt) {
  EngineFixture f;
  std::string text;
  while (text.size() < 300000) text += "X1Y1D01*\n";
  f.host.breaks = {false, false, true};  // the action's start, the file's start, the first look
  f.convert(text);
  EXPECT_FALSE(f.result.files_ok);
  EXPECT_EQ(f.host.message_lines, std::vector<std::string>{"Aborted"});
  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(f.engine->report.statistics.file_count, 0);
  EXPECT_LT(f.files.read("out.pho").size(), text.size() / 2);
  EXPECT_TRUE(f.host.breaks.empty());
}

// Reading the format of an input that never ends can be stopped too.
TEST(ConversionRun, CtrlBreakStopsReadingTheFormatOfAnEndlessInput) {
  EngineFixture f(Files::real);
  f.env.in_format_from_file = 1;
  ASSERT_EQ(symlink("/dev/zero", f.real_files().path("in.pho").c_str()), 0);
  f.host.breaks = {false, false, true};  // the action's start, the file's start, the first look
  Engine engine(f.env, f.host, f.files);
  EXPECT_FALSE(engine.run_action().files_ok);
  EXPECT_EQ(f.host.message_lines, std::vector<std::string>{"Aborted"});
  EXPECT_TRUE(f.host.breaks.empty());
}

// A file that fails before its first block names no block of the file
// before it.
TEST(ConversionRun, AnErrorBeforeTheFirstBlockShowsNoEarlierBlock) {
  EngineFixture f;
  f.files.write("in.pho", "X1D01*M02*");
  Engine engine(f.env, f.host, f.files);
  EXPECT_TRUE(engine.run_action().files_ok);
  f.env.x_offset = 3.0e6f;
  f.host.messages.clear();
  EXPECT_FALSE(engine.run_action().files_ok);
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_EQ(f.host.messages[0], "\aError at char 0: Number too large for output format. Block=");
}

// A Gerber-format file must end its plot, and no file may end inside a
// region: either is a question at the end; given up, the file fails with
// its error line, ignored it is written as far as it goes. Old files
// often end without M02, as they always could.
TEST(ConversionRun, PlotThatEndsEarly) {
  // written: the output when the question is answered with ignore
  // error_at: where the error line puts it, the last byte when -1
  struct Case {
    uint8_t options;
    const char* input;
    const char* question;
    const char* written;
    int error_at = -1;
  };
  const Case cases[] = {
      // The parameter is in the text of the block it stands in.
      {option_comments, "%FSLAX23Y23*%X1D01*",
       "File ends early (no M02): %FSLAX23Y23*%X1D01* Ignore", "**%FSLAX23Y23*%X1D1*"},
      {option_comments, "%FSLAX23Y23*%X1D01*X2", "File ends early (no M02): X2 Ignore",
       "**%FSLAX23Y23*%X1D1*"},  // cut inside a block
      {option_comments, "%FSLAX23Y23*%X1D01*M02*X2D01*", "File ends early (no M02): X2D01* Ignore",
       "**%FSLAX23Y23*%X1D1*M02*X2D1*"},  // the second plot is cut
      {0, "%FSLAX23Y23*%X1D01*", "File ends early (no M02): %FSLAX23Y23*%X1D01* Ignore",
       "*D10*X1D1*"},
      // Its end of plot is there, but the block that holds it is cut.
      {option_comments, "%FSLAX23Y23*%X1D01*M02",
       "File ends early (last block not ended): M02 Ignore", "**%FSLAX23Y23*%X1D1*"},
      {option_comments, "%FSLAX23Y23*%X1D01*X2M30",
       "File ends early (last block not ended): X2M30 Ignore", "**%FSLAX23Y23*%X1D1*"},
      {0, "%FSLAX23Y23*%\nM02", "File ends early (last block not ended): %FSLAX23Y23*%M02 Ignore",
       "*"},
      {option_comments, "%FSLAX23Y23*%X1D01*M05", "File ends early (no M02): M05 Ignore",
       "**%FSLAX23Y23*%X1D1*"},
      {option_comments, "%FSLAX23Y23*%G36*X1D02*X2D01*",
       "Region not closed (no G37): X2D01* Ignore", "**%FSLAX23Y23*%G36*X1D2*X2D1*"},
      {0, "G36*X1D02*X2D01*M02*", "Region not closed (no G37): M02* Ignore",
       "*D10*G36*X1D2*X2D1*M02*"},
      {0, "G36*X1D02*X2D01*", "Region not closed (no G37): X2D01* Ignore", "*D10*G36*X1D2*X2D1*"},
      // Its own error says it all: the file ends at its "%".
      {option_comments, "%FSLAX23Y23*%X1D01*%ADD10C,1*",
       "Parameter block not closed: %ADD10C,1* Ignore", "**%FSLAX23Y23*%X1D1*", 19},
      {option_comments, "%FSLAX23Y23*%X1D01*M00*", nullptr, "**%FSLAX23Y23*%X1D1*M02*"},
      {option_comments, "%FSLAX23Y23*%X1D01*M30*\r\n", nullptr, "**%FSLAX23Y23*%X1D1*M02*"},
      {option_comments, "%FSLAX23Y23*%G36*X1D02*X2D01*G37*M02*", nullptr,
       "**%FSLAX23Y23*%G36*X1D2*X2D1*G37*M02*"},
      {0, "X1D01*", nullptr, "*D10*X1D1*"},
  };
  for (const Case& c : cases) {
    for (const int answer : {1, 0}) {
      EngineFixture f;
      f.env.output_options = c.options;
      f.host.default_answer = answer;
      const std::string written = f.convert(c.input);
      if (answer == 0) {
        EXPECT_EQ(written, c.written) << c.input;
      }
      if (c.question == nullptr) {
        EXPECT_TRUE(f.host.questions.empty()) << c.input;
        EXPECT_TRUE(f.result.files_ok) << c.input;
        continue;
      }
      ASSERT_EQ(f.host.questions.size(), 1u) << c.input;
      EXPECT_EQ(f.host.questions[0], c.question);
      EXPECT_EQ(f.result.files_ok, answer == 0) << c.input;
      if (answer == 0) {
        EXPECT_TRUE(f.host.messages.empty()) << c.input;
        continue;
      }
      const std::string text = f.host.questions[0];
      const std::string error = text.substr(0, text.find(": "));
      const std::string block = text.substr(error.size() + 2, text.size() - error.size() - 9);
      ASSERT_EQ(f.host.messages.size(), 1u) << c.input;
      const size_t at = c.error_at >= 0 ? static_cast<size_t>(c.error_at)
                                        : std::string(c.input).find_last_not_of("\r\n");
      // Cut, as every message, to the screen's line.
      EXPECT_EQ(f.host.messages[0],
                ("\aError at char " + std::to_string(at) + ": " + error + ". Block=" + block)
                    .substr(0, message_width));
    }
  }
}

// Past the first hundred questions of a file that nobody reads, the errors
// are counted and one message gives their number; where someone answers
// them every one is asked.
TEST(ConversionRun, ErrorsIgnoredByTheThousand) {
  std::string input;
  for (int i = 1; i <= 250; ++i) input += "X1X2Y" + std::to_string(i) + "D01*";
  for (const bool unread : {true, false}) {
    EngineFixture f;
    f.host.default_answer = 0;
    f.host.ignores_unread = unread;
    f.convert(input);
    EXPECT_TRUE(f.result.files_ok);
    EXPECT_EQ(f.host.questions.size(), unread ? 100u : 250u);
    EXPECT_EQ(f.engine->report.statistics.trace_count[10], 250) << "every block ignored as asked";
    if (unread) {
      ASSERT_EQ(f.host.messages.size(), 1u);
      EXPECT_EQ(f.host.messages[0], "\aNot shown: 150 more errors ignored in file 'in.pho'");
    } else {
      EXPECT_TRUE(f.host.messages.empty());
    }
  }
  // A file given up at its first error asks once, counted or not.
  EngineFixture f;
  f.host.ignores_unread = true;
  f.convert(input);
  EXPECT_EQ(f.host.questions.size(), 1u);
  EXPECT_FALSE(f.result.files_ok);
}

// A flash or a dot at the point of the last one is written when a change
// of polarity or of how objects are placed came between (it exposes
// something else); with nothing between it is still dropped. In a region
// every D02 starts a contour, even where it moves nowhere.
TEST(ConversionRun, ExposureAtThePointOfTheLast) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"D10*X1D03*%LPC*%X1D03*", "D10*X1D3**%LPC*%D3*"},
      {"D10*X1D03*%LR90*%X1D03*", "D10*X1D3**%LR90*%D3*"},
      {"D10*X1D03*%LMX*%X1D03*", "D10*X1D3**%LMX*%D3*"},
      {"D10*X1D03*%LS0.5*%D03*", "D10*X1D3**%LS0.5*%D3*"},
      {"D10*X1D02*D01*%LPC*%D01*", "D10*X1D2*D1**%LPC*%D1*"},
      {"D10*X1D03*D11*X1D03*", "D10*X1D3*D11*D3*"},
      {"D10*X1D03*X1D03*D03*", "D10*X1D3*"},
      {"D10*X1D03*%IPPOS*%X1D03*", "D10*X1D3**%IPPOS*%"},
      {"G36*X0Y0D02*X2D01*Y1D01*X0Y0D01*X0Y0D02*Y2D01*X1Y0D01*X0Y0D01*G37*",
       "G36*D2*X2D1*Y1*X0Y0*D2*Y2D1*X1Y0*X0*G37*"},
      {"G36*X1D02*X1D02*X2D01*G37*", "G36*X1D2*D2*X2D1*G37*"},
  };
  const std::string head = "%FSLAX23Y23*%%ADD10C,1*%%ADD11C,2*%";
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.output_options = option_comments;
    EXPECT_EQ(f.convert(head + c.input + "M02*"),
              "**%FSLAX23Y23*%*%ADD10C,1*%*%ADD11C,2*%" + std::string(c.output) + "M02*")
        << c.input;
    EXPECT_TRUE(f.result.files_ok) << c.input;
  }
}

}  // namespace
}  // namespace convert

namespace convert {
namespace {

// Converted at 30 degrees with the mirror, Gerber format in and out.
void set_up_tilted(EngineFixture& f) {
  f.env.output_options = option_comments;
  f.env.in_format.int_digits = 2;
  f.env.in_format.dec_digits = 4;
  f.env.out_format.int_digits = 2;
  f.env.out_format.dec_digits = 4;
  f.env.rotation.degrees = 30.0;
  classify_rotation(f.env);
  f.env.mirror = 1;
}

std::string item_text(const PictureItem& item) {
  char text[160];
  std::snprintf(text, sizeof text, "%d %d D%d %d,%d-%d,%d c%d,%d %d", static_cast<int>(item.kind),
                item.dark ? 1 : 0, item.d_code, item.from.x, item.from.y, item.to.x, item.to.y,
                item.centre.x, item.centre.y, item.clockwise ? 1 : 0);
  return text;
}

// A step and repeat at an odd angle is written once for each copy: the
// output draws what the copies written out by hand draw, in each state the
// block started in, and reads back as written.
TEST(ConversionRun, RepeatCopiesAtOddAngles) {
  const std::string head = "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%%ADD11R,0.02X0.01*%";
  struct Case {
    const char* repeated;
    const char* by_hand;
  };
  const Case cases[] = {
      // Both axes; the block ends at the next %SR.
      {"%SRX2Y3I0.6J0.5*%D11*X1000Y500D03*D10*X0Y0D02*X2000Y1000D01*%SR*%",
       "D11*X1000Y500D03*D10*X0Y0D02*X2000Y1000D01*"
       "D11*X7000Y500D03*D10*X6000Y0D02*X8000Y1000D01*"
       "D11*X1000Y5500D03*D10*X0Y5000D02*X2000Y6000D01*"
       "D11*X7000Y5500D03*D10*X6000Y5000D02*X8000Y6000D01*"
       "D11*X1000Y10500D03*D10*X0Y10000D02*X2000Y11000D01*"
       "D11*X7000Y10500D03*D10*X6000Y10000D02*X8000Y11000D01*"},
      // A draw from the point before the block; the aperture in force and
      // the modal D01 again for each copy; the block ends with the plot.
      {"D10*X100Y200D02*%SRX2Y1I1J0*%X3000Y0D01*D11*X0Y300D03*",
       "D10*X100Y200D02*X3000Y0D01*D11*X0Y300D03*"
       "X10100Y200D02*D10*X13000Y0D01*D11*X10000Y300D03*"},
      // The polarity and the arc mode the block started with.
      {"G75*%SRX1Y2I0J1*%D10*X0Y0D02*G03X2000Y0I1000J0D01*%LPC*%D11*X0Y0D03*G74*G01*%SR*%",
       "G75*D10*X0Y0D02*G03X2000Y0I1000J0D01*%LPC*%D11*X0Y0D03*G74*G01*"
       "%LPD*%G75*D10*X0Y10000D02*G03X2000Y10000I1000J0D01*%LPC*%D11*X0Y10000D03*G74*G01*"},
      // Incremental coordinates move on from the moved point; two blocks
      // of copies one after the other.
      {"G91*D10*X100Y0D01*%SRX3Y1I0.2J0*%X500Y0*D11*X0Y100D03*"
       "%SRX1Y2I0J0.3*%D10*X0Y0D03*%SR*%",
       "G91*D10*X100Y0D01*X500Y0*D11*X0Y100D03*"
       "X1500Y-100D02*D10*X500Y0D01*D11*X0Y100D03*"
       "X1500Y-100D02*D10*X500Y0D01*D11*X0Y100D03*"
       "D10*X0Y0D03*X0Y3000D03*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeated);
    Picture repeated_picture;
    EngineFixture repeated;
    set_up_tilted(repeated);
    repeated.picture = &repeated_picture;
    const std::string out = repeated.convert(head + c.repeated + "M02*");
    ASSERT_TRUE(repeated.result.files_ok) << out;
    EXPECT_EQ(repeated.result.files_verified, 1);
    EXPECT_TRUE(repeated.host.questions.empty());
    EXPECT_NE(out.find("%SRX1Y1I0J0*%"), std::string::npos) << out;
    Picture by_hand_picture;
    EngineFixture by_hand;
    set_up_tilted(by_hand);
    by_hand.picture = &by_hand_picture;
    by_hand.convert(head + c.by_hand + "M02*");
    ASSERT_TRUE(by_hand.result.files_ok);
    std::vector<std::string> drawn, expected;
    for (const PictureItem& item : repeated_picture.items()) drawn.push_back(item_text(item));
    for (const PictureItem& item : by_hand_picture.items()) expected.push_back(item_text(item));
    EXPECT_EQ(drawn, expected) << out;
    for (int d : {10, 11}) {
      EXPECT_EQ(repeated.engine->report.statistics.trace_count[d],
                by_hand.engine->report.statistics.trace_count[d]);
      EXPECT_EQ(repeated.engine->report.statistics.pad_count[d],
                by_hand.engine->report.statistics.pad_count[d]);
    }
    EXPECT_EQ(repeated.engine->report.corners_line(), by_hand.engine->report.corners_line());
  }
}

// A pipe cannot be read again for each copy: the step and repeat is refused.
TEST(ConversionRun, RepeatCopiesFromAPipeAreRefused) {
  EngineFixture f(Files::real);
  set_up_tilted(f);
  const std::string text = "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%%SRX2Y1I1J0*%D10*X0Y0D03*%SR*%M02*";
  const std::string fifo = f.real_files().path("in.pho");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
  });
  f.engine = std::make_unique<Engine>(f.env, f.host, f.files);
  f.result = f.engine->run_action();
  writer.join();
  EXPECT_FALSE(f.result.files_ok);
  ASSERT_FALSE(f.host.questions.empty());
  EXPECT_NE(f.host.questions[0].find("Parameter can't be converted: %SRX2Y1I1J0*%"),
            std::string::npos)
      << f.host.questions[0];
}

}  // namespace
}  // namespace convert
