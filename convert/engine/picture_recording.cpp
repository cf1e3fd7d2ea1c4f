// What the engine adds to its picture: every written motion in output
// integer units, under the output D Code it is written with.
#include "convert/engine/engine.h"

namespace convert {

namespace {

int output_d_code(const Environment& env, int aperture) {
  return aperture >= 0 && aperture < d_code_count ? env.d_code_map[aperture] : aperture;
}

}  // namespace

void Engine::picture_motion() {
  const OutputState& o = output;
  const PicturePoint to{o.new_x, o.new_y};
  const PicturePoint from{static_cast<int32_t>(static_cast<int64_t>(o.new_x) - o.delta_x),
                          static_cast<int32_t>(static_cast<int64_t>(o.new_y) - o.delta_y)};
  switch (o.d_function) {
    case 1:
      picture->add_stroke(from, to, output_d_code(env, o.aperture));
      break;
    case 3:
      picture->add_flash(to, output_d_code(env, o.aperture));
      break;
    default:
      picture->add_move(to);
      break;
  }
}

// Called before the arc is written: the last written point is its start.
void Engine::picture_arc(int g, int32_t ci, int32_t cj) {
  const OutputState& o = output;
  const int64_t start_x = static_cast<int64_t>(o.new_x) - o.delta_x;
  const int64_t start_y = static_cast<int64_t>(o.new_y) - o.delta_y;
  int64_t sx;
  int64_t sy;
  arc_start_vector(g, static_cast<int32_t>(start_x), static_cast<int32_t>(start_y), o.new_x,
                   o.new_y, ci, cj, sx, sy);
  const PicturePoint from{static_cast<int32_t>(start_x), static_cast<int32_t>(start_y)};
  const PicturePoint centre{static_cast<int32_t>(start_x - sx), static_cast<int32_t>(start_y - sy)};
  picture->add_arc(from, {o.new_x, o.new_y}, centre, g == 2, output_d_code(env, o.aperture));
}

}  // namespace convert
