#include "convert/engine/parameters.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "convert/engine/environment.h"
#include "convert/engine/error_code.h"
#include "convert/engine/macros.h"

namespace convert {

namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The two letters that name a command, in upper case.
std::string code_of(std::string_view command) {
  std::string code;
  for (size_t i = 0; i < 2 && i < command.size(); ++i) code += upper(command[i]);
  return code;
}

// "FS" + zero letter, mode and the X and Y digits of the output. The input's
// own letters are read only to know the block is well formed.
bool rewrite_format(std::string_view command, const ParameterSetup& setup, std::string& out) {
  std::string_view rest = command.substr(2);
  bool x = false;
  bool y = false;
  while (!rest.empty()) {
    const char c = upper(rest[0]);
    rest.remove_prefix(1);
    if (c == 'X' || c == 'Y') {
      if (rest.size() < 2 || !is_digit(rest[0]) || !is_digit(rest[1])) return false;
      rest.remove_prefix(2);
      (c == 'X' ? x : y) = true;
    } else if ((c == 'N' || c == 'G' || c == 'D' || c == 'M') && !rest.empty() &&
               is_digit(rest[0])) {
      rest.remove_prefix(1);
    } else if (c != 'L' && c != 'T' && c != 'D' && c != 'A' && c != 'I') {
      return false;
    }
  }
  if (!x || !y) return false;
  const std::string digits =
      std::to_string(setup.int_digits) + std::to_string(setup.dec_digits);
  out = std::string("FS") + (setup.zero_suppression == zeros_trailing ? "T" : "L") +
        (setup.coordinate_mode == coordinates_absolute ? "A" : "I") + "X" + digits + "Y" +
        digits;
  return true;
}

// Letter-value pairs such as "A0.0000B0.0000"; false when one is not a
// number.
bool read_pairs(std::string_view rest, std::map<char, double>& values) {
  while (!rest.empty()) {
    const char letter = upper(rest[0]);
    if (letter < 'A' || letter > 'Z') return false;
    rest.remove_prefix(1);
    size_t end = 0;
    while (end < rest.size() && !std::isalpha(static_cast<unsigned char>(rest[end]))) ++end;
    double value = 0.0;
    if (!parse_aperture_number(rest.substr(0, end), value)) return false;
    values[letter] = value;
    rest.remove_prefix(end);
  }
  return true;
}

// Deprecated image parameters change nothing only with their neutral
// values; with any other they move, turn, scale or repeat the image, which
// the conversion does not carry.
bool neutral_image_parameter(const std::string& code, std::string_view rest) {
  std::map<char, double> values;
  if (code == "AS") {
    std::string axes;
    for (char c : rest) axes += upper(c);
    return axes.empty() || axes == "AXBY";
  }
  if (code == "KO") return rest.empty();
  if (code == "IR") {
    double angle = 0.0;
    return parse_aperture_number(rest, angle) && angle == 0.0;
  }
  if (!read_pairs(rest, values)) return false;
  const auto value = [&](char letter, double fallback) {
    const auto found = values.find(letter);
    return found == values.end() ? fallback : found->second;
  };
  if (code == "MI" || code == "OF" || code == "IJ") {
    for (const auto& [letter, v] : values) {
      if ((letter != 'A' && letter != 'B') || v != 0.0) return false;
    }
    return true;
  }
  if (code == "SF") {
    for (const auto& [letter, v] : values) {
      if ((letter != 'A' && letter != 'B') || v != 1.0) return false;
    }
    return true;
  }
  // SR: one copy in each direction, whatever the distances.
  for (const auto& [letter, v] : values) {
    if (letter != 'X' && letter != 'Y' && letter != 'I' && letter != 'J') return false;
  }
  return value('X', 1.0) == 1.0 && value('Y', 1.0) == 1.0;
}

// The D Code of an aperture definition, 4 to 999; -1 when there is none.
int leading_d_code(std::string_view command) {
  int d = 0;
  size_t i = 3;
  for (; i < command.size() && is_digit(command[i]) && d < d_code_count; ++i) {
    d = d * 10 + (command[i] - '0');
  }
  return i > 3 && d >= 4 && d < d_code_count ? d : -1;
}

bool is_image_parameter(const std::string& code) {
  for (const char* c : {"MI", "SF", "OF", "IR", "AS", "IJ", "KO", "SR"}) {
    if (code == c) return true;
  }
  return false;
}

// Load mirroring and rotation act on each object about its own origin: they
// survive a turn by 180 degrees and a mirror of X only in simple cases.
bool object_transform_carried(const std::string& code, std::string_view rest,
                              const ParameterSetup& setup) {
  const double turn = normalized_degrees(setup.transform.rotation_degrees);
  if (code == "LM") {
    std::string how;
    for (char c : rest) how += upper(c);
    return how == "N" || turn == 0.0 || turn == 180.0;
  }
  if (code == "LR") {
    double angle = 0.0;
    if (!parse_aperture_number(rest, angle)) return false;
    return angle == 0.0 || !setup.transform.mirror;
  }
  return true;  // LS: a scale of the object, in no unit
}

}  // namespace

ParameterResult ParameterRewriter::rewrite(std::string_view text,
                                           const ParameterSetup& setup) {
  ParameterResult result;
  const auto fail = [&](ErrorCode code) {
    result.error = code;
    result.blocks.clear();
    return result;
  };
  const std::string first = code_of(text);
  if (first == "AM") {
    ApertureMacro macro;
    ApertureMacro carried;
    std::string error;
    if (!parse_aperture_macro(text, macro, error) ||
        !carry_aperture_macro(macro, setup.transform, carried, error)) {
      return fail(error_bad_parameter);
    }
    result.blocks.push_back(format_aperture_macro(carried));
    return result;
  }

  // A block may hold several commands, each ended by "*".
  std::string current;
  const auto flush = [&] {
    if (!current.empty()) result.blocks.push_back(current);
    current.clear();
  };
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('*', start);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    const std::string_view command = text.substr(start, end - start);
    start = end + 1;
    if (command.empty()) {
      if (ended) current += '*';
      continue;
    }
    const std::string code = code_of(command);
    std::string rewritten(command);
    if (code == "FS") {
      if (!rewrite_format(command, setup, rewritten)) return fail(error_bad_parameter);
      result.format = true;
    } else if (code == "MO") {
      const std::string units = code_of(command.substr(2));
      if (command.size() != 4 || (units != "IN" && units != "MM")) {
        return fail(error_bad_parameter);
      }
      result.input_units = units == "MM" ? units_mm : units_inch;
      rewritten = setup.units == units_mm ? "MOMM" : "MOIN";
    } else if (code == "AD") {
      ApertureDefinition definition;
      std::string error;
      if (!parse_aperture_definition(command, definition, error)) {
        const int d = leading_d_code(command);
        if (d < 0) return fail(error_bad_parameter);
        if (setup.d_code_map[d] != 0) unreadable_[setup.d_code_map[d]] = "%" + std::string(text) + "%";
        continue;
      }
      if (definition.d_code < 4 || definition.d_code >= d_code_count) {
        return fail(error_bad_parameter);
      }
      const int mapped = setup.d_code_map[definition.d_code];
      if (mapped == 0) continue;  // a deleted aperture loses its definition
      result.defined.push_back(definition.d_code);
      definition.d_code = mapped;
      std::vector<std::string> carried;
      if (!carry_aperture_definition(definition, setup.transform, carried, error)) {
        return fail(error_bad_parameter);
      }
      const auto [known, added] = defined_.emplace(mapped, carried);
      if (!added) {
        if (known->second != carried) return fail(error_aperture_conflict);
        continue;  // the same aperture again: its first definition stands
      }
      unreadable_.erase(mapped);
      flush();
      for (std::string& block : carried) result.blocks.push_back(std::move(block));
      continue;
    } else if (is_image_parameter(code)) {
      if (!neutral_image_parameter(code, command.substr(2))) return fail(error_parameter_refused);
    } else if (code == "LM" || code == "LR" || code == "LS") {
      if (!object_transform_carried(code, command.substr(2), setup)) {
        return fail(error_parameter_refused);
      }
    }
    current += rewritten;
    if (ended) current += '*';
  }
  flush();
  return result;
}

}  // namespace convert
