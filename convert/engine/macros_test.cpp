/*
 * Checks macros as text: the errors of a single statement, the exact rewriting of a statement
 * under a plot transform, and the parsing and formatting of a whole macro. The carry cases go
 * through carry_aperture_macro with a macro of one statement, which also runs the check that the
 * rewritten text can be split again. Geometry is not evaluated here.
 */
#include "convert/engine/macros.h"

#include <gtest/gtest.h>

namespace convert {
namespace {

TEST(MacroStatement, Errors) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The outline case has 8 modifiers, below the 10 of a triangle. The unknown primitive fails on
  // its code even though its modifiers are well formed.
  const Case cases[] = {
      {"9,1,2", "Unknown macro primitive 9"},
      {"1,1,0.5", "Macro primitive 1 with 2 modifiers"},
      {"21,1,1,1,0,0,0,5", "Macro primitive 21 with 7 modifiers"},
      {"4,1,2,0,0,1,1,0,0", "Outline with fewer than 3 vertices"},
      {"$x=3", "Bad variable assignment"},
      {"$1", "Bad variable assignment"},
      {"$2=$1+", "Missing value in expression"},
      {"1,1,$1,(0,0", "Missing ')' in expression"},
      {"A,1", "Bad macro primitive"},
      {"7", "Macro primitive without modifiers"},
  };
  for (const Case& c : cases) {
    MacroStatement statement;
    std::string error;
    EXPECT_FALSE(split_macro_statement(c.text, statement, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(MacroCarry, Text) {
  struct Case {
    const char* statement;
    ApertureTransform transform;
    const char* carried;
  };
  // The fields are the unit factor, the clockwise turn in degrees and the mirror, which acts after
  // the turn.
  const ApertureTransform mm{25.4, 0.0, false};
  const ApertureTransform inch{1.0 / 25.4, 0.0, false};
  const ApertureTransform mirror{1.0, 0.0, true};
  // The line case combines all three: its end (1, $1) turns by 90 to ($1, -1), is mirrored to
  // (-$1, -1) and scaled to (-$1x25.4, -25.4). The outline case turns (0, 1) by 180 to (0, -1),
  // and the mirror makes its rotation -15, written as 345.
  const Case cases[] = {
      // Lengths: literals converted, expressions wrapped, counts kept.
      {"1,1,$1,0,0", mm, "1,1,$1x25.4,0,0"},
      {"1,1,$1-$2,0.1,0", inch, "1,1,$1/25.4-$2/25.4,0.0039370079,0"},
      {"5,1,$2,0,0,1.08239X$1,22.5", mm, "5,1,$2,0,0,1.08239x$1x25.4,22.5"},
      // Assignments and comments as they are: their variables stay in the input's units.
      {"$4 = $2X0.0000", mm, "$4 = $2X0.0000"},
      {"0 a comment, 1,2", mm, "0 a comment, 1,2"},
      // Axis-bound primitives turn by their rotation, about the macro origin.
      {"21,1,$1,$2,0.5,0,$3", {1.0, 90.0, false}, "21,1,$1,$2,0.5,0,$3-90"},
      {"21,1,1,2,0.5,0,0", {1.0, 90.0, false}, "21,1,1,2,0.5,0,270"},
      {"21,1,$1,$2,$5,0,$3", mirror, "21,1,$1,$2,0-$5,0,0-$3"},
      {"22,1,$1,$2,0.5,0,30", mirror, "22,1,$1,$2,0-$1-0.5,0,330"},
      {"7,0,0,$1,$2,$3", {1.0, 30.0, false}, "7,0,0,$1,$2,$3,330"},
      {"5,1,8,0,0,1,22.5", {1.0, 100.0, true}, "5,1,8,0,0,1,77.5"},
      // Shapes that look the same after the turn have their centre turned.
      {"7,0.5,0,$1,$2,$3", {1.0, 90.0, false}, "7,0,-0.5,$1,$2,$3"},
      {"5,1,8,$1,0,1,22.5", {1.0, 90.0, true}, "5,1,8,0,0-$1,1,337.5"},
      {"5,1,$1,$2,$3,1,22.5", mirror, "5,1,$1,$2,0-$3,1,157.5"},
      // Circles, lines and outlines have their points turned.
      {"1,1,0.5,$2,0", {1.0, 90.0, false}, "1,1,0.5,0,0-$2"},
      {"1,1,0.5,$2,1",
       {1.0, 45.0, false},
       "1,1,0.5,0.7071067811865476x$2+0.7071067812,0-0.7071067811865475x$2+0.7071067812"},
      {"20,1,0.1,0,0,1,$1,0", {25.4, 90.0, true}, "20,1,2.54,0,0,0-$1x25.4,-25.4,0"},
      {"4,1,3,0,0,1,0,0,1,0,0,15", {1.0, 180.0, true}, "4,1,3,0,0,1,0,0,-1,0,0,345"},
  };
  for (const Case& c : cases) {
    ApertureMacro macro{"M", {c.statement}};
    ApertureMacro carried;
    std::string error;
    ASSERT_TRUE(carry_aperture_macro(macro, c.transform, carried, error))
        << c.statement << ": " << error;
    ASSERT_EQ(carried.statements.size(), 1u);
    EXPECT_EQ(carried.statements[0], c.carried) << c.statement;
  }
}

TEST(MacroParse, NameBodyAndErrors) {
  ApertureMacro macro;
  std::string error;
  // The second star at the end encloses an empty statement, which is dropped; the formatted text
  // below therefore ends in a single star.
  ASSERT_TRUE(parse_aperture_macro("AMOC8*5,1,8,0,0,1.08239X$1,22.5**", macro, error)) << error;
  EXPECT_EQ(macro.name, "OC8");
  EXPECT_EQ(macro.statements, std::vector<std::string>{"5,1,8,0,0,1.08239X$1,22.5"});
  EXPECT_EQ(format_aperture_macro(macro), "AMOC8*5,1,8,0,0,1.08239X$1,22.5*");

  struct Case {
    const char* text;
    const char* error;
  };
  // A missing star and an empty name share one message. In the case with primitive 8 the first
  // statement is valid, so the error shows that later statements are checked as well.
  const Case cases[] = {
      {"AM*1,1,1,0,0*", "Macro without a name"},
      {"AMX", "Macro without a name"},
      {"AMX*", "Macro without primitives"},
      {"AMX*1,1,1,0,0*8,1*", "Unknown macro primitive 8"},
      {"ADD10C,1*", "Not a macro"},
  };
  // macro still holds the result of the parse above; each call resets it before reading.
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_aperture_macro(c.text, macro, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace convert
