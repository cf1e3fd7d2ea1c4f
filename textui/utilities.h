// Ticks, delays, tones and the small character and number helpers.
#pragma once

#include <cstdint>

namespace textui {

constexpr std::uint32_t ticks_per_day = 1573040;

// 18.2 ticks a second since midnight.
std::uint32_t tick_count();
// Waits a whole number of ticks: ms x 182 / 10000, half rounded up.
void delay_ms(std::uint16_t ms);
void tone(unsigned frequency, unsigned ms);
void beep();      // refused input, invalid keys
void low_beep();  // messages that start with byte 6

int to_upper(int ch);

inline int minimum(int a, int b) { return a < b ? a : b; }
inline int maximum(int a, int b) { return a > b ? a : b; }

}  // namespace textui
