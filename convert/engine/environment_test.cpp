#include "convert/engine/environment.h"

#include <cmath>

#include <gtest/gtest.h>

namespace convert {
namespace {

TEST(Environment, DefaultsAndUntranscodedMap) {
  Environment e;
  EXPECT_EQ(e.in_int_digits, 2);
  EXPECT_EQ(e.in_dec_digits, 3);
  EXPECT_STREQ(e.in_file_name, "in.pho");
  EXPECT_STREQ(e.out_file_name, "out.pho");
  EXPECT_EQ(e.action, action_convert);
  EXPECT_DOUBLE_EQ(e.chord_angle.degrees, 10.0);
  EXPECT_DOUBLE_EQ(e.chord_angle.radians, 10.0 * DEG_TO_RAD);
  for (int d = 4; d < d_code_count; ++d) ASSERT_EQ(e.d_code_map[d], d) << d;
}

TEST(Environment, ClassifyRotation) {
  struct Case { double degrees; int cls; bool trig; };
  const Case cases[] = {{0.0, 0, false}, {90.0, 1, false}, {180.0, 2, false},
                        {270.0, 3, false}, {45.0, 4, true}, {90.5, 4, true},
                        {359.999, 4, true}};
  for (const Case& c : cases) {
    Environment e;
    e.rotation.degrees = c.degrees;
    classify_rotation(e);
    EXPECT_EQ(e.rotation_class, c.cls) << c.degrees;
    if (c.trig) {
      EXPECT_DOUBLE_EQ(e.rotation.sine, std::sin(c.degrees * DEG_TO_RAD)) << c.degrees;
    } else {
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
}

}  // namespace
}  // namespace convert
