/*
 * Turns a port kind and number into a device path, preferring a non-empty environment variable to
 * the numbered default.
 */
#include "plot/ports/port_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plot {

bool port_device_name(const char* kind, int number, char* name, std::size_t size) {
  if (number < 1 || number > 99 || size == 0) return false;
  char variable[16];
  std::snprintf(variable, sizeof variable, "PLOT_%s%d", kind, number);
  const char* chosen = std::getenv(variable);
  int length;
  if (chosen != nullptr && chosen[0] != '\0') {
    length = std::snprintf(name, size, "%s", chosen);
  } else {
    const char* stem = std::strcmp(kind, "LPT") == 0 ? "/dev/parport" : "/dev/ttyS";
    length = std::snprintf(name, size, "%s%d", stem, number - 1);
  }
  // snprintf returns the length the whole name needs, so a length equal to `size` already means
  // the name was cut short.
  return length > 0 && static_cast<std::size_t>(length) < size;
}

}  // namespace plot
