/*
 * Checks how the engine moves plot points through unit change, scale, rotation, mirror and digit
 * shift, and how it rounds. A Setting is copied into a fixture's environment by apply, the engine
 * is fed, and only then is a point transformed or the setup read. Transformed points are read back
 * from the writer's state. The rounding functions are called directly, without an engine.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;

// The defaults leave a point unchanged, so a case names only what it alters. Designated
// initializers must follow the declaration order, so moving a field breaks the cases.
struct Setting {
  uint8_t in_dec = 3, out_dec = 3;
  Units in_units = Units::inch, out_units = Units::inch;
  double scale_x = 1.0, scale_y = 1.0, rotation = 0.0;
  uint8_t mirror = 0;
};

// The rotation is classified after its degrees are stored. The action is left alone, so a test
// that needs another sets it itself before feeding.
void apply(Environment& env, const Setting& s) {
  env.in_format.dec_digits = s.in_dec;
  env.out_format.dec_digits = s.out_dec;
  env.in_format.units = s.in_units;
  env.out_format.units = s.out_units;
  env.scale_x = s.scale_x;
  env.scale_y = s.scale_y;
  env.rotation.degrees = s.rotation;
  classify_rotation(env);
  env.mirror = s.mirror;
}

TEST(Transform, PointTable) {
  struct Case {
    Setting s;
    int32_t x, y, new_x, new_y;
  };
  // Positive angles turn clockwise, and rotation comes before mirror: (100, 50) at 90 degrees
  // gives (50, -100), then the mirror gives (-50, -100). Mirroring first would give (50, 100).
  const Case cases[] = {
      {{.out_units = Units::mm}, 1000, 0, 25400, 0},
      {{.in_units = Units::mm}, 25400, -254, 1000, -10},
      {{.in_dec = 4}, 12345, -12345, 1235, -1235},
      {{.in_dec = 4}, 12344, 5, 1234, 1},
      {{.out_dec = 4}, 1234, -1, 12340, -10},
      {{.out_dec = 4, .scale_x = 2.0, .scale_y = 2.0}, 100, 3, 2000, 60},
      {{.rotation = 90.0}, 100, 0, 0, -100},
      {{.rotation = 180.0}, 100, 7, -100, -7},
      {{.rotation = 270.0}, 100, 0, 0, 100},
      {{.rotation = 45.0}, 100, 0, 71, -71},
      {{.mirror = 1}, 100, 50, -100, 50},
      {{.rotation = 90.0, .mirror = 1}, 100, 50, -50, -100},
      {{.scale_x = 1.5, .scale_y = 0.5}, 3, -3, 5, -2},  // half away from zero
  };
  for (const Case& c : cases) {
    EngineFixture f;
    apply(f.env, c.s);
    f.feed("");
    f.engine->transform_point(c.x, c.y);
    EXPECT_EQ(f.engine->writer.state.new_x, c.new_x)
        << c.x << "," << c.y << " rot " << c.s.rotation;
    EXPECT_EQ(f.engine->writer.state.new_y, c.new_y)
        << c.x << "," << c.y << " rot " << c.s.rotation;
  }
}

TEST(Transform, SetUp) {
  EngineFixture f;
  apply(f.env, {.out_dec = 4, .scale_x = 2.0, .scale_y = 2.0});
  f.feed("");
  const TransformSetup& t = f.engine->transform_setup;
  // The extra output digit is folded into the scale, 2.0 * 10 = 20.0, so no separate shift may
  // remain.
  EXPECT_DOUBLE_EQ(t.work_scale_x, 20.0);
  EXPECT_EQ(t.digit_shift, 0);
  EXPECT_EQ(t.shift_factor, 0);
  EXPECT_TRUE(t.equal_scales);

  EngineFixture units;
  apply(units.env, {.out_units = Units::mm});
  units.feed("");
  // Both scales are 1.0 here: the change from inch to mm alone turns scaling on.
  EXPECT_TRUE(units.engine->transform_setup.scaling_active);

  EngineFixture unequal;
  apply(unequal.env, {.scale_y = 2.0});
  unequal.feed("");
  EXPECT_FALSE(unequal.engine->transform_setup.equal_scales);

  // Inspect measures in output units without rotation, mirror or scale.
  EngineFixture inspect;
  apply(inspect.env, {.out_units = Units::mm, .scale_x = 3.0, .rotation = 90.0, .mirror = 1});
  inspect.env.action = Action::inspect;
  inspect.feed("");
  inspect.engine->transform_point(1000, 10);
  EXPECT_EQ(inspect.engine->writer.state.new_x, 25400);
  EXPECT_EQ(inspect.engine->writer.state.new_y, 254);
}

TEST(Transform, ResultsLeavingThirtyTwoBitsRaise) {
  struct Case {
    Setting s;
    int32_t x, y;
  };
  // Each result passes 2147483647: 99999 with five more digits is 9999900000, and negating the
  // lowest 32-bit value lands one above the highest.
  const Case cases[] = {
      {{.scale_x = 1000.0, .scale_y = 1000.0}, 5000000, 0},
      {{.in_dec = 0, .out_dec = 5}, 0, 99999},
      {{.rotation = 180.0}, -2147483647 - 1, 0},
      {{.rotation = 45.0}, 2147483647, 2147483647},
      {{.mirror = 1}, -2147483647 - 1, 0},
      {{.out_units = Units::mm}, 100000000, 0},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    apply(f.env, c.s);
    f.feed("");
    try {
      f.engine->transform_point(c.x, c.y);
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.x << "," << c.y << " gave " << f.engine->writer.state.new_x << ","
                    << f.engine->writer.state.new_y;
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.code(), ErrorCode::number_too_large);
    }
  }
}

TEST(Transform, Rounding) {
  EXPECT_EQ(round_to_long(2.5), 3);
  EXPECT_EQ(round_to_long(-2.5), -3);
  EXPECT_EQ(round_to_long(2.49), 2);
  EXPECT_EQ(round_to_long(-0.4), 0);
  EXPECT_EQ(round_to_short(40000.0), 32767);
  // The lower limit is -32767, not -32768, so the range is symmetric.
  EXPECT_EQ(round_to_short(-40000.0), -32767);
  EXPECT_EQ(round_to_short(std::numeric_limits<double>::infinity()), 32767);
  EXPECT_EQ(round_to_short(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(round_to_short(12.5), 13);
  EXPECT_EQ(div_round(15, 10), 2);
  EXPECT_EQ(div_round(-15, 10), -2);
  EXPECT_EQ(div_round(14, 10), 1);
  // Adding the half, 5, already passes 32 bits, so the sum must be 64-bit.
  EXPECT_EQ(div_round(2147483647, 10), 214748365);
}

}  // namespace
}  // namespace convert
