// printf-style formatting into a string of any length, for messages that
// are printed whole (a batch run's) or cut by whoever shows them.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace posix {

inline std::string vformatted(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

}  // namespace posix
