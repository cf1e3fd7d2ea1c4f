// The terminal input decoder on arbitrary bytes, as an ncurses screen reads
// them from a terminal: function keys, escape sequences, Alt-letters,
// UTF-8, mouse reports and everything in between.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_backends.h"
#include "textui/keyboard.h"
#include "textui/platform/backends.h"
#include "textui/platform/curses_include.h"
#include "textui/platform/terminal_keys.h"
#include "textui/ui_state.h"

namespace {

constexpr std::size_t chunk = 512;  // well inside the pipe

// The terminal's input is a pipe: what is written to it is there to read
// at once, so an input is read to its end before the next one starts (a
// pseudo-terminal hands bytes on a little later, and they would leak into
// the next input). What ncurses writes goes nowhere.
struct Terminal {
  int input = -1;  // the write end of the pipe
  FILE* in = nullptr;
  FILE* out = nullptr;
  SCREEN* screen = nullptr;

  Terminal() {
    std::setlocale(LC_ALL, "C.UTF-8");
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    input = ends[1];
    fcntl(input, F_SETFL, O_NONBLOCK);
    in = fdopen(ends[0], "r");
    out = std::fopen("/dev/null", "w");
    if (in == nullptr || out == nullptr) std::abort();
    screen = newterm("xterm", out, in);
    if (screen == nullptr) std::abort();
    set_term(screen);
    textui::platform::prepare_terminal_input(stdscr);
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
    if (textui::ui_state.keys.mouse.event_pending) {
      textui::translate_mouse_event();
      textui::ui_state.keys.mouse.event_pending = 0;
    }
  }
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Terminal& t = terminal();
  test_support::use_test_backends();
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
    const ssize_t written = write(t.input, input.data() + done, n);
    if (written < 0 && errno != EAGAIN && errno != EINTR) std::abort();
    if (written > 0) done += static_cast<std::size_t>(written);
    codes += read_all(keys);
  }
  codes += read_all(keys);
  // Every key takes at least one byte. ncurses may keep the start of a
  // sequence until its Esc delay has passed, so the bytes of one input can
  // come out with the next: the count is kept over the whole run.
  static std::size_t total_codes = 0, total_bytes = 0;
  total_codes += codes;
  total_bytes += input.size();
  if (total_codes > total_bytes) {
    std::fprintf(stderr, "%zu key codes from %zu bytes\n", total_codes, total_bytes);
    std::abort();
  }
  return 0;
}
