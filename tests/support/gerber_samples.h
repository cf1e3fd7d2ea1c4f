// The Gerber-format files among the samples, and the numeric format each
// declares, for the tests that convert and draw them.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/samples.h"

namespace test_support {

// Small files of the project's own that take the Gerber-format paths the
// samples take (parameters, every aperture and macro primitive, regions
// with a cut-out, six decimals in mm, trailing zeros omitted, quadrant and
// 360 arcs, both polarities), so that a checkout alone tests them.
inline const char* const gerber_fixtures[] = {"fixtures/macros.gbr", "fixtures/regions_mm.gbr",
                                              "fixtures/quadrant_trailing.gbr"};

inline bool is_fixture(const std::string& name) { return name.rfind("fixtures/", 0) == 0; }

// Where a fixture or a sample of the corpus lies.
inline std::string gerber_path(const std::string& name) {
  return is_fixture(name) ? std::string(SOURCE_DIR) + "/tests/" + name
                          : test_support::sample_path(name);
}

inline const char* const gerber_samples[] = {
    // clang-format off
    "d1.grb", "cd1r2.1_sieb0.off", "l1-3.grb", "cslk.gbx", "hellboard.front.gbr",
    "top-cop.gbx", "SE_SG_IF_V2.GTL", "rs232_cm.top", "1.grb", "artwork_1.grb",
    "EtchLayer2Bottom.gdo", "test-circular-interpolation-1.gbx", "Top.pho",
    "80101_0125_F200_L02.gdo", "MinnowMax_lyr1_GAF.art", "l3_vcc.art", "LimeSDR-QPCIe_1v2.GBL",
    "chibi_2024-B.Mask.gbr", "chibi_2024-F.SilkS.gbr", "Gerber_TopSilkLayer.GTO",
    "panel_Bottom.gbr", "Conductive-1.fph", "ZXINET.GTL", "combined.gtl", "IRNASIoTbank1.2.Top",
    "copper_bottom.gbr", "design_export.gto", "clockblock-F_SilkS.gbr", "arduino-uno.cmp",
    "single-quadrant-IV-to-I.gbr", "multi-quadrant-I-to-III.gbr", "TopCopper.gtl",
    // clang-format on
};

// A numeric format and units, as the environment file stores them.
struct Format {
  int int_digits = 2;
  int dec_digits = 3;
  bool trailing = false;  // trailing zeros omitted (else leading, or every digit written)
  int units = 0;          // 0 inch, 1 mm
};

// The input's format as its %FS and %MO (or G71) say.
inline Format format_of(const std::string& text) {
  Format f;
  const size_t fs = text.find("%FS");
  if (fs != std::string::npos) {
    f.trailing = text.compare(fs + 3, 1, "T") == 0;
    const size_t x = text.find('X', fs);
    if (x != std::string::npos && x + 2 < text.size()) {
      f.int_digits = text[x + 1] - '0';
      f.dec_digits = text[x + 2] - '0';
    }
  }
  f.units = text.find("MOMM") != std::string::npos || text.find("G71") != std::string::npos;
  return f;
}

}  // namespace test_support

// Ends the test as skipped when name is a sample and the corpus is missing.
#define SKIP_UNLESS_AT_HAND(name)                                \
  do {                                                           \
    if (!test_support::is_fixture(name)) SKIP_WITHOUT_SAMPLES(); \
  } while (0)
