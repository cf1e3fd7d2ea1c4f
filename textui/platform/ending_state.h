// What the handlers that run as the program ends read: a fatal signal's,
// which puts the terminal back and lets out the held diagnostics, and
// exit's, which stops the display.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

#include "textui/platform/backends.h"

namespace textui::platform {

struct EndingState {
  // The terminal's restore (terminal_restore.cpp): done by the handler
  // only while active.
  volatile std::sig_atomic_t active = 0;
  char sequence[512] = {};
  std::size_t length = 0;
  termios saved_termios{};
  bool have_termios = false;
  // Ctrl-\ as it was before the screen ignored it.
  struct sigaction quit_before_screen {};
  bool quit_saved = false;
  // stderr while the screen is up (held_diagnostics.cpp): the terminal's
  // descriptor and the waiting file's; -1 while none.
  int saved_stderr = -1;
  int held_stderr = -1;
  // The display exit stops (stop_display_at_exit); null until one started.
  Display* at_exit_display = nullptr;
};

// Global, not in UiState: a signal handler may read it at any moment, and
// a fresh UiState (a test's) must not forget a terminal that is still taken.
extern EndingState ending_state;

}  // namespace textui::platform
