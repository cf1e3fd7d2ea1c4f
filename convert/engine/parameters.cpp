#include "convert/engine/parameters.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "convert/engine/environment.h"
#include "convert/engine/error_code.h"
#include "convert/engine/image_parameters.h"
#include "convert/engine/macros.h"
#include "posix/text.h"

namespace convert {

namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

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
      if (rest.size() < 2 || !posix::is_digit(rest[0]) || !posix::is_digit(rest[1])) return false;
      rest.remove_prefix(2);
      (c == 'X' ? x : y) = true;
    } else if ((c == 'N' || c == 'G' || c == 'D' || c == 'M') && !rest.empty() &&
               posix::is_digit(rest[0])) {
      rest.remove_prefix(1);
    } else if (c != 'L' && c != 'T' && c != 'D' && c != 'A' && c != 'I') {
      return false;
    }
  }
  if (!x || !y) return false;
  const std::string digits =
      std::to_string(setup.format.int_digits) + std::to_string(setup.format.dec_digits);
  out = std::string("FS") +
        (setup.format.zero_suppression == ZeroSuppression::trailing ? "T" : "L") +
        (setup.format.coordinate_mode == CoordinateMode::absolute ? "A" : "I") + "X" + digits +
        "Y" + digits;
  return true;
}

// The D Code of an aperture definition, 4 to 999; -1 when there is none.
int leading_d_code(std::string_view command) {
  int d = 0;
  size_t i = 3;
  for (; i < command.size() && posix::is_digit(command[i]) && d < d_code_count; ++i) {
    d = d * 10 + (command[i] - '0');
  }
  return i > 3 && d >= 4 && d < d_code_count ? d : -1;
}

// Commands copied as they are: they hold no position, length or axis.
bool is_plain_parameter(const std::string& code) {
  for (const char* c : {"IC", "IP", "IN", "LN", "LP", "PF", "TF", "TA", "TO", "TD"}) {
    if (code == c) return true;
  }
  return false;
}

enum class Understood : uint8_t { all, some, none };

Understood understood_commands(std::string_view text) {
  bool known = false;
  bool unknown = false;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('*', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view command = text.substr(start, end - start);
    start = end + 1;
    if (command.empty()) continue;
    const std::string code = code_of(command);
    const bool understood = code == "FS" || code == "MO" || code == "AD" ||
                            is_image_parameter(code) || is_plain_parameter(code);
    (understood ? known : unknown) = true;
  }
  if (!unknown) return Understood::all;
  return known ? Understood::some : Understood::none;
}

}  // namespace

namespace {

// An aperture macro, carried through the transformation.
ParameterResult rewrite_macro(std::string_view text, const ParameterSetup& setup) {
  ParameterResult result;
  ApertureMacro macro;
  ApertureMacro carried;
  std::string error;
  if (!parse_aperture_macro(text, macro, error) ||
      !carry_aperture_macro(macro, setup.transform, carried, error)) {
    result.error = ErrorCode::bad_parameter;
    return result;
  }
  result.blocks.push_back(format_aperture_macro(carried));
  return result;
}

// A command other than an aperture definition, rewritten for the output
// into rewritten (which holds it as it came); what it says of the file goes
// into result.
ErrorCode rewrite_command(std::string_view command, const std::string& code,
                          const ParameterSetup& setup, ParameterResult& result,
                          std::string& rewritten) {
  if (code == "FS") {
    if (!rewrite_format(command, setup, rewritten)) return ErrorCode::bad_parameter;
    result.format = true;
  } else if (code == "MO") {
    const std::string units = code_of(command.substr(2));
    if (command.size() != 4 || (units != "IN" && units != "MM")) return ErrorCode::bad_parameter;
    result.input_units = static_cast<int>(units == "MM" ? Units::mm : Units::inch);
    rewritten = setup.format.units == Units::mm ? "MOMM" : "MOIN";
  } else if (is_image_parameter(code)) {
    AperturePoint origin;
    RepeatCopies copies;
    if (!carry_image_parameter(command, setup.transform, setup.move, rewritten, &origin,
                               setup.copies_by_rereading ? &copies : nullptr)) {
      return ErrorCode::parameter_refused;
    }
    if (code == "SR") {
      result.repeat = true;
      result.repeat_origin = origin;
      result.copies = copies;
    }
  }
  return ErrorCode::none;
}

}  // namespace

ErrorCode ParameterRewriter::rewrite_definition(std::string_view command, std::string_view text,
                                                const ParameterSetup& setup,
                                                ParameterResult& result,
                                                std::vector<std::string>& carried, bool& written) {
  written = false;
  ApertureDefinition definition;
  std::string error;
  if (!parse_aperture_definition(command, definition, error)) {
    const int d = leading_d_code(command);
    if (d < 0) return ErrorCode::bad_parameter;
    if (setup.d_code_map[d] != 0) unreadable_[setup.d_code_map[d]] = "%" + std::string(text) + "%";
    return ErrorCode::none;
  }
  if (definition.d_code < 4 || definition.d_code >= d_code_count) return ErrorCode::bad_parameter;
  const int mapped = setup.d_code_map[definition.d_code];
  if (mapped == 0) return ErrorCode::none;  // a deleted aperture loses its definition
  result.defined.push_back(definition.d_code);
  definition.d_code = mapped;
  if (!carry_aperture_definition(definition, setup.transform, carried, error)) {
    return ErrorCode::bad_parameter;
  }
  const auto [existing, added] = defined_.emplace(mapped, carried);
  if (!added) {
    if (existing->second != carried) return ErrorCode::aperture_conflict;
    return ErrorCode::none;  // the same aperture again: its first definition stands
  }
  unreadable_.erase(mapped);
  written = true;
  return ErrorCode::none;
}

ParameterResult ParameterRewriter::rewrite(std::string_view text, const ParameterSetup& setup) {
  ParameterResult result;
  const auto fail = [&](ErrorCode code) {
    result.error = code;
    result.blocks.clear();
    return result;
  };
  const std::string first = code_of(text);
  if (first == "AM") return rewrite_macro(text, setup);

  // A command not understood (a macro after another one, a coordinate)
  // beside commands that are rewritten, or in a file of the Gerber format,
  // could mean anything in the output. Elsewhere it is the text an old file
  // keeps between "%" signs: copied as it came.
  switch (understood_commands(text)) {
    case Understood::all: break;
    case Understood::none:
      if (!format_seen_) {
        result.blocks.emplace_back(text);
        return result;
      }
      return fail(ErrorCode::parameter_refused);
    case Understood::some: return fail(ErrorCode::parameter_refused);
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
    if (code == "AD") {
      std::vector<std::string> carried;
      bool written = false;
      const ErrorCode error = rewrite_definition(command, text, setup, result, carried, written);
      if (error != ErrorCode::none) return fail(error);
      if (written) {
        flush();
        for (std::string& block : carried) result.blocks.push_back(std::move(block));
      }
      continue;
    }
    std::string rewritten(command);
    const ErrorCode error = rewrite_command(command, code, setup, result, rewritten);
    if (error != ErrorCode::none) return fail(error);
    current += rewritten;
    if (ended) current += '*';
  }
  flush();
  if (result.format) format_seen_ = true;
  return result;
}

}  // namespace convert
