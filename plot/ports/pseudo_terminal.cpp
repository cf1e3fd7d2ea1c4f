/*
 * Opens the master side of a pseudo-terminal and moves bytes through it; if setup fails or after
 * hang_up, `master_` is -1, receive returns nothing and send returns false.
 */
#include "plot/ports/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace plot {

PseudoTerminal::PseudoTerminal() {
  int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  // The slave side can be opened only after it has been granted and unlocked, in that order.
  const char* name = grantpt(fd) == 0 && unlockpt(fd) == 0 ? ptsname(fd) : nullptr;
  if (name == nullptr) {
    ::close(fd);
    return;
  }
  master_ = fd;
  slave_name_ = name;
}

PseudoTerminal::~PseudoTerminal() { hang_up(); }

std::string PseudoTerminal::receive(std::size_t count, int quiet_ms) {
  std::string got;
  while (master_ >= 0 && got.size() < count) {
    struct pollfd watch = {master_, POLLIN, 0};
    // The quiet time starts anew for each chunk, and a chunk may carry the result past `count`.
    if (poll(&watch, 1, quiet_ms) <= 0) break;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

bool PseudoTerminal::send(const std::string& bytes) {
  return master_ >= 0 &&
         write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void PseudoTerminal::hang_up() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

}  // namespace plot
