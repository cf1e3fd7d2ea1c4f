// Small character rules every layer shares: digits, and the tone byte a
// message may start with (7 beep, 6 low beep) that is sounded, not shown.
#pragma once

namespace posix {

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

constexpr bool has_tone(const char* text) { return text[0] == '\a' || text[0] == 6; }

// The text after its tone byte, if it has one.
constexpr const char* without_tone(const char* text) { return has_tone(text) ? text + 1 : text; }

}  // namespace posix
