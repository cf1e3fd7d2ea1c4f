/*
 * Checks the conversion settings: the values a new Environment starts with, how classify_rotation
 * sorts an angle, and which rotations, chord angles, scales and offsets are accepted. The
 * table-driven tests build a new Environment for each case, so nothing set or derived by one case
 * reaches the next.
 */
#include "convert/engine/environment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace convert {
namespace {

TEST(Environment, DefaultsAndUntranscodedMap) {
  Environment e;
  EXPECT_EQ(e.in_format.int_digits, 2);
  EXPECT_EQ(e.in_format.dec_digits, 3);
  EXPECT_STREQ(e.in_file_name, "in.pho");
  EXPECT_STREQ(e.out_file_name, "out.pho");
  EXPECT_EQ(e.action, Action::convert);
  EXPECT_DOUBLE_EQ(e.chord_angle.degrees, 10.0);
  EXPECT_DOUBLE_EQ(e.chord_angle.radians, 10.0 * DEG_TO_RAD);
  // D codes from 4 up start out mapped to themselves; ASSERT stops at the first that is not.
  for (int d = 4; d < d_code_count; ++d) ASSERT_EQ(e.d_code_map[d], d) << d;
}

TEST(Environment, ClassifyRotation) {
  struct Case {
    double degrees;
    int cls;
    bool trig;
  };
  // Exact multiples of 90 give class degrees / 90; everything else is class 4, even 90.5, so
  // angles are not rounded to a right angle.
  const Case cases[] = {{0.0, 0, false}, {90.0, 1, false}, {180.0, 2, false}, {270.0, 3, false},
                        {45.0, 4, true}, {90.5, 4, true},  {359.999, 4, true}};
  for (const Case& c : cases) {
    Environment e;
    e.rotation.degrees = c.degrees;
    classify_rotation(e);
    EXPECT_EQ(e.rotation_class, c.cls) << c.degrees;
    if (c.trig) {
      EXPECT_DOUBLE_EQ(e.rotation.sine, std::sin(c.degrees * DEG_TO_RAD)) << c.degrees;
    } else {
      // At 0 degrees the true cosine is 1, so finding 0.0 shows that right angles leave both
      // fields at their initial values.
      EXPECT_EQ(e.rotation.sine, 0.0) << "derived values untouched for " << c.degrees;
      EXPECT_EQ(e.rotation.cosine, 0.0) << c.degrees;
    }
  }
  Environment e;
  e.rotation.degrees = 45.0;
  classify_rotation(e);
  EXPECT_NEAR(e.rotation.sine, e.rotation.cosine, 1e-9);
}

TEST(Environment, RangeTests) {
  EXPECT_FALSE(rotation_in_range(360.0));
  EXPECT_TRUE(rotation_in_range(359.999));
  EXPECT_TRUE(rotation_in_range(0.0));
  EXPECT_FALSE(rotation_in_range(-0.5));
  EXPECT_TRUE(chord_angle_in_range(0.0));
  EXPECT_TRUE(chord_angle_in_range(90.0));
  EXPECT_FALSE(chord_angle_in_range(90.001));
  EXPECT_FALSE(scale_in_range(0.0));
  EXPECT_FALSE(scale_in_range(-1.0));
  EXPECT_TRUE(scale_in_range(0.001));
  EXPECT_FALSE(scale_in_range(INFINITY));
  // NAN compares false with everything, so a test for value <= 0 alone would let it through.
  EXPECT_FALSE(scale_in_range(NAN));
}

// Scales that the output format (2.3 digits, inch, unless the case says)
// cannot carry are refused before they reach a conversion; an offset is
// refused only when it is no number at all, since the plot it moves may
// still fit.
TEST(Environment, ScalesThatFitTheOutputFormatAndFiniteOffsets) {
  struct Case {
    const char* name;
    double value;
    bool offset_taken;
    bool scale_fits;
    std::uint8_t out_int_digits = 2;
    Units out_units = Units::inch;
  };
  // With three decimals the smallest step is 0.001: scaled by 1e5 it becomes 100, past the 99.999
  // that 2.3 digits hold, while 9e4 gives 90 and fits. As an offset, 1e39 is finite in a double
  // but exceeds a float's range, about 3.4e38, and is refused.
  for (const Case& c :
       {Case{"ordinary", 1.5, true, true}, Case{"not a number", NAN, false, false},
        Case{"infinite", INFINITY, false, false}, Case{"minus infinite", -INFINITY, false, false},
        Case{"far too large", 1e30, true, false}, Case{"beyond a float", 1e39, false, false},
        Case{"just short of 100 inch", 99.9, true, true}, Case{"100 inch", 100.0, true, true},
        Case{"minus 120 inch", -120.0, true, false},
        Case{"a scale that puts one step beyond the output", 1e5, true, false},
        Case{"a large scale that still fits", 9e4, true, true},
        Case{"more integer digits", 5000.0, true, true, 4},
        Case{"100 inch in millimetres", 100.0, true, true, 4, Units::mm},
        Case{"4000 inch in 4-digit millimetres", 4000.0, true, true, 4, Units::mm}}) {
    Environment e;
    e.out_format.int_digits = c.out_int_digits;
    e.out_format.units = c.out_units;
    EXPECT_EQ(offset_in_range(c.value), c.offset_taken) << c.name;
    EXPECT_EQ(scale_fits_output(e, c.value), c.scale_fits) << c.name;
  }
}

}  // namespace
}  // namespace convert
