/*
 * Turns command line words into changes of an Environment, and an Environment back into option
 * lines. One table of rows drives both ways: a row holds an option's name and help text, a reader
 * that checks the value and returns a Setting, or a taker that writes to the CommandLine directly,
 * and often a function that shows the value in force. parse_command_line changes no Environment;
 * it stores each Setting with its row number, and CommandLine::apply runs them later, sorted by
 * row, over an environment the caller supplies. read_invocation comes before that, sorting out
 * help, version, batch and screen use. settings_lines and print_option_lines walk the same table,
 * so a new option is mostly a new row with its functions.
 */
#include "convert/batch/command_line.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>

#include "posix/text.h"

namespace convert {
namespace {

// Letter case is ignored, so words, labels and "none" or "auto" may be typed either way.
bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Empty parts are kept: "2.4,,,mm" gives "2.4", "", "" and "mm". An empty text gives one empty
// part, so the result is never empty and callers may use parts[0] without a check.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A whole finite decimal number, nothing after it.
bool read_real(const std::string& text, double& value) {
  // strtod skips leading white space by itself, so a text such as " 5" has to be refused here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The end pointer must reach the end of the text, which refuses "90x"; isfinite refuses "inf",
  // "nan" and numbers too large for a double, which strtod returns as infinity.
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// from_chars takes no leading blank or plus sign and reports a number too large for int as an
// error. It stops at the first character that is no digit, so "12x" is caught by comparing last
// with end.
bool read_int(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && last == end;
}

// Shortest text that reads back as the same value.
template <typename Real>
std::string shortest_real_text(Real value) {
  // The shortest form of a double needs at most 24 characters, so 32 always suffice and the error
  // code need not be looked at. to_chars writes no closing zero byte, hence the string made from
  // two pointers.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A choice among words; each word may also be written as its short form.
// The words are held in the table itself: it needs no relocation.
template <typename Value>
struct Word {
  // The longest word, "incremental", fills the array exactly with its closing zero; a longer word
  // needs a larger array.
  char name[12];
  char short_name[3];  // empty: none
  Value value;
};

// The first matching row wins, and value stays as it was when nothing matches.
template <typename Value, std::size_t N>
bool read_word(const std::string& text, const Word<Value> (&words)[N], Value& value) {
  for (const Word<Value>& w : words) {
    // Without the test for an empty short form, an empty text would match a word that has none,
    // such as "mm".
    if (same(text, w.name) || (w.short_name[0] != '\0' && same(text, w.short_name))) {
      value = w.value;
      return true;
    }
  }
  return false;
}

// The reverse of read_word, giving the long form. "?" stands for a value the table has no word
// for, such as ZeroSuppression::all looked up in in_zero_words.
template <typename Value, std::size_t N>
const char* word_name(const Word<Value> (&words)[N], Value value) {
  for (const Word<Value>& w : words) {
    if (w.value == value) return w.name;
  }
  return "?";
}

// "all" is missing here on purpose of the lookup: read_format given this table refuses it, while
// out_zero_words accepts it.
constexpr Word<ZeroSuppression> in_zero_words[] = {{"trailing", "T", ZeroSuppression::trailing},
                                                   {"leading", "L", ZeroSuppression::leading}};
constexpr Word<ZeroSuppression> out_zero_words[] = {{"trailing", "T", ZeroSuppression::trailing},
                                                    {"leading", "L", ZeroSuppression::leading},
                                                    {"all", "A", ZeroSuppression::all}};
constexpr Word<CoordinateMode> mode_words[] = {{"absolute", "A", CoordinateMode::absolute},
                                               {"incremental", "I", CoordinateMode::incremental}};
constexpr Word<Units> unit_words[] = {{"inch", "in", Units::inch}, {"mm", "", Units::mm}};
// An index of block_end_table.
constexpr Word<uint8_t> block_end_words[] = {
    {"*", "", 0}, {"$", "", 1}, {"cr", "", 2}, {"lf", "", 3}};
constexpr Word<ArcMode> arc_words[] = {{"quadrant", "", ArcMode::quadrant},
                                       {"360", "", ArcMode::full_circle}};
constexpr Word<Action> action_words[] = {{"convert", "", Action::convert},
                                         {"inspect", "", Action::inspect},
                                         {"split", "", Action::split}};

// The place of a label is its bit number in output_options: D is bit 0, LF bit 3 and Arcs bit 7.
// Reordering the labels would change what --options sets and what show_options prints.
constexpr char option_labels[8][5] = {"D", "G", "G54", "LF", "XY", "%", "Sh", "Arcs"};

// The fields of a format; an empty field keeps what the environment holds.
struct FormatFields {
  std::optional<uint8_t> int_digits;
  std::optional<uint8_t> dec_digits;
  std::optional<ZeroSuppression> zeros;
  std::optional<CoordinateMode> mode;
  std::optional<Units> units;
};

// The word of a field given, if it is one of words.
template <typename Value, std::size_t N>
bool read_field(const std::vector<std::string>& parts, std::size_t i, const Word<Value> (&words)[N],
                std::optional<Value>& field) {
  // A field left out at the end or left empty counts as good and stays unset, so that store_format
  // later keeps the environment's value.
  if (i >= parts.size() || parts[i].empty()) return true;
  Value value{};
  if (!read_word(parts[i], words, value)) return false;
  field = value;
  return true;
}

// Reads up to four fields, digits, zeros, mode and units, in that order. "2.4,,,mm" sets the
// digits to 2 and 4 and the units to mm and leaves zeros and mode unset. After a failure format
// may be partly filled, so callers must drop it.
template <std::size_t N>
bool read_format(const std::string& text, const Word<ZeroSuppression> (&zero_words)[N],
                 FormatFields& format) {
  const std::vector<std::string> parts = split(text, ',');
  if (parts.size() > 4) return false;
  const std::string& digits = parts[0];
  if (!digits.empty()) {
    // The digits must be exactly one digit, a point and one digit, such as "2.4"; giving only one
    // of the two counts is not possible.
    if (digits.size() != 3 || digits[1] != '.' || !posix::is_digit(digits[0]) ||
        !posix::is_digit(digits[2])) {
      return false;
    }
    format.int_digits = static_cast<uint8_t>(digits[0] - '0');
    format.dec_digits = static_cast<uint8_t>(digits[2] - '0');
    // A single digit can still be above the allowed maximum, so the limits are checked apart from
    // the shape.
    if (*format.int_digits > int_digits_max || *format.dec_digits > dec_digits_max) return false;
  }
  return read_field(parts, 1, zero_words, format.zeros) &&
         read_field(parts, 2, mode_words, format.mode) &&
         read_field(parts, 3, unit_words, format.units);
}

// Each unset field falls back to the value format already holds. This has to happen while the
// setting is applied, because only then is the environment being changed at hand.
void store_format(const FormatFields& f, NumberFormat& format) {
  format.int_digits = f.int_digits.value_or(format.int_digits);
  format.dec_digits = f.dec_digits.value_or(format.dec_digits);
  format.zero_suppression = f.zeros.value_or(format.zero_suppression);
  format.coordinate_mode = f.mode.value_or(format.coordinate_mode);
  format.units = f.units.value_or(format.units);
}

// Gives the long form of what read_format reads, such as "2.4,trailing,absolute,inch", with all
// four fields filled in.
template <std::size_t N>
std::string format_text(const NumberFormat& format, const Word<ZeroSuppression> (&zero_words)[N]) {
  return std::to_string(format.int_digits) + "." + std::to_string(format.dec_digits) + "," +
         word_name(zero_words, format.zero_suppression) + "," +
         word_name(mode_words, format.coordinate_mode) + "," + word_name(unit_words, format.units);
}

// A field set to one value by a flag.
template <uint8_t Environment::*field, uint8_t value>
bool read_flag(const std::string&, Setting& setting, std::string&) {
  // The field and its value are template parameters, so one function serves every flag pair and
  // the lambda needs to capture nothing.
  setting = [](Environment& e) { e.*field = value; };
  return true;
}

// A field chosen by a word.
template <auto field, const auto& words>
bool read_choice(const std::string& text, Setting& setting, std::string&) {
  // The type of the value is taken from the member itself, so the same function serves enum fields
  // and the byte that indexes block_end_table. On failure error is left alone and
  // parse_command_line builds the message from the row's takes text.
  std::remove_cvref_t<decltype(Environment{}.*field)> value{};
  if (!read_word(text, words, value)) return false;
  setting = [value](Environment& e) { e.*field = value; };
  return true;
}

template <auto field, const auto& words>
std::string show_choice(const Environment& e) {
  return word_name(words, e.*field);
}

// Setting rows.

bool read_action(const std::string& value, Setting& setting, std::string& error) {
  Action action = Action::convert;
  if (!read_word(value, action_words, action)) {
    // A message written here takes the place of the general one, which is why the --action row has
    // no takes text.
    error = "unknown action '" + value + "' (convert, inspect or split)";
    return false;
  }
  setting = [action](Environment& e) { e.action = action; };
  return true;
}

std::string show_action(const Environment& e) { return word_name(action_words, e.action); }

// A path up to the system's limit; only --save keeps them to the
// environment file's fields.
bool read_name(const char* option, const std::string& name, std::string& error) {
  if (name.empty()) {
    // The three branches share one exit: an error falls through to the false at the end, and only
    // a usable name returns true.
    error = std::string(option) + " needs a name";
  } else if (name.size() >= static_cast<std::size_t>(file_name_size)) {
    error = std::string(option) + " is longer than the system's limit of " +
            std::to_string(file_name_size - 1) + " characters";
  } else {
    return true;
  }
  return false;
}

bool read_in(const std::string& value, Setting& setting, std::string& error) {
  if (!read_name("--in", value, error)) return false;
  // The lambda holds its own copy of the name, because it runs long after the argument text passed
  // in here may be gone.
  setting = [value](Environment& e) {
    std::snprintf(e.in_file_name, sizeof e.in_file_name, "%s", value.c_str());
  };
  return true;
}

bool read_out(const std::string& value, Setting& setting, std::string& error) {
  if (!read_name("--out", value, error)) return false;
  setting = [value](Environment& e) {
    std::snprintf(e.out_file_name, sizeof e.out_file_name, "%s", value.c_str());
  };
  return true;
}

// An empty name gives an empty text, and settings_lines then leaves the option out.
std::string show_in(const Environment& e) { return e.in_file_name; }
std::string show_out(const Environment& e) { return e.out_file_name; }

// "none" leaves out a table the environment file names.
bool read_apertures(const std::string& value, Setting& setting, std::string& error) {
  if (!read_name("--apertures", value, error)) return false;
  // read_name has already refused an empty value, so an empty table name can come only from
  // "none". A file really called none can still be given with a path, as ./none.
  const std::string table = same(value, "none") ? "" : value;
  setting = [table](Environment& e) {
    std::snprintf(e.aperture_table, sizeof e.aperture_table, "%s", table.c_str());
  };
  return true;
}

// Shown only when a table is set, as no table is today's default.
std::string show_apertures(const Environment& e) { return e.aperture_table; }

bool read_in_format(const std::string& value, Setting& setting, std::string&) {
  if (same(value, "auto")) {
    // Only the flag changes; the digits, zeros, mode and units in in_format stay as they were.
    setting = [](Environment& e) { e.in_format_from_file = 1; };
    return true;
  }
  FormatFields f;
  if (!read_format(value, in_zero_words, f)) return false;
  setting = [f](Environment& e) {
    // Giving a format, even a partial one, ends the reading of it from each file. Fields not given
    // keep what in_format holds.
    e.in_format_from_file = 0;
    store_format(f, e.in_format);
  };
  return true;
}

std::string show_in_format(const Environment& e) {
  // While the format comes from each file, the one held in in_format is not shown.
  if (e.in_format_from_file) return "auto";
  return format_text(e.in_format, in_zero_words);
}

bool read_out_format(const std::string& value, Setting& setting, std::string&) {
  FormatFields f;
  if (!read_format(value, out_zero_words, f)) return false;
  setting = [f](Environment& e) { store_format(f, e.out_format); };
  return true;
}

std::string show_out_format(const Environment& e) {
  if (e.out_format_from_input) return "";  // each output in its input's format
  return format_text(e.out_format, out_zero_words);
}

// The list replaces the whole set of options and does not add to it: "D,LF" gives 1 + 8 = 9
// whatever was set before. An empty value and "none" both give 0. A label given twice does no
// harm, but an empty label, as in "D,,LF", or "none" inside a list is refused.
bool read_options(const std::string& value, Setting& setting, std::string&) {
  uint8_t bits = 0;
  if (!value.empty() && !same(value, "none")) {
    for (const std::string& label : split(value, ',')) {
      const auto* found = std::find_if(std::begin(option_labels), std::end(option_labels),
                                       [&](const char* l) { return same(label, l); });
      if (found == std::end(option_labels)) return false;
      bits = static_cast<uint8_t>(bits | (1u << (found - std::begin(option_labels))));
    }
  }
  setting = [bits](Environment& e) { e.output_options = bits; };
  return true;
}

// Lists the labels in bit order, whatever order they were given in: 9 gives "D,LF". No bits give
// "none", since an empty text would make settings_lines drop the line.
std::string show_options(const Environment& e) {
  std::string list;
  for (int bit = 0; bit < 8; ++bit) {
    if ((e.output_options & (1u << bit)) == 0) continue;
    if (!list.empty()) list += ",";
    list += option_labels[bit];
  }
  return list.empty() ? "none" : list;
}

bool read_chords(const std::string& value, Setting& setting, std::string&) {
  double angle = 0.0;
  if (!read_real(value, angle) || !chord_angle_in_range(angle)) return false;
  setting = [angle](Environment& e) {
    e.chord_angle.degrees = angle;
    // An angle for chords turns on the option that writes them. The row of --chords stands after
    // that of --options, so the bit also survives a command line with --options none.
    e.output_options = static_cast<uint8_t>(e.output_options | option_arcs);
  };
  return true;
}

// Shown only while arcs are written as chords: the option turns them on.
std::string show_chords(const Environment& e) {
  return (e.output_options & option_arcs) != 0 ? shortest_real_text(e.chord_angle.degrees) : "";
}

// Gives the option that would bring about the present state. Only the --d03-modal row holds this
// function; the row of its opposite has none, so the state is printed once.
std::string show_d03_modal(const Environment& e) {
  return e.d03_modal ? "--d03-modal" : "--no-d03-modal";
}

bool read_offset(const std::string& value, Setting& setting, std::string&) {
  const std::vector<std::string> parts = split(value, ',');
  double x = 0.0, y = 0.0;
  if (parts.size() != 2 || !read_real(parts[0], x) || !read_real(parts[1], y) ||
      std::fabs(x) > FLT_MAX || std::fabs(y) > FLT_MAX) {
    return false;
  }
  setting = [x, y](Environment& e) {
    e.x_offset = static_cast<float>(x);
    e.y_offset = static_cast<float>(y);
  };
  return true;
}

std::string show_offset(const Environment& e) {
  // The fields are float, so the shortest text is sought for a float: an offset given as 0.1 is
  // shown as 0.1 and not with the digits it gains as a double.
  return shortest_real_text(e.x_offset) + "," + shortest_real_text(e.y_offset);
}

bool read_rotate(const std::string& value, Setting& setting, std::string&) {
  double degrees = 0.0;
  if (!read_real(value, degrees) || !rotation_in_range(degrees)) return false;
  // Only the degrees are stored here; apply calls classify_rotation once all settings are in.
  setting = [degrees](Environment& e) { e.rotation.degrees = degrees; };
  return true;
}

std::string show_rotate(const Environment& e) { return shortest_real_text(e.rotation.degrees); }

std::string show_mirror(const Environment& e) { return e.mirror ? "--mirror" : "--no-mirror"; }

bool read_scale(const std::string& value, Setting& setting, std::string&) {
  const std::vector<std::string> parts = split(value, ',');
  double x = 0.0, y = 0.0;
  if (parts.size() > 2 || !read_real(parts[0], x) || !scale_in_range(x)) return false;
  // One factor serves both axes: "2" gives 2 and 2, while "2,0.5" replaces the second. Each factor
  // is tested against the range by itself.
  y = x;
  if (parts.size() == 2 && (!read_real(parts[1], y) || !scale_in_range(y))) return false;
  setting = [x, y](Environment& e) {
    e.scale_x = x;
    e.scale_y = y;
  };
  return true;
}

std::string show_scale(const Environment& e) {
  // Equal factors are shown as one number, which read_scale spreads over both axes again.
  if (e.scale_x == e.scale_y) return shortest_real_text(e.scale_x);
  return shortest_real_text(e.scale_x) + "," + shortest_real_text(e.scale_y);
}

// One item of --dmap: first..last of the input D Codes go to to (each to the
// same code, or, with to_last, range onto range).
struct MapItem {
  bool reset = false;
  // A to_last of -1 means that all codes from first to last go to the one code in to; otherwise
  // the range moves as a whole.
  int first = 0, last = 0, to = 0, to_last = -1;
};

// A single number is a range of one, so "11" gives 11 and 11. The first dash divides the text, so
// one that starts with a dash leaves an empty first number, which read_int refuses. Order and
// limits are left to read_map_item.
bool read_range(const std::string& text, int& first, int& last) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) {
    if (!read_int(text, first)) return false;
    last = first;
    return true;
  }
  return read_int(text.substr(0, dash), first) && read_int(text.substr(dash + 1), last);
}

// 0 is not a D Code here; as a target it deletes, and read_map_item allows it separately.
bool is_d_code(int d) { return d >= 4 && d < d_code_count; }

bool read_map_item(const std::string& text, MapItem& item) {
  if (same(text, "none")) {
    item.reset = true;
    return true;
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  int to_first = 0, to_last = 0;
  if (!read_range(text.substr(0, equals), item.first, item.last) ||
      !read_range(text.substr(equals + 1), to_first, to_last)) {
    return false;
  }
  // The limits also guard the map: the setting made by read_dmap indexes d_code_map with these
  // numbers without another check.
  if (!is_d_code(item.first) || !is_d_code(item.last) || item.last < item.first) return false;
  item.to = to_first;
  if (to_first != to_last) {  // a range onto a range of the same length
    if (!is_d_code(to_first) || !is_d_code(to_last) ||
        to_last - to_first != item.last - item.first) {
      return false;
    }
    item.to_last = to_last;
    return true;
  }
  // Here the target is one code, or 0 to delete. "11-19=20-20" also ends here and means the same
  // as "11-19=20".
  return to_first == 0 || is_d_code(to_first);
}

// All items are read before a setting is made, so one bad item refuses the whole list. They are
// laid over the map the environment holds, in the order given, so a later item wins for a code
// named twice. "none,11=20" resets the map first and then sets the one pair.
bool read_dmap(const std::string& value, Setting& setting, std::string&) {
  std::vector<MapItem> items;
  for (const std::string& text : split(value, ',')) {
    MapItem item;
    if (!read_map_item(text, item)) return false;
    items.push_back(item);
  }
  setting = [items](Environment& e) {
    for (const MapItem& item : items) {
      if (item.reset) {
        reset_d_code_map(e);
        continue;
      }
      for (int d = item.first; d <= item.last; ++d) {
        // For 11-19=21-29 the code 13 goes to 21 + (13 - 11) = 23; without a target range each
        // code goes to item.to.
        const int to = item.to_last >= 0 ? item.to + (d - item.first) : item.to;
        e.d_code_map[d] = static_cast<int16_t>(to);
      }
    }
  };
  return true;
}

// The transcoded codes as pairs, runs of codes going to one code or onto a
// run as ranges.
std::string show_dmap(const Environment& e) {
  std::string list = "none";
  // The loop has no step of its own: a code that maps to itself moves d on by one, a run moves it
  // past its last code.
  for (int d = 4; d < d_code_count;) {
    const int to = e.d_code_map[d];
    if (to == d) {
      ++d;
      continue;
    }
    int last = d;
    // Looks one code ahead to tell the two kinds of run apart: 11 to 21 and 12 to 22 is shifted,
    // 11 and 12 both to 20 is not. A deleted code never starts a shifted run, since "0-1" as a
    // target would be refused by read_map_item.
    const bool shifted = to != 0 && last + 1 < d_code_count && e.d_code_map[last + 1] == to + 1 &&
                         e.d_code_map[last + 1] != last + 1;
    // A code that maps to itself ends the run. With 19, 20 and 21 all going to 20, code 20 is
    // unchanged, so the text is "19=20,21=20" and not "19-21=20".
    while (last + 1 < d_code_count && e.d_code_map[last + 1] != last + 1 &&
           e.d_code_map[last + 1] == (shifted ? to + (last + 1 - d) : to)) {
      ++last;
    }
    std::string item = std::to_string(d);
    if (last > d) item += "-" + std::to_string(last);
    item += "=" + std::to_string(to);
    if (shifted) item += "-" + std::to_string(to + (last - d));
    // "none" holds the place until the first item replaces it, so a map without changes is shown
    // as "none".
    list = list == "none" ? item : list + "," + item;
    d = last + 1;
  }
  return list;
}

// Program rows.

// A flag of the program itself.
template <bool CommandLine::*flag>
bool take_flag(const std::string&, CommandLine& line, std::string&) {
  line.*flag = true;
  return true;
}

bool take_save(const std::string& value, CommandLine& line, std::string& error) {
  if (!read_name("--save", value, error)) return false;
  // Saving needs both the flag and the name; the row has no setting, so apply does nothing about
  // it.
  line.save = true;
  line.save_name = value;
  return true;
}

bool take_svg(const std::string& value, CommandLine& line, std::string& error) {
  // Only an empty name is refused; read_name and its length limit are not used here.
  if (value.empty()) {
    error = "--svg needs a name";
    return false;
  }
  line.svg_name = value;
  return true;
}

// The takes texts complete a sentence built in parse_command_line: the option's name, "takes",
// this text, and then "not" with the value given.
constexpr const char* block_end_takes = "*, $, cr or lf";
constexpr const char* in_format_takes =
    "M.N,ZEROS,MODE,UNITS (such as 2.4,trailing,absolute,inch or 2.4,T,A,in) or auto";
constexpr const char* out_format_takes =
    "M.N,ZEROS,MODE,UNITS (such as 3.5,leading,incremental,mm or 3.5,L,I,mm)";

// The setting rows come in the order they are applied and shown.
constexpr OptionRow rows[] = {
    {"--action", "ACTION", "convert (the default), inspect or split (Split below)", read_action,
     nullptr, nullptr, show_action},
    {"--in", "PATTERN", "the input file or a wildcard pattern of files", read_in, nullptr, nullptr,
     show_in},
    {"--out", "NAME", "the output file instead of the saved one", read_out, nullptr, nullptr,
     show_out},
    {"--in-format", "FORMAT", "input format (see FORMAT below), or auto: from each file",
     read_in_format, nullptr, in_format_takes, show_in_format},
    {"--apertures", "FILE", "the input's aperture table (see APERTURES below), or none",
     read_apertures, nullptr, nullptr, show_apertures},
    {"--out-format", "FORMAT", "output format (see FORMAT below)", read_out_format, nullptr,
     out_format_takes, show_out_format},
    {"--in-block-end", "END", "the character that ends an input block: *, $, cr or lf",
     (read_choice<&Environment::in_block_end, block_end_words>), nullptr, block_end_takes,
     show_choice<&Environment::in_block_end, block_end_words>},
    {"--out-block-end", "END", "the character that ends an output block: *, $, cr or lf",
     (read_choice<&Environment::out_block_end, block_end_words>), nullptr, block_end_takes,
     show_choice<&Environment::out_block_end, block_end_words>},
    {"--options", "LIST", "output options among D,G,G54,LF,XY,%,Sh,Arcs, or none", read_options,
     nullptr, "a list of D, G, G54, LF, XY, %, Sh and Arcs, or none", show_options},
    {"--arcs", "MODE", "arcs not announced by G75: quadrant or 360",
     read_choice<&Environment::arc_mode, arc_words>, nullptr, "quadrant or 360",
     show_choice<&Environment::arc_mode, arc_words>},
    {"--chords", "DEG", "arcs written as chords of DEG degrees (0 to 90)", read_chords, nullptr,
     "degrees from 0 to 90", show_chords},
    {"--d03-modal", nullptr, "D03 (flash) stays in force from block to block",
     read_flag<&Environment::d03_modal, 1>, nullptr, nullptr, show_d03_modal},
    {"--no-d03-modal", nullptr, "D03 holds for its own block only",
     read_flag<&Environment::d03_modal, 0>, nullptr, nullptr, nullptr},
    {"--offset", "X,Y", "added to every point, in the input's units", read_offset, nullptr,
     "two numbers X,Y", show_offset},
    {"--rotate", "DEG", "clockwise rotation in degrees, from 0 up to 360", read_rotate, nullptr,
     "degrees from 0 up to (not including) 360", show_rotate},
    {"--mirror", nullptr, "mirror the X axis", read_flag<&Environment::mirror, 1>, nullptr, nullptr,
     show_mirror},
    {"--no-mirror", nullptr, "leave the X axis straight", read_flag<&Environment::mirror, 0>,
     nullptr, nullptr, nullptr},
    {"--scale", "S[,SY]", "one factor for both axes, or factors X,Y (above 0)", read_scale, nullptr,
     "one factor or two (X,Y), each above 0", show_scale},
    {"--dmap", "LIST", "D Code map: 11=20,12=0 (0 deletes), 11-19=21-29, none", read_dmap, nullptr,
     "pairs such as 11=20,12=0 of D Codes 4 to 999 (0 deletes), ranges such as 11-19=0 or "
     "11-19=21-29, or none",
     show_dmap},
    {"--svg", "FILE", "an SVG picture of the plot too (inspect: what was read)", nullptr, take_svg,
     nullptr, nullptr},
    {"--yes", nullptr, "answer yes when asked to overwrite a file (default no)", nullptr,
     take_flag<&CommandLine::yes>, nullptr, nullptr},
    {"--ignore-errors", nullptr, "answer yes when asked to ignore a bad block (default no)",
     nullptr, take_flag<&CommandLine::ignore_errors>, nullptr, nullptr},
    {"--no-verify", nullptr, "do not read each output back to prove it as written", nullptr,
     take_flag<&CommandLine::no_verify>, nullptr, nullptr},
    {"--quiet", nullptr, "no \"Environment loaded\" and \"Converting file\" lines", nullptr,
     take_flag<&CommandLine::quiet>, nullptr, nullptr},
    {"--save", "NAME", "write the settings to NAME.CNV instead of running", nullptr, take_save,
     nullptr, nullptr},
    {"--show-settings", nullptr, "print the settings in force, one per line, and stop", nullptr,
     take_flag<&CommandLine::show_settings>, nullptr, nullptr},
    {"--help", nullptr, "print this text and stop", nullptr, take_flag<&CommandLine::help>, nullptr,
     nullptr},
    {"--version", nullptr, "print the version and stop", nullptr, take_flag<&CommandLine::version>,
     nullptr, nullptr},
};

// The row of argument ("--rotate" or "--rotate=90"), or null.
const OptionRow* find_row(const std::string& argument) {
  for (const OptionRow& row : rows) {
    const std::size_t n = std::strlen(row.name);
    // A matching start is not enough, since --in also begins --in-format: the name must end the
    // argument or be followed by an equals sign. A flag with a value, such as --mirror=1, is found
    // too, so that the parser can say that it takes none.
    if (argument.compare(0, n, row.name) == 0 && (argument.size() == n || argument[n] == '=')) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

// The span refers to the table itself, which lasts as long as the program.
std::span<const OptionRow> option_rows() { return rows; }

// Works on a sorted copy of the settings and leaves the command line as it is. Call it after the
// environment has been loaded, since partial formats, --dmap items and the Arcs bit build on what
// it already holds.
void CommandLine::apply(Environment& environment) const {
  std::vector<std::pair<std::size_t, Setting>> ordered = settings;
  // The sort must be stable: settings of one row keep the order they were given in, so --rotate 90
  // --rotate 45 ends with 45.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [row, setting] : ordered) setting(environment);
  // A file that states its own format is in the Gerber format: unless told
  // otherwise, its parameters are kept.
  if (environment.in_format_from_file && !gives("--options")) {
    environment.output_options = static_cast<uint8_t>(environment.output_options | option_comments);
  }
  // The readers of --rotate and --chords store degrees only, so these two calls come last, when no
  // setting can change the angles any more. They run even if neither option was given.
  classify_rotation(environment);
  update_angle(environment.chord_angle);
}

// Knows only options that make a setting; for one that is taken directly, such as --yes, the
// answer is false even when it was given.
bool CommandLine::gives(const char* option) const {
  return std::any_of(settings.begin(), settings.end(), [option](const auto& setting) {
    return std::strcmp(rows[setting.first].name, option) == 0;
  });
}

// Stops at the first error, with line filled up to that point, so line is of use only when true is
// returned. error must be empty on entry: the general message for a bad value is made only if the
// reader left it empty.
bool parse_command_line(const std::vector<std::string>& arguments, CommandLine& line,
                        std::string& error) {
  line = CommandLine{};
  // A flag is needed beside the name, because an empty argument also counts as a name and must
  // rule out a second one.
  bool name_given = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is taken as a name, and after "--" so is anything else, even if it starts with a
    // dash.
    if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
      if (name_given) {
        error = "only one environment file name may be given";
        return false;
      }
      line.environment_name = argument;
      name_given = true;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    const OptionRow* row = find_row(argument);
    if (row == nullptr) {
      error = "unknown option '" + argument + "'";
      return false;
    }
    const std::size_t n = std::strlen(row->name);
    std::string value;
    if (row->value == nullptr) {
      if (argument.size() > n) {
        error = std::string(row->name) + " takes no value";
        return false;
      }
    } else if (argument.size() > n) {
      // Skips the equals sign: for --rotate=90 the name has 8 characters and the value starts at
      // 9. --out= gives an empty value, which its reader then refuses.
      value = argument.substr(n + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, so --offset -1,2 works; the increment
      // keeps the loop from reading it again.
      value = arguments[++i];
    } else {
      error = std::string(row->name) + " needs a value";
      return false;
    }
    bool ok = false;
    if (row->read != nullptr) {
      Setting setting;
      ok = row->read(value, setting, error);
      // The distance from the start of the table is the row number that apply sorts by and gives
      // looks up.
      if (ok) line.settings.emplace_back(static_cast<std::size_t>(row - std::begin(rows)), setting);
    } else {
      ok = row->take(value, line, error);
    }
    if (!ok) {
      // Readers with a message of their own have filled error already; the others leave the
      // wording to the takes text of the row.
      if (error.empty()) {
        error = std::string(row->name) + " takes " + (row->takes != nullptr ? row->takes : "") +
                ", not '" + value + "'";
      }
      return false;
    }
  }
  return true;
}

// Settles the mode before any value is checked, so --rotate 400 --help still gives help. In batch
// mode the remaining arguments are passed on unchecked for parse_command_line. On an error the
// mode is wrong and error says why.
Invocation read_invocation(const std::vector<std::string>& arguments, std::string& error) {
  Invocation invocation;
  std::vector<std::string> rest;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (!options_ended && (argument == "--help" || argument == "--version")) {
      // Wherever it stands, and whatever else is wrong.
      invocation.mode = argument == "--help" ? Invocation::Mode::help : Invocation::Mode::version;
      return invocation;
    }
    if (!options_ended && argument == "--batch") {
      invocation.mode = Invocation::Mode::batch;
      continue;
    }
    options_ended = options_ended || argument == "--";
    // The "--" itself is kept, because whoever reads the rest must also know where the options
    // end; only --batch is taken out.
    rest.push_back(argument);
  }
  if (invocation.mode == Invocation::Mode::batch) {
    invocation.arguments = rest;
    return invocation;
  }
  // The screen takes one environment file name and nothing else.
  options_ended = false;
  // A second pass is needed because --batch may stand anywhere, so only after the first is it
  // known that an option has no place here.
  for (const std::string& argument : rest) {
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && !argument.empty() && argument[0] == '-') {
      // A known option gets a hint instead of being called unknown. The text is cut at the equals
      // sign, so --rotate=90 gives "--rotate needs --batch"; with no equals sign the whole
      // argument is used.
      error = find_row(argument) != nullptr
                  ? std::string(argument, 0, argument.find('=')) + " needs --batch"
                  : "unknown option '" + argument + "'";
      invocation.mode = Invocation::Mode::wrong;
      return invocation;
    } else if (!invocation.arguments.empty()) {
      error = "only one environment file name may be given";
      invocation.mode = Invocation::Mode::wrong;
      return invocation;
    } else {
      invocation.arguments.push_back(argument);
    }
  }
  return invocation;
}

// The width of 19 just fits "--out-block-end END"; a longer option would push its text out of the
// column.
void print_option_lines(std::FILE* stream) {
  for (const OptionRow& row : rows) {
    std::string left = row.name;
    if (row.value != nullptr) left += std::string(" ") + row.value;
    // Two blanks at least between an option and its text, so that help2man
    // tells them apart.
    std::fprintf(stream, "  %-19s  %s\n", left.c_str(), row.help);
  }
}

// Gives one line for each setting in force, in table order, such as "--rotate 90". Rows without a
// show function are passed over, and an empty text means that there is nothing to state, as for an
// aperture table that is not set.
std::vector<std::string> settings_lines(const Environment& environment) {
  std::vector<std::string> lines;
  for (const OptionRow& row : rows) {
    if (row.show == nullptr) continue;
    const std::string value = row.show(environment);
    if (value.empty()) continue;
    // A flag's show gives the whole option ("--mirror" or "--no-mirror").
    lines.push_back(row.value == nullptr ? value : std::string(row.name) + " " + value);
  }
  return lines;
}

}  // namespace convert
