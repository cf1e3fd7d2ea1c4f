#include "convert/batch/environment_file.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "convert/batch/safe_replace.h"
#include "convert/engine/message_text.h"
#include "posix/file_names.h"
#include "posix/signals.h"
#include "posix/text.h"
#include "posix/write_all.h"

namespace convert {
namespace {

constexpr const char* header_text = "[Convert Environment V";
// After the pairs, only when a table is set: older files end before it.
constexpr const char* table_item = "Apertures";
constexpr int written_version = 2;

// Free-format scanning of the items, one character of look-ahead as the C
// library's scanning has: white space (line ends included) before every
// item, a failed item leaves the offending character unread.
class ItemScanner {
 public:
  explicit ItemScanner(std::FILE* file) : file_(file) {}

  // Matches the literal; a space in it matches any run of white space. On a
  // mismatch the characters matched so far stay consumed.
  bool match(const char* literal) {
    for (; *literal != '\0'; ++literal) {
      if (*literal == ' ') {
        skip_space();
        continue;
      }
      const int c = std::getc(file_);
      if (c != static_cast<unsigned char>(*literal)) {
        if (c != EOF) std::ungetc(c, file_);
        return false;
      }
    }
    return true;
  }

  // One decimal integer. Values beyond any item's range saturate, so they
  // fail the range test instead of wrapping into it.
  bool scan_int(long& value) {
    skip_space();
    int c = std::getc(file_);
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      c = std::getc(file_);
    }
    if (!posix::is_digit(c)) {
      if (c != EOF) std::ungetc(c, file_);
      return false;
    }
    long magnitude = 0;
    for (; posix::is_digit(c); c = std::getc(file_)) {
      if (magnitude < saturated) magnitude = magnitude * 10 + (c - '0');
    }
    if (c != EOF) std::ungetc(c, file_);
    value = negative ? -magnitude : magnitude;
    return true;
  }

  // One decimal real: [sign] digits [. digits] [e [sign] digits]. A real
  // too long to be meant gives NaN, which no range test accepts.
  bool scan_real(double& value) {
    skip_space();
    std::string token;
    bool too_long = false;
    auto take = [&](int ch) {
      if (token.size() < max_real_length) {
        token.push_back(static_cast<char>(ch));
      } else {
        too_long = true;
      }
    };
    int c = std::getc(file_);
    if (c == '+' || c == '-') {
      take(c);
      c = std::getc(file_);
    }
    bool digits = false;
    for (; posix::is_digit(c); c = std::getc(file_)) take(c), digits = true;
    if (c == '.') {
      take(c);
      for (c = std::getc(file_); posix::is_digit(c); c = std::getc(file_)) take(c), digits = true;
    }
    if (!digits) {
      if (c != EOF) std::ungetc(c, file_);
      return false;
    }
    if (c == 'e' || c == 'E') {
      std::string exponent(1, static_cast<char>(c));
      c = std::getc(file_);
      if (c == '+' || c == '-') {
        exponent.push_back(static_cast<char>(c));
        c = std::getc(file_);
      }
      if (posix::is_digit(c)) {
        for (char e : exponent) take(e);
        for (; posix::is_digit(c); c = std::getc(file_)) take(c);
      }
    }
    if (c != EOF) std::ungetc(c, file_);
    // from_chars reads the C locale's point whatever the program's locale.
    value = std::nan("");
    if (!too_long) {
      double parsed = 0.0;
      const char* first = token.data();
      if (*first == '+') ++first;
      const auto [end, error] = std::from_chars(first, token.data() + token.size(), parsed);
      if (error == std::errc()) {
        value = parsed;
      } else if (error == std::errc::result_out_of_range) {
        value = HUGE_VAL;  // out of every range, like the overflowing value
      }
      (void)end;
    }
    return true;
  }

  // One word of non-white characters, of which the first width go into the
  // field; the rest of a longer word is skipped so the next item stays in
  // step.
  bool scan_word(char* field, int width) {
    skip_space();
    int c = std::getc(file_);
    if (c == EOF) return false;
    int length = 0;
    for (; c != EOF && !is_space(c); c = std::getc(file_)) {
      if (length < width) field[length++] = static_cast<char>(c);
    }
    if (c != EOF) std::ungetc(c, file_);
    field[length] = '\0';
    return true;
  }

 private:
  static constexpr long saturated = 100000000;
  static constexpr std::size_t max_real_length = 400;

  static bool is_space(int c) { return c != EOF && std::isspace(c) != 0; }

  void skip_space() {
    int c = std::getc(file_);
    while (is_space(c)) c = std::getc(file_);
    if (c != EOF) std::ungetc(c, file_);
  }

  std::FILE* file_;
};

// Thrown by an item reader when its item cannot be scanned: loading stops.
struct ItemMissing {};

class ItemReader {
 public:
  explicit ItemReader(std::FILE* file) : scanner_(file) {}

  ItemScanner& scanner() { return scanner_; }

  long read_int_item(long minimum, long maximum, long fallback) {
    long value = 0;
    if (!scanner_.scan_int(value)) throw ItemMissing{};
    return value >= minimum && value <= maximum ? value : fallback;
  }

  // A map value: 0 (delete) or a D Code 4..999, anything else 10.
  int16_t read_map_value() {
    const long value = read_int_item(0, 999, 10);
    return static_cast<int16_t>(value >= 1 && value <= 3 ? 10 : value);
  }

  double read_real_item() {
    double value = 0.0;
    if (!scanner_.scan_real(value)) throw ItemMissing{};
    return value;
  }

  void read_name_item(char* field, int width) {
    if (!scanner_.scan_word(field, width)) throw ItemMissing{};
  }

 private:
  ItemScanner scanner_;
};

uint8_t small(long value) { return static_cast<uint8_t>(value); }

// An item's number as the choice it stands for; the reader has checked its
// range.
template <typename Choice>
Choice choice(long value) {
  return static_cast<Choice>(value);
}

// A choice as the number the file holds.
template <typename Choice>
int number(Choice value) {
  return static_cast<int>(value);
}

// Single-precision offsets: a value a float cannot hold leaves the field.
void store_offset(float& field, double value) {
  if (std::isfinite(value) && std::fabs(value) <= FLT_MAX) field = static_cast<float>(value);
}

void store_scale(double& field, double value) {
  if (std::isfinite(value) && scale_in_range(value)) field = value;
}

void read_items(ItemReader& reader, Environment& e) {
  int version = 1;
  if (reader.scanner().match(header_text)) {
    long number = 0;
    if (reader.scanner().scan_int(number)) version = number >= 2 ? 2 : 1;
  }

  e.in_format.int_digits = small(reader.read_int_item(0, 5, 2));
  e.in_format.dec_digits = small(reader.read_int_item(0, dec_digits_max, 3));
  const long in_flags = reader.read_int_item(0, 3, 3);
  e.in_format.coordinate_mode = choice<CoordinateMode>(in_flags / 2);
  e.in_format.zero_suppression = choice<ZeroSuppression>(in_flags % 2);
  reader.read_name_item(e.in_file_name, file_name_max);

  e.out_format.int_digits = small(reader.read_int_item(0, 5, 2));
  e.out_format.dec_digits = small(reader.read_int_item(0, dec_digits_max, 3));
  const long out_flags = reader.read_int_item(0, 6, 3);
  e.out_format.coordinate_mode = choice<CoordinateMode>((out_flags >> 1) & 1);
  // Bit 2 (All) wins over bit 0 (Leading), so 5 still gives a valid value.
  e.out_format.zero_suppression =
      (out_flags & 4) != 0 ? ZeroSuppression::all : choice<ZeroSuppression>(out_flags & 1);
  reader.read_name_item(e.out_file_name, file_name_max);

  store_offset(e.x_offset, reader.read_real_item());
  store_offset(e.y_offset, reader.read_real_item());
  e.output_options = small(reader.read_int_item(0, 255, 0));

  if (version < 2) {
    for (int d = 0; d < 200; ++d) e.d_code_map[d] = reader.read_map_value();
  }

  store_scale(e.scale_x, reader.read_real_item());
  store_scale(e.scale_y, reader.read_real_item());
  e.rotation_class = small(reader.read_int_item(0, 4, 0));
  e.mirror = small(reader.read_int_item(0, 1, 0));
  e.in_block_end = small(reader.read_int_item(0, 3, 0));
  e.out_block_end = small(reader.read_int_item(0, 3, 0));
  e.in_format.units = choice<Units>(reader.read_int_item(0, 1, 0));
  e.out_format.units = choice<Units>(reader.read_int_item(0, 1, 0));

  const double rotation = reader.read_real_item();
  if (rotation_in_range(rotation)) e.rotation.degrees = rotation;
  const double chord = reader.read_real_item();
  if (chord_angle_in_range(chord)) e.chord_angle.degrees = chord;
  e.arc_mode = choice<ArcMode>(reader.read_int_item(0, 1, 0));

  if (version >= 2) {
    e.d03_modal = small(reader.read_int_item(0, 1, 0));
    const long count = reader.read_int_item(0, d_code_count, 0);
    for (long i = 0; i < count; ++i) {
      const long d_code = reader.read_int_item(4, 999, 10);
      e.d_code_map[d_code] = reader.read_map_value();
    }
    if (reader.scanner().match(" ") && reader.scanner().match(table_item)) {
      reader.read_name_item(e.aperture_table, file_name_max);
    }
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool is_existing_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The file as it is named on disk: the path itself when it exists, else the
// entry of its directory whose name differs only in case (the smallest such
// name, so the choice does not depend on the directory order), as DOS found
// JOB.CNV for "job"; empty when there is none.
std::string existing_file_any_case(const std::string& path) {
  if (is_existing_file(path)) return path;
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(directory.size());
  std::string found;
  if (DIR* dir = opendir(directory.empty() ? "." : directory.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
      if (!is_existing_file(directory + entry->d_name)) continue;
      if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    }
    closedir(dir);
  }
  return found.empty() ? found : directory + found;
}

void append_format(std::string& text, const char* format, ...) {
  char buffer[400];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length > 0)
    text.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// "%f" in the C locale: six decimals and a point, whatever the locale. A
// value too small for six decimals would come back as 0 (for a scale: not
// valid, so the default); it is written in full with an exponent instead.
std::string six_decimals_text(double value) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (value != 0.0 && std::fabs(value) < 0.0000005) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  }
  return std::string(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

// A name is written as one word: up to its first white space, and a name
// with nothing in it as the default, so that the reader never takes the
// next item for the name.
std::string name_word(const char* name, const char* fallback) {
  std::string word;
  for (int i = 0; i < file_name_max + 1 && name[i] != '\0'; ++i) {
    if (std::isspace(static_cast<unsigned char>(name[i])) != 0) break;
    word.push_back(name[i]);
  }
  return word.empty() ? fallback : word;
}

// The file as the text-mode write makes it: every line ends in CR LF.
std::string environment_text(const Environment& e) {
  const Environment defaults;
  const int in_flags =
      number(e.in_format.coordinate_mode) * 2 + number(e.in_format.zero_suppression);
  const int out_flags = (e.out_format.zero_suppression == ZeroSuppression::all ? 4 : 0) +
                        number(e.out_format.coordinate_mode) * 2 +
                        (e.out_format.zero_suppression == ZeroSuppression::leading ? 1 : 0);
  int transcoded = 0;
  for (int d = 4; d < d_code_count; ++d) transcoded += e.d_code_map[d] != d;

  std::string text;
  append_format(text, "%s%d\n", header_text, written_version);
  append_format(text, "%d %d %d %s", e.in_format.int_digits, e.in_format.dec_digits, in_flags,
                name_word(e.in_file_name, defaults.in_file_name).c_str());
  append_format(text, "\n%d %d %d %s", e.out_format.int_digits, e.out_format.dec_digits, out_flags,
                name_word(e.out_file_name, defaults.out_file_name).c_str());
  append_format(text, "\n%s %s %d", six_decimals_text(e.x_offset).c_str(),
                six_decimals_text(e.y_offset).c_str(), e.output_options);
  append_format(text, "\n%s %s %d %d %d\n%d %d %d %s %s\n%d %d\n",
                six_decimals_text(e.scale_x).c_str(), six_decimals_text(e.scale_y).c_str(),
                e.rotation_class, e.mirror, e.in_block_end, e.out_block_end,
                number(e.in_format.units), number(e.out_format.units),
                six_decimals_text(e.rotation.degrees).c_str(),
                six_decimals_text(e.chord_angle.degrees).c_str(), number(e.arc_mode), e.d03_modal);
  append_format(text, "%d\n", transcoded);
  for (int d = 4; d < d_code_count; ++d) {
    if (e.d_code_map[d] != d) append_format(text, "%d %d\n", d, e.d_code_map[d]);
  }
  if (const std::string table = name_word(e.aperture_table, ""); !table.empty()) {
    append_format(text, "%s %s\n", table_item, table.c_str());
  }

  std::string crlf;
  crlf.reserve(text.size() + 32);
  for (char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  return crlf;
}

// NAME.CNV. The extension goes on the file-name part: a dot in "../dir/job"
// belongs to the directory, not to the name.
std::string environment_file_name(const char* name) {
  const std::string given = name;
  const std::size_t slash = given.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : given.substr(0, slash + 1);
  const std::string base = given.substr(directory.size());
  const std::size_t size = base.size() + sizeof ".CNV";
  std::unique_ptr<char[]> built(new char[size]);
  posix::make_file_name(built.get(), base.c_str(), environment_extension, size);
  return directory + built.get();
}

}  // namespace

std::string environment_file_to_save(const char* name) {
  const std::string file = environment_file_name(name);
  const std::string here = existing_file_any_case(file);
  return here.empty() ? file : here;
}

std::string find_environment_file(const char* name) {
  const std::string file = environment_file_name(name);
  if (!file.empty() && file[0] == '/') return file;
  if (const std::string here = existing_file_any_case(file); !here.empty()) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return here;
    std::string full = cwd;
    if (full.empty() || full.back() != '/') full.push_back('/');
    return full + here;
  }
  if (const char* path = std::getenv("PATH")) {
    const std::string list = path;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      std::string candidate = list.substr(start, end - start);
      start = end + 1;
      if (candidate.empty()) continue;  // the current directory was looked at first
      if (candidate.back() != '/') candidate.push_back('/');
      candidate += file;
      if (std::string found = existing_file_any_case(candidate); !found.empty()) return found;
    }
  }
  return file;
}

bool load_environment(Environment& environment, std::string& environment_path, const char* name,
                      EngineHost& host) {
  reset_d_code_map(environment);
  environment_path = find_environment_file(name);

  bool complete = false;
  if (std::unique_ptr<std::FILE, FileCloser> file{std::fopen(environment_path.c_str(), "r")}) {
    ItemReader reader(file.get());
    try {
      read_items(reader, environment);
      complete = true;
    } catch (const ItemMissing&) {
      // Items read so far keep their values, the rest their defaults.
    }
  }
  if (complete) {
    host.post_message(
        format_line("Environment loaded from '%s'", environment_path.c_str()).c_str());
  }

  // The class is derived from the degrees whatever the file held, so a class
  // read without its angle (an angle out of range, a file cut short) never
  // turns the plot with trigonometry that was never set up.
  classify_rotation(environment);
  update_angle(environment.chord_angle);
  return complete;
}

std::string name_too_long_to_save(const Environment& e) {
  const std::pair<const char*, const char*> fields[] = {
      {"the input file", e.in_file_name},
      {"the output file", e.out_file_name},
      {"the aperture table", e.aperture_table},
  };
  for (const auto& [field, name] : fields) {
    if (std::strlen(name) > static_cast<std::size_t>(file_name_max)) {
      return std::string(field) + " '" + name + "'";
    }
  }
  return "";
}

bool save_environment(const Environment& environment, const std::string& environment_path,
                      EngineHost& host) {
  // A file size limit fails the write instead of ending the program.
  const posix::SizeLimitFailsWrites size_limit_fails_the_write;
  if (!replace_file_text(environment_path, environment_text(environment))) {
    host.post_message(
        format_line("\aCan't %s file '%s'", "write", environment_path.c_str()).c_str());
    return false;
  }
  host.post_message(format_line("Saved to '%s'", environment_path.c_str()).c_str());
  return true;
}

}  // namespace convert
