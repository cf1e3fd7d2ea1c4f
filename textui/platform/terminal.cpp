/*
 * Builds the terminal back-ends around one display, which the sound rings and the keys query
 * through callbacks, and points a Backends at them, with ticks taken from the monotonic clock.
 */
#include "textui/platform/terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "textui/utilities.h"

namespace textui::platform {

std::uint32_t MonotonicTicks::ticks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  // Multiplying before dividing keeps the fraction of 18.2: 1000 ms give 182000 / 10000 = 18
  // ticks, 55 ms give 1.
  return static_cast<std::uint32_t>(ms * 182 / 10000 % ticks_per_day);
}

void MonotonicTicks::pause() {
  timespec nap{0, 2'000'000};
  nanosleep(&nap, nullptr);
}

namespace {

// Terminals that report the mouse the xterm way.
bool terminal_has_mouse() {
  if (!isatty(STDIN_FILENO)) return false;
  const char* term = std::getenv("TERM");
  if (!term) return false;
  for (const char* kind : {"xterm", "screen", "tmux", "rxvt", "kitty", "alacritty", "foot",
                           "wezterm", "konsole", "gnome", "vte", "putty", "st-", "mlterm", "iterm"})
    if (std::strstr(term, kind)) return true;
  return false;
}

}  // namespace

TerminalBackends::TerminalBackends(MouseDriver* mouse)
    : sound(&display),
      keys([this] { return display.window(); }, [this] { display.resized(); }, mouse) {}

void install_terminal_backends(Backends& b, TerminalBackends& terminal) {
  terminal.keys.set_screen_hidden([&terminal] { return terminal.display.screen_hidden(); });
  b.display = &terminal.display;
  b.keys = &terminal.keys;
  b.ticks = &terminal.clock;
  b.sound = &terminal.sound;
  // Assigned in place, so the driver's address, which backends() handed to TerminalKeys, stays
  // good.
  b.mouse = MouseDriver{};
  b.mouse.present = terminal_has_mouse();
}

}  // namespace textui::platform
