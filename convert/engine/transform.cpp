/*
 * Maps input points to the output's units, rotation, mirroring and scale. set_up() derives one set
 * of working values from the environment and the two number formats; bent() then applies them to
 * each point, and parameter_setup() passes them on in another form. Both therefore need set_up()
 * to have run first. The helpers at the top do the rounding.
 */
#include "convert/engine/transform.h"

#include <cmath>
#include <cstdlib>

#include "convert/engine/powers.h"

namespace convert {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The limits are tested before the cast,
// which is undefined for a value that does not fit.
int64_t round_to_long(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = value >= 0.0 ? value + 0.5 : value - 0.5;
  if (rounded >= 9.2e18) return INT64_MAX;
  if (rounded <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(rounded);
}

// The range is symmetric: -32768 is never returned.
int16_t round_to_short(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 32767.0) return 32767;
  if (value <= -32767.0) return -32767;
  return static_cast<int16_t>(round_to_long(value));
}

// For a positive b halves go away from zero: -7 by 2 is (-7 - 1) / 2 = -4, where plain division
// gives -3.
int64_t div_round(int64_t a, int64_t b) {
  const int64_t half = b >> 1;
  return (a >= 0 ? a + half : a - half) / b;
}

void PointTransform::set_up(Units units, const NumberFormat& in_format,
                            const NumberFormat& out_format) {
  const Environment& env = env_;
  TransformSetup& t = *this;
  t.input_units = units;
  // Inspect ignores the user's scale, rotation and mirror, but the unit conversion below still
  // applies to it.
  if (env.action == Action::inspect) {
    t.work_scale_x = t.work_scale_y = 1.0;
    t.work_rotation = 0;
    t.work_mirror = 0;
    t.approximate_arcs = 0;
  } else {
    t.work_scale_x = env.scale_x;
    t.work_scale_y = env.scale_y;
    t.work_rotation = env.rotation_class;
    t.work_mirror = env.mirror;
    t.approximate_arcs = (env.output_options & option_arcs) ? 1 : 0;
  }
  if (input_units != out_format.units) {
    if (out_format.units == Units::mm) {
      t.work_scale_x *= INCH_MM;
      t.work_scale_y *= INCH_MM;
    } else {
      t.work_scale_x /= INCH_MM;
      t.work_scale_y /= INCH_MM;
    }
  }
  t.digit_shift = static_cast<int16_t>(out_format.dec_digits - in_format.dec_digits);
  t.shift_factor = static_cast<int32_t>(pow10(std::abs(t.digit_shift)));
  t.scaling_active = (t.work_scale_x != 1.0 || t.work_scale_y != 1.0) ? 1 : 0;
  // The power of ten is folded into the scales, so scale 2 with a shift of 1 becomes 20. The shift
  // is then cleared, or it would count twice.
  if (t.scaling_active && t.digit_shift != 0) {
    if (t.digit_shift > 0) {
      t.work_scale_x *= t.shift_factor;
      t.work_scale_y *= t.shift_factor;
    } else {
      t.work_scale_x /= t.shift_factor;
      t.work_scale_y /= t.shift_factor;
    }
    t.digit_shift = 0;
    t.shift_factor = 0;
  }
  t.equal_scales = t.work_scale_x == t.work_scale_y ? 1 : 0;
  // A digit shift alone does not set this, and bent() does not apply one.
  t.bends = (t.work_rotation | t.work_mirror | t.scaling_active) != 0 ? 1 : 0;
  t.shift_half = t.shift_factor / 2;
}

// The order matters: with rotation class 1, (0,1000) turns to (1000,0) and mirrors to (-1000,0);
// mirrored first, it would end at (1000,0).
PointTransform::BentPoint PointTransform::bent(int32_t x, int32_t y) const {
  int32_t nx = x;
  int32_t ny = y;
  if (work_rotation != 0) rotate_point(x, y, nx, ny);
  if (work_mirror) nx = checked_long(-static_cast<int64_t>(nx));
  if (scaling_active) scale(nx, ny);
  return {nx, ny};
}

void PointTransform::rotate_point(int32_t x, int32_t y, int32_t& rx, int32_t& ry) const {
  const Environment& env = env_;
  const int64_t x64 = x;
  const int64_t y64 = y;
  // Quarter turns stay in exact integers. They run clockwise, as the general formula does: class 1
  // takes (1,0) to (0,-1). Negating in 64 bits keeps -2147483648 from overflowing before the
  // check.
  switch (work_rotation) {
    // clang-format off
    case 0: rx = x; ry = y; return;
    case 1: rx = y; ry = checked_long(-x64); return;
    case 2: rx = checked_long(-x64); ry = checked_long(-y64); return;
    case 3: rx = checked_long(-y64); ry = x; return;
    // clang-format on
    default: {
      const double s = env.rotation.sine;
      const double c = env.rotation.cosine;
      const double dx = x;
      const double dy = y;
      rx = checked_round(dy * s + c * dx);
      ry = checked_round((-dx) * s + dy * c);
      return;
    }
  }
}

ParameterSetup PointTransform::parameter_setup(const NumberFormat& out_format,
                                               bool copies_by_rereading) const {
  const Environment& env = env_;
  ParameterSetup setup;
  setup.format = out_format;
  setup.d_code_map = env.d_code_map;
  const TransformSetup& t = *this;
  if (t.input_units != out_format.units) {
    setup.transform.unit_factor = out_format.units == Units::mm ? INCH_MM : 1.0 / INCH_MM;
  }
  static constexpr double quarter_turns[] = {0.0, 90.0, 180.0, 270.0};
  setup.transform.rotation_degrees =
      t.work_rotation < 4 ? quarter_turns[t.work_rotation] : env.rotation.degrees;
  setup.transform.mirror = t.work_mirror != 0;
  setup.copies_by_rereading = copies_by_rereading;
  // For Inspect the move keeps its defaults.
  if (env.action != Action::inspect) {
    setup.move.scale_x = env.scale_x;
    setup.move.scale_y = env.scale_y;
    setup.move.offset_x = env.x_offset;
    setup.move.offset_y = env.y_offset;
  }
  return setup;
}

}  // namespace convert
