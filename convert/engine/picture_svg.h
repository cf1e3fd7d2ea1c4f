// The SVG of a picture: dark on light, in the output's units (a viewBox
// around the plot, width and height in inches or millimetres), one group
// per run of a polarity in order, strokes with round caps at their
// aperture's width, flashes as their aperture's shape, regions filled.
// Apertures without a definition draw hairlines and small circles, and the
// SVG says so in a comment.
#pragma once

#include <string>

#include "convert/engine/picture.h"

namespace convert {

std::string picture_svg(const Picture& picture);

// What the SVG draws for an aperture without a definition, in inches at
// least: a thousandth and a two-hundredth of the plot's larger side.
inline constexpr double hairline_inch = 0.001;
inline constexpr double small_circle_inch = 0.01;  // diameter

}  // namespace convert
