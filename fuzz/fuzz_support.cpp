/*
 * Makes memfd files that tests can use through a descriptor, aborting on failure.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace fuzz_support {

int memory_file(std::string_view text) {
  const int fd = memfd_create("fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  // write may take only part of the text, so the rest is offered again.
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  return fd;
}

int bounded_memory_file(long limit) {
  const int fd = memfd_create("fuzz-output", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  // The size must be set before F_SEAL_GROW, which forbids growth.
  if (fd < 0 || ftruncate(fd, limit) != 0 || fcntl(fd, F_ADD_SEALS, F_SEAL_GROW) != 0) {
    std::abort();
  }
  return fd;
}

}  // namespace fuzz_support
