// The sender's own clock of a serial line: how many characters may go out
// now so that no more than a few are ahead of the line.
#pragma once

#include <cstdint>

namespace plot {

// Where the device cannot say how much of its output is still queued (a
// pseudo-terminal, some USB adapters), the sender keeps its own clock of
// the line: each character takes a character time, and no character is
// written while `lead_limit` are already ahead of the line. Times given and
// returned are microseconds on a clock that only goes forward; the line's
// own clock counts nanoseconds, so that it keeps in step with the line over
// a file of any length.
class LinePacing {
 public:
  // What may still reach the plotter after its XOFF is at most a UART
  // FIFO's 16 characters. The XOFF takes a while to reach us, and the far
  // end starts on a character a little later than we do: six of the 16 are
  // left for that.
  static constexpr int lead_limit = 10;
  // Once the lead is used up the sender sleeps until only this many are
  // ahead, then writes the rest of the lead at once: few wake-ups, and one
  // that comes a millisecond late still finds the line busy.
  static constexpr int refill_at = 3;
  // The clock of a line set up by its speed runs this much slow. A device
  // a little slower than its nominal speed, or a character the system
  // hands to it late, would otherwise leave us ahead of the line for the
  // rest of the file; this way the line gains a character on the clock
  // every two hundred.
  static constexpr int slack_per_mille = 5;

  // A fresh line, idle, at exactly `character_us` a character.
  void start(int64_t character_us);
  // A fresh line at `baud` with `bits` a character (start, data, parity and
  // stop bits), paced `slack_per_mille` slower.
  void start(int baud, int bits);
  // The line's character time in whole microseconds, for sleeps and time
  // limits.
  int64_t character_us() const { return character_ns_ / 1000; }

  // How many characters may be written at `now`.
  int room(int64_t now) const;
  // 0 when a character may be written now; otherwise how long to sleep
  // until only `refill_at` are ahead.
  int64_t wait_before_write(int64_t now) const;
  // `count` characters were written at `now`.
  void wrote(int64_t now, int count = 1);
  // How long until the last character written has left the line.
  int64_t until_line_free(int64_t now) const;

 private:
  int64_t ahead_ns(int64_t now) const;

  int64_t character_ns_ = 1000000;  // on the line
  int64_t pace_ns_ = 1000000;       // on the sender's clock
  int64_t line_free_ns_ = 0;
};

}  // namespace plot
