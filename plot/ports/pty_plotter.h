// A simulated plotter on a pseudo-terminal, at a serial line's pace and
// with XOFF/XON, for the tests and the benchmark.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "plot/ports/pseudo_terminal.h"

namespace plot {

// How the simulated plotter behaves.
struct PlotterBehaviour {
  int baud = 0;  // takes characters at this line's pace (10 bits each); 0: as fast as they come
  long xoff_every = 0;  // after this many characters, pauses the sender with XOFF ...
  int pause_ms = 0;     // ... for this long (the characters in flight are still taken), then XON
  long hold_after = 0;  // after this many characters, XOFF until `release` says so, then XON
  std::function<bool()> release;
};

// A plotter at the far end of a pseudo-terminal: takes what the program
// sends, paced like a serial line, and pauses it with XOFF/XON as told.
class PtyPlotter {
 public:
  explicit PtyPlotter(PlotterBehaviour behaviour);
  ~PtyPlotter();

  bool ready() const { return terminal_.is_open() && slave_ >= 0; }
  // The device for PLOT_COMn.
  const std::string& device() const { return terminal_.slave_name(); }

  // Receives until `keep_going` says no; every chunk goes to `sink`.
  void run(const std::function<bool()>& keep_going,
           const std::function<void(const char*, std::size_t)>& sink);

  long received() const { return received_; }
  long xoffs_sent() const { return xoffs_; }
  // Characters received at the last XOFF, and the most that still came in
  // after one of them while the plotter was paused.
  long received_at_xoff() const { return xoff_at_; }
  long most_after_xoff() const { return most_after_xoff_; }
  // The most characters that were still waiting unread in the
  // pseudo-terminal when it sent an XOFF; -1 once it could not tell.
  long most_unread_at_xoff() const { return unread_known_ ? most_unread_at_xoff_ : -1; }
  // Called with the count received whenever it sends XOFF.
  std::function<void(long)> on_xoff;
  // Seconds from the first character received to the last, and how many
  // of them the plotter held the sender with XOFF.
  double busy_seconds() const { return last_at_ - first_at_; }
  double paused_seconds() const { return paused_seconds_; }

 private:
  PseudoTerminal terminal_;
  int slave_ = -1;  // held open so that the program reopening its port never hangs the line up
  PlotterBehaviour behaviour_;
  void send_xoff();

  long received_ = 0;
  long xoffs_ = 0;
  long xoff_at_ = 0;
  long most_after_xoff_ = 0;
  long most_unread_at_xoff_ = 0;
  bool unread_known_ = true;
  bool paused_ = false;
  double paused_since_ = 0;
  double paused_seconds_ = 0;
  double first_at_ = 0;
  double last_at_ = 0;
};

}  // namespace plot
