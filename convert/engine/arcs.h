// Arc reading state.
#pragma once

#include <cstdint>

namespace convert {

inline constexpr double TWO_PI = 6.2831854;

struct ArcState {
  uint8_t quadrant_mode = 1;            // 1 quadrant (G74), 0 360 mode (G75)
  uint8_t quadrant_error_reported = 0;  // "Different quadrants" ignored once this action
};

int sign_of(int64_t v);

}  // namespace convert
