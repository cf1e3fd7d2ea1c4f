/*
 * Feeds the inside of parameter blocks to ParameterRewriter and compares the error, the output
 * blocks and the units it reports. The two table-driven tests build a new setup and rewriter for
 * each row, so no row depends on another. The tests of unknown text and of apertures keep one
 * rewriter over several calls: their expectations rest on the format flag and the definitions it
 * remembers, so their calls must stay in order until reset() clears that state.
 */
#include "convert/engine/parameters.h"

#include <gtest/gtest.h>

#include "convert/engine/environment.h"
#include "convert/engine/error_code.h"
#include "convert/engine/transform.h"

namespace convert {
namespace {

// The setup holds a pointer into env's own array, so entries a test changes in env later are seen
// by the rewriter. A copy of this struct would still point at the map of the object it was copied
// from.
struct WithMap {
  ParameterSetup setup;
  Environment env;  // its D Code map

  WithMap() { setup.d_code_map = env.d_code_map; }
};

// Puts back the "%" signs that the blocks are stored without. A failed rewrite and a definition
// left out both give an empty string, since a failure clears the blocks.
std::string joined(const ParameterResult& r) {
  std::string text;
  for (const std::string& b : r.blocks) text += "%" + b + "%";
  return text;
}

// The digits and letters written come from the setup, not from the text: "FSLAX23Y23*" with 2 and
// 4 digits and trailing zeros gives T, A and "24" for both axes. The units go two ways: "MOIN*"
// with millimetre output is written as MOMM, while input_units still reports inches. A row without
// an MO command expects -1.
TEST(Parameters, FormatAndUnitsFollowTheOutput) {
  struct Case {
    const char* text;
    int int_digits, dec_digits;
    ZeroSuppression zeros;
    CoordinateMode mode;
    Units units;
    const char* written;
    int input_units;
  };
  const Case cases[] = {
      {"FSLAX23Y23*", 2, 4, ZeroSuppression::trailing, CoordinateMode::absolute, Units::inch,
       "%FSTAX24Y24*%", -1},
      {"FSTAX24Y24*", 3, 6, ZeroSuppression::all, CoordinateMode::incremental, Units::inch,
       "%FSLIX36Y36*%", -1},
      {"FSDAX24Y24*", 2, 3, ZeroSuppression::leading, CoordinateMode::absolute, Units::inch,
       "%FSLAX23Y23*%", -1},
      {"FSAX24Y24*", 2, 3, ZeroSuppression::leading, CoordinateMode::absolute, Units::inch,
       "%FSLAX23Y23*%", -1},
      {"FSLAN2X34Y34*", 2, 3, ZeroSuppression::leading, CoordinateMode::absolute, Units::inch,
       "%FSLAX23Y23*%", -1},
      {"fslax23y23*", 2, 3, ZeroSuppression::leading, CoordinateMode::absolute, Units::inch,
       "%FSLAX23Y23*%", -1},
      {"MOIN*", 2, 3, ZeroSuppression::leading, CoordinateMode::absolute, Units::mm, "%MOMM*%",
       static_cast<int>(Units::inch)},
      {"MOMM*", 2, 3, ZeroSuppression::leading, CoordinateMode::absolute, Units::inch, "%MOIN*%",
       static_cast<int>(Units::mm)},
      // Two commands in one block stay in one block.
      {"FSLAX25Y25*MOIN*", 4, 6, ZeroSuppression::leading, CoordinateMode::absolute, Units::mm,
       "%FSLAX46Y46*MOMM*%", static_cast<int>(Units::inch)},
  };
  for (const Case& c : cases) {
    WithMap s;
    s.setup.format.int_digits = static_cast<uint8_t>(c.int_digits);
    s.setup.format.dec_digits = static_cast<uint8_t>(c.dec_digits);
    s.setup.format.zero_suppression = c.zeros;
    s.setup.format.coordinate_mode = c.mode;
    s.setup.format.units = c.units;
    ParameterRewriter rewriter;
    const ParameterResult r = rewriter.rewrite(c.text, s.setup);
    EXPECT_EQ(r.error, ErrorCode::none) << c.text;
    EXPECT_EQ(joined(r), c.written) << c.text;
    EXPECT_EQ(r.input_units, c.input_units) << c.text;
  }
}

TEST(Parameters, KeptAndRefused) {
  struct Case {
    const char* text;
    bool rotated;  // a quarter turn and a mirror
    ErrorCode error;
  };
  // In the rows that mix commands, AD or FS is known but "X.", "NO" or an AM that is not first is
  // not, so the whole block is refused before anything is rewritten. The bad_parameter rows reach
  // a reader that fails: "FSLAX2Y23*" has one digit where X needs two, "FSLA*" has no X or Y, and
  // D Code 2 is below the lowest one allowed, 4.
  const Case cases[] = {
      {"LPD*", true, ErrorCode::none},
      {"IN \"GPS.pcb\"*", true, ErrorCode::none},
      {"TF.FileFunction,Copper,L2,Bot*", true, ErrorCode::none},
      {"IPPOS*", true, ErrorCode::none},
      {"MIA0B0*", true, ErrorCode::none},
      {"SFA1.000000B1.000000*", true, ErrorCode::none},
      {"OFA0.0000B0.0000*", true, ErrorCode::none},
      {"SRX1Y1I0J0*", true, ErrorCode::none},
      {"SR*", true, ErrorCode::none},
      {"IR0*", true, ErrorCode::none},
      {"ASAXBY*", true, ErrorCode::none},
      {"LMN*", true, ErrorCode::none},
      {"LR30*", false, ErrorCode::none},
      {"ICAS*", true, ErrorCode::none},
      // Copied where the conversion leaves alone what they depend on.
      {"MIA1B0*", false, ErrorCode::none},
      {"SFA2B1*", false, ErrorCode::none},
      {"OFA0.5B0*", false, ErrorCode::none},
      {"SRX2Y1I1.5J0*", false, ErrorCode::none},
      {"IR90*", false, ErrorCode::none},
      {"ASAYBX*", false, ErrorCode::none},
      {"KOC*", false, ErrorCode::none},
      {"IJA0.5B0*", false, ErrorCode::none},
      {"IOA-2.0B-1.0*", false, ErrorCode::none},
      {"IJA0.5B0*", true, ErrorCode::parameter_refused},
      {"ASAYBX*", true, ErrorCode::none},
      // Commands not understood among others are never cut apart.
      {"ADD181C,.031*X.015*", false, ErrorCode::parameter_refused},
      {"ADD13PD10*AMX*G75*", false, ErrorCode::parameter_refused},
      {"FSLAX23Y23*note*", false, ErrorCode::parameter_refused},
      {"FSLQX23Y23*", false, ErrorCode::bad_parameter},
      {"FSLAX2Y23*", false, ErrorCode::bad_parameter},
      {"FSLA*", false, ErrorCode::bad_parameter},
      {"MOFT*", false, ErrorCode::bad_parameter},
      {"ADDC,1*", false, ErrorCode::bad_parameter},
      {"ADD2C,0.1*", false, ErrorCode::bad_parameter},
      {"AMBAD*99,1,2*", false, ErrorCode::bad_parameter},
  };
  for (const Case& c : cases) {
    WithMap s;
    if (c.rotated) {
      s.setup.transform.rotation_degrees = 90.0;
      s.setup.transform.mirror = true;
    }
    ParameterRewriter rewriter;
    const ParameterResult r = rewriter.rewrite(c.text, s.setup);
    EXPECT_EQ(r.error, c.error) << c.text << joined(r);
    if (c.error == ErrorCode::none) {
      // The text must come back character for character, so a number such as 1.000000 keeps its
      // trailing zeros.
      EXPECT_EQ(joined(r), "%" + std::string(c.text) + "%") << c.text;
    } else {
      EXPECT_TRUE(r.blocks.empty()) << c.text;
    }
  }
}

// Text between "%" signs that is no command: the note of an old file is
// copied as it came, but in a file of the Gerber format it is refused.
TEST(Parameters, TextNotUnderstood) {
  WithMap s;
  s.setup.transform.rotation_degrees = 90.0;
  ParameterRewriter rewriter;
  // Neither "NO" nor "TE" is a known command and no FS has been read yet, so the block is copied.
  // After the FS below, the same text is refused.
  EXPECT_EQ(joined(rewriter.rewrite("note*text", s.setup)), "%note*text%");
  EXPECT_EQ(rewriter.rewrite("FSLAX23Y23*", s.setup).error, ErrorCode::none);
  EXPECT_EQ(rewriter.rewrite("note*text", s.setup).error, ErrorCode::parameter_refused);
  rewriter.reset();
  EXPECT_EQ(rewriter.rewrite("note", s.setup).error, ErrorCode::none);
}

TEST(Parameters, AperturesFollowTheDCodeMapAndTheUnits) {
  WithMap s;
  // D Codes 10, 11 and 13 share output D Code 20, which lets the later calls meet a definition
  // that already exists; 0 deletes D Code 12.
  s.env.d_code_map[10] = 20;
  s.env.d_code_map[11] = 20;
  s.env.d_code_map[12] = 0;
  s.env.d_code_map[13] = 20;
  // Sizes are multiplied by 25.4, so 0.01 becomes 0.254 and 0.02 becomes 0.508.
  s.setup.transform.unit_factor = INCH_MM;
  ParameterRewriter rewriter;
  EXPECT_EQ(joined(rewriter.rewrite("ADD10C,0.01*", s.setup)), "%ADD20C,0.254*%");
  EXPECT_EQ(joined(rewriter.rewrite("ADD12C,0.01*", s.setup)), "") << "deleted";
  // The same aperture again onto the same D Code: the first stands.
  const ParameterResult same = rewriter.rewrite("ADD11C,0.010*", s.setup);
  // The comparison is made on the carried blocks, not on the input text: 0.010 and 0.01 both
  // become 0.254 and so count as equal.
  EXPECT_EQ(same.error, ErrorCode::none);
  EXPECT_TRUE(same.blocks.empty());
  // 0.508 differs from the 0.254 held for D Code 20, and the first definition stays in place.
  EXPECT_EQ(rewriter.rewrite("ADD13C,0.02*", s.setup).error, ErrorCode::aperture_conflict);
  // A definition that cannot be read is left out and remembered.
  EXPECT_EQ(joined(rewriter.rewrite("ADD14R,0.03260.326*", s.setup)), "");
  // Entries are keyed by output D Code; the map leaves 14 as it is here. The check must stop the
  // test on failure, because the next line dereferences the pointer.
  ASSERT_NE(rewriter.unreadable(14), nullptr);
  EXPECT_EQ(*rewriter.unreadable(14), "%ADD14R,0.03260.326*%");
  EXPECT_EQ(rewriter.unreadable(20), nullptr);
  // A new file starts with no apertures.
  rewriter.reset();
  // The definition that conflicted before is accepted now, since reset() forgot the one held for D
  // Code 20.
  EXPECT_EQ(joined(rewriter.rewrite("ADD13C,0.02*", s.setup)), "%ADD20C,0.508*%");
  EXPECT_EQ(rewriter.unreadable(14), nullptr);
}

TEST(Parameters, MacrosAreCarried) {
  WithMap s;
  s.setup.transform.unit_factor = INCH_MM;
  ParameterRewriter rewriter;
  const ParameterResult r = rewriter.rewrite("AMROTOFFROUND*1,1,$1,0,0*", s.setup);
  ASSERT_EQ(r.error, ErrorCode::none);
  // The checks below index the first block, so the test must stop here if there is none.
  ASSERT_EQ(r.blocks.size(), 1u);
  // The parameter must survive as a variable, with the unit factor worked into the macro beside
  // it. Looking only for these two fragments leaves the exact form of the expression open.
  EXPECT_NE(r.blocks[0].find("$1"), std::string::npos) << r.blocks[0];
  EXPECT_NE(r.blocks[0].find("25.4"), std::string::npos) << r.blocks[0];
}

}  // namespace
}  // namespace convert
