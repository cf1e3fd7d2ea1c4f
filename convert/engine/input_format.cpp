/*
 * Reads the number format from the head of a Gerber file and words a warning when an output would
 * round the input's points. feed collects bytes into one block at a time, whatever the size of the
 * pieces, and hands each finished block to the data or the parameter reader, which fill format_
 * and problem_. A coordinate or an end code stops the scan; result is asked after that or at the
 * end of the file.
 */
#include "convert/engine/input_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "posix/text.h"

namespace convert {
namespace {

// Enough of a block to find its codes or its statement; the rest of a long
// aperture macro is not needed.
constexpr std::size_t block_kept = 256;

// G04 (or G4 and no more digits) starts a comment that runs to the block end.
bool is_comment_start(const std::string& block) {
  return block == "G04" ||
         (block.size() == 3 && block.compare(0, 2, "G4") == 0 && !posix::is_digit(block[2]));
}

}  // namespace

std::string precision_lost(const NumberFormat& input, const NumberFormat& output) {
  // The unit of each in millimetres.
  const auto unit_mm = [](int decimals, Units units) {
    return std::pow(10.0, -decimals) * (units == Units::mm ? 1.0 : 25.4);
  };
  // The margin absorbs floating-point rounding, so units of the same size do not count as a loss.
  if (unit_mm(output.dec_digits, output.units) <=
      unit_mm(input.dec_digits, input.units) * (1 + 1e-9)) {
    return "";
  }
  const auto unit_name = [](Units units) { return units == Units::mm ? "mm" : "inch"; };
  char unit[16];
  std::snprintf(unit, sizeof unit, "%.*f", output.dec_digits, std::pow(10.0, -output.dec_digits));
  char text[120];
  if (input.units == output.units) {
    std::snprintf(text, sizeof text, "Output has %d decimal%s, input %d: points rounded to %s %s",
                  output.dec_digits, output.dec_digits == 1 ? "" : "s", input.dec_digits, unit,
                  unit_name(output.units));
  } else {
    std::snprintf(text, sizeof text,
                  "Output has %d decimal%s in %s, input %d in %s: points rounded to %s %s",
                  output.dec_digits, output.dec_digits == 1 ? "" : "s", unit_name(output.units),
                  input.dec_digits, unit_name(input.units), unit, unit_name(output.units));
  }
  return text;
}

bool InputFormatScan::feed(const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && !done_; ++i) {
    const char c = static_cast<char>(bytes[i]);
    // In a parameter block this character is stored as text, since end_parameter_block does the
    // splitting there.
    if (c == block_end_ && !in_parameter_) {
      end_data_block();
      continue;
    }
    // Dropped only after the block end was tested, so a block end that is itself one of these
    // characters still counts. A statement broken over lines reads as one.
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (in_comment_) continue;
    if (c == '%') {
      if (in_parameter_) end_parameter_block();
      in_parameter_ = !in_parameter_;
      // An opening "%" throws away a data block that never reached its end.
      if (in_parameter_) block_.clear();
      continue;
    }
    if (block_.size() < block_kept) {
      block_.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    // Tested after each stored character, as the G4 form needs exactly one character more: "G4X"
    // is a comment, "G41" is not.
    if (!in_parameter_ && is_comment_start(block_)) in_comment_ = true;
  }
  return !done_;
}

// Codes letter by letter: G70/G71 set the units, a coordinate ends the head.
void InputFormatScan::end_data_block() {
  const std::string block = block_;
  block_.clear();
  if (in_comment_) {
    in_comment_ = false;
    return;
  }
  for (std::size_t i = 0; i < block.size(); ++i) {
    const char letter = block[i];
    if (letter == 'X' || letter == 'Y' || letter == 'I' || letter == 'J') done_ = true;
    if (letter == 'G' || letter == 'M') {
      // Stopping at 1000 keeps number at 9999 or less, so a long run of digits cannot overflow it.
      // Leading zeros do not count: G070 is G70.
      std::size_t end = i + 1;
      int number = 0;
      while (end < block.size() && posix::is_digit(block[end]) && number < 1000) {
        number = number * 10 + (block[end++] - '0');
      }
      if (letter == 'G' && number == 70) format_.units = Units::inch;
      if (letter == 'G' && number == 71) format_.units = Units::mm;
      if (letter == 'M' && (number == 0 || number == 2 || number == 30)) done_ = true;
    }
  }
}

// One parameter block holds one or more statements, each ended by "*".
void InputFormatScan::end_parameter_block() {
  std::size_t start = 0;
  // A last statement without "*" runs to the end of the text. "FSLAX25Y25*MOMM*" gives
  // "FSLAX25Y25" from 0 and "MOMM" from 11.
  while (start < block_.size()) {
    std::size_t end = block_.find('*', start);
    if (end == std::string::npos) end = block_.size();
    read_statement(block_.substr(start, end - start));
    start = end + 1;
  }
  block_.clear();
}

void InputFormatScan::read_statement(const std::string& statement) {
  // Statements that start with neither FS nor MO are passed over. MOIN and MOMM set the same field
  // as G70 and G71, so the last one read counts.
  if (statement.compare(0, 2, "FS") == 0) {
    read_format_statement(statement);
  } else if (statement == "MOIN") {
    format_.units = Units::inch;
  } else if (statement == "MOMM") {
    format_.units = Units::mm;
  } else if (statement.compare(0, 2, "MO") == 0 && problem_.empty()) {
    problem_ = "%" + statement + " is not a unit";
  }
}

// FS, a zero letter L, T or D (or none), A or I, then the digits of X and Y
// and of the older N, G, D and M codes.
void InputFormatScan::read_format_statement(const std::string& statement) {
  const std::string quoted = "%" + statement;
  std::size_t i = 2;
  ZeroSuppression zeros = ZeroSuppression::leading;
  if (i < statement.size() && (statement[i] == 'L' || statement[i] == 'T' || statement[i] == 'D')) {
    zeros = statement[i] == 'T' ? ZeroSuppression::trailing : ZeroSuppression::leading;
    ++i;
  }
  if (i >= statement.size() || (statement[i] != 'A' && statement[i] != 'I')) {
    if (problem_.empty()) problem_ = quoted + " is not a format";
    return;
  }
  const CoordinateMode mode =
      statement[i] == 'A' ? CoordinateMode::absolute : CoordinateMode::incremental;
  ++i;
  // -1 means not given, which keeps a missing axis apart from a written 00.
  int x = -1, y = -1;
  while (i < statement.size()) {
    const char letter = statement[i];
    const std::size_t digits = letter == 'X' || letter == 'Y' ? 2 : 1;
    const bool known = letter == 'X' || letter == 'Y' || letter == 'N' || letter == 'G' ||
                       letter == 'D' || letter == 'M';
    // The length is tested first, so the digit tests stay inside the statement: in "FSLAX2" X is
    // at 4, and 4 + 2 reaches the length 6.
    if (!known || i + digits >= statement.size() || !posix::is_digit(statement[i + 1]) ||
        (digits == 2 && !posix::is_digit(statement[i + 2]))) {
      if (problem_.empty()) problem_ = quoted + " is not a format";
      return;
    }
    const int value = digits == 2 ? (statement[i + 1] - '0') * 10 + (statement[i + 2] - '0') : 0;
    if (letter == 'X') x = value;
    if (letter == 'Y') y = value;
    i += digits + 1;
  }
  if (x < 0 && y < 0) {
    if (problem_.empty()) problem_ = quoted + " is not a format";
    return;
  }
  if (x < 0) x = y;
  if (y >= 0 && y != x) {
    if (problem_.empty()) problem_ = quoted + " gives X and Y different digits";
    return;
  }
  // Both digits are in x: 34 is 3 integer digits (34 / 10) and 4 decimals (34 % 10).
  if (x / 10 > int_digits_max || x % 10 > dec_digits_max) {
    if (problem_.empty()) {
      problem_ = x % 10 > dec_digits_max
                     ? quoted + " has " + std::to_string(x % 10) + " decimals, more than " +
                           std::to_string(dec_digits_max)
                     : quoted + " has " + std::to_string(x / 10) + " integer digits, more than " +
                           std::to_string(int_digits_max);
    }
    return;
  }
  // Set only after all checks, so a refused statement leaves these fields as they were.
  format_found_ = true;
  format_.int_digits = static_cast<uint8_t>(x / 10);
  format_.dec_digits = static_cast<uint8_t>(x % 10);
  format_.zero_suppression = zeros;
  format_.coordinate_mode = mode;
}

// A problem outweighs a format that was found. A block still open at the end is not read, so "%FS"
// without its closing "%" gives "no %FS".
bool InputFormatScan::result(NumberFormat& format, std::string& problem) const {
  if (!problem_.empty()) {
    problem = problem_;
    return false;
  }
  if (!format_found_) {
    problem = "no %FS";
    return false;
  }
  format = format_;
  return true;
}

}  // namespace convert
