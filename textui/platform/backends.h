// The seams between the library and what stands in for the PC: the
// display, the input, the timer, the speaker and the mouse driver. Each has
// a terminal back-end and a test back-end.
#pragma once

#include <cstdint>

namespace textui::platform {

class Display {
 public:
  virtual ~Display() = default;
  // Whether the colour table can be shown (false: monochrome).
  virtual bool has_colours() = 0;
  // Takes the terminal for the full screen (idempotent).
  virtual void start() = 0;
  // Shows the cells changed since the last call and places the cursor.
  virtual void present() = 0;
  // As present, at most every few tens of milliseconds: long loops that
  // poll for keys or for Ctrl-Break keep their progress on the screen.
  virtual void present_if_due() { present(); }
  virtual void bell() = 0;
  // Gives the terminal back in its normal mode / takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Final restore (idempotent); safe to call on any way out.
  virtual void stop() = 0;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Reads what the input holds without waiting: mouse reports go to the
  // mouse driver, keys are queued. True when a key is queued.
  virtual bool key_waiting() = 0;
  // Takes the queued key (only after key_waiting returned true).
  virtual std::uint16_t take_key() = 0;
  // Waits up to timeout_ms (negative: for ever) for more input.
  virtual void wait_input(int timeout_ms) = 0;
};

class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual std::uint32_t ticks() = 0;
  // Lets time pass between two reads of a waiting loop.
  virtual void pause() = 0;
};

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void tone(unsigned frequency, unsigned ms) = 0;
};

// The mouse driver's side: presence, its motion counters and the event
// routine it calls. Both key sources feed it.
struct MouseDriver {
  bool present = false;
  unsigned buttons = 3;
  bool handler_installed = false;
  int motion_h = 0;  // mickeys since the last reading, right positive
  int motion_v = 0;  // down positive, as the driver counts

  // Driver reset: 0xFFFF when present, with the button count.
  unsigned reset(unsigned& button_count);
  // Movement (mickeys) and presses of one report; calls the event routine.
  void report(unsigned event_bits, int dh, int dv);
  void read_motion(int& dh, int& dv);
};

struct Backends {
  Display* display = nullptr;
  KeySource* keys = nullptr;
  TickSource* ticks = nullptr;
  Sound* sound = nullptr;
  MouseDriver mouse;
  bool testing = false;
  // Where end_program goes instead of exiting: the test back-ends end a
  // scripted run here. Null ends the process.
  void (*end_program)() = nullptr;
};

// The back-ends in use: the terminal ones until a test installs its own.
Backends& backends();
// Installs the terminal back-ends (done on first use).
void use_terminal_backends();

}  // namespace textui::platform
