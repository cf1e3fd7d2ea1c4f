/*
 * Reads the arithmetic of aperture macros with one parser and two kinds of values.
 * ExpressionReader walks the text and leaves numbers, variables and operations to its Values:
 * Evaluation works in doubles, Expansion builds a SumOfProducts. Such a sum keeps its terms in a
 * map keyed by factors and divisors, so equal products merge, and bounded limits it after each add
 * and multiply. text writes a sum back as an expression scaled by a unit. When reading fails, the
 * caller gets false and a message, and the output value means nothing.
 */
#include "convert/engine/macro_expression.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "posix/text.h"

namespace convert {

namespace {

// Bounds the recursion, so a long run of "(" or of signs cannot use up the stack.
constexpr int MAX_NESTING = 32;
constexpr int MAX_VARIABLE = 9999;
// The most terms a sum may hold; multiply uses the square, 4096, to limit its work beforehand.
constexpr size_t MAX_PRODUCTS = 64;
// text compares its unit with this by ==, so a caller has to compute the factor the same way to
// get "/25.4".
constexpr double INCH_PER_MM = 1.0 / 25.4;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The values an expression is read into: plain numbers, evaluated with the
// variables (or only checked, without them).
struct Evaluation {
  using Value = double;
  // Null means check only. The map is borrowed and has to outlive the reading.
  const MacroVariables* variables = nullptr;

  bool number(double v, double& out, std::string&) const {
    out = v;
    return true;
  }
  bool variable(int index, double& out, std::string&) const {
    out = 0.0;
    if (variables != nullptr) {
      const auto found = variables->find(index);
      if (found != variables->end()) out = found->second;
    }
    return true;
  }
  bool apply(char op, double& left, const double& right, std::string& error) const {
    switch (op) {
      case '+': left += right; break;
      case '-': left -= right; break;
      case '/':
        // In a mere check an unknown $n reads as 0, so a zero divisor proves nothing: "1/$1"
        // passes, with 0 as its value.
        if (variables != nullptr && right == 0.0) {
          error = "Division by zero in expression";
          return false;
        }
        left = variables != nullptr ? left / right : 0.0;
        break;
      // Both x and X arrive here, as term passes the operator on as written.
      default: left *= right; break;
    }
    // The negated form also refuses NaN, which fails a plain comparison. Intermediate results
    // count too: 1000000x1000000/1000000 stops at the product, 1e12.
    if (!(std::fabs(left) <= MAX_APERTURE_VALUE)) {
      error = "Value out of range in expression";
      return false;
    }
    return true;
  }
};

// The values an expression is read into for carrying: sums of products.
struct Expansion {
  using Value = SumOfProducts;

  bool number(double v, SumOfProducts& out, std::string&) const {
    out = SumOfProducts::number(v);
    return true;
  }
  bool variable(int index, SumOfProducts& out, std::string&) const {
    out = SumOfProducts::variable(index);
    return true;
  }
  bool apply(char op, SumOfProducts& left, const SumOfProducts& right, std::string& error) const {
    switch (op) {
      case '+': return left.add(right, 1.0, error);
      case '-': return left.add(right, -1.0, error);
      case '/': return left.divide(right, error);
      default: return left.multiply(right, error);
    }
  }
};

// Recursive descent over  expr := term {(+|-) term},
// term := factor {(x|X|/) factor},  factor := (+|-) factor | (expr) | number | $n.
template <class Values>
class ExpressionReader {
  using Value = typename Values::Value;

 public:
  // Keeps a view and a reference, so text and values have to live until read returns. A reader is
  // good for one read, as pos_ is not set back.
  ExpressionReader(std::string_view text, const Values& values) : text_(text), values_(values) {}

  bool read(Value& out, std::string& error) {
    if (!expression(out, 0)) {
      error = error_;
      return false;
    }
    skip_blanks();
    // expression stops at the first character it cannot use, so anything left is an error: "1 2"
    // reads the 1 and reports the 2.
    if (pos_ != text_.size()) {
      error = "Unexpected '" + std::string(1, text_[pos_]) + "' in expression";
      return false;
    }
    return true;
  }

 private:
  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }
  // Moves pos_ over blanks, so that ++pos_ afterwards consumes just the character returned. '\0'
  // stands for the end and matches no operator.
  char peek() {
    skip_blanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  bool fail(const char* reason) {
    error_ = reason;
    return false;
  }

  bool expression(Value& out, int depth) {
    if (depth > MAX_NESTING) return fail("Expression nested too deeply");
    if (!term(out, depth)) return false;
    // Applied from the left: "8-3-2" is 5-2, which gives 3.
    for (char c = peek(); c == '+' || c == '-'; c = peek()) {
      ++pos_;
      Value right{};
      if (!term(right, depth) || !values_.apply(c, out, right, error_)) return false;
    }
    return true;
  }

  // Operands of + and - are whole terms, so "1+2x3" works out 2x3 first and gives 7.
  bool term(Value& out, int depth) {
    if (!factor(out, depth)) return false;
    for (char c = peek(); c == 'x' || c == 'X' || c == '/'; c = peek()) {
      ++pos_;
      Value right{};
      if (!factor(right, depth) || !values_.apply(c, out, right, error_)) return false;
    }
    return true;
  }

  bool factor(Value& out, int depth) {
    if (depth > MAX_NESTING) return fail("Expression nested too deeply");
    const char c = peek();
    if (c == '+' || c == '-') {
      ++pos_;
      Value operand;
      if (!factor(operand, depth + 1)) return false;
      // A sign is read as 0 plus or minus its operand, so Values needs no operation for it. The
      // operand is one factor: "-2x3" is (0-2)x3.
      if (!values_.number(0.0, out, error_)) return false;
      return values_.apply(c, out, operand, error_);
    }
    if (c == '(') {
      ++pos_;
      if (!expression(out, depth + 1)) return false;
      if (peek() != ')') return fail("Missing ')' in expression");
      ++pos_;
      return true;
    }
    if (c == '$') {
      ++pos_;
      const size_t start = pos_;
      long index = 0;
      // Stops once index has passed the limit, so it cannot overflow. Blanks are not skipped after
      // "$", which makes "$ 1" a bad variable.
      while (pos_ < text_.size() && posix::is_digit(text_[pos_]) && index <= MAX_VARIABLE) {
        index = index * 10 + (text_[pos_] - '0');
        ++pos_;
      }
      if (pos_ == start || index < 1 || index > MAX_VARIABLE) return fail("Bad variable");
      return values_.variable(static_cast<int>(index), out, error_);
    }
    // Takes digits and points together and checks the points afterwards, so "1.2.3" is one bad
    // number. "5." and ".5" are accepted.
    const size_t start = pos_;
    while (pos_ < text_.size() && (posix::is_digit(text_[pos_]) || text_[pos_] == '.')) ++pos_;
    if (pos_ == start) {
      return fail(pos_ < text_.size() ? "Unexpected character in expression"
                                      : "Missing value in expression");
    }
    const std::string_view digits = text_.substr(start, pos_ - start);
    if (digits.find('.') != digits.rfind('.') || digits == ".") return fail("Bad number");
    double value = 0.0;
    // What can still fail here is a value over the limit or a number of more than 40 characters.
    if (!parse_aperture_number(digits, value)) return fail("Value out of range in expression");
    return values_.number(value, out, error_);
  }

  std::string_view text_;
  const Values& values_;
  size_t pos_ = 0;
  std::string error_;
};

// The separator goes before the first atom too: "x$1x$2". text cuts that "x" from the factors but
// needs the "/" before each divisor.
std::string joined(const std::vector<std::string>& atoms, const char* separator) {
  std::string text;
  for (const std::string& atom : atoms) text += separator + atom;
  return text;
}

}  // namespace

std::string format_aperture_number(double value, int max_decimals) {
  if (value == 0.0 || !std::isfinite(value)) return "0";
  // Room for any double written in full.
  char buffer[400];
  // Adds decimals until the text reads back as the same double; if none does, the last and longest
  // text stays, rounded. max_decimals has to be 0 or more, or buffer is never filled.
  for (int decimals = 0; decimals <= max_decimals; ++decimals) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  std::string text = buffer;
  // Only zeros after a point are cut, or 100 would become 1. At 3 decimals -0.00001 gives
  // "-0.000", then "-0", and at last "0".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

bool parse_aperture_number(std::string_view text, double& out) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (posix::is_digit(text[i])) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // strtod alone would also take forms such as "1e5" or "inf", which the loop above has refused.
  if (digits == 0 || text.size() > 40) return false;
  out = std::strtod(std::string(text).c_str(), nullptr);
  return std::fabs(out) <= MAX_APERTURE_VALUE;
}

bool check_macro_expression(std::string_view text, std::string& error) {
  const Evaluation values;
  double ignored = 0.0;
  return ExpressionReader<Evaluation>(text, values).read(ignored, error);
}

bool evaluate_macro_expression(std::string_view text, const MacroVariables& variables, double& out,
                               std::string& error) {
  const Evaluation values{&variables};
  return ExpressionReader<Evaluation>(text, values).read(out, error);
}

bool SumOfProducts::read(std::string_view text, SumOfProducts& out, std::string& error) {
  const Expansion values;
  return ExpressionReader<Expansion>(text, values).read(out, error);
}

SumOfProducts SumOfProducts::number(double value) {
  SumOfProducts sum;
  // Zero is the empty sum, which is how divide knows it. The empty product is the key of the
  // constant term.
  if (value != 0.0) sum.terms_[{}] = value;
  return sum;
}

SumOfProducts SumOfProducts::variable(int index) {
  SumOfProducts sum;
  sum.terms_[{{"$" + std::to_string(index)}, {}}] = 1.0;
  return sum;
}

bool SumOfProducts::bounded(std::string& error) {
  // Cancelled terms go first, so they do not count towards the size and "$1-$1" becomes the empty
  // sum.
  std::erase_if(terms_, [](const auto& term) { return term.second == 0.0; });
  for (const auto& [product, coefficient] : terms_) {
    if (!(std::fabs(coefficient) <= MAX_APERTURE_VALUE)) {
      error = "Value out of range in expression";
      return false;
    }
  }
  if (terms_.size() > MAX_PRODUCTS) {
    error = "Expression too long to carry";
    return false;
  }
  return true;
}

bool SumOfProducts::add(const SumOfProducts& other, double factor, std::string& error) {
  // A product not yet in the map starts at 0, so new and known ones are handled alike.
  for (const auto& [product, coefficient] : other.terms_) terms_[product] += factor * coefficient;
  return bounded(error);
}

bool SumOfProducts::multiply(const SumOfProducts& other, std::string& error) {
  if (terms_.size() * other.terms_.size() > MAX_PRODUCTS * MAX_PRODUCTS) {
    error = "Expression too long to carry";
    return false;
  }
  // Built apart, because the terms of both operands are still being read.
  SumOfProducts product_sum;
  for (const auto& [left, a] : terms_) {
    for (const auto& [right, b] : other.terms_) {
      Product p = left;
      p.first.insert(p.first.end(), right.first.begin(), right.first.end());
      p.second.insert(p.second.end(), right.second.begin(), right.second.end());
      // Sorted, $2x$1 and $1x$2 share one key and their coefficients add up. Factors are not
      // cancelled against divisors: $1/$1 stays as it is.
      std::sort(p.first.begin(), p.first.end());
      std::sort(p.second.begin(), p.second.end());
      product_sum.terms_[p] += a * b;
    }
  }
  *this = std::move(product_sum);
  return bounded(error);
}

bool SumOfProducts::divide(const SumOfProducts& other, std::string& error) {
  if (other.terms_.empty()) {
    error = "Division by zero in expression";
    return false;
  }
  SumOfProducts inverse;
  if (other.terms_.size() == 1) {
    // One product: divide by its coefficient, swap its factors and divisors.
    const auto& [product, coefficient] = *other.terms_.begin();
    // The coefficient is not 0, as bounded erases such terms. Dividing by 2x$1/$2 multiplies by
    // 0.5x$2/$1.
    inverse.terms_[{product.second, product.first}] = 1.0 / coefficient;
  } else {
    // A sum stays whole, as one divisor in parentheses.
    inverse.terms_[{{}, {"(" + other.text(1.0, 17) + ")"}}] = 1.0;
  }
  return multiply(inverse, error);
}

// True when no variable is left; the empty sum gives 0.
bool SumOfProducts::constant(double& value) const {
  value = 0.0;
  for (const auto& [product, coefficient] : terms_) {
    if (!product.first.empty() || !product.second.empty()) return false;
    value = coefficient;
  }
  return true;
}

// Products carry the unit as a suffix, while the constant is worked out: with unit 25.4,
// 0.5x$1+0.1 becomes "0.5x$1x25.4+2.54".
std::string SumOfProducts::text(double unit, int max_decimals) const {
  std::string suffix;
  if (unit == INCH_PER_MM) {
    suffix = "/25.4";
  } else if (unit != 1.0) {
    suffix = "x" + format_aperture_number(unit, 17);
  }
  std::string products;
  double constant = 0.0;
  for (const auto& [product, coefficient] : terms_) {
    if (product.first.empty() && product.second.empty()) {
      const double scale = std::pow(10.0, max_decimals);
      constant = std::round(coefficient * unit * scale) / scale;
      continue;
    }
    const double size = std::fabs(coefficient);
    // Without factors the coefficient is written even if it is 1, so that "1/$1" has something to
    // divide.
    std::string text = product.first.empty() ? format_aperture_number(size, 17)
                                             : joined(product.first, "x").substr(1);
    if (!product.first.empty() && size != 1.0) text = format_aperture_number(size, 17) + "x" + text;
    products += (coefficient < 0.0 ? "-" : "+") + text + joined(product.second, "/") + suffix;
  }
  if (products.empty()) return format_aperture_number(constant, max_decimals);
  // A leading minus gets a 0 in front: minus $1 is written "0-$1".
  std::string text = products.front() == '+' ? products.substr(1) : "0" + products;
  if (constant != 0.0) {
    // A negative constant brings its own sign.
    text += (constant > 0.0 ? "+" : "") + format_aperture_number(constant, max_decimals);
  }
  return text;
}

}  // namespace convert
