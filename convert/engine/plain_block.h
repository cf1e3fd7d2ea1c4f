// The common block read at once from the input buffer: field letters, signs
// and digits up to the block end, nothing the character filter changes or
// drops, and nothing that is an error or needs the lookahead (G04, a repeated
// field, a surplus digit, a decimal point, a number beyond 32 bits). Any
// other block is "not plain" and is read character by character instead.
#pragma once

#include <cstdint>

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
};

// The format for a character filter (a byte's kept character, 0 when
// skipped) and the number format of the input.
void build_plain_format(const unsigned char filter[256], int total_digits, bool trailing,
                        PlainFormat& format);

// The numbers of the fields read, by class; only those of the fields
// present are set.
struct PlainBlock {
  uint8_t present;              // the BlockFields bits of the fields read
  int32_t values[plain_end];    // D, G, M, N, X, Y, I, J at their classes
  const unsigned char* end;     // the block end
};

// Reads the block at start. The bytes after it up to a zero byte, and 40
// more, may be read (the input buffer ends with them). False when the block
// is not plain; block is then of no use.
bool read_plain_block(const unsigned char* start, const PlainFormat& format, PlainBlock& block);

}  // namespace convert
