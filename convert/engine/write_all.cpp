/*
 * Pushes a buffer through a descriptor with repeated POSIX writes, leaving it open.
 */
#include "convert/engine/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace convert {

bool write_all(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A return of 0 ends here too, so the loop cannot spin.
      return false;
    }
  }
  return true;
}

}  // namespace convert
