#include <cmath>
#include <numbers>

#include "convert/engine/output_writer.h"
#include "convert/engine/writer_faults.h"

namespace convert {

int sign_of(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

QuadrantCentre quadrant_centre(bool clockwise, int64_t step_x, int64_t step_y, int64_t i,
                               int64_t j) {
  const double magnitude_i = std::fabs(static_cast<double>(i));
  const double magnitude_j = std::fabs(static_cast<double>(j));
  const double radius = std::hypot(magnitude_i, magnitude_j);
  // Ends rounded to whole units turn the arc by up to about a unit.
  const double quarter = std::numbers::pi / 2 + 1e-6 + (radius > 0 ? 1.0 / radius : 0.0);
  const double dx = static_cast<double>(step_x);
  const double dy = static_cast<double>(step_y);
  QuadrantCentre best;
  double best_score = -1.0;
  for (const int sign_i : {1, -1}) {
    for (const int sign_j : {1, -1}) {
      const double ci = sign_i * magnitude_i;
      const double cj = sign_j * magnitude_j;
      // From the centre to the start and to the end.
      const double sx = -ci;
      const double sy = -cj;
      const double ex = dx - ci;
      const double ey = dy - cj;
      const double off = std::fabs(std::hypot(sx, sy) - std::hypot(ex, ey));
      double sweep = 2 * std::numbers::pi;
      if (step_x != 0 || step_y != 0) {
        const double start = std::atan2(sy, sx);
        const double end = std::atan2(ey, ex);
        sweep = clockwise ? start - end : end - start;
        while (sweep <= 0.0) sweep += 2 * std::numbers::pi;
      }
      const bool within = sweep <= quarter;
      const double score = off + (within ? 0.0 : radius + 1.0);
      if (best_score < 0.0 || score < best_score) {
        best_score = score;
        best.i = sign_i * std::llabs(i);
        best.j = sign_j * std::llabs(j);
        best.within_quarter = within;
      }
    }
  }
  return best;
}

// Quadrant-mode arcs are written in 360 mode, by their centres: their
// offsets are magnitudes whose signs come from the directions of the axes,
// which a turn by an odd angle does not keep. Only a Gerber-format output
// (one with %FS) can say so; chords need no mode.
bool OutputWriter::quadrant_arcs_as_360() const {
  return transform_.work_rotation == 4 && !transform_.approximate_arcs &&
         (run_.gerber_format || run_.table_header);
}

// G74 or G75 for the mode the arcs after it are written in.
void OutputWriter::write_arc_mode(bool quadrant) {
  stream.put_code('G', quadrant ? 74 : 75);
  write_block_end();
  arcs.out_quadrant_mode = quadrant ? 1 : 0;
}

void OutputWriter::write_arc_block(int g) {
  OutputState& o = state;
  if (o.d_function != 1) {
    emit_linear_if_due();
    return;
  }
  // Without a coordinate it ends where it starts, with no radius: the dot
  // it draws, as a D01 alone in circular mode is.
  if ((reader_.fields.block_fields & (field_x | field_y | field_i | field_j)) == 0) {
    emit_linear_if_due();
    return;
  }
  // An arc shorter than an output unit starts and ends on one output point,
  // which in 360 mode would be a full circle: it is drawn as the dot it is.
  if (run_.gerber_format && !arcs.quadrant_mode && o.no_move && short_arc(g)) {
    reader_.fields.i_value = reader_.fields.j_value = 0;
    emit_linear_if_due();
    return;
  }
  int32_t i = reader_.fields.i_value;
  int32_t j = reader_.fields.j_value;
  reader_.fields.i_value = reader_.fields.j_value = 0;
  bool quadrant = arcs.quadrant_mode != 0;
  if (quadrant && transform_.work_rotation == 4) {
    // Turned by an odd angle the offsets no longer name the centre: it is
    // found in the input, and the arc is written by it.
    if (!transform_.approximate_arcs && !quadrant_arcs_as_360()) {
      reader_.block_error(ErrorCode::cant_rotate_arc);
      return;
    }
    if (o.no_move) return;
    const QuadrantCentre centre = quadrant_centre(g == 2, run_.step_x, run_.step_y, i, j);
    if (!centre.within_quarter && !arcs.quadrant_error_reported) {
      reader_.block_error(ErrorCode::different_quadrants);
      arcs.quadrant_error_reported = 1;
    }
    i = checked_long(centre.i);
    j = checked_long(centre.j);
    quadrant = false;
  }
  int32_t ci;
  int32_t cj;
  transform_.rotate_point(i, j, ci, cj);
  if (o.no_move && arcs.quadrant_mode) return;
  if (transform_.work_mirror) {
    ci = checked_long(-static_cast<int64_t>(ci));
    g = g == 2 ? 3 : 2;
  }
  if (quadrant) {
    ci = checked_long(ci < 0 ? -static_cast<int64_t>(ci) : ci);
    cj = checked_long(cj < 0 ? -static_cast<int64_t>(cj) : cj);
  }
  transform_.scale_and_shift(ci, cj);
  if (transform_.approximate_arcs) {
    approximate_arc(g, quadrant, o.out_x, o.out_y, o.new_x, o.new_y, ci, cj);
    return;
  }
  if (!o.absolute_out &&
      (std::llabs(o.delta_x) >= o.out_limit || std::llabs(o.delta_y) >= o.out_limit)) {
    raise_error(ErrorCode::number_too_large);  // arcs are never split
  }
  // An arc of no radius that ends where it starts is the dot it draws. As
  // an arc block it would carry no coordinate, and a D01 alone after it is
  // read as a dot of its own.
  if (o.no_move && ci == 0 && cj == 0) {
    emit_linear_if_due();
    return;
  }
  if (arcs.out_quadrant_mode != (quadrant ? 1 : 0)) write_arc_mode(quadrant);
  if (picture != nullptr) picture_arc(g, quadrant, ci, cj);
  if (digest != nullptr) digest_arc(g, quadrant, ci, cj);
#ifdef PHOTOPLOT_WRITER_FAULTS
  if (writer_fault == WriterFault::arc_flipped) {
    writer_fault = WriterFault::none;
    g = g == 2 ? 3 : 2;
  }
#endif
  write_motion(g);
  if (ci != 0 || o.xy_every_block) {
    stream.put_char('I');
    write_number(ci);
  }
  if (cj != 0 || o.xy_every_block) {
    stream.put_char('J');
    write_number(cj);
  }
  write_d_function();
  write_block_end();
}

// Whether the input arc just read sweeps less than half a turn from its
// start to its end: its end lies on the side its direction turns to.
bool OutputWriter::short_arc(int g) const {
  if (run_.step_x == 0 && run_.step_y == 0) return false;  // a full circle
  const double i = reader_.fields.i_value;
  const double j = reader_.fields.j_value;
  const double dx = static_cast<double>(run_.step_x);
  const double dy = static_cast<double>(run_.step_y);
  const double cross = j * dx - i * dy;
  // On the line through the centre: short when on the start's side.
  if (cross == 0) return dx * dx + dy * dy < i * i + j * j;
  return g == 3 ? cross > 0 : cross < 0;
}

void OutputWriter::arc_start_vector(int g, bool quadrant, int32_t start_x, int32_t start_y,
                                    int32_t end_x, int32_t end_y, int32_t ci, int32_t cj,
                                    int64_t& sx, int64_t& sy) {
  if (quadrant) {
    sx = end_y >= start_y ? -static_cast<int64_t>(ci) : ci;
    sy = end_x > start_x ? cj : -static_cast<int64_t>(cj);
    if (g == 3) {
      sx = -sx;
      sy = -sy;
    }
  } else {
    sx = -static_cast<int64_t>(ci);
    sy = -static_cast<int64_t>(cj);
  }
}

void OutputWriter::approximate_arc(int g, bool quadrant, int32_t start_x, int32_t start_y,
                                   int32_t end_x, int32_t end_y, int32_t ci, int32_t cj) {
  OutputState& o = state;
  int64_t sx;
  int64_t sy;
  arc_start_vector(g, quadrant, start_x, start_y, end_x, end_y, ci, cj, sx, sy);
  const int32_t cx = checked_long(start_x - sx);
  const int32_t cy = checked_long(start_y - sy);
  const int64_t ex = static_cast<int64_t>(end_x) - cx;
  const int64_t ey = static_cast<int64_t>(end_y) - cy;

  double sweep;
  if (o.no_move) {
    sweep = TWO_PI;
  } else if ((sx == 0 && sy == 0) || (ex == 0 && ey == 0)) {
    write_linear_block();
    return;
  } else {
    double a1 = std::atan2(static_cast<double>(sy), static_cast<double>(sx));
    double a2 = std::atan2(static_cast<double>(ey), static_cast<double>(ex));
    if (g == 2) std::swap(a1, a2);
    if (a2 < a1) a2 += TWO_PI;
    sweep = a2 - a1;
  }

  if (quadrant && !arcs.quadrant_error_reported &&
      (sign_of(sx) == -sign_of(ex) || sign_of(sy) == -sign_of(ey))) {
    reader_.block_error(ErrorCode::different_quadrants);
    arcs.quadrant_error_reported = 1;
  }

  int n = round_to_short(sweep / env_.chord_angle.radians);
  if (n <= 0) n = 1;
  const double step = sweep / n;
  double s = std::sin(step);
  const double c = std::cos(step);
  if (g == 3) s = -s;

  double vx = static_cast<double>(sx);
  double vy = static_cast<double>(sy);
  int64_t px = sx;
  int64_t py = sy;
  for (int k = n - 1; k >= 0; --k) {
    int64_t qx = ex;
    int64_t qy = ey;
    if (k != 0) {
      const double turned_x = vx * c + vy * s;
      vy = -vx * s + vy * c;
      vx = turned_x;
      qx = checked_round(vx);
      qy = checked_round(vy);
    }
    o.new_x = checked_long(cx + qx);
    o.new_y = checked_long(cy + qy);
    o.delta_x = checked_long(qx - px);
    o.delta_y = checked_long(qy - py);
    px = qx;
    py = qy;
    write_linear_block();
  }
}

}  // namespace convert
