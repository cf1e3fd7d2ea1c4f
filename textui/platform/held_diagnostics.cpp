/*
 * Swaps descriptor 2 between the terminal and a temporary file, keeping both descriptors in
 * ending_state so that a signal handler can swap back with plain system calls.
 */
#include "textui/platform/held_diagnostics.h"

#include <unistd.h>

#include <cstdio>

#include "posix/write_all.h"
#include "textui/platform/ending_state.h"

namespace textui::platform {

namespace {

constexpr int& saved_stderr = ending_state.saved_stderr;
constexpr int& held_stderr = ending_state.held_stderr;

// Copies what was written to stderr while the screen was up.
void flush_held(int from, int to) {
  if (from < 0 || to < 0) return;
  char buffer[4096];
  if (lseek(from, 0, SEEK_SET) < 0) return;
  ssize_t n;
  while ((n = ::read(from, buffer, sizeof buffer)) > 0) {
    if (!posix::write_all(to, buffer, static_cast<std::size_t>(n))) return;
  }
  if (ftruncate(from, 0) != 0) return;
  // Descriptor 2 shared this offset through dup2, so the rewind makes the next held text start at
  // byte 0 of the emptied file.
  lseek(from, 0, SEEK_SET);
}

}  // namespace

void hold_diagnostics() {
  if (!isatty(STDERR_FILENO)) return;
  if (held_stderr < 0) {
    FILE* held = std::tmpfile();
    if (!held) return;
    held_stderr = dup(fileno(held));
    std::fclose(held);
  }
  if (saved_stderr < 0) saved_stderr = dup(STDERR_FILENO);
  std::fflush(stderr);
  dup2(held_stderr, STDERR_FILENO);
}

void release_diagnostics() {
  if (saved_stderr < 0) return;
  // Buffered text must reach the waiting file before descriptor 2 becomes the terminal again, or
  // it would overtake older text.
  std::fflush(stderr);
  release_diagnostics_from_signal();
}

void release_diagnostics_from_signal() {
  if (saved_stderr < 0) return;
  dup2(saved_stderr, STDERR_FILENO);
  flush_held(held_stderr, STDERR_FILENO);
}

}  // namespace textui::platform
