/*
 * Checks macro expressions in three stages: direct evaluation with given variables, expansion into
 * a sum of products, and the formatting of plain numbers. The expansion is compared as exact text
 * and then evaluated again with the same variables, so a form that looks right but changes the
 * value still fails. Failing inputs are compared by their full message, which makes the wording
 * part of what is tested.
 */
#include "convert/engine/macro_expression.h"

#include <gtest/gtest.h>

namespace convert {
namespace {

TEST(MacroExpression, Values) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"1+2x3", 7.0}, {"(1+2)X3", 9.0}, {"$1x2", 3.0},        {"-$2+1", 3.0},
      {"0-$2", 2.0},  {"$1/2/3", 0.25}, {" 1.5 - 0.5 ", 1.0}, {"$9", 0.0},
      {"--1", 1.0},   {"2x-$1", -3.0},  {"1-2-3", -4.0},      {".5", 0.5},
  };
  // $9 has no entry here, and its case expects 0: an unset variable reads as zero instead of
  // failing.
  const MacroVariables variables = {{1, 1.5}, {2, -2.0}};
  for (const Case& c : cases) {
    double value = 0.0;
    std::string error;
    ASSERT_TRUE(evaluate_macro_expression(c.text, variables, value, error))
        << c.text << ": " << error;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
}

TEST(MacroExpression, Errors) {
  struct Case {
    std::string text;
    const char* error;
  };
  // The deep cases build 5000 levels, once with parentheses and once with minus signs, because
  // both forms of nesting must end in an error.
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

// Carried expressions are multiplied out: some readers of the Gerber format
// ignore parentheses and unary minus, so none are written where the sum of
// products needs none, and the value stays the same.
TEST(SumOfProducts, MultipliedOut) {
  struct Case {
    const char* text;
    const char* expanded;
  };
  const Case cases[] = {
      {"($1-0.25)x2", "2x$1-0.5"},
      {"0-(0-$1)", "$1"},
      {"-$1", "0-$1"},
      {"-(-$1+$2)x-3", "0-3x$1+3x$2"},
      {"$1X$2/(2x$3)", "0.5x$1x$2/$3"},
      {"2/$1/4", "0.5/$1"},
      {"$1/($2+1)-$1", "0-$1+$1/($2+1)"},
      {"($1+$2)x($1-$2)", "$1x$1-$2x$2"},
      {"$1-$1+1.5", "1.5"},
      {"(1)", "1"},
  };
  // Both sets keep the divisors of the cases away from zero: $2+1 is -1 in the first and 4.25 in
  // the second.
  const MacroVariables values[] = {{{1, 1.5}, {2, -2.0}, {3, 0.3}},
                                   {{1, -0.7}, {2, 3.25}, {3, 8.0}}};
  for (const Case& c : cases) {
    SumOfProducts sum;
    std::string error;
    ASSERT_TRUE(SumOfProducts::read(c.text, sum, error)) << c.text << ": " << error;
    const std::string text = sum.text(1.0, 10);
    EXPECT_EQ(text, c.expanded) << c.text;
    for (const MacroVariables& v : values) {
      double before = 0.0, after = 0.0;
      ASSERT_TRUE(evaluate_macro_expression(c.text, v, before, error)) << error;
      ASSERT_TRUE(evaluate_macro_expression(text, v, after, error)) << text << ": " << error;
      // Multiplying out changes the order of the operations, so rounding may differ in the last
      // digits and exact equality would be too strict.
      EXPECT_NEAR(after, before, 1e-12) << c.text << " as " << text;
    }
  }
  SumOfProducts sum;
  std::string error;
  // Three factors of eight terms give 8x8x8 = 512 products before like ones are merged.
  const std::string eight = "($1+$2+$3+$4+$5+$6+$7+$8)";
  EXPECT_FALSE(SumOfProducts::read(eight + "x" + eight + "x" + eight, sum, error));
  EXPECT_EQ(error, "Expression too long to carry");
  // $2-$2 cancels whatever $2 is, so the division is refused without any values.
  EXPECT_FALSE(SumOfProducts::read("$1/($2-$2)", sum, error));
  EXPECT_EQ(error, "Division by zero in expression");
  EXPECT_FALSE(SumOfProducts::read("$1x100000x100000", sum, error));
  EXPECT_EQ(error, "Value out of range in expression");
}

TEST(ApertureNumber, Format) {
  struct Case {
    double value;
    const char* text;
  };
  // Negative zero must lose its sign, and 0.1/25.4 = 0.00393700787... shows the rounding to ten
  // decimals.
  const Case cases[] = {
      // clang-format off
      {0.0, "0"},          {-0.0, "0"},         {1.5, "1.5"},         {100.0, "100"},
      {-0.25, "-0.25"},    {0.0000001 * 25.4, "0.00000254"},           {0.024000000000000004, "0.024"},
      {0.1 / 25.4, "0.0039370079"},             {1e-11, "0"},         {123456789.0, "123456789"},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(format_aperture_number(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace convert
