/*
 * Checks the head scan on short Gerber texts and the precision warning on pairs of formats. Each
 * head goes through scanned twice, as one piece and byte by byte, and both runs have to give the
 * same line: the format spelled by text_of, or the problem after a prefix. The warnings are
 * compared as whole sentences, so a change of wording fails here too.
 */
#include "convert/engine/input_format.h"

#include <gtest/gtest.h>

#include <string>

namespace convert {
namespace {

struct Case {
  const char* head;
  const char* format;   // "2.4 T A mm", or null
  // A string of its own rather than a pointer, because some expected texts are put together from
  // the digit limits.
  std::string problem;  // when format is null
};

// Puts the five fields into one string, so that a single comparison covers them and a failure
// shows them all.
std::string text_of(const NumberFormat& f) {
  return std::to_string(f.int_digits) + "." + std::to_string(f.dec_digits) +
         (f.zero_suppression == ZeroSuppression::trailing ? " T" : " L") +
         (f.coordinate_mode == CoordinateMode::absolute ? " A" : " I") +
         (f.units == Units::inch ? " in" : " mm");
}

// What one scan gives, fed whole or byte by byte.
std::string scanned(const std::string& head, std::size_t piece) {
  InputFormatScan scan('*');
  // A piece longer than the head gives it whole in one round; otherwise substr shortens the last
  // piece.
  for (std::size_t at = 0; at < head.size(); at += piece) {
    const std::string part = head.substr(at, piece);
    // Bytes after a false would not change the result, as feed ignores them once the head has
    // ended.
    if (!scan.feed(reinterpret_cast<const unsigned char*>(part.data()), part.size())) break;
  }
  NumberFormat format;
  std::string problem;
  // The prefix keeps a problem text from being taken for a format.
  return scan.result(format, problem) ? text_of(format) : "problem: " + problem;
}

TEST(InputFormatScan, ReadsTheFormatFromTheHeadOfTheFile) {
  // The 6 integer digits and 7 decimals in the last heads have to stay above the limits, or those
  // cases would read as valid formats.
  const Case cases[] = {
      {"%FSLAX24Y24*%\n%MOIN*%\nD10*\nX1Y1D02*", "2.4 L A in", ""},
      {"%FSTAX25Y25*%\r\n%MOMM*%\r\n", "2.5 T A mm", ""},
      {"%FSDAX24Y24*%X017890Y001D02*", "2.4 L A in", ""},           // nothing omitted
      {"G75*\nG70*\n%FSAX24Y24*%\nX037262D02*", "2.4 L A in", ""},  // no zero letter
      {"%FSLAN2X34Y34*%", "3.4 L A in", ""},
      {"%FSLIX23Y23*%", "2.3 L I in", ""},
      {"G71*\n%FSLAX33Y33*%\nX1D02*", "3.3 L A mm", ""},
      {"%FSLAX25Y25*MOMM*%", "2.5 L A mm", ""},
      {"%MOMM*%%FSLAX34Y34*%G70*X1D02*", "3.4 L A in", ""},  // the last before a coordinate
      {"%FSLAX23Y23*%X1D02*G71*", "2.3 L A in", ""},         // after the first coordinate
      {"G04 #@! %TF.Part,Single*\n%FSLAX34Y34*%\n%MOMM*%", "3.4 L A mm", ""},
      {"%AMOC8*\n5,1,8,0,0,1.08239X$1,22.5*%\n%FSLAX23Y23*%", "2.3 L A in", ""},
      {"", nullptr, "no %FS"},
      {"X100Y100D02*X200D01*M02*", nullptr, "no %FS"},
      {"G04 %FSLAX23Y23*%*X1D02*", nullptr, "no %FS"},
      {"X1D02*%FSLAX23Y23*%", nullptr, "no %FS"},
      {"M02*%FSLAX23Y23*%", nullptr, "no %FS"},
      {"%FSLAX24Y25*%", nullptr, "%FSLAX24Y25 gives X and Y different digits"},
      {"%FSLBX24Y24*%", nullptr, "%FSLBX24Y24 is not a format"},
      {"%FSLAX2*%", nullptr, "%FSLAX2 is not a format"},
      {"%FSLA*%", nullptr, "%FSLA is not a format"},
      {"%FSLAX64Y64*%", nullptr,
       "%FSLAX64Y64 has 6 integer digits, more than " + std::to_string(int_digits_max)},
      {"%FSLAX27Y27*%", nullptr,
       "%FSLAX27Y27 has 7 decimals, more than " + std::to_string(dec_digits_max)},
      {"%MOFT*%%FSLAX23Y23*%", nullptr, "%MOFT is not a unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const std::string expected = c.format != nullptr ? c.format : "problem: " + c.problem;
    EXPECT_EQ(scanned(c.head, 100000), expected);
    // Single bytes put a break inside each code and statement, so state lost between two calls of
    // feed would show.
    EXPECT_EQ(scanned(c.head, 1), expected) << "fed byte by byte";
  }
}

// The output's unit against the input's, in the same units and across them.
TEST(PrecisionLost, SaidWhenTheOutputUnitIsCoarser) {
  // Only decimals and units vary, because precision_lost looks at nothing else in a format.
  struct Loss {
    int in_dec;
    Units in_units;
    int out_dec;
    Units out_units;
    const char* said;  // "" when nothing is lost
  };
  // Outputs of 1 and of 0 decimals are both here, since only 1 takes the singular "decimal".
  const Loss cases[] = {
      {4, Units::inch, 3, Units::inch,
       "Output has 3 decimals, input 4: points rounded to 0.001 inch"},
      {3, Units::mm, 1, Units::mm, "Output has 1 decimal, input 3: points rounded to 0.1 mm"},
      {2, Units::inch, 0, Units::inch, "Output has 0 decimals, input 2: points rounded to 1 inch"},
      {3, Units::inch, 3, Units::inch, ""},
      {3, Units::inch, 4, Units::inch, ""},
      // 0.001 inch is 0.0254 mm: one decimal of mm loses, two keep it.
      {3, Units::inch, 1, Units::mm,
       "Output has 1 decimal in mm, input 3 in inch: points rounded to 0.1 mm"},
      {3, Units::inch, 2, Units::mm, ""},
      // 0.001 mm is finer than 0.0001 inch (0.00254 mm), 0.01 mm is not.
      {3, Units::mm, 4, Units::inch,
       "Output has 4 decimals in inch, input 3 in mm: points rounded to 0.0001 inch"},
      {2, Units::mm, 4, Units::inch, ""},
  };
  for (const Loss& c : cases) {
    NumberFormat input;
    input.dec_digits = static_cast<uint8_t>(c.in_dec);
    input.units = c.in_units;
    NumberFormat output;
    output.dec_digits = static_cast<uint8_t>(c.out_dec);
    output.units = c.out_units;
    EXPECT_EQ(precision_lost(input, output), c.said)
        << c.in_dec << "/" << static_cast<int>(c.in_units) << " to " << c.out_dec << "/"
        << static_cast<int>(c.out_units);
  }
}

}  // namespace
}  // namespace convert
