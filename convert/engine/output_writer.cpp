#include "convert/engine/output_writer.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "convert/engine/powers.h"
#include "convert/engine/writer_faults.h"

namespace convert {

#ifdef PHOTOPLOT_WRITER_FAULTS
WriterFault writer_fault = WriterFault::none;
#endif

namespace {

int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

constexpr bool little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Two halves of four decimal digits each (the lanes of halves, each below
// 10^4) as eight characters, the first in the lowest byte, without a
// division per digit: each half is split into two pairs, each pair into
// its digits, all halves, pairs and digits side by side in the lanes of
// one word.
uint64_t halves_characters(uint64_t halves) {
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;  // lane / 100
  const uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;  // lane / 10
  const uint64_t digits = tens | ((pairs - 10 * tens) << 8);
  return digits + 0x3030303030303030ULL;
}

// Two numbers below 10^4 at once, each a half: x's four characters in the
// low half, y's in the high one.
uint64_t four_character_pair(uint32_t x, uint32_t y) {
  return halves_characters(x | (static_cast<uint64_t>(y) << 32));
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The eight decimal digits of v (below 10^8) as eight characters: its two
// halves of four digits.
uint64_t eight_characters(uint32_t v) {
  return halves_characters((v / 10000) | (static_cast<uint64_t>(v % 10000) << 32));
}

// The same for v below 10^4, its one half alone: most coordinates have
// four digits or fewer.
uint32_t four_characters(uint32_t v) {
  const uint32_t hundreds = (v * 5243) >> 19;  // v / 100
  const uint32_t pairs = hundreds | ((v - 100 * hundreds) << 16);
  const uint32_t tens = ((pairs * 103) >> 10) & 0x000F000FU;  // lane / 10
  const uint32_t digits = tens | ((pairs - 10 * tens) << 8);
  return digits + 0x30303030U;
}
#endif

// For the bits of v (the place of its top bit), the number to add to v so
// that its upper half says how many decimal digits v has: the lower half
// carries into it at the power of ten among those bits, if there is one.
constexpr std::array<uint64_t, 32> digit_count_table() {
  std::array<uint64_t, 32> table{};
  uint64_t power = 10;  // the first power of ten above 2^top
  int digits = 1;
  for (int top = 0; top < 32; ++top) {
    while (power <= (uint64_t{1} << top)) {
      power *= 10;
      ++digits;
    }
    table[top] = (static_cast<uint64_t>(digits) << 32) +
                 (power < (uint64_t{2} << top) ? (uint64_t{1} << 32) - power : 0);
  }
  return table;
}

constexpr std::array<uint64_t, 32> digit_counts = digit_count_table();

constexpr int decimal_digits(uint32_t v) {
  return static_cast<int>((v + digit_counts[31 - __builtin_clz(v | 1)]) >> 32);
}

static_assert(decimal_digits(0) == 1 && decimal_digits(9) == 1 && decimal_digits(10) == 2 &&
              decimal_digits(99999999) == 8 && decimal_digits(100000000) == 9 &&
              decimal_digits(999999999) == 9 && decimal_digits(1000000000) == 10 &&
              decimal_digits(UINT32_MAX) == 10);

// Writes v in decimal at p with at least width digits (zeros in front)
// and returns the end.
char* put_digits(char* p, uint32_t v, int width) {
  const int digits = decimal_digits(v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const int shown = digits < width ? width : digits;
  if (shown <= 4) {
    const uint32_t characters = four_characters(v) >> (32 - 8 * shown);
    std::memcpy(p, &characters, sizeof characters);
    return p + shown;
  }
  if (shown <= 8) {
    // The last shown characters of the eight, written as one word; the
    // bytes after them are room the caller has.
    const uint64_t characters = eight_characters(v) >> (64 - 8 * shown);
    std::memcpy(p, &characters, sizeof characters);
    return p + shown;
  }
#endif
  if (digits < width) {
    std::memset(p, '0', static_cast<size_t>(width - digits));
    p += width - digits;
  }
  char* const end = p + digits;
  char* q = end;
  while (v >= 100) {
    q -= 2;
    std::memcpy(q, digit_pairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    std::memcpy(q - 2, digit_pairs + 2 * v, 2);
  } else {
    q[-1] = static_cast<char>('0' + v);
  }
  return end;
}

}  // namespace

void OutputStream::begin(std::unique_ptr<OutputFile> file_to, bool discarded) {
  file = std::move(file_to);
  length = 0;
  failed = false;
  discard = discarded;
  write_back = file != nullptr && file->syncs();
  written = write_back_start = 0;
}

bool OutputStream::flush() {
  if (failed) return false;
  const bool all_written = file->write(buffer, length);
  written += length;
  length = 0;
  if (!all_written) {
    failed = true;
    return false;
  }
  if (write_back && written - write_back_start >= write_back_step) start_write_back();
  return true;
}

// Only starts the write-back: the sync when the output is closed still
// waits for all of it and is the one that says whether it reached the disk.
// Where it cannot be started (not a plain file, the queue refused it), that
// final sync does all the work, so the writer stops asking.
void OutputStream::start_write_back() {
  if (!file->start_write_back(write_back_start, written - write_back_start)) {
    write_back = false;
    return;
  }
  write_back_start = written;
}

void OutputStream::put_text(const char* text) {
  while (*text) put_char(*text++);
}

[[gnu::noinline]] void OutputStream::put_code(char letter, int number) {
  if (discard) return;
  char* out = reserve(12);
  *out = letter;
  char* end = put_digits(out + 1, static_cast<uint32_t>(number < 0 ? 0 : number), 1);
  length += static_cast<size_t>(end - out);
}

namespace {

// The magnitude of -2^31 is 2^31, which fits 32 bits unsigned.
uint32_t magnitude_of(int32_t v) {
  return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

}  // namespace

// With Trailing zero suppression a number must fit the output's digits.
void OutputWriter::check_number_fits(uint32_t magnitude) {
  if (magnitude >= state.fits_limit) raise_error(ErrorCode::number_too_large);
}

char* OutputWriter::format_number(char* p, int32_t v) {
  check_number_fits(magnitude_of(v));
  return put_number(p, v);
}

char* OutputWriter::put_number(char* p, int32_t v) const {
  const uint32_t value = magnitude_of(v);
  // The sign is stored whatever it is and kept for a negative number only:
  // the signs of coordinates follow no pattern that a branch could guess.
  if ((state.trailing_zeros | state.zero_padded) == 0) {  // the usual: leading zeros dropped
    *p = '-';
    p += v < 0;
    return put_digits(p, value, 1);
  }
  const int total = state.out_total_digits;
  if (state.trailing_zeros) {
    if (value == 0) {
      *p++ = '0';
    } else {
      if (v < 0) *p++ = '-';
      // All the digits of the width with the zeros at the end dropped; with no
      // digit at all nothing is written.
      if (total > 0) {
        p = put_digits(p, value, total);
        while (p[-1] == '0') --p;
      }
    }
    return p;
  }
  *p = '-';
  p += v < 0;
  return put_digits(p, value, total);
}

char* OutputWriter::put_field(char* p, char letter, int32_t v) {
  *p++ = letter;
  if (magnitude_of(v) >= state.fits_limit) [[unlikely]] {
    stream.length = static_cast<size_t>(p - stream.buffer);
    raise_error(ErrorCode::number_too_large);
  }
  return put_number(p, v);
}

void OutputWriter::write_number(int32_t v) {
  if (stream.discard) {
    check_number_fits(magnitude_of(v));  // nothing is written, but too large still fails
    return;
  }
  char* const out = stream.reserve(number_room);
  stream.length += static_cast<size_t>(format_number(out, v) - out);
}

char* OutputWriter::put_block_end(char* p) const {
  *p++ = state.block_end_char;
  if (env_.output_options & option_lf) {
    *p++ = '\r';
    *p++ = '\n';
  }
  return p;
}

void OutputWriter::write_block_end() {
  if (stream.discard) return;
  OutputStream& s = stream;
  s.length = static_cast<size_t>(put_block_end(stream.reserve(3)) - s.buffer);
}

char* OutputWriter::put_d_function(char* p) {
  OutputState& o = state;
  const uint8_t d = o.d_function;
  if (env_.output_options & option_d) {
    *p++ = 'D';
    *p++ = '0';
    *p++ = static_cast<char>('0' + d);
  } else if (d != o.last_d_out || d == 3) {
    *p++ = 'D';
    *p++ = static_cast<char>('0' + d);
  }
  o.last_d_out = d;
  o.contour_d01 = 0;
  if (d == 3 && !env_.d03_modal) o.d_function = 2;
  return p;
}

[[gnu::noinline]] void OutputWriter::write_d_function() {
  if (stream.discard) {
    char unused[3];
    put_d_function(unused);  // nothing is written, but the exposure state moves on
    return;
  }
  OutputStream& s = stream;
  s.length = static_cast<size_t>(put_d_function(stream.reserve(3)) - s.buffer);
}

bool OutputWriter::begin_motion(int g) {
  OutputState& o = state;
  // Taken once: as far as the compiler knows, a character stored could
  // have changed them, and it would read them again.
  const int32_t delta_x = o.delta_x;
  const int32_t delta_y = o.delta_y;
  // A region's contour is no trace, and a draw or flash before any aperture
  // is selected exposes nothing: they count for the extents only.
  if (count_statistics) {
    report_.count_motion(g, run_.region || o.aperture == 0 ? 2 : o.d_function, o.aperture, o.new_x,
                         o.new_y, delta_x, delta_y);
  }
  if (picture != nullptr && g == 1) picture_motion();
  if (g != o.last_g_out || (env_.output_options & option_g)) {
    o.last_g_out = static_cast<uint8_t>(g);
    stream.put_code('G', g);
  }
  const bool split =
      !o.absolute_out && (magnitude(delta_x) >= o.out_limit || magnitude(delta_y) >= o.out_limit);
  if (digest != nullptr && g == 1 && !split) digest_motion();
  if (split) [[unlikely]] {
    split_long_step(delta_x, delta_y);
    o.out_x = o.new_x;
    o.out_y = o.new_y;
    return false;
  }
  return true;
}

namespace {

// A field of a number of four digits at most, leading zeros dropped, at p
// (room for 1 + 1 + 4): its letter, its sign and the characters of its
// magnitude (four_characters).
char* put_short_field(char* p, char letter, int32_t v, uint32_t characters) {
  *p++ = letter;
  *p = '-';
  p += v < 0;
  const int digits = decimal_digits(magnitude_of(v));
  characters >>= 32 - 8 * digits;
  std::memcpy(p, &characters, sizeof characters);
  return p + digits;
}

}  // namespace

char* OutputWriter::put_coordinates(char* p) {
  OutputState& o = state;
  const int32_t new_x = o.new_x;
  const int32_t new_y = o.new_y;
  const bool write_x = o.delta_x != 0 || o.xy_every_block;
  const bool write_y = o.delta_y != 0 || o.xy_every_block;
  const bool absolute = o.absolute_out != 0;
  const int32_t x = absolute ? new_x : o.delta_x;
  const int32_t y = absolute ? new_y : o.delta_y;
  // Leading zeros dropped (the usual style; every number fits) and both
  // numbers of four digits at most, as most are: the characters of both
  // are worked out at once.
  const uint32_t size_x = magnitude_of(x);
  const uint32_t size_y = magnitude_of(y);
  const bool short_pair = little_endian && (o.trailing_zeros | o.zero_padded) == 0 &&
                          (size_x > size_y ? size_x : size_y) < 10000;
  const uint64_t characters = short_pair ? four_character_pair(size_x, size_y) : 0;
  if (write_x) {
#ifdef PHOTOPLOT_WRITER_FAULTS
    const char* const number = p + 1;
#endif
    p = short_pair ? put_short_field(p, 'X', x, static_cast<uint32_t>(characters))
                   : put_field(p, 'X', x);
#ifdef PHOTOPLOT_WRITER_FAULTS
    if (writer_fault == WriterFault::digit_dropped && p - number >= 2 && p[-1] >= '0' &&
        p[-1] <= '9' && p[-2] >= '0' && p[-2] <= '9') {
      writer_fault = WriterFault::none;
      --p;
    }
#endif
  }
  if (write_y) {
    p = short_pair ? put_short_field(p, 'Y', y, static_cast<uint32_t>(characters >> 32))
                   : put_field(p, 'Y', y);
  }
  if (write_x) o.out_x = new_x;
  if (write_y) o.out_y = new_y;
  return p;
}

// Apart from the writing: a discarded output (Inspect) seldom comes here.
[[gnu::noinline]] void OutputWriter::check_coordinates() {
  OutputState& o = state;
  const bool write_x = o.delta_x != 0 || o.xy_every_block;
  const bool write_y = o.delta_y != 0 || o.xy_every_block;
  const bool absolute = o.absolute_out != 0;
  if (write_x) check_number_fits(magnitude_of(absolute ? o.new_x : o.delta_x));
  if (write_y) check_number_fits(magnitude_of(absolute ? o.new_y : o.delta_y));
  if (write_x) o.out_x = o.new_x;
  if (write_y) o.out_y = o.new_y;
}

bool OutputWriter::write_motion(int g) {
  if (!begin_motion(g)) return false;
  if (stream.discard) {
    check_coordinates();  // nothing is written, but too large still fails
    return true;
  }
  // Both fields straight into the buffer, its length stored once.
  OutputStream& s = stream;
  s.length = static_cast<size_t>(put_coordinates(s.reserve(coordinates_room)) - s.buffer);
  return true;
}

// The block written for nearly every motion: one function, with what it
// calls worked into it (but the seldom paths).
[[gnu::flatten]] void OutputWriter::write_linear_block() {
#ifdef PHOTOPLOT_WRITER_FAULTS
  if (writer_fault == WriterFault::block_lost && !stream.discard) {
    const size_t before = stream.length;
    writer_fault = WriterFault::none;
    write_linear_block();
    if (stream.length >= before) stream.length = before;
    return;
  }
#endif
  if (!begin_motion(1)) return;
  if (stream.discard) {
    check_coordinates();
    write_d_function();
    return;
  }
  // The whole block through one pointer: the buffer's length is stored
  // once, not again for each field. A field has 1 + 1 + 10 characters at
  // most, so the room the fields ask for holds the rest of the block too:
  // the buffer is flushed where it always was (where a write fails
  // depends on it).
  static_assert(coordinates_room >= 2 * (1 + 1 + 10) + 6);
  OutputStream& s = stream;
  char* const p = put_coordinates(s.reserve(coordinates_room));
  s.length = static_cast<size_t>(put_block_end(put_d_function(p)) - s.buffer);
}

[[gnu::noinline]] void OutputWriter::split_long_step(int64_t dx, int64_t dy) {
  OutputState& o = state;
  // With no output digit only 0 fits.
  if (o.out_limit - 1 <= 0) raise_error(ErrorCode::number_too_large);
  const uint8_t kept_d = o.d_function;
  if (stream.discard) {
    // Nothing is written (Inspect): of the steps only the exposure state
    // after the last one counts, and a long move has millions of them.
    write_d_function();
    return;
  }
  if (o.d_function == 3) o.d_function = 2;
  const bool major_is_x = magnitude(dx) >= magnitude(dy);
  const int64_t major = major_is_x ? dx : dy;
  const int64_t minor = major_is_x ? dy : dx;
  const char major_letter = major_is_x ? 'X' : 'Y';
  const char minor_letter = major_is_x ? 'Y' : 'X';
  const int64_t big = magnitude(major);
  const int64_t small = magnitude(minor);
  const int64_t major_sign = major < 0 ? -1 : 1;
  const int64_t minor_sign = minor < 0 ? -1 : 1;
  const int64_t steps = big / (o.out_limit - 1) + 1;
  const int64_t step = big / steps;
  int64_t major_total = 0;
  int64_t minor_total = 0;
  for (;;) {
    const int64_t major_before = major_total;
    const int64_t minor_before = minor_total;
    major_total += step;
    const bool last = major_total >= big;
    if (last) {
      major_total = big;
      minor_total = small;
    } else {
      minor_total = div_round(small * major_total, big);
    }
    const int64_t major_step = major_total - major_before;
    const int64_t minor_step = minor_total - minor_before;
    if (digest != nullptr) {
      const auto at = [&](int64_t major_part, int64_t minor_part) {
        const int64_t x = major_is_x ? major_sign * major_part : minor_sign * minor_part;
        const int64_t y = major_is_x ? minor_sign * minor_part : major_sign * major_part;
        return PicturePoint{static_cast<int32_t>(o.new_x - dx + x),
                            static_cast<int32_t>(o.new_y - dy + y)};
      };
      digest_piece(kept_d, last, at(major_before, minor_before), at(major_total, minor_total));
    }
    if (major_step != 0 || o.xy_every_block) {
      stream.put_char(major_letter);
      write_number(static_cast<int32_t>(major_sign * major_step));
    }
    if (minor_step != 0 || o.xy_every_block) {
      stream.put_char(minor_letter);
      write_number(static_cast<int32_t>(minor_sign * minor_step));
    }
    if (last) o.d_function = kept_d;
    write_d_function();
    write_block_end();
    if (last) return;
    if (env_.output_options & option_g) stream.put_code('G', o.last_g_out);
  }
}

}  // namespace convert
