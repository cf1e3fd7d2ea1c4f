// What the engine adds to its picture: every written motion in output
// integer units, under the output D Code it is written with.
#include <string_view>

#include "convert/engine/engine.h"

namespace convert {

void OutputWriter::picture_motion() {
  const OutputState& o = state;
  const PicturePoint to{o.new_x, o.new_y};
  const PicturePoint from{static_cast<int32_t>(static_cast<int64_t>(o.new_x) - o.delta_x),
                          static_cast<int32_t>(static_cast<int64_t>(o.new_y) - o.delta_y)};
  // Before any aperture is selected nothing is exposed (a region needs none).
  const bool exposes = run_.region || o.aperture != 0;
  switch (exposes ? o.d_function : 2) {
    case 1: picture->add_stroke(from, to, output_d_code(env_, o.aperture)); break;
    case 3: picture->add_flash(to, output_d_code(env_, o.aperture)); break;
    default: picture->add_move(to); break;
  }
}

// Called before the arc is written: the last written point is its start.
// An arc written as an arc is drawn as a viewer reads it (quadrant: the
// offsets are magnitudes, read in quadrant mode).
void OutputWriter::picture_arc(int g, bool quadrant, int32_t ci, int32_t cj) {
  if (!run_.region && state.aperture == 0) {
    picture->add_move({state.new_x, state.new_y});  // no aperture yet: nothing is exposed
    return;
  }
  const PictureItem arc = written_arc(g, quadrant, ci, cj);
  picture->add_arc(arc.from, arc.to, arc.centre, arc.clockwise,
                   output_d_code(env_, state.aperture));
}

PictureItem OutputWriter::written_arc(int g, bool quadrant, int32_t ci, int32_t cj) const {
  const OutputState& o = state;
  const int64_t start_x = static_cast<int64_t>(o.new_x) - o.delta_x;
  const int64_t start_y = static_cast<int64_t>(o.new_y) - o.delta_y;
  int64_t i = ci;
  int64_t j = cj;
  if (quadrant) {
    const QuadrantCentre centre = quadrant_centre(g == 2, o.delta_x, o.delta_y, ci, cj);
    i = centre.i;
    j = centre.j;
  }
  PictureItem arc;
  arc.kind = PictureKind::arc;
  arc.clockwise = g == 2;
  arc.from = {static_cast<int32_t>(start_x), static_cast<int32_t>(start_y)};
  arc.to = {o.new_x, o.new_y};
  arc.centre = {static_cast<int32_t>(start_x + i), static_cast<int32_t>(start_y + j)};
  return arc;
}

// The parameter blocks written: the apertures and macros they define and
// the polarity they set, as the output holds them (in its units, through
// the D Code map and the plot transformation).
void OutputWriter::picture_parameters(const std::vector<std::string>& blocks) {
  for (const std::string& block : blocks) {
    if (block.rfind("AM", 0) == 0) {
      ApertureMacro macro;
      std::string error;
      if (parse_aperture_macro(block, macro, error)) picture->define_macro(macro);
      continue;
    }
    std::string_view rest = block;
    while (!rest.empty()) {
      const size_t end = rest.find('*');
      const std::string_view command = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (command.rfind("AD", 0) == 0) {
        ApertureDefinition definition;
        std::string error;
        if (parse_aperture_definition(std::string(command) + "*", definition, error)) {
          picture->define_aperture(definition.d_code, definition);
        }
      } else if (command == "LPD" || command == "LPC") {
        picture->set_polarity(command == "LPD");
      }
    }
  }
}

}  // namespace convert
