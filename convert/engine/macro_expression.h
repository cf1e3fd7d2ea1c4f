// The arithmetic of aperture macro modifiers in the Gerber format: decimal
// numbers, $n variables, + - x / and parentheses.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace convert {

// Beyond this an aperture is no plotter's tool: refusing larger values keeps
// every written number short and every product finite.
inline constexpr double MAX_APERTURE_VALUE = 1e9;

// Numbers as the Gerber format writes them: no exponent, at most
// max_decimals decimals (as few as give the value back), no trailing zeros.
std::string format_aperture_number(double value, int max_decimals = 10);

// A whole text (blanks around it allowed) that is a plain decimal number
// of at most MAX_APERTURE_VALUE.
bool parse_aperture_number(std::string_view text, double& out);

using MacroVariables = std::map<int, double>;

// Reads an expression; with variables it is also evaluated (an unset
// variable is 0). false with error on bad syntax, deep nesting, division by
// zero or a value out of range.
bool check_macro_expression(std::string_view text, std::string& error);
bool evaluate_macro_expression(std::string_view text, const MacroVariables& variables, double& out,
                               std::string& error);

// An expression multiplied out into a sum of products of variables, such as
// "$1x$2x0.5-$3/$4+1". Written back it has no parentheses and no unary
// minus, which some readers of the Gerber format get wrong (they read
// "($1-0.25)x2" as "$1-0.25x2"); only a division by a sum keeps one.
class SumOfProducts {
 public:
  static bool read(std::string_view text, SumOfProducts& out, std::string& error);
  static SumOfProducts number(double value);
  static SumOfProducts variable(int index);

  // this += factor x other; false with error when it grows out of bounds.
  bool add(const SumOfProducts& other, double factor, std::string& error);
  bool multiply(const SumOfProducts& other, std::string& error);
  bool divide(const SumOfProducts& other, std::string& error);

  bool constant(double& value) const;

  // The text, each product multiplied by unit (written "x25.4" or "/25.4"
  // for the inch<->mm factors) and the constant by unit as a number,
  // rounded to max_decimals.
  std::string text(double unit, int max_decimals) const;

 private:
  // A product: coefficient x factors / divisors, each sorted.
  using Product = std::pair<std::vector<std::string>, std::vector<std::string>>;
  bool bounded(std::string& error);

  std::map<Product, double> terms_;
};

}  // namespace convert
