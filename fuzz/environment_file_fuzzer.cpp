// The environment file loader on arbitrary file text. Beyond not crashing:
// what a loaded file holds must survive being saved and loaded again, as far
// as the written text can carry it (whole numbers, names, the D Code map,
// reals to their six decimals).
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/app/convert_session.h"
#include "convert/batch/environment_file.h"
#include "textui/messages.h"
#include "textui/ui_state.h"

namespace {

// The directory is made on the first call and its path kept in the static, so later inputs of the
// same process reuse it and overwrite one file instead of filling /tmp.
std::string work_directory() {
  static std::string directory;
  if (directory.empty()) {
    // mkdtemp writes the unique name over the six X's, so the pattern has to be a writable array,
    // not a string literal.
    char pattern[] = "/tmp/environment_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    directory = pattern;
  }
  return directory;
}

void write_file(const std::string& path, const uint8_t* bytes, size_t size) {
  // Mode "wb" truncates, so no tail of a longer earlier input is left behind a shorter one. An
  // empty input still leaves an empty file to load.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(bytes, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void ignore_message(const char*) {}

// The equality test comes first because two equal infinities differ by NaN, which would fail the
// tolerance. The absolute 1e-6 covers rounding to six decimals and the relative part covers large
// values: at 1000000 the allowance is about 0.001. A NaN matches nothing, not even another NaN.
bool same_real(double a, double b) {
  if (a == b) return true;
  return std::fabs(a - b) <= 1e-6 + 1e-9 * std::fabs(a);
}

// Works only where two environments named first and second are in scope. The abort is what makes
// the fuzzer keep the input, and the field's name is printed before it.
#define CHECK_SAME(field)                               \
  if (first.field != second.field) {                    \
    std::fprintf(stderr, "lost on save: %s\n", #field); \
    std::abort();                                       \
  }

#define CHECK_SAME_REAL(field)                                                         \
  if (!same_real(first.field, second.field)) {                                         \
    std::fprintf(stderr, "lost on save: %s %.17g %.17g\n", #field,                     \
                 static_cast<double>(first.field), static_cast<double>(second.field)); \
    std::abort();                                                                      \
  }

void check_kept(const convert::Environment& first, const convert::Environment& second) {
  CHECK_SAME(in_format.int_digits);
  CHECK_SAME(in_format.dec_digits);
  CHECK_SAME(in_format.zero_suppression);
  CHECK_SAME(in_format.coordinate_mode);
  CHECK_SAME(in_format.units);
  CHECK_SAME(in_block_end);
  CHECK_SAME(out_format.int_digits);
  CHECK_SAME(out_format.dec_digits);
  CHECK_SAME(out_format.zero_suppression);
  CHECK_SAME(out_format.coordinate_mode);
  CHECK_SAME(out_format.units);
  CHECK_SAME(out_block_end);
  CHECK_SAME(output_options);
  CHECK_SAME(arc_mode);
  CHECK_SAME(d03_modal);
  CHECK_SAME(mirror);
  CHECK_SAME_REAL(x_offset);
  CHECK_SAME_REAL(y_offset);
  // 359.9999999 is written as 360.000000, which loads as 0: the same turn.
  if (!same_real(std::remainder(first.rotation.degrees - second.rotation.degrees, 360.0), 0.0)) {
    std::fprintf(stderr, "lost on save: rotation %.17g %.17g\n", first.rotation.degrees,
                 second.rotation.degrees);
    std::abort();
  }
  // Compared as a plain number: unlike the rotation, a whole turn of difference counts as a loss
  // here.
  CHECK_SAME_REAL(chord_angle.degrees);
  // A name with nothing in it (a word of zero bytes) is written as the default.
  const convert::Environment defaults;
  // Only the first side needs the substitution, since the second was read back from text that
  // already holds the default.
  const char* in_name = first.in_file_name[0] != '\0' ? first.in_file_name : defaults.in_file_name;
  const char* out_name =
      first.out_file_name[0] != '\0' ? first.out_file_name : defaults.out_file_name;
  if (std::strcmp(in_name, second.in_file_name) != 0 ||
      std::strcmp(out_name, second.out_file_name) != 0) {
    std::fprintf(stderr, "lost on save: file names '%s' '%s' / '%s' '%s'\n", first.in_file_name,
                 first.out_file_name, second.in_file_name, second.out_file_name);
    std::abort();
  }
  // No default stands in for this name: an empty one must come back empty.
  if (std::strcmp(first.aperture_table, second.aperture_table) != 0) {
    std::fprintf(stderr, "lost on save: aperture table '%s' / '%s'\n", first.aperture_table,
                 second.aperture_table);
    std::abort();
  }
  // Entries 0 to 3 are left out of the comparison.
  for (int d = 4; d < convert::d_code_count; ++d) {
    if (first.d_code_map[d] != second.d_code_map[d]) {
      std::fprintf(stderr, "lost on save: D Code map entry %d\n", d);
      std::abort();
    }
  }
}

}  // namespace

// Loads the input as a file, checks the ranges, saves over the same file, loads that and compares
// the two results. A return of 0 means nothing was found; every failure ends in abort.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  textui::ui_state.messages.routes.message_routine = ignore_message;
  const std::string name = work_directory() + "/FUZZ";
  write_file(name + ".CNV", bytes, size);

  convert::Environment first;
  std::string path;
  // A refused input is a valid outcome and leaves nothing to save.
  if (!convert::load_environment(first, path, name.c_str(), convert::session.host)) return 0;
  if (path != name + ".CNV") std::abort();
  // The loader keeps every field in its range.
  if (first.in_format.int_digits > convert::int_digits_max ||
      first.in_format.dec_digits > convert::dec_digits_max ||
      first.out_format.int_digits > convert::int_digits_max ||
      first.out_format.dec_digits > convert::dec_digits_max || first.in_block_end > 3 ||
      first.out_block_end > 3 || static_cast<int>(first.out_format.zero_suppression) > 2 ||
      first.rotation_class > 4 || !(first.scale_x > 0.0) || !(first.scale_y > 0.0) ||
      std::strlen(first.in_file_name) > convert::file_name_max ||
      std::strlen(first.out_file_name) > convert::file_name_max ||
      std::strlen(first.aperture_table) > convert::file_name_max) {
    // A NaN scale lands here too, because !(scale > 0.0) is true for it where scale <= 0.0 would
    // be false.
    std::fprintf(stderr, "loaded a field out of its range\n");
    std::abort();
  }

  if (!convert::save_environment(first, path, convert::session.host)) std::abort();
  // A fresh object, so a field missing from the saved text can't pass by keeping its value from
  // the first load.
  convert::Environment second;
  std::string again;
  if (!convert::load_environment(second, again, name.c_str(), convert::session.host)) {
    std::fprintf(stderr, "a saved environment file does not load\n");
    std::abort();
  }
  check_kept(first, second);
  return 0;
}
