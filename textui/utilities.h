// Ticks, delays, tones and the file-name helpers.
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

int has_wildcard(const char* text);
const char* file_name_part(const char* path);
char* file_name_part(char* path);
const char* find_extension(const char* name);
char* find_extension(char* name);
int to_upper(int ch);
// Puts the next name matching the pattern into path (size counts the
// terminator); 1 found, 0 no more names or no room (path unchanged).
int expand_wildcard(char* path, int size);

inline int minimum(int a, int b) { return a < b ? a : b; }
inline int maximum(int a, int b) { return a > b ? a : b; }

}  // namespace textui
