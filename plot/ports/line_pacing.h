#pragma once

#include <cstdint>

namespace plot {

// Where the device cannot say how much of its output is still queued (a
// pseudo-terminal, some USB adapters), the sender keeps its own clock of
// the line: each byte takes a character time, and no byte is written while
// `lead_limit` bytes are already ahead of the line. Times are microseconds
// on a clock that only goes forward.
class LinePacing {
 public:
  // What may still reach the plotter after its XOFF is at most a UART
  // FIFO's 16 bytes. The XOFF takes a while to reach us, and the far end's
  // clock starts on a byte a little later than ours: six of the 16 are
  // left for that.
  static constexpr int lead_limit = 10;

  // A fresh line, idle, at `character_us` a character.
  void start(int64_t character_us);
  int64_t character_us() const { return character_us_; }

  // 0 when a byte may be written now; otherwise how long to sleep, which
  // lets the line catch up to half the limit so that sleeps stay few.
  int64_t wait_before_write(int64_t now) const;
  // A byte was written at `now`.
  void wrote(int64_t now);
  // How long until the last byte written has left the line.
  int64_t until_line_free(int64_t now) const;

 private:
  int64_t character_us_ = 1000;
  int64_t line_free_at_ = 0;
};

}  // namespace plot
