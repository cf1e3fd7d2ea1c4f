#include "posix/write_all.h"

#include <cerrno>

namespace posix {

bool write_all(int fd, const char* data, std::size_t size, WriteCall write_call) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write_call(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // An error, or a write of nothing that would be tried for ever.
      return false;
    }
  }
  return true;
}

}  // namespace posix
