// Aperture definitions and macros of the Gerber format on arbitrary text.
// Beyond not crashing: whatever reads must write back to text that reads
// again, and whatever carrying writes must read again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/engine/aperture_definitions.h"

namespace {

// Aborting is what makes libFuzzer record the input as a failure; a plain return would pass
// unnoticed.
void require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "does not read back: %s\n", what.c_str());
  std::abort();
}

}  // namespace

// The first byte picks the transform, the rest are parameter blocks
// separated by '%'.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace convert;
  if (size < 1) return 0;
  const double units[] = {1.0, 25.4, 1.0 / 25.4};
  const double angles[] = {0.0, 90.0, 180.0, 270.0, 30.0, -112.5};
  // For a first byte of 0x85 (133): 133 % 3 = 1 picks 25.4, 133 / 3 = 44 and 44 % 6 = 2 pick 180
  // degrees, and the high bit sets the last field.
  const ApertureTransform transform{units[data[0] % 3], angles[(data[0] / 3) % 6],
                                    (data[0] & 0x80) != 0};
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  MacroTable macros;
  MacroTable carried_macros;
  size_t start = 0;
  // With <=, empty text or a '%' at the end still gives one empty block; start then passes size
  // and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('%', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view block = text.substr(start, end - start);
    start = end + 1;
    std::string error;
    ApertureMacro macro;
    ApertureDefinition definition;
    if (parse_aperture_macro(block, macro, error)) {
      const std::string written = format_aperture_macro(macro);
      ApertureMacro again;
      require(parse_aperture_macro(written, again, error), written);
      ApertureMacro carried;
      // Carrying may refuse a macro, which is no failure; only what it does write has to read
      // again.
      if (carry_aperture_macro(macro, transform, carried, error)) {
        const std::string carried_text = format_aperture_macro(carried);
        require(parse_aperture_macro(carried_text, again, error), carried_text);
        // The macro as read back is kept, so carried definitions are measured against what a
        // reader of the output would hold.
        carried_macros[carried.name] = again;
      }
      macros[macro.name] = macro;
    } else if (parse_aperture_definition(block, definition, error)) {
      const std::string written = format_aperture_definition(definition);
      ApertureDefinition again;
      require(parse_aperture_definition(written, again, error), written);
      // Formatting the reread definition must give the same text, which catches a value changed on
      // the way; macros are only required to parse.
      require(format_aperture_definition(again) == written, written);
      std::vector<std::string> blocks;
      if (carry_aperture_definition(definition, transform, blocks, error)) {
        for (const std::string& b : blocks) {
          if (b.starts_with("AM")) {
            // Parsing into macro is harmless here: this block was no macro, so it holds nothing
            // still needed.
            require(parse_aperture_macro(b, macro, error), b);
            carried_macros[macro.name] = macro;
          } else {
            require(parse_aperture_definition(b, again, error), b);
          }
        }
        ApertureGeometry geometry;
        // Uses the last definition read back, with the macros written so far. The result is
        // ignored, as an unknown macro may be legitimate; only a crash counts.
        aperture_geometry(again, carried_macros, geometry, error);
      }
      ApertureGeometry geometry;
      aperture_geometry(definition, macros, geometry, error);
    }
  }
  return 0;
}
