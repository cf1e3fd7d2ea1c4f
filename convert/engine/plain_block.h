// The common block read at once from the input buffer: field letters, signs
// and digits up to the block end, nothing the character filter changes or
// drops, and nothing that is an error or needs the lookahead (G04, a repeated
// field, a surplus digit, a decimal point, a number beyond 32 bits). Any
// other block is "not plain" and is read character by character instead.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/engine/block_fields.h"
#include "convert/engine/powers.h"

namespace convert {

// What a byte is in a plain block: a field, a sign, the block end, or 0.
// Digits are told by their value.
enum PlainClass : unsigned char {
  plain_other = 0,
  plain_d,
  plain_g,
  plain_m,
  plain_n,
  plain_x,
  plain_y,
  plain_i,
  plain_j,
  plain_end,  // right after the letters: one compare tells both
  plain_plus,
  plain_minus,
};

// What reading a file's plain blocks needs, made once for the file.
struct PlainFormat {
  unsigned char classes[256] = {};  // the class of each byte
  // The most digits of each field; the block end has none.
  uint8_t max_digits[plain_end + 1] = {};
  bool trailing = false;  // Trailing zero suppression: short numbers padded
  uint8_t total_digits = 5;
  uint8_t xyd_digits = 5;  // the most digits of X and Y in read_xyd_block
};

// The format for a character filter (a byte's kept character, 0 when
// skipped) and the number format of the input.
void build_plain_format(const unsigned char filter[256], int total_digits, bool trailing,
                        PlainFormat& format);

// The numbers of the fields read, by class; only those of the fields
// present are set.
struct PlainBlock {
  uint8_t present;            // the BlockFields bits of the fields read
  int32_t values[plain_end];  // D, G, M, N, X, Y, I, J at their classes
  const unsigned char* end;   // the block end
};

// Reads the block at start. The bytes after it up to a zero byte, and 40
// more, may be read (the input buffer ends with them). False when the block
// is not plain; block is then of no use.
bool read_plain_block(const unsigned char* start, const PlainFormat& format, PlainBlock& block);

// The block most files are nearly all made of: X, Y and D, each with at
// most eight digits and no sign, then the block end. Read where it is
// used, so that its numbers stay in registers; false for anything else,
// which read_plain_block then reads (the same bytes may be read).
struct XydBlock {
  int32_t x;
  int32_t y;
  int32_t d;
  const unsigned char* end;
};
inline bool read_xyd_block(const unsigned char* start, const PlainFormat& format, XydBlock& block);

// The block a modal D Code leaves: an X, a Y or both, in that order, each
// with at most eight digits and no sign, then the block end; it is what
// the writer writes most. Read where it is used, as read_xyd_block.
// Returns the BlockFields bits of the fields read (only their numbers and
// the end are set), 0 for anything else.
inline uint8_t read_xy_block(const unsigned char* start, const PlainFormat& format,
                             XydBlock& block);

namespace plain_detail {

inline constexpr uint64_t ones = 0x0101010101010101ULL;

inline uint64_t load8(const unsigned char* p) {
  uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return bytes;
}

// The top bit of each of the eight bytes that is no digit. A byte that is
// none may carry into the bytes after it, which then only look like none.
inline uint64_t non_digit_bits(uint64_t bytes) {
  const uint64_t values = bytes ^ (ones * '0');  // a digit becomes 0 to 9
  return ((values + ones * 0x76) | values) & (ones * 0x80);
}

// The value of the count (at most 8) digits at p, without a step per digit:
// they are moved behind zeros and combined in pairs, fours and eights.
inline uint64_t digits_value(const unsigned char* p, int count) {
  // Two shifts of at most 32 bits: with no digit all bytes are shifted out.
  const int half_shift = 4 * (8 - count);
  uint64_t v = (load8(p) ^ (ones * '0')) << half_shift << half_shift;
  v = ((v & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// Bit k set for each byte k of the 32 at p that is no digit.
inline uint32_t non_digit_mask(const unsigned char* p) {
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

// The numbers of two coordinates' digits as the format reads them (short
// ones padded with Trailing zero suppression); false beyond 32 bits.
[[gnu::always_inline]] inline bool coordinate_values(const unsigned char* first, int first_count,
                                                     const unsigned char* second, int second_count,
                                                     const PlainFormat& format,
                                                     uint64_t& first_value,
                                                     uint64_t& second_value) {
#if defined(__SSE2__) && defined(__x86_64__)
  // Both at once, one in each half of a vector: the digits (moved behind
  // zeros) combined in pairs, fours and eights as digits_value does.
  const int first_shift = 4 * (8 - first_count);
  const int second_shift = 4 * (8 - second_count);
  const uint64_t first_digits = (load8(first) ^ (ones * '0')) << first_shift << first_shift;
  const uint64_t second_digits = (load8(second) ^ (ones * '0')) << second_shift << second_shift;
  const __m128i digits =
      _mm_set_epi64x(static_cast<long long>(second_digits), static_cast<long long>(first_digits));
  // Each 16 bits: its first digit times 10 and its second.
  const __m128i pairs = _mm_add_epi16(
      _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10)),
      _mm_srli_epi16(digits, 8));
  // Each 32 bits: its first pair times 100 and its second.
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
  // Each 64 bits: its first four times 10000 and its second.
  const __m128i eights =
      _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi32(10000)), _mm_srli_epi64(fours, 32));
  first_value = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
  second_value = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(eights, eights)));
#else
  first_value = digits_value(first, first_count);
  second_value = digits_value(second, second_count);
#endif
  if (format.trailing) {
    first_value *= static_cast<uint64_t>(pow10(format.total_digits - first_count));
    second_value *= static_cast<uint64_t>(pow10(format.total_digits - second_count));
  }
  return !((first_value > static_cast<uint64_t>(long_max)) |
           (second_value > static_cast<uint64_t>(long_max)));
}

}  // namespace plain_detail

// The two steps with the bytes that are no digit already known (the
// non_digit_mask of start), so that one look serves both.
[[gnu::always_inline]] inline bool read_xyd_block(const unsigned char* start, uint32_t non_digits,
                                                  const PlainFormat& format, XydBlock& block) {
  using namespace plain_detail;
  const unsigned char* const classes = format.classes;
  uint32_t rest = non_digits;
  if (!(rest & 1)) return false;  // a digit first
  rest &= rest - 1;               // the X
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
  const int most = format.xyd_digits;
  if ((x_count > most) | (y_count > most) | (d_count > 3)) return false;
  uint64_t x_value;
  uint64_t y_value;
  if (!coordinate_values(start + 1, x_count, start + y + 1, y_count, format, x_value, y_value)) {
    return false;
  }
  block.x = static_cast<int32_t>(x_value);
  block.y = static_cast<int32_t>(y_value);
  // At most three digits: one step each is less than the word.
  const unsigned char* const d_digits = start + d + 1;
  int32_t d_value = 0;
  for (int k = 0; k < d_count; ++k) d_value = 10 * d_value + (d_digits[k] - '0');
  block.d = d_value;
  block.end = start + end;
  return true;
}

[[gnu::always_inline]] inline bool read_xyd_block(const unsigned char* start,
                                                  const PlainFormat& format, XydBlock& block) {
  return read_xyd_block(start, plain_detail::non_digit_mask(start), format, block);
}

[[gnu::always_inline]] inline uint8_t read_xy_block(const unsigned char* start, uint32_t non_digits,
                                                    const PlainFormat& format, XydBlock& block) {
  using namespace plain_detail;
  const unsigned char* const classes = format.classes;
  uint32_t rest = non_digits;
  if (!(rest & 1)) return 0;  // a digit first
  rest &= rest - 1;
  if (rest == 0) return 0;
  const int second = __builtin_ctz(rest);
  rest &= rest - 1;
  // The third byte that is no digit, or none: only an X and a Y need it.
  const int third = rest != 0 ? __builtin_ctz(rest) : 0;
  const unsigned first_class = classes[start[0]];
  const unsigned second_class = classes[start[second]];
  // X then Y then the end; or one of them then the end.
  const bool both = (first_class == plain_x) & (second_class == plain_y) & (third != 0) &&
                    classes[start[third]] == plain_end;
  const bool one =
      ((first_class == plain_x) | (first_class == plain_y)) & (second_class == plain_end);
  if (!(both | one)) return 0;
  const int end = both ? third : second;
  const int first_count = second - 1;
  const int second_count = both ? third - second - 1 : 0;
  const int most = format.xyd_digits;
  if ((first_count > most) | (second_count > most)) return 0;
  uint64_t first_value;
  uint64_t second_value;
  if (!coordinate_values(start + 1, first_count, start + second + 1, second_count, format,
                         first_value, second_value)) {
    return 0;
  }
  // A lone Y is the first field; the X and the Y of both are in order.
  const bool lone_y = first_class == plain_y;
  block.x = static_cast<int32_t>(first_value);
  block.y = static_cast<int32_t>(lone_y ? first_value : second_value);
  block.end = start + end;
  return static_cast<uint8_t>(both ? field_x | field_y : lone_y ? field_y : field_x);
}

[[gnu::always_inline]] inline uint8_t read_xy_block(const unsigned char* start,
                                                    const PlainFormat& format, XydBlock& block) {
  return read_xy_block(start, plain_detail::non_digit_mask(start), format, block);
}

}  // namespace convert
