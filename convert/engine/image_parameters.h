// The deprecated image and layer parameters of the Gerber format (%MI,
// %SF, %OF, %IO, %IR, %RO, %AS, %IJ, %KO, %SR) and the object transforms
// (%LM, %LR, %LS), carried through the plot transformation.
//
// Each one is a map of the plane that a reader applies to the data. The
// output data are the input's moved by the conversion C, so the output
// needs C o P o C^-1 in place of P: a translation turns with the plot, a
// mirror or scale keeps its axes only where the turn keeps them, a
// rotation turns the other way in a mirror. A parameter whose carried map
// has no text of its own kind is refused.
#pragma once

#include <string>
#include <string_view>

#include "convert/engine/aperture_definitions.h"

namespace convert {

// What moves the plot besides the aperture transform: a point of the input
// goes to scale x mirror x turn x (point + offset) in the output, the units
// factor among the scales. Apertures only follow the aperture transform.
struct PlotMove {
  double scale_x = 1.0;
  double scale_y = 1.0;
  double offset_x = 0.0;  // input units, added before the turn
  double offset_y = 0.0;
};

// A step and repeat that no step and repeat of the output can carry (the
// turn is no multiple of 90 degrees): its block is written once for each
// copy, moved by i step_x, j step_y (input units) before the plot's move.
inline constexpr int repeat_copies_max = 10000;
struct RepeatCopies {
  int count_x = 1;
  int count_y = 1;
  double step_x = 0.0;
  double step_y = 0.0;
};

// The parameters this file carries, by their two letters.
bool is_image_parameter(std::string_view code);

// One command without its "*" ("IRA90", "OFA0.5B0"): true with out the
// command to write (the command itself when the conversion leaves what it
// means alone), false when it cannot be read or carried. A step and repeat
// whose copies the move reverses repeats forwards from its last copy: origin
// is then where the block's data must move to, in output units. With
// copies, a step and repeat of several copies that cannot be carried
// becomes one of a single copy, its copies left to the writer in *copies.
bool carry_image_parameter(std::string_view command, const ApertureTransform& transform,
                           const PlotMove& move, std::string& out, AperturePoint* origin = nullptr,
                           RepeatCopies* copies = nullptr);

}  // namespace convert
