#include "convert/engine/plain_block.h"

#include <algorithm>
#include <cstring>

#include "convert/engine/block_reader.h"
#include "convert/engine/powers.h"

namespace convert {

namespace {

using namespace plain_detail;

// The number of digits that start the eight bytes at p.
int leading_digits(const unsigned char* p) {
  const uint64_t bits = non_digit_bits(load8(p));
  return bits == 0 ? 8 : __builtin_ctzll(bits) / 8;
}

constexpr uint8_t field_bits[] = {0,       field_d, field_g, field_m, 0,
                                  field_x, field_y, field_i, field_j};

// The fields of the block at start, whose first byte is no digit. next(i)
// is the first byte after i that is no digit, and -1 when it is not known
// (the caller then reads the block again the longer way): 1 read, 0 not
// plain, -1 not known. Each field is taken whole: its letter, one sign
// right after it ("-" only before a coordinate), and its digits.
template <class Next>
int read_fields(const unsigned char* start, const PlainFormat& format, PlainBlock& block,
                Next next) {
  const unsigned char* const classes = format.classes;
  unsigned present = 0;
  for (int i = 0;;) {
    const unsigned c = classes[start[i]];
    if (c - plain_d >= plain_end - plain_d) {
      if (c != plain_end) return 0;
      block.end = start + i;
      block.present = static_cast<uint8_t>(present);
      return 1;
    }
    const unsigned bit = field_bits[c];
    if (present & bit) return 0;
    present |= bit;
    int from = i + 1;
    int j = next(i);
    if (j < 0) return -1;
    bool negative = false;
    if (j == from && classes[start[j]] >= plain_plus) {
      negative = classes[start[j]] == plain_minus;
      if (negative && c < plain_x) return 0;
      from = j + 1;
      j = next(j);
      if (j < 0) return -1;
    }
    const int count = j - from;
    if (count > format.max_digits[c]) return 0;
    const unsigned char* const digits = start + from;
    uint64_t value = count <= 8
                         ? digits_value(digits, count)
                         : digits_value(digits, 8) * static_cast<uint64_t>(pow10(count - 8)) +
                               digits_value(digits + 8, count - 8);
    if (c >= plain_x) {
      if (format.trailing) value *= static_cast<uint64_t>(pow10(format.total_digits - count));
      if (value > static_cast<uint64_t>(long_max)) return 0;
      const auto magnitude = static_cast<int32_t>(value);
      block.values[c] = negative ? -magnitude : magnitude;
    } else {
      if (c == plain_g && value == 4) return 0;       // G04 drops its block
      block.values[c] = static_cast<int32_t>(value);  // N's too, which nobody takes
    }
    i = j;
  }
}

}  // namespace

void build_plain_format(const unsigned char filter[256], int total_digits, bool trailing,
                        PlainFormat& format) {
  static constexpr char letters[] = "DGMNXYIJ+-";
  static constexpr unsigned char letter_classes[] = {plain_d,    plain_g,    plain_m, plain_n,
                                                     plain_x,    plain_y,    plain_i, plain_j,
                                                     plain_plus, plain_minus};
  for (int b = 0; b < 256; ++b) {
    const char* const letter = b != 0 ? std::strchr(letters, b) : nullptr;
    unsigned char c = plain_other;
    if (filter[b] == '*') {
      c = plain_end;
    } else if (letter != nullptr && filter[b] == b) {
      c = letter_classes[letter - letters];
    }
    format.classes[b] = c;
  }
  // As the character reading reads them.
  const uint8_t coordinate_digits =
      static_cast<uint8_t>(total_digits < 0 ? 0 : std::min(total_digits, 16));
  const uint8_t digits[] = {
      0, 3, 2, 2, 5, coordinate_digits, coordinate_digits, coordinate_digits, coordinate_digits, 0};
  std::memcpy(format.max_digits, digits, sizeof digits);
  format.trailing = trailing;
  format.total_digits = coordinate_digits;
  format.xyd_digits = std::min<uint8_t>(coordinate_digits, 8);
}

bool read_plain_block(const unsigned char* start, const PlainFormat& format, PlainBlock& block) {
  // A short block: the bytes that are no digit all known at once.
  uint32_t non_digits = non_digit_mask(start);
  if (!(non_digits & 1)) return false;  // a digit first
  int outcome = read_fields(start, format, block, [&non_digits](int) {
    non_digits &= non_digits - 1;
    return non_digits != 0 ? __builtin_ctz(non_digits) : -1;
  });
  if (outcome < 0) {
    // A longer one: over the digits after each byte that is none. The
    // numbers the first look stored are of fields of this block too.
    outcome = read_fields(start, format, block, [start](int i) {
      ++i;
      int run;
      while ((run = leading_digits(start + i)) == 8) i += 8;
      return i + run;
    });
  }
  return outcome == 1 && block.present != 0;
}

}  // namespace convert
