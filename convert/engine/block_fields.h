// The fields of a block as the reader takes them apart, and the room its
// text is kept in.
#pragma once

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

}  // namespace convert
