#include "convert/engine/verification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;

// A little of everything the writer meets: draws in every direction, a
// flash, arcs in both directions and both arc modes, a move of length 0,
// a draw of length 0, a second aperture, a full circle.
constexpr const char* plot =
    "X1000Y1000D02*X2500D01*Y2200*X1000Y1000*X1000Y1000D01*D11*X3000Y3000D03*"
    "X3500Y3000D02*G02X4000Y3500I500J0D01*G03X3500Y3000I0J-500*G75*"
    "G02X3500Y3000I500J0D01*G01X5000D01*M02*";

// A Gerber-format plot with a region, clear polarity and a second file
// in the same input after M02.
constexpr const char* gerber_plot =
    "%FSLAX23Y23*%%MOIN*%%ADD10C,0.010*%%ADD11R,0.020X0.030*%D10*X1000Y1000D02*X2000D01*"
    "%LPC*%G36*X0Y0D02*X500D01*Y500*G03X0Y0I-250J-250*G37*%LPD*%D11*X3000Y3000D03*M02*";

void expect_read_back(EngineFixture& f, const std::string& input, int files) {
  const std::string output = f.convert(input);
  EXPECT_TRUE(f.result.files_ok) << output;
  EXPECT_EQ(f.result.files_verified, files) << output;
  EXPECT_TRUE(f.files.kept.empty()) << output;
  for (const std::string& message : f.host.messages) ADD_FAILURE() << message << "\n" << output;
}

// Every way of writing the engine has reads back as what it meant: no false
// alarm from rounding, chords, dropped moves, D Codes mapped or deleted,
// incremental output, long steps cut into pieces or Trailing zeros.
TEST(Verification, EveryWayOfWritingReadsBack) {
  struct Case {
    const char* name;
    void (*set)(Environment&);
  };
  const Case cases[] = {
      {"defaults", [](Environment&) {}},
      {"incremental",
       [](Environment& e) { e.out_format.coordinate_mode = CoordinateMode::incremental; }},
      {"trailing zeros",
       [](Environment& e) { e.out_format.zero_suppression = ZeroSuppression::trailing; }},
      {"all zeros", [](Environment& e) { e.out_format.zero_suppression = ZeroSuppression::all; }},
      {"arcs as chords",
       [](Environment& e) {
         e.output_options = option_arcs;
         e.chord_angle.degrees = 1.0;
         update_angle(e.chord_angle);
       }},
      {"every field", [](Environment& e) { e.output_options = option_d | option_g | option_xy; }},
      {"line ends and G54", [](Environment& e) { e.output_options = option_lf | option_g54; }},
      {"shutter", [](Environment& e) { e.output_options = option_shutter; }},
      {"block end $", [](Environment& e) { e.out_block_end = 1; }},
      {"D03 modal", [](Environment& e) { e.d03_modal = 1; }},
      {"millimetres",
       [](Environment& e) {
         e.out_format.units = Units::mm;
         e.out_format.int_digits = 3;
       }},
      {"fewer decimals", [](Environment& e) { e.out_format.dec_digits = 2; }},
      {"D Codes mapped and deleted",
       [](Environment& e) {
         e.d_code_map[10] = 20;
         e.d_code_map[11] = 0;
       }},
      {"quarter turn and mirror",
       [](Environment& e) {
         e.rotation.degrees = 90.0;
         classify_rotation(e);
         e.mirror = 1;
       }},
      {"rotated 30, scaled",
       [](Environment& e) {
         e.arc_mode = ArcMode::full_circle;  // quadrant offsets do not turn
         e.rotation.degrees = 30.0;
         update_angle(e.rotation);
         classify_rotation(e);
         e.scale_x = e.scale_y = 1.37;
         e.output_options = option_arcs;
       }},
      {"offset",
       [](Environment& e) {
         e.x_offset = 0.0125f;
         e.y_offset = -0.5f;
       }},
      // Steps longer than the digits can carry are written in pieces.
      {"long incremental steps",
       [](Environment& e) {
         e.out_format.coordinate_mode = CoordinateMode::incremental;
         e.out_format.int_digits = 0;
         e.out_format.dec_digits = 3;
         e.output_options = option_arcs;  // an arc is never cut
       }},
  };
  for (const Case& c : cases) {
    for (const char* input : {plot, gerber_plot}) {
      SCOPED_TRACE(std::string(c.name) + (input == plot ? "" : ", the Gerber format"));
      EngineFixture f;
      if (input == gerber_plot) {
        f.env.output_options |= option_comments;
        f.env.arc_mode = ArcMode::full_circle;
      }
      c.set(f.env);
      expect_read_back(f, input, 1);
    }
  }
}

// Each part of a Split is a file of its own: a later part states the
// polarity and the apertures again, and is read back alone.
TEST(Verification, EachPartOfASplitReadsBack) {
  EngineFixture f;
  f.env.action = Action::split;
  f.env.output_options = option_comments;
  expect_read_back(f, std::string(gerber_plot) + "%LPC*%X100Y100D03*M02*X200Y200D03*M02*", 3);
}

// What the writer means but cannot say is no item on either side: a region
// the file leaves with an M02 after which nothing more is written (the bad
// block after it is ignored). A full circle of no radius reads back too:
// it is the dot below.
TEST(Verification, WhatCannotBeWrittenIsNoItem) {
  for (const char* input : {"G75*X100Y100D02*G02X100Y100I0J0D01*M02*",
                            "%FSLAX23Y23*%G36*X0Y0D02*X500D01*Y500*M02*G99*"}) {
    SCOPED_TRACE(input);
    EngineFixture f;
    f.env.output_options = option_comments;
    f.host.default_answer = 0;  // the G99 ignored
    const std::string output = f.convert(input);
    EXPECT_TRUE(f.result.files_ok) << output;
    EXPECT_EQ(f.result.files_verified, 1) << output;
  }
}

// An arc of no radius that ends where it starts (or one that the scale
// shrinks onto its point) is the dot it draws: written as a dot, not as an
// arc block with no coordinate, after which a D01 alone would read as a dot
// the writer never meant.
TEST(Verification, AnArcOfNoRadiusIsWrittenAsTheDotItDraws) {
  // clang-format off
  struct Case { uint8_t options; double scale; const char* input; const char* output; };
  // clang-format on
  const Case cases[] = {
      {option_d, 1.0, "X100Y100D02*G75*G03X100Y100D01*X100*M02*", "*D10*X100Y100D02*G75*D01*M02*"},
      {option_xy, 1.0, "X100Y100D02*G75*G03X100Y100D01*X100*M02*",
       "*D10*X100Y100D2*G75*X100Y100D1*M02*"},
      {option_d | option_g, 1e-9, "X100Y100D02*G75*G02X200Y100I50J0D01*Y100*M02*",
       "*G54D10*G75*G1D01*M02*"},
      {0, 1.0, "X100Y100D02*G02D01*M02*", "*D10*X100Y100D2*D1*M02*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EngineFixture f;
    f.env.output_options = c.options;
    f.env.scale_x = f.env.scale_y = c.scale;
    expect_read_back(f, c.input, 1);
    EXPECT_EQ(f.files.read("out.pho"), c.output);
  }
}

// A flash inside a region exposes nothing, and the aperture selected in the
// region reaches the output only after it: the flash reads back with no D
// Code, wherever the region ends (a G37, or an M02 that leaves it open).
// Its point is still held against what was written.
TEST(Verification, AFlashInsideARegionReadsBackWithoutItsDCode) {
  const std::string head = "%FSLAX23Y23*%%ADD10C,0.010*%%ADD11C,0.050*%D10*G36*X0Y0D02*X500D01*";
  for (const char* end : {"G37*M02*", "M02*"}) {
    SCOPED_TRACE(end);
    EngineFixture f;
    f.env.output_options = option_comments;
    f.host.default_answer = 0;  // the region left open ignored
    const std::string output = f.convert(head + "D11*X900Y900D03*" + end);
    EXPECT_TRUE(f.result.files_ok) << output;
    EXPECT_EQ(f.result.files_verified, 1) << output;
  }
  EngineFixture f;
  f.env.output_options = option_comments;
  const std::string written = f.convert(head + "D11*X900Y900D03*G37*M02*");
  ASSERT_NE(written.find("X900Y900D3*"), std::string::npos) << written;
  std::string moved = written;
  moved.replace(moved.find("X900Y900D3*"), 11, "X900Y800D3*");
  f.files.write("tampered.pho", moved);
  f.files.read_back_instead = "tampered.pho";
  f.convert(head + "D11*X900Y900D03*G37*M02*");
  EXPECT_FALSE(f.result.files_ok);
  EXPECT_EQ(f.host.messages,
            (std::vector<std::string>{
                "Written: a flash with D0 at X900Y900; read: a flash with D0 at X900Y800",
                "\aWhat was written is kept as 'out.pho'",
                "\aOutput does not read back as written: block 12, a flash's point"}));
}

// A plot shrunk onto one point: a region's edges and an arc's chords of
// length 0 go on from the region's last point, where the shutter is open.
TEST(Verification, DrawsOfLengthZeroAfterARegionAreNoItem) {
  EngineFixture f;
  f.env.output_options = option_comments | option_arcs | option_g | option_d | option_xy;
  f.env.scale_x = f.env.scale_y = 1e-9;
  f.host.default_answer = 0;
  const std::string output =
      f.convert("%FSLAX23Y23*%D10*G36*X1000Y0D02*X2000D01*G37*G75*G02X1000Y0I500J0D01*M02*");
  EXPECT_TRUE(f.result.files_ok) << output;
  EXPECT_EQ(f.result.files_verified, 1) << output;
}

// An aperture selection is written for the motion that needs it, with the
// D function restated after it, even when that motion is a move of length
// 0 that is dropped: read back, it takes effect where it stands, and a
// flash at the same point in a region after it reads as written.
TEST(Verification, ASelectionForAMoveOfLengthZeroTakesEffectWhereItStands) {
  EngineFixture f;
  f.env.output_options = option_comments;
  f.host.default_answer = 0;
  const std::string output = f.convert(
      "%FSLAX23Y23*%%ADD10C,0.01*%%ADD14C,0.02*%D14*X0Y0D03*G36*X0Y0D03*G37*"
      "D10*X0Y0D02*D14*X0Y0D02*G36*X0Y0D03*G37*M02*");
  EXPECT_NE(output.find("D10*D14*G36*D3*"), std::string::npos) << output;
  EXPECT_TRUE(f.result.files_ok) << output;
  EXPECT_EQ(f.result.files_verified, 1) << output;
}

// A change of units the output does not carry (a G70 it leaves out, an %MO
// it states in its own units) leaves its pen where it was: an incremental
// output goes on from there. One it states starts the position again.
TEST(Verification, AChangeOfUnitsKeepsTheIncrementalOutputsPosition) {
  struct Case {
    uint8_t options;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {0, "X100Y100D02*X200D01*G70*X300Y200D01*M02*", "*D10*X100Y100D2*X100D1*X100Y100*M02*"},
      {option_comments,
       "%FSLAX23Y23*%%MOMM*%%ADD10C,0.1*%D10*X2540Y2540D02*X5080D01*%MOIN*%X300Y200D01*M02*",
       "**%FSLIX23Y23*%*%MOIN*%*%ADD10C,0.0039370079*%D10*X100Y100D2*X100D1**%MOIN*%X100Y100*M02*"},
      // A G70 the output states only after a late format starts its
      // position again, as any G70 it states.
      {option_comments, "G70*X100Y100D02*X200D01*%FSLAX23Y23*%X300Y200D01*M02*",
       "*D10*X100Y100D2*X100D1**%FSLIX23Y23*%G70*X300Y200*M02*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EngineFixture f;
    f.env.out_format.coordinate_mode = CoordinateMode::incremental;
    f.env.output_options = c.options;
    const std::string output = f.convert(c.input);
    EXPECT_EQ(output, c.output);
    EXPECT_TRUE(f.result.files_ok);
    EXPECT_EQ(f.result.files_verified, 1);
  }
}

// What is read back is held against what was written: a difference beyond
// one unit fails the file with where it is and keeps what was written; a
// difference of one unit is rounding.
TEST(Verification, ADifferenceFailsTheFileAndSaysWhere) {
  struct Case {
    const char* read;
    const char* message;  // "" when it reads back
    const char* detail;
  };
  // Written: *D10*X100Y100D2*X200D1*G3X300Y200I50J0*G1X300Y300D3*M02*
  const char* input = "X100Y100D02*X200D01*G75*G03X300Y200I50J0*G01X300Y300D03*M02*";
  const Case cases[] = {
      {"*D10*X100Y100D2*X201D1*G75*G3X300Y200I50J0*G1X300Y300D3*M02*", "", ""},
      {"*D10*X100Y100D2*X20D1*G75*G3X300Y200I50J0*G1X300Y300D3*M02*", "block 4, a stroke's end",
       "Written: a stroke with D10 from X100Y100 to X200Y100; read: a stroke with D10 from "
       "X100Y100 to X20Y100"},
      {"*D10*X100Y100D2*G75*G3X300Y200I50J0*G1X300Y300D3*M02*", "block 6, a stroke read as a flash",
       "Written: a stroke with D10 from X100Y100 to X200Y100; read: a flash with D10 at X300Y300"},
      {"*D10*X100Y100D2*X200D1*G75*G2X300Y200I50J0*G1X300Y300D3*M02*",
       "block 6, an arc's direction",
       "Written: an arc with D10 from X200Y100 to X300Y200 about X250Y100; read: an arc with D10 "
       "from X200Y100 to X300Y200 about X250Y100 clockwise"},
      {"*D10*X100Y100D2*X200D1*G75*G3X300Y200I50J0*G1X300Y300D3*D11*X300Y310D3*M02*",
       "block 9, a flash read, not written", "Read: a flash with D11 at X300Y310"},
      {"*D10*X100Y100D2*X200D1*G75*G3X300Y200I50J0*M02*", "block 7, a flash not read",
       "Written: a flash with D10 at X300Y300"},
      {"*D11*X100Y100D2*X200D1*G75*G3X300Y200I50J0*G1X300Y300D3*M02*",
       "block 4, a stroke's D10 read as D11",
       "Written: a stroke with D10 from X100Y100 to X200Y100; read: a stroke with D11 from "
       "X100Y100 to X200Y100"},
      {"*D10*X100Y100D2*X200D1*G75*G3X300Y200I50J0*G1X300Y300D3*G99*", "block 8, Invalid G code",
       "Block=G99*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    EngineFixture f;
    f.env.arc_mode = ArcMode::full_circle;
    f.files.write("tampered.pho", c.read);
    f.files.read_back_instead = "tampered.pho";
    f.convert(input);
    if (*c.message == '\0') {
      EXPECT_TRUE(f.result.files_ok);
      EXPECT_EQ(f.result.files_verified, 1);
      EXPECT_TRUE(f.host.messages.empty());
      continue;
    }
    EXPECT_FALSE(f.result.files_ok);
    EXPECT_EQ(f.result.files_verified, 0);
    EXPECT_EQ(f.files.kept, std::vector<std::string>{"out.pho"});
    EXPECT_TRUE(f.files.closed.empty()) << "a kept output is not settled";
    EXPECT_EQ(f.host.messages,
              (std::vector<std::string>{
                  c.detail, "\aWhat was written is kept as 'out.pho'",
                  "\aOutput does not read back as written: " + std::string(c.message)}));
  }
}

// The first difference is found item by item however far into a long plot
// it lies, past chunks that agree.
TEST(Verification, AFarDifferenceIsFoundPastTheChunksThatAgree) {
  std::string input = "X0Y0D02*";
  std::string read = "*D10*X0Y0D2*";
  const int draws = 3 * static_cast<int>(PlotDigest::chunk_items) + 100;
  for (int i = 1; i <= draws; ++i) {
    const std::string x = std::to_string(i % 2 == 0 ? 10 : 20);
    const std::string y = std::to_string(i);
    input += "X" + x + "Y" + y + "D01*";
    read += "X" + x + "Y" + (i == draws - 5 ? "7" : y) + (i == 1 ? "D1*" : "*");
  }
  EngineFixture f;
  f.files.write("tampered.pho", read + "M02*");
  f.files.read_back_instead = "tampered.pho";
  f.convert(input + "M02*");
  EXPECT_FALSE(f.result.files_ok);
  ASSERT_EQ(f.host.messages.size(), 3u);
  EXPECT_EQ(f.host.messages[0], "Written: a stroke with D10 from X10Y" + std::to_string(draws - 6) +
                                    " to X20Y" + std::to_string(draws - 5) +
                                    "; read: a stroke with D10 from X10Y" +
                                    std::to_string(draws - 6) + " to X20Y7");
  // The blank block, D10 and the move come first.
  EXPECT_EQ(f.host.messages[2], "\aOutput does not read back as written: block " +
                                    std::to_string(draws - 5 + 3) + ", a stroke's end");
}

// Zero-length draws where the last draw ended add nothing; a dot after a
// move does.
TEST(Verification, ADrawOfLengthZeroCountsOnlyWhereItDrawsSomething) {
  const auto digest = [](bool with_dot, bool after_move) {
    PlotDigest d;
    d.begin_file();
    d.begin_input();
    d.add_stroke({0, 0}, {10, 0}, 10, false, 0);
    if (after_move && with_dot) d.add_stroke({20, 0}, {20, 0}, 10, false, 0);
    if (!after_move && with_dot) d.add_stroke({10, 0}, {10, 0}, 10, false, 0);
    return d.digests();
  };
  EXPECT_EQ(digest(true, false), digest(false, false));
  EXPECT_NE(digest(true, true), digest(false, true));
  // A region's edges are no draw: a dot where the contour ended is one.
  const auto after_region = [](bool with_dot) {
    PlotDigest d;
    d.begin_file();
    d.begin_input();
    d.begin_region(0);
    d.add_stroke({0, 0}, {10, 0}, 10, true, 0);
    d.end_region(0);
    if (with_dot) d.add_stroke({10, 0}, {10, 0}, 10, false, 0);
    return d.digests();
  };
  EXPECT_NE(after_region(true), after_region(false));
}

// A flash again where the last item flashed the same aperture adds
// nothing; with another aperture, in another polarity or after a draw it
// does.
TEST(Verification, AFlashRepeatedInPlaceCountsOnlyWhereItAddsSomething) {
  const auto digest = [](int again, int d_code, bool clear, bool after_draw) {
    PlotDigest d;
    d.begin_file();
    d.begin_input();
    d.add_flash({5, 5}, 10, false, 0);
    if (after_draw) d.add_stroke({5, 5}, {9, 5}, 10, false, 0);
    d.set_polarity(!clear);
    for (int i = 0; i < again; ++i) d.add_flash({5, 5}, d_code, false, 0);
    return d.digests();
  };
  EXPECT_EQ(digest(1, 10, false, false), digest(0, 10, false, false));
  EXPECT_EQ(digest(2, 11, false, false), digest(1, 11, false, false));
  EXPECT_NE(digest(1, 11, false, false), digest(0, 11, false, false));
  EXPECT_NE(digest(1, 10, true, false), digest(0, 10, true, false));
  EXPECT_NE(digest(1, 10, false, true), digest(0, 10, false, true));
}

}  // namespace
}  // namespace convert
