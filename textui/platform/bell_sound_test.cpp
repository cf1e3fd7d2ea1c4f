#include "textui/platform/bell_sound.h"

#include <gtest/gtest.h>

#include "tests/support/test_backends.h"
#include "textui/utilities.h"

namespace textui::platform {
namespace {

class CountingDisplay final : public Display {
 public:
  int bells = 0;
  bool has_colours() override { return true; }
  void start() override {}
  void present() override {}
  void bell() override { ++bells; }
  void suspend() override {}
  void resume() override {}
  void stop() override {}
};

TEST(BellSound, OneRingPerBeepAndEveryToneKeepsItsTime) {
  // A slow fake clock: the few reads of the sound itself stay within a tick.
  test_support::use_test_backends({.start_tick = 500, .reads_per_tick = 1000});
  CountingDisplay display;
  BellSound sound(&display);
  backends().sound = &sound;

  beep();  // 55 ms and 165 ms: one and three ticks
  EXPECT_EQ(display.bells, 1);
  EXPECT_EQ(test_support::fake_ticks() - 500, 4u);

  delay_ms(110);
  low_beep();  // after a pause: a ring of its own
  EXPECT_EQ(display.bells, 2);
  EXPECT_EQ(test_support::fake_ticks() - 500, 4u + 2u + 3u);
}

}  // namespace
}  // namespace textui::platform
