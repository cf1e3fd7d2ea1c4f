/*
 * Formats a printf-style message through a 256-byte buffer and cuts it to message_width
 * characters; a formatting failure gives an empty string.
 */
#include "convert/engine/message_text.h"

#include <cstdarg>
#include <cstdio>

namespace convert {

std::string format_line(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return std::string();
  std::string line(text);
  if (line.size() > message_width) line.resize(message_width);
  return line;
}

}  // namespace convert
