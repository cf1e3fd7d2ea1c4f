// The block reader's records: the character state of the file being read and
// the fields of the last block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace convert {

// Bits of BlockFields::block_fields. N sets none.
enum FieldBit : uint8_t {
  field_g = 1,
  field_x = 2,
  field_y = 4,
  field_i = 8,
  field_j = 16,
  field_d = 32,
  field_m = 64,
};

inline constexpr int block_text_size = 48;
inline constexpr int block_text_kept = 45;  // then room for "?" and the terminator

struct BlockReader {
  int16_t next_char = '*';  // lookahead: kept character, "*" for a block end, -1 at end of file
  int16_t cur_char = '*';   // the character consumed last
  char block_text[block_text_size] = {};
  int text_position = 0;
  uint32_t error_char_pos = 0;  // position of the last marked error, 0 when none
  char in_block_end_char = '*';
  char out_block_end_char = '*';
  uint8_t modal_g = 1;          // 1 linear, 2 clockwise arc, 3 counter-clockwise arc
  uint8_t in_total_digits = 5;  // in_int_digits + in_dec_digits
  uint8_t digits_as_written = 0;  // a coordinate may have more integer digits
};

struct BlockFields {
  uint8_t block_fields = 0;
  uint8_t g_number = 0;
  int16_t d_number = 0;
  uint8_t m_number = 0;
  uint8_t mode_g = 0;  // a second G code that only sets a mode (G75 in G75G03), 0 when none
  int32_t x_value = 0;
  int32_t y_value = 0;
  int32_t i_value = 0;
  int32_t j_value = 0;
};

// A pipe or a device (neither a plain file nor a disk), opened without
// blocking: before each read it may have to wait for its data.
bool waits_for_data(int fd);

// The input file, read through a fixed buffer. A zero byte follows what was
// read, so that a scan stops at the end without counting; the room after it
// lets a block's text be copied whole wherever the block lies.
struct InputStream {
  // The first read is short, so that a file that changes while it is
  // converted is read as it stood when its conversion started; the later
  // ones fill the whole buffer, for fewer calls.
  static constexpr size_t first_read = 16384;
  static constexpr size_t buffer_size = 131072;
  int fd = -1;
  uint32_t consumed = 0;  // bytes of the buffers before this one
  size_t position = 0;
  size_t length = 0;
  bool at_end = true;
  bool read_failed = false;  // a read error ended the input before its end
  // A pipe or a device, opened without blocking: each read waits for its
  // data first (a FIFO may have no writer yet), watching for Ctrl-C.
  bool waits = false;
  // The size and modification time of a plain-file input when it was
  // opened, to tell whether it changed while it was read.
  bool stamped = false;
  int64_t size = 0;
  int64_t modified_ns = 0;
  unsigned char buffer[buffer_size + block_text_size] = {};
};

}  // namespace convert
