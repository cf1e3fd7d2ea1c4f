// The plot transformation in force and the engine's rounding operations.
#pragma once

#include <cstdint>

#include "convert/engine/environment.h"
#include "convert/engine/powers.h"

namespace convert {

inline constexpr double INCH_MM = 25.4;

struct TransformSetup {
  double work_scale_x = 1.0;
  double work_scale_y = 1.0;
  uint8_t work_rotation = 0;  // rotation_class in force
  uint8_t work_mirror = 0;
  uint8_t approximate_arcs = 0;
  uint8_t scaling_active = 0;
  int16_t digit_shift = 0;    // out_dec_digits - in_dec_digits, 0 once folded into the scales
  int32_t shift_factor = 1;   // 10^|digit_shift|, 0 once folded
  int32_t shift_half = 0;
  uint8_t equal_scales = 1;
  Units input_units = Units::inch;  // of the input in force
};

// Half away from zero, fraction dropped. Values beyond the 64-bit range
// saturate and NaN gives 0; callers that need 32 bits check the range.
int64_t round_to_long(double value);

// round_to_long limited to -32767..32767; NaN gives 0.
int16_t round_to_short(double value);

// a / b rounded half away from zero; b > 0.
int64_t div_round(int64_t a, int64_t b);

// div_round by a divisor the compiler knows, so that it multiplies instead
// of dividing.
template <int64_t divisor>
int64_t div_round_by(int64_t a) {
  constexpr int64_t half = divisor >> 1;
  return (a >= 0 ? a + half : a - half) / divisor;
}

// div_round by 10^e.
inline int64_t div_round_pow10(int64_t a, int e) {
  switch (e) {
    case 1: return div_round_by<10>(a);
    case 2: return div_round_by<100>(a);
    case 3: return div_round_by<1000>(a);
    case 4: return div_round_by<10000>(a);
    case 5: return div_round_by<100000>(a);
    case 6: return div_round_by<1000000>(a);
    default: return div_round(a, pow10(e));
  }
}

}  // namespace convert
