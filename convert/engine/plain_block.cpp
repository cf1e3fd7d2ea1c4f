#include "convert/engine/plain_block.h"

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
constexpr int code_digits[] = {3, 2, 2, 5};  // D, G, M, N as read_int reads them

// One block, met at the bytes that are no digit, in their order.
class PlainReader {
 public:
  PlainReader(const unsigned char* start, const PlainFormat& format, PlainBlock& block)
      : start_(start), format_(format), block_(block) {}

  // The byte at i, the first after the digits before it: 0 to go on, 1 at
  // the block end, -1 when the block is not plain.
  int step(int i) {
    const unsigned char c = format_.classes[start_[i]];
    if (static_cast<unsigned char>(c - plain_d) <= plain_end - plain_d) {
      // A field letter or the block end: the field before it is complete.
      if (field_ == 0 ? i != 0 : !take(i)) return -1;
      if (c == plain_end) {
        block_.end = start_ + i;
        return 1;
      }
      const uint8_t bit = field_bits[c];
      if (block_.present & bit) return -1;
      block_.present |= bit;
      field_ = c;
      letter_at_ = i;
      digits_from_ = i + 1;
      negative_ = false;
      return 0;
    }
    if (c == plain_other) return -1;
    // One sign right after the letter; "-" only before a coordinate.
    if (field_ == 0 || i != letter_at_ + 1 || (c == plain_minus && field_ < plain_x)) return -1;
    negative_ = c == plain_minus;
    digits_from_ = i + 1;
    return 0;
  }

 private:
  // Stores the number of the field in hand, whose digits end before i.
  bool take(int i) {
    const int count = i - digits_from_;
    const unsigned char* const digits = start_ + digits_from_;
    if (count > 16) return false;
    uint64_t value = count <= 8 ? digits_value(digits, count)
                                : digits_value(digits, 8) * static_cast<uint64_t>(pow10(count - 8)) +
                                      digits_value(digits + 8, count - 8);
    if (field_ < plain_x) {
      if (count > code_digits[field_ - plain_d]) return false;
      if (field_ == plain_n) return true;  // read, not kept
      if (field_ == plain_g && value == 4) return false;  // G04 drops its block
      block_.codes[field_ - plain_d] = static_cast<uint32_t>(value);
      return true;
    }
    const int total = format_.total_digits;
    if (count > total) return false;
    if (format_.trailing && count < total) value *= static_cast<uint64_t>(pow10(total - count));
    if (value > static_cast<uint64_t>(long_max)) return false;
    const auto magnitude = static_cast<int64_t>(value);
    block_.coordinates[field_ - plain_x] = static_cast<int32_t>(negative_ ? -magnitude : magnitude);
    return true;
  }

  const unsigned char* const start_;
  const PlainFormat& format_;
  PlainBlock& block_;
  unsigned char field_ = 0;  // the field in hand, 0 before the first letter
  int letter_at_ = 0;
  int digits_from_ = 0;
  bool negative_ = false;
};

// The bytes of a short block that are no digit are found all at once, from
// a mask of the 32 bytes at start: 1 read, 0 not plain, -1 no end in them.
int read_window(const unsigned char* start, const PlainFormat& format, PlainBlock& block) {
  uint32_t non_digits = 0;
#if defined(__SSE2__)
  // Bit k for byte k: a byte minus "0" that is 10 or more (unsigned) is none.
  const __m128i zero_digit = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  for (int half = 0; half < 2; ++half) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + 16 * half));
    const __m128i values = _mm_sub_epi8(bytes, zero_digit);
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, nine), values);
    non_digits |= static_cast<uint32_t>(~_mm_movemask_epi8(digits) & 0xFFFF) << (16 * half);
  }
#else
  for (int word = 0; word < 4; ++word) {
    // The top bits of the eight bytes gathered into eight bits, byte k to bit k.
    const uint64_t bits = non_digit_bits(load8(start + 8 * word)) >> 7;
    non_digits |= static_cast<uint32_t>((bits * 0x0102040810204080ULL) >> 56) << (8 * word);
  }
#endif
  PlainReader reader(start, format, block);
  while (non_digits != 0) {
    const int i = __builtin_ctz(non_digits);
    non_digits &= non_digits - 1;
    const int outcome = reader.step(i);
    if (outcome != 0) return outcome > 0 ? 1 : 0;
  }
  return -1;
}

// A longer block: from each byte that is no digit over the digits after it.
bool read_scan(const unsigned char* start, const PlainFormat& format, PlainBlock& block) {
  PlainReader reader(start, format, block);
  for (int i = 0;;) {
    const int outcome = reader.step(i);
    if (outcome != 0) return outcome > 0;
    ++i;
    int run;
    while ((run = leading_digits(start + i)) == 8) i += 8;
    i += run;
  }
}

}  // namespace

void build_plain_classes(const unsigned char filter[256], unsigned char classes[256]) {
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
    classes[b] = c;
  }
}

bool read_plain_block(const unsigned char* start, const PlainFormat& format, PlainBlock& block) {
  block.present = 0;
  const int outcome = read_window(start, format, block);
  if (outcome >= 0) return outcome == 1 && block.present != 0;
  // The numbers the window stored are of fields of this block too.
  block.present = 0;
  return read_scan(start, format, block) && block.present != 0;
}

}  // namespace convert
