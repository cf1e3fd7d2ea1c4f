#include "convert/engine/image_parameters.h"

#include <gtest/gtest.h>

#include "convert/engine/transform.h"

namespace convert {
namespace {

struct Move {
  double unit = 1.0;
  double turn = 0.0;  // clockwise
  bool mirror = false;
  double scale_x = 1.0, scale_y = 1.0;
  double offset_x = 0.0, offset_y = 0.0;
};

ApertureTransform transform_of(const Move& m) {
  ApertureTransform t;
  t.unit_factor = m.unit;
  t.rotation_degrees = m.turn;
  t.mirror = m.mirror;
  return t;
}

PlotMove plot_move_of(const Move& m) {
  PlotMove move;
  move.scale_x = m.scale_x;
  move.scale_y = m.scale_y;
  move.offset_x = m.offset_x;
  move.offset_y = m.offset_y;
  return move;
}

const Move same{};
const Move mm{INCH_MM};
const Move quarter{1.0, 90.0};
const Move half{1.0, 180.0};
const Move mirrored{1.0, 0.0, true};
const Move quarter_mirrored{1.0, 90.0, true};
const Move odd{1.0, 45.0};
const Move moved{1.0, 0.0, false, 1.0, 1.0, 1.0, 0.0};
const Move scaled{1.0, 0.0, false, 2.0, 1.0};

// Each command carried through a move: its text, or "" when refused.
TEST(ImageParameters, CarriedOrRefused) {
  struct Case {
    const char* command;
    Move move;
    const char* carried;
  };
  const Case cases[] = {
      // Vectors convert, turn and mirror with the plot; the offset does not move them.
      {"IOA-2.0B-1.0", same, "IOA-2.0B-1.0"},
      {"IOA-2.0B-1.0", mm, "IOA-50.8B-25.4"},
      {"IOA-2.0B-1.0", quarter, "IOA-1B2"},
      {"OFA0.5B0", mirrored, "OFA-0.5B0"},
      {"OFA1B0", odd, "OFA0.7071067812B-0.7071067812"},
      {"OFA0.5B0", moved, "OFA0.5B0"},
      {"OFA0.5B0.5", scaled, "OFA1B0.5"},
      // Mirrors and scales keep their axes only through right angles.
      {"MIA1B0", quarter, "MIA0B1"},
      {"MIA1B0", mirrored, "MIA1B0"},
      {"MIA1B0", odd, ""},
      {"MIA1B1", odd, "MIA1B1"},
      {"MIA1B0", moved, ""},  // the offset would be mirrored too
      {"MIA0B1", moved, "MIA0B1"},
      {"MIA0B0", quarter_mirrored, "MIA0B0"},
      {"SFA2B1", quarter, "SFA1B2"},
      {"SFA2B1", mm, "SFA2B1"},
      {"SFA2B1", odd, ""},
      {"SFA2.0B2.0", odd, "SFA2.0B2.0"},
      // Rotations turn the other way in a mirror.
      {"IR90", quarter, "IR90"},
      {"IR90", mirrored, "IR270"},
      {"IR90", moved, ""},
      {"IR90", scaled, ""},
      {"RO45", mirrored, "RO315"},
      {"RO45", odd, "RO45"},
      // gerbv's swap of the axes is (x, y) -> (-y, -x): a half turn keeps it,
      // a quarter turn or a mirror alone makes it the other diagonal.
      {"ASAYBX", half, "ASAYBX"},
      {"ASAYBX", quarter_mirrored, "ASAYBX"},
      {"ASAYBX", quarter, ""},
      {"ASAYBX", mirrored, ""},
      {"ASAXBY", odd, "ASAXBY"},
      // Justification puts the image's corner at the origin: only units carry it.
      {"IJA0.5B0", mm, "IJA12.7B0"},
      {"IJACBL", mm, "IJACBL"},
      {"IJA0.5B0", quarter, ""},
      {"IJACBC", moved, ""},
      {"IJACBC", same, "IJACBC"},
      // Knockout boxes turn with the plot at right angles.
      {"KODX0.5Y0.2I1.5J1.0", quarter, "KODX0.2Y-2I1J1.5"},
      {"KODX0.5Y0.2I1.5J1.0", moved, "KODX1.5Y0.2I1.5J1"},
      {"KODX0.5Y0.2I1.5J1.0", odd, ""},
      {"KOCK0.1", mm, "KOCK2.54"},
      {"KOC", scaled, ""},
      // Step and repeat: counts and steps go with their axes (the origin
      // moves where an axis is reversed: RepeatedFromTheLastCopy).
      {"SRX2Y3I1.0J0.5", mm, "SRX2Y3I25.4J12.7"},
      {"SRX2Y3I1.0J0.5", quarter, "SRX3Y2I0.5J1"},
      {"SRX1Y3I0J0.5", mirrored, "SRX1Y3I0J0.5"},
      {"SRX2Y1I1J0", half, "SRX2Y1I1J0"},
      {"SRX2Y1I1J0", scaled, "SRX2Y1I2J0"},
      {"SRX1Y1I0.5J0.5", odd, "SRX1Y1I0.5J0.5"},
      {"SRX2Y1I1J0", odd, ""},
      {"SR", quarter_mirrored, "SR"},
      // Objects turn about their own origin.
      {"LMX", quarter, "LMY"},
      {"LMX", odd, ""},
      {"LMXY", odd, "LMXY"},
      {"LR30", mirrored, "LR330"},
      {"LR30", odd, "LR30"},
      {"LS0.5", quarter_mirrored, "LS0.5"},
      // Not read: refused.
      {"IRabc", same, ""},
      {"MIC1", same, ""},
      {"ASAYBY", same, ""},
      {"SRX0Y1", same, ""},
      {"OFA99999999B0", mm, ""},  // too large to be read once converted
      {"OFA1B0", Move{1.0, 0.0, false, 1e300, 1.0}, ""},
      // A tiny plot scale does not make an odd angle a right one.
      {"SRX2Y1I1J0", Move{1.0, 45.0, false, 1e-12, 1e-12}, ""},
      {"SRX2Y1I1J0", Move{1.0, 0.0, false, 1e-6, 1e-6}, "SRX2Y1I0.000001J0"},
  };
  for (const Case& c : cases) {
    std::string out;
    const bool carried =
        carry_image_parameter(c.command, transform_of(c.move), plot_move_of(c.move), out);
    SCOPED_TRACE(std::string(c.command) + " turned " + std::to_string(c.move.turn));
    EXPECT_EQ(carried, *c.carried != '\0') << out;
    if (carried) {
      EXPECT_EQ(out, c.carried);
    }
  }
}

// Copies the move sends the other way are written forwards from the last
// of them: the block's data move there.
TEST(ImageParameters, RepeatedFromTheLastCopy) {
  struct Case {
    const char* command;
    Move move;
    double x, y;  // where the origin moves, in output units
  };
  const Case cases[] = {
      {"SRX2Y3I1.0J0.5", same, 0.0, 0.0},
      {"SRX2Y3I1.0J0.5", quarter, 0.0, -1.0},
      {"SRX2Y3I1.0J0.5", half, -1.0, -1.0},
      {"SRX2Y3I1.0J0.5", mirrored, -1.0, 0.0},
      {"SRX2Y3I1.0J0.5", quarter_mirrored, -1.0, -1.0},
      {"SRX3Y1I1.0J0.5", Move{INCH_MM, 180.0}, -50.8, 0.0},
      {"SRX1Y1I1.0J0.5", half, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " turned " + std::to_string(c.move.turn));
    std::string out;
    AperturePoint origin{99.0, 99.0};
    ASSERT_TRUE(
        carry_image_parameter(c.command, transform_of(c.move), plot_move_of(c.move), out, &origin));
    EXPECT_DOUBLE_EQ(origin.x, c.x);
    EXPECT_DOUBLE_EQ(origin.y, c.y);
  }
}

// Where no step and repeat of the output can carry the copies, the one
// written has a single copy and the copies are handed back, in input units;
// where one can, none are handed back.
TEST(ImageParameters, CopiesLeftToTheWriter) {
  struct Case {
    const char* command;
    Move move;
    const char* carried;
    RepeatCopies copies;
  };
  const Case cases[] = {
      {"SRX2Y3I1.0J0.5", odd, "SRX1Y1I0J0", {2, 3, 1.0, 0.5}},
      {"SRX1Y4I0J0.25", Move{INCH_MM, 30.0, true}, "SRX1Y1I0J0", {1, 4, 0.0, 0.25}},
      {"SRX1Y1I0.5J0.5", odd, "SRX1Y1I0.5J0.5", {}},
      {"SRX2Y3I1.0J0.5", quarter, "SRX3Y2I0.5J1", {}},
      {"SRX2Y3I1.0J0.5", same, "SRX2Y3I1.0J0.5", {}},
      // More copies than are written out: refused.
      {"SRX100Y101I1J1", odd, "", {}},
      {"SRX100Y100I1J1", odd, "SRX1Y1I0J0", {100, 100, 1.0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " turned " + std::to_string(c.move.turn));
    std::string out;
    RepeatCopies copies{7, 7, 7.0, 7.0};
    if (*c.carried == '\0') {
      EXPECT_FALSE(carry_image_parameter(c.command, transform_of(c.move), plot_move_of(c.move), out,
                                         nullptr, &copies));
      continue;
    }
    ASSERT_TRUE(carry_image_parameter(c.command, transform_of(c.move), plot_move_of(c.move), out,
                                      nullptr, &copies));
    EXPECT_EQ(out, c.carried);
    EXPECT_EQ(copies.count_x, c.copies.count_x);
    EXPECT_EQ(copies.count_y, c.copies.count_y);
    EXPECT_DOUBLE_EQ(copies.step_x, c.copies.step_x);
    EXPECT_DOUBLE_EQ(copies.step_y, c.copies.step_y);
  }
}

}  // namespace
}  // namespace convert
