#include "convert/engine/environment.h"

#include <cmath>

namespace convert {

Environment::Environment() {
  reset_d_code_map(*this);
  update_angle(chord_angle);
}

void reset_d_code_map(Environment& environment) {
  for (int d = 4; d < d_code_count; ++d) environment.d_code_map[d] = static_cast<int16_t>(d);
}

void update_angle(AngleSetting& angle) {
  angle.radians = angle.degrees * DEG_TO_RAD;
  angle.sine = std::sin(angle.radians);
  angle.cosine = std::cos(angle.radians);
}

void classify_rotation(Environment& environment) {
  const double degrees = environment.rotation.degrees;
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

bool scale_in_range(double value) { return value > 0.0; }
bool rotation_in_range(double value) { return value >= 0.0 && value < 360.0; }
bool chord_angle_in_range(double value) { return value >= 0.0 && value <= 90.0; }

}  // namespace convert
