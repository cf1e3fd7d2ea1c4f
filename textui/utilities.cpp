/*
 * Reaches the clock and the sound through the installed back-ends, so tests can replace both;
 * delay_ms polls tick_count and pauses between reads.
 */
#include "textui/utilities.h"

#include <cstdint>

#include "textui/platform/backends.h"

namespace textui {

std::uint32_t tick_count() { return platform::backends().ticks->ticks(); }

void delay_ms(std::uint16_t ms) {
  auto& clock = *platform::backends().ticks;
  std::uint32_t start = tick_count();
  // Nearest whole tick, a half rounding up.
  std::int64_t target = start + (static_cast<std::int64_t>(ms) * 182 + 5000) / 10000;
  std::uint32_t previous = start;
  for (;;) {
    std::uint32_t now = tick_count();
    // From tick 1573038 a wait of 3 gives target 1573041, which becomes 1 after midnight. The
    // target is signed because it can drop below zero here.
    if (now < previous) target -= ticks_per_day;  // passed midnight
    if (now >= target) return;
    previous = now;
    clock.pause();
  }
}

void tone(unsigned frequency, unsigned ms) { platform::backends().sound->tone(frequency, ms); }

void beep() {
  tone(440, 55);
  tone(880, 165);
}

void low_beep() {
  tone(440, 55);
  tone(349, 110);
}

int to_upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

}  // namespace textui
