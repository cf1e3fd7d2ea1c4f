// The plot as the engine wrote it, kept for drawing: strokes, arcs, flashes
// and region outlines in output integer units, each with its output D Code,
// its aperture and the polarity in force. The engine adds to it while it
// writes (whatever the action: Inspect adds what it measured); what draws it
// (an SVG, a screen) reads it afterwards. The list is bounded: past its cap
// the rest of the plot is left out and the picture says how much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "convert/engine/aperture_definitions.h"

namespace convert {

struct PicturePoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PicturePoint&) const = default;
};

enum class PictureKind : uint8_t { stroke, arc, flash, region };

struct PictureItem {
  PictureKind kind = PictureKind::stroke;
  bool dark = true;        // the polarity it was made in
  bool clockwise = false;  // arc
  int16_t d_code = 0;      // output D Code (region: 0)
  int32_t aperture = -1;   // index into Picture::apertures(); -1 without a definition
  PicturePoint from;       // stroke, arc: start; flash: the point
  PicturePoint to;         // stroke, arc: end (an arc ending where it starts is a circle)
  PicturePoint centre;     // arc
  uint32_t first = 0;      // region: its contours, contours()[first, first + count)
  uint32_t count = 0;
};

// One closed contour of a region: points()[first, first + count).
struct PictureContour {
  uint32_t first = 0;
  uint32_t count = 0;
};

// A box in output integer units (empty: min above max).
struct PictureBounds {
  double min_x = 1.0;
  double min_y = 1.0;
  double max_x = 0.0;
  double max_y = 0.0;
  bool empty() const { return min_x > max_x || min_y > max_y; }
  void add(double x, double y, double margin = 0.0);
};

class Picture {
 public:
  // Items plus region points kept at most.
  static constexpr std::size_t default_cap = 1'000'000;

  Picture() = default;
  explicit Picture(std::size_t cap) : cap_(cap) {}

  // The output's units: lengths are integers in 10^-decimals millimetres or
  // inches. Aperture definitions are in whole output units.
  void set_units(bool millimetres, int decimals);
  bool millimetres() const { return millimetres_; }
  int decimals() const { return decimals_; }
  double units_per_length() const { return units_per_length_; }  // 10^decimals

  // The aperture that the output's D Code d_code draws with from now on.
  // Lengths of the definition times to_output give output units (inch or
  // mm). A definition that cannot be reduced to geometry is kept as none,
  // with the reason in notes(). Definitions alike (the same shape or macro
  // and the same modifiers) share one geometry.
  void define_aperture(int d_code, const ApertureDefinition& definition,
                       const MacroTable& macros = {}, double to_output = 1.0);
  // A macro the definitions after it may use, besides those handed in.
  void define_macro(const ApertureMacro& macro);
  // A whole table of definitions by output D Code.
  void define_apertures(const std::map<int, ApertureDefinition>& table,
                        const MacroTable& macros = {}, double to_output = 1.0);

  // What the engine writes, in output integer units.
  void add_stroke(PicturePoint from, PicturePoint to, int d_code);
  void add_arc(PicturePoint from, PicturePoint to, PicturePoint centre, bool clockwise, int d_code);
  void add_flash(PicturePoint at, int d_code);
  void add_move(PicturePoint to);
  void set_polarity(bool dark);
  // Between the two, draws are a region's edges and a move starts a new
  // contour; the region is filled when it ends.
  void begin_region();
  void end_region();

  const std::vector<PictureItem>& items() const { return items_; }
  const std::vector<PictureContour>& contours() const { return contours_; }
  const std::vector<PicturePoint>& points() const { return points_; }
  const std::vector<ApertureGeometry>& apertures() const { return apertures_; }
  // The geometry an item is drawn with, or nullptr without a definition.
  const ApertureGeometry* aperture_of(const PictureItem& item) const;
  // True when some stroke or flash has no aperture definition.
  bool has_undefined_apertures() const { return undefined_apertures_; }
  // Items left out once the cap was reached (0: the picture is whole).
  std::size_t left_out() const { return left_out_; }
  // Reasons why apertures are drawn without their shape, one a line.
  const std::vector<std::string>& notes() const { return notes_; }

  // The box around everything drawn, apertures' sizes included.
  PictureBounds bounds() const;

 private:
  // What makes two definitions draw alike: a macro's name stands for its
  // statements only while it is not defined again (its generation).
  struct ShapeKey {
    ApertureShape shape;
    std::string macro_name;
    unsigned generation;
    std::vector<double> modifiers;
    double to_output;
    auto operator<=>(const ShapeKey&) const = default;
  };

  bool room(std::size_t entries);
  int32_t aperture_index(int d_code) const;
  void close_contour();
  void push_region_point(PicturePoint p);

  std::size_t cap_ = default_cap;
  std::size_t used_ = 0;
  std::size_t left_out_ = 0;
  bool millimetres_ = false;
  int decimals_ = 3;
  double units_per_length_ = 1000.0;
  bool dark_ = true;
  bool undefined_apertures_ = false;
  bool in_region_ = false;
  bool region_full_ = false;
  std::size_t region_item_ = 0;    // the region being filled
  std::size_t contour_start_ = 0;  // first point of the open contour
  PicturePoint region_position_;   // where the next edge starts
  std::vector<PictureItem> items_;
  std::vector<PictureContour> contours_;
  std::vector<PicturePoint> points_;
  std::vector<ApertureGeometry> apertures_;
  std::map<int, int32_t> aperture_by_d_code_;
  MacroTable macros_;
  std::map<std::string, unsigned> macro_generations_;
  std::map<ShapeKey, int32_t> shapes_;  // geometries made from the picture's own macros
  std::vector<std::string> notes_;
};

// How far an aperture's dark shape (or a stroke's half width) reaches from
// its flash point, in output units.
double aperture_reach(const ApertureGeometry& geometry);

// The points along an arc from its start to its end (both included), close
// enough that no chord is more than tolerance (output units) off the arc.
std::vector<PicturePoint> arc_points(const PictureItem& arc, double tolerance);

// The swept angle of an arc in radians, in (0, 2 pi]: counter-clockwise for
// a counter-clockwise arc, clockwise otherwise.
double arc_sweep(const PictureItem& arc);

}  // namespace convert
