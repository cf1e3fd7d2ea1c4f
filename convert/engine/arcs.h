// Arc reading state.
#pragma once

#include <cstdint>

namespace convert {

inline constexpr double TWO_PI = 6.2831854;

struct ArcState {
  uint8_t quadrant_mode = 1;            // 1 quadrant (G74), 0 360 mode (G75)
  uint8_t out_quadrant_mode = 1;        // the mode the output's arcs are read in
  uint8_t quadrant_error_reported = 0;  // "Different quadrants" ignored once this action
};

int sign_of(int64_t v);

// The centre of a quadrant-mode arc, as offsets from its start with signs.
struct QuadrantCentre {
  int64_t i = 0;
  int64_t j = 0;
  bool within_quarter = false;  // it sweeps at most a quarter turn
};

// Of the four choices of signs for the offsets (magnitudes i and j) of an
// arc that moves by (step_x, step_y), the one whose ends lie nearest to one
// circle, a sweep beyond a quarter turn in its direction weighing as much as
// the whole radius: the centre a quadrant-mode arc names.
QuadrantCentre quadrant_centre(bool clockwise, int64_t step_x, int64_t step_y, int64_t i,
                               int64_t j);

}  // namespace convert
