// The terminal input decoder on arbitrary bytes, typed into the slave side
// of a pseudo-terminal that an ncurses screen reads, as a real terminal
// would send them: function keys, escape sequences, Alt-letters, UTF-8,
// mouse reports and everything in between.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textui/keyboard.h"
#include "textui/platform/backends.h"
#include "textui/platform/curses_include.h"
#include "textui/platform/terminal_keys.h"
#include "textui/platform/test_backends.h"

namespace {

constexpr std::size_t chunk = 512;  // well inside the terminal's input queue

struct Terminal {
  int master = -1;
  FILE* in = nullptr;
  FILE* out = nullptr;
  SCREEN* screen = nullptr;

  Terminal() {
    std::setlocale(LC_ALL, "C.UTF-8");
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) std::abort();
    fcntl(master, F_SETFL, O_NONBLOCK);
    in = fdopen(slave, "r");
    out = fdopen(dup(slave), "w");
    screen = newterm("xterm", out, in);
    if (screen == nullptr) std::abort();
    set_term(screen);
    textui::platform::prepare_terminal_input(stdscr);
    // Bytes such as Ctrl-S or Ctrl-C are keys here, not line controls.
    termios modes {};
    tcgetattr(slave, &modes);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN);
    tcsetattr(slave, TCSANOW, &modes);
    drain();
  }

  // What ncurses writes must not fill the terminal's output queue.
  void drain() const {
    char buffer[4096];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
  }
};

Terminal& terminal() {
  static Terminal* t = new Terminal;
  return *t;
}

// Reads every input the decoder can make of what was typed; returns the
// number of key codes it gave.
std::size_t read_all(textui::platform::TerminalKeys& keys) {
  std::size_t codes = 0;
  while (keys.read_input(0)) {
    while (keys.key_waiting()) {
      if (keys.take_key() == 0) {
        std::fprintf(stderr, "a key code of 0 was queued\n");
        std::abort();
      }
      ++codes;
    }
    if (textui::mouse_state.event_pending) {
      textui::translate_mouse_event();
      textui::mouse_state.event_pending = 0;
    }
    terminal().drain();
  }
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Terminal& t = terminal();
  textui::testing::use_test_backends();
  textui::init_mouse();
  auto& mouse = textui::platform::backends().mouse;
  textui::platform::TerminalKeys keys([] { return stdscr; }, [] {}, &mouse);

  // ncurses reads the rest of a mouse report it has begun without a time
  // limit, as a terminal always sends the whole report: the input ends with
  // bytes that complete any report (three for X10, "M" for SGR).
  std::string input(reinterpret_cast<const char*>(bytes), size);
  input += "MMM";

  std::size_t codes = 0;
  for (std::size_t done = 0; done < input.size();) {
    const std::size_t n = input.size() - done < chunk ? input.size() - done : chunk;
    const ssize_t written = write(t.master, input.data() + done, n);
    if (written < 0 && errno != EAGAIN && errno != EINTR) std::abort();
    if (written > 0) done += static_cast<std::size_t>(written);
    codes += read_all(keys);
  }
  codes += read_all(keys);
  // Every key takes at least one byte.
  if (codes > input.size()) {
    std::fprintf(stderr, "%zu key codes from %zu bytes\n", codes, input.size());
    std::abort();
  }
  return 0;
}
