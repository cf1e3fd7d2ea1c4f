// The plot transformation in force and the engine's rounding operations.
#pragma once

#include <cstdint>

#include "convert/engine/environment.h"
#include "convert/engine/error_code.h"
#include "convert/engine/input_format.h"
#include "convert/engine/parameters.h"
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
  // Rotates, mirrors or scales: most actions only move the decimal point,
  // and one test says so.
  uint8_t bends = 0;
  int16_t digit_shift = 0;   // out_dec_digits - in_dec_digits, 0 once folded into the scales
  int32_t shift_factor = 1;  // 10^|digit_shift|, 0 once folded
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

inline int32_t checked_long(int64_t v) {  // raises number_too_large outside 32 bits
  if (!fits_long(v)) raise_error(ErrorCode::number_too_large);
  return static_cast<int32_t>(v);
}

// a + b and a - b, raising number_too_large outside 32 bits: the processor's
// overflow flag says so, without the sum in 64 bits and its range.
inline int32_t checked_sum(int32_t a, int32_t b) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) raise_error(ErrorCode::number_too_large);
  return sum;
}
inline int32_t checked_difference(int32_t a, int32_t b) {
  int32_t difference;
  if (__builtin_sub_overflow(a, b, &difference)) raise_error(ErrorCode::number_too_large);
  return difference;
}

// round_to_long, raising number_too_large outside 32 bits; within them the rounded value
// always fits.
inline int32_t checked_round(double v) {
  if (!(v > -2147483648.5 && v < 2147483647.5)) raise_error(ErrorCode::number_too_large);
  return static_cast<int32_t>(v >= 0.0 ? v + 0.5 : v - 0.5);
}

// The plot transformation of the action: from input points to output points.
class PointTransform : public TransformSetup {
 public:
  explicit PointTransform(const Environment& environment) : env_(environment) {}

  // The setup for input in units and the two formats.
  void set_up(Units units, const NumberFormat& in_format, const NumberFormat& out_format);
  void rotate_point(int32_t x, int32_t y, int32_t& rx, int32_t& ry) const;
  // The parameter rewriter's setup: the output's format and the D Code map,
  // the transformation of apertures and the move of the plot.
  ParameterSetup parameter_setup(const NumberFormat& out_format, bool copies_by_rereading) const;
  // shift_digits on 64 bits, which any 32-bit v and its shift fit: the
  // caller checks the range.
  int64_t shifted(int64_t v) const {
    if (digit_shift < 0) return div_round_pow10(v, -digit_shift);
    return v * shift_factor;
  }
  // The whole transformation of the point (x, y) into (nx, ny).
  [[gnu::always_inline]] void point(int32_t x, int32_t y, int32_t& nx, int32_t& ny) const {
    if (bends) {
      const BentPoint p = bent(x, y);
      x = p.x;
      y = p.y;
    }
    if (digit_shift != 0) {
      x = shift_digits(x);
      y = shift_digits(y);
    }
    nx = x;
    ny = y;
  }
  // The rotation, the mirror and the scale of point: returned, not stored
  // through references, so that the point's values stay in registers.
  struct BentPoint {
    int32_t x;
    int32_t y;
  };
  BentPoint bent(int32_t x, int32_t y) const;
  // The scale and digit shift of output points and arc centres (a scale
  // has taken the digit shift into it).
  [[gnu::always_inline]] void scale_and_shift(int32_t& x, int32_t& y) const {
    if (scaling_active) scale(x, y);
    if (digit_shift != 0) {
      x = shift_digits(x);
      y = shift_digits(y);
    }
  }
  [[gnu::always_inline]] void scale(int32_t& x, int32_t& y) const {
    x = checked_round(x * work_scale_x);
    y = checked_round(y * work_scale_y);
  }
  [[gnu::always_inline]] int32_t shift_digits(int32_t v) const {
    // Fewer digits: the value only shrinks, and fits.
    if (digit_shift < 0) return static_cast<int32_t>(div_round_pow10(v, -digit_shift));
    if (digit_shift > 0) return checked_long(static_cast<int64_t>(v) * shift_factor);
    return v;
  }

 private:
  const Environment& env_;
};

}  // namespace convert
