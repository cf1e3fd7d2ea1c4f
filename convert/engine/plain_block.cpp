#include "convert/engine/plain_block.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/engine/block_reader.h"
#include "convert/engine/powers.h"

namespace convert {

namespace {

constexpr uint64_t ones = 0x0101010101010101ULL;

uint64_t load8(const unsigned char* p) {
  uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return bytes;
}

// The top bit of each of the eight bytes that is no digit. A byte that is
// none may carry into the bytes after it, which then only look like none.
uint64_t non_digit_bits(uint64_t bytes) {
  const uint64_t values = bytes ^ (ones * '0');  // a digit becomes 0 to 9
  return ((values + ones * 0x76) | values) & (ones * 0x80);
}

// The number of digits that start the eight bytes at p.
int leading_digits(const unsigned char* p) {
  const uint64_t bits = non_digit_bits(load8(p));
  return bits == 0 ? 8 : __builtin_ctzll(bits) / 8;
}

// The value of the count (at most 8) digits at p, without a step per digit:
// they are moved behind zeros and combined in pairs, fours and eights.
uint64_t digits_value(const unsigned char* p, int count) {
  // Two shifts of at most 32 bits: with no digit all bytes are shifted out.
  const int half_shift = 4 * (8 - count);
  uint64_t v = (load8(p) ^ (ones * '0')) << half_shift << half_shift;
  v = ((v & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

constexpr uint8_t field_bits[] = {0, field_d, field_g, field_m, 0, field_x, field_y, field_i, field_j};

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
    uint64_t value = count <= 8 ? digits_value(digits, count)
                                : digits_value(digits, 8) * static_cast<uint64_t>(pow10(count - 8)) +
                                      digits_value(digits + 8, count - 8);
    if (c >= plain_x) {
      if (format.trailing) value *= static_cast<uint64_t>(pow10(format.total_digits - count));
      if (value > static_cast<uint64_t>(long_max)) return 0;
      const auto magnitude = static_cast<int32_t>(value);
      block.values[c] = negative ? -magnitude : magnitude;
    } else {
      if (c == plain_g && value == 4) return 0;  // G04 drops its block
      block.values[c] = static_cast<int32_t>(value);  // N's too, which nobody takes
    }
    i = j;
  }
}

// The block most files are nearly all made of: X, Y and D, each with at
// most eight digits and no sign, then the block end. Anything else, or a
// number too large, is left to the reading field by field.
bool read_xyd_block(const unsigned char* start, uint32_t non_digits, const PlainFormat& format,
                    PlainBlock& block) {
  const unsigned char* const classes = format.classes;
  uint32_t rest = non_digits & (non_digits - 1);  // the X is at 0
  if (rest == 0) return false;
  const int y = __builtin_ctz(rest);
  rest &= rest - 1;
  if (rest == 0) return false;
  const int d = __builtin_ctz(rest);
  rest &= rest - 1;
  if (rest == 0) return false;
  const int end = __builtin_ctz(rest);
  // (& rather than &&: one branch for the whole shape.)
  if (!((classes[start[0]] == plain_x) & (classes[start[y]] == plain_y) &
        (classes[start[d]] == plain_d) & (classes[start[end]] == plain_end))) {
    return false;
  }
  const int x_count = y - 1;
  const int y_count = d - y - 1;
  const int d_count = end - d - 1;
  const int most = std::min<int>(format.max_digits[plain_x], 8);
  if ((x_count > most) | (y_count > most) | (d_count > format.max_digits[plain_d])) return false;
  uint64_t x_value = digits_value(start + 1, x_count);
  uint64_t y_value = digits_value(start + y + 1, y_count);
  if (format.trailing) {
    x_value *= static_cast<uint64_t>(pow10(format.total_digits - x_count));
    y_value *= static_cast<uint64_t>(pow10(format.total_digits - y_count));
  }
  if ((x_value > static_cast<uint64_t>(long_max)) | (y_value > static_cast<uint64_t>(long_max))) {
    return false;
  }
  block.values[plain_x] = static_cast<int32_t>(x_value);
  block.values[plain_y] = static_cast<int32_t>(y_value);
  block.values[plain_d] = static_cast<int32_t>(digits_value(start + d + 1, d_count));
  block.present = field_x | field_y | field_d;
  block.end = start + end;
  return true;
}

// The top bit of each of the 32 bytes at p that is no digit, byte k as bit k.
uint32_t non_digit_mask(const unsigned char* p) {
  uint32_t non_digits = 0;
#if defined(__SSE2__)
  // A byte minus "0" that is 10 or more (unsigned) is none.
  const __m128i zero_digit = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  for (int half = 0; half < 2; ++half) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * half));
    const __m128i values = _mm_sub_epi8(bytes, zero_digit);
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, nine), values);
    non_digits |= static_cast<uint32_t>(~_mm_movemask_epi8(digits) & 0xFFFF) << (16 * half);
  }
#else
  for (int word = 0; word < 4; ++word) {
    // The top bits of the eight bytes gathered into eight bits, byte k to bit k.
    const uint64_t bits = non_digit_bits(load8(p + 8 * word)) >> 7;
    non_digits |= static_cast<uint32_t>((bits * 0x0102040810204080ULL) >> 56) << (8 * word);
  }
#endif
  return non_digits;
}

}  // namespace

void build_plain_format(const unsigned char filter[256], int total_digits, bool trailing,
                        PlainFormat& format) {
  static constexpr char letters[] = "DGMNXYIJ+-";
  static constexpr unsigned char letter_classes[] = {plain_d, plain_g, plain_m, plain_n, plain_x,
                                                     plain_y, plain_i, plain_j, plain_plus, plain_minus};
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
  const uint8_t coordinate_digits = static_cast<uint8_t>(total_digits < 0 ? 0 : std::min(total_digits, 16));
  const uint8_t digits[] = {0, 3, 2, 2, 5, coordinate_digits, coordinate_digits, coordinate_digits,
                            coordinate_digits, 0};
  std::memcpy(format.max_digits, digits, sizeof digits);
  format.trailing = trailing;
  format.total_digits = coordinate_digits;
}

bool read_plain_block(const unsigned char* start, const PlainFormat& format, PlainBlock& block) {
  // A short block: the bytes that are no digit all known at once.
  uint32_t non_digits = non_digit_mask(start);
  if (!(non_digits & 1)) return false;  // a digit first
  if (read_xyd_block(start, non_digits, format, block)) return true;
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
