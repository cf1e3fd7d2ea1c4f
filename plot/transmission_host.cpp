/*
 * Turns printf-style arguments into one string, which lives only until the host's own post_message
 * has returned.
 */
#include "plot/transmission_host.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "posix/formatted.h"

namespace plot {

void post_message(TransmissionHost& host, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = posix::vformatted(format, args);
  va_end(args);
  host.post_message(text.c_str());
}

}  // namespace plot
