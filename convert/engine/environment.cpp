/*
 * Computes the settings' derived values and tests ranges. A new Environment starts with an
 * identity D Code map and a ready chord angle; after a later change of degrees, update_angle or
 * classify_rotation must run again.
 */
#include "convert/engine/environment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "convert/engine/powers.h"

namespace convert {

Environment::Environment() {
  reset_d_code_map(*this);
  update_angle(chord_angle);
}

void reset_d_code_map(Environment& environment) {
  // Entries 0 to 3 keep their values, zero in a new Environment.
  for (int d = 4; d < d_code_count; ++d) environment.d_code_map[d] = static_cast<int16_t>(d);
}

void update_angle(AngleSetting& angle) {
  angle.radians = angle.degrees * DEG_TO_RAD;
  angle.sine = std::sin(angle.radians);
  angle.cosine = std::cos(angle.radians);
}

void classify_rotation(Environment& environment) {
  const double degrees = environment.rotation.degrees;
  // The comparisons are exact: 90.0 gives class 1, 90.001 class 4. Classes 0 to 3 leave radians,
  // sine and cosine as they were.
  if (degrees == 0.0) {
    environment.rotation_class = 0;
  } else if (degrees == 90.0) {
    environment.rotation_class = 1;
  } else if (degrees == 180.0) {
    environment.rotation_class = 2;
  } else if (degrees == 270.0) {
    environment.rotation_class = 3;
  } else {
    environment.rotation_class = 4;
    update_angle(environment.rotation);
  }
}

bool scale_in_range(double value) { return value > 0.0 && std::isfinite(value); }
bool offset_in_range(double value) {
  return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

namespace {

constexpr double mm_per_inch = 25.4;

// The largest distance the output format writes, in the input's unit.
double output_reach(const Environment& e) {
  double reach = std::pow(10.0, std::min<int>(e.out_format.int_digits, pow10_max));
  // Two integer digits reach 100; for inch input and mm output that is 100 / 25.4, about 3.94
  // inches.
  if (e.in_format.units != e.out_format.units)
    reach = e.in_format.units == Units::inch ? reach / mm_per_inch : reach * mm_per_inch;
  return reach;
}

}  // namespace

bool scale_fits_output(const Environment& environment, double scale) {
  // Three decimals make a step of 0.001, so a reach of 100 admits scales below 100000.
  const double input_step = std::pow(10.0, -static_cast<double>(environment.in_format.dec_digits));
  return scale_in_range(scale) && scale * input_step < output_reach(environment);
}
bool rotation_in_range(double value) { return value >= 0.0 && value < 360.0; }
bool chord_angle_in_range(double value) { return value >= 0.0 && value <= 90.0; }

}  // namespace convert
