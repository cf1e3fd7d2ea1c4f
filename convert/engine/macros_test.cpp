#include "convert/engine/macros.h"

#include <gtest/gtest.h>

namespace convert {
namespace {

TEST(MacroExpression, Values) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"1+2x3", 7.0},        {"(1+2)X3", 9.0},     {"$1x2", 3.0},        {"-$2+1", 3.0},
      {"0-$2", 2.0},         {"$1/2/3", 0.25},     {" 1.5 - 0.5 ", 1.0}, {"$9", 0.0},
      {"--1", 1.0},          {"2x-$1", -3.0},      {"1-2-3", -4.0},      {".5", 0.5},
  };
  const MacroVariables variables = {{1, 1.5}, {2, -2.0}};
  for (const Case& c : cases) {
    double value = 0.0;
    std::string error;
    ASSERT_TRUE(evaluate_macro_expression(c.text, variables, value, error)) << c.text << ": " << error;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
}

TEST(MacroExpression, Errors) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"1/($1-1)", "Division by zero in expression"},
      {"(1+2", "Missing ')' in expression"},
      {"1+", "Missing value in expression"},
      {"$0", "Bad variable"},
      {"$", "Bad variable"},
      {"1..2", "Bad number"},
      {"1e5", "Unexpected 'e' in expression"},
      {"99999999999", "Value out of range in expression"},
      {"100000x100000", "Value out of range in expression"},
      {std::string(5000, '(') + "1" + std::string(5000, ')'), "Expression nested too deeply"},
      {std::string(5000, '-') + "1", "Expression nested too deeply"},
      {"1,2", "Unexpected ',' in expression"},
  };
  for (const Case& c : cases) {
    double value = 0.0;
    std::string error;
    EXPECT_FALSE(evaluate_macro_expression(c.text, {{1, 1.0}}, value, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text.substr(0, 40);
  }
  std::string error;
  EXPECT_TRUE(check_macro_expression("1/($1-1)", error)) << "syntax alone has no values";
}

TEST(ApertureNumber, Format) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},          {-0.0, "0"},         {1.5, "1.5"},         {100.0, "100"},
      {-0.25, "-0.25"},    {0.0000001 * 25.4, "0.00000254"},           {0.024000000000000004, "0.024"},
      {0.1 / 25.4, "0.0039370079"},             {1e-11, "0"},         {123456789.0, "123456789"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_aperture_number(c.value), c.text) << c.value;
}

TEST(MacroStatement, Errors) {
  struct Case {
    const char* text;
    const char* error;
  };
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
  const ApertureTransform mm{25.4, 0.0, false};
  const ApertureTransform inch{1.0 / 25.4, 0.0, false};
  const ApertureTransform mirror{1.0, 0.0, true};
  const Case cases[] = {
      // Lengths: literals converted, expressions wrapped, counts kept.
      {"1,1,$1,0,0", mm, "1,1,$1x25.4,0,0"},
      {"1,1,$1-$2,0.1,0", inch, "1,1,($1-$2)/25.4,0.0039370079,0"},
      {"5,1,$2,0,0,1.08239X$1,22.5", mm, "5,1,$2,0,0,(1.08239X$1)x25.4,22.5"},
      // Assignments and comments as they are: their variables stay in the input's units.
      {"$4 = $2X0.0000", mm, "$4 = $2X0.0000"},
      {"0 a comment, 1,2", mm, "0 a comment, 1,2"},
      // Axis-bound primitives turn by their rotation, about the macro origin.
      {"21,1,$1,$2,0.5,0,$3", {1.0, 90.0, false}, "21,1,$1,$2,0.5,0,$3-90"},
      {"21,1,1,2,0.5,0,0", {1.0, 90.0, false}, "21,1,1,2,0.5,0,270"},
      {"21,1,$1,$2,$5,0,$3", mirror, "21,1,$1,$2,0-$5,0,0-$3"},
      {"22,1,$1,$2,0.5,0,30", mirror, "22,1,$1,$2,-0.5-$1,0,330"},
      {"7,0,0,$1,$2,$3", {1.0, 90.0, false}, "7,0,0,$1,$2,$3,270"},
      {"5,1,8,0,0,1,22.5", {1.0, 90.0, true}, "5,1,8,0,0,1,67.5"},
      {"5,1,$1,$2,$3,1,22.5", mirror, "5,1,$1,$2,0-$3,1,157.5"},
      // Circles, lines and outlines have their points turned.
      {"1,1,0.5,$2,0", {1.0, 90.0, false}, "1,1,0.5,0,0-$2"},
      {"1,1,0.5,$2,1", {1.0, 45.0, false},
       "1,1,0.5,$2x0.7071067811865476+0.7071067812,0.7071067812-$2x0.7071067811865475"},
      {"20,1,0.1,0,0,1,$1,0", {25.4, 90.0, true}, "20,1,2.54,0,0,0-$1x25.4,-25.4,0"},
      {"4,1,3,0,0,1,0,0,1,0,0,15", {1.0, 180.0, true}, "4,1,3,0,0,1,0,0,-1,0,0,345"},
  };
  for (const Case& c : cases) {
    ApertureMacro macro{"M", {c.statement}};
    ApertureMacro carried;
    std::string error;
    ASSERT_TRUE(carry_aperture_macro(macro, c.transform, carried, error)) << c.statement << ": " << error;
    ASSERT_EQ(carried.statements.size(), 1u);
    EXPECT_EQ(carried.statements[0], c.carried) << c.statement;
  }
}

TEST(MacroParse, NameBodyAndErrors) {
  ApertureMacro macro;
  std::string error;
  ASSERT_TRUE(parse_aperture_macro("AMOC8*5,1,8,0,0,1.08239X$1,22.5**", macro, error)) << error;
  EXPECT_EQ(macro.name, "OC8");
  EXPECT_EQ(macro.statements, std::vector<std::string>{"5,1,8,0,0,1.08239X$1,22.5"});
  EXPECT_EQ(format_aperture_macro(macro), "AMOC8*5,1,8,0,0,1.08239X$1,22.5*");

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"AM*1,1,1,0,0*", "Macro without a name"},
      {"AMX", "Macro without a name"},
      {"AMX*", "Macro without primitives"},
      {"AMX*1,1,1,0,0*8,1*", "Unknown macro primitive 8"},
      {"ADD10C,1*", "Not a macro"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_aperture_macro(c.text, macro, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace convert
