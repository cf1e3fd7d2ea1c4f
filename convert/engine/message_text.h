// Message texts: printf-style, cut to the 80 characters of a screen line.
#pragma once

#include <string>

namespace convert {

inline constexpr size_t message_width = 80;

std::string format_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace convert
