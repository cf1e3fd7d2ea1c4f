// The terminal back-ends: ncursesw display and keys, the system clock,
// the bell as speaker.
#pragma once

#include <cstdint>

#include "textui/platform/backends.h"
#include "textui/platform/bell_sound.h"
#include "textui/platform/terminal_display.h"
#include "textui/platform/terminal_keys.h"

namespace textui::platform {

// Ticks of 1/18.2 s on the monotonic clock, wrapping once a day as the
// PC's counter did; a change of the wall clock cannot stretch a delay.
class MonotonicTicks final : public TickSource {
 public:
  std::uint32_t ticks() override;
  void pause() override;
};

// One of each, made once and kept for the rest of the program: exit
// still stops the display.
struct TerminalBackends {
  explicit TerminalBackends(MouseDriver* mouse);
  TerminalBackends(const TerminalBackends&) = delete;
  TerminalBackends& operator=(const TerminalBackends&) = delete;

  TerminalDisplay display;
  MonotonicTicks clock;
  BellSound sound;
  TerminalKeys keys;
};

// Puts them into b, with a mouse driver that is present when the terminal
// reports the mouse.
void install_terminal_backends(Backends& b, TerminalBackends& terminal);

}  // namespace textui::platform
