#include "plot/ports/pty_plotter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace plot {
namespace {

double now_seconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void sleep_until(double when) {
  double wait = when - now_seconds();
  if (wait <= 0) return;
  struct timespec length = {
      static_cast<time_t>(wait),
      static_cast<long>((wait - static_cast<double>(static_cast<time_t>(wait))) * 1e9)};
  nanosleep(&length, nullptr);
}

}  // namespace

PtyPlotter::PtyPlotter(PlotterBehaviour behaviour) : behaviour_(std::move(behaviour)) {
  if (!terminal_.is_open()) return;
  slave_ = open(terminal_.slave_name().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios mode;
  if (slave_ >= 0 && tcgetattr(slave_, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(slave_, TCSANOW, &mode);
  }
}

PtyPlotter::~PtyPlotter() {
  if (slave_ >= 0) close(slave_);
}

void PtyPlotter::send_xoff() {
  int unread = 0;
  if (ioctl(terminal_.master(), FIONREAD, &unread) != 0) {
    unread_known_ = false;
  } else if (unread_known_) {
    most_unread_at_xoff_ = std::max<long>(most_unread_at_xoff_, unread);
  }
  terminal_.send("\x13");
  ++xoffs_;
  xoff_at_ = received_;
  paused_ = true;
  paused_since_ = now_seconds();
  if (on_xoff) on_xoff(received_);
}

void PtyPlotter::run(const std::function<bool()>& keep_going,
                     const std::function<void(const char*, std::size_t)>& sink) {
  // A character takes 10 bit times on the line: only what the line can
  // have carried by now is taken, a few characters at a time, on the
  // line's own schedule however late this thread gets to it.
  const double character_time = behaviour_.baud > 0 ? 10.0 / behaviour_.baud : 0.0;
  const long bite =
      character_time > 0 ? std::max(1L, static_cast<long>(0.002 / character_time)) : 1;
  double line_at = 0;  // the line has carried everything up to this time
  bool busy = false;   // characters have been waiting since line_at
  long next_xoff = behaviour_.xoff_every;
  double xon_at = 0;
  bool holding = false;
  bool held_once = false;
  char buffer[4096];
  while (keep_going()) {
    if ((xon_at > 0 && now_seconds() >= xon_at) ||
        (holding && behaviour_.release && behaviour_.release())) {
      terminal_.send("\x11");
      xon_at = 0;
      holding = paused_ = false;
      paused_seconds_ += now_seconds() - paused_since_;
    }
    struct pollfd watch = {terminal_.master(), POLLIN, 0};
    if (poll(&watch, 1, busy ? 0 : 10) <= 0) {
      busy = false;  // the sender let the line go idle
      continue;
    }
    double now = now_seconds();
    if (!busy) {
      busy = true;
      line_at = now;
    }
    // The XOFF goes as soon as the character that calls for it is in, not
    // with the rest of a bite: what the line carries after it counts.
    long to_pause = sizeof buffer;
    if (behaviour_.xoff_every > 0 && xon_at == 0)
      to_pause = std::min(to_pause, next_xoff - received_);
    if (behaviour_.hold_after > 0 && !held_once)
      to_pause = std::min(to_pause, behaviour_.hold_after - received_);
    std::size_t due = to_pause > 0 ? static_cast<std::size_t>(to_pause) : sizeof buffer;
    if (character_time > 0) {
      due = std::min(due, static_cast<std::size_t>((now - line_at) / character_time));
      if (due == 0) {
        long wait_for = to_pause > 0 ? std::min(bite, to_pause) : bite;
        sleep_until(line_at + static_cast<double>(wait_for) * character_time);
        continue;
      }
    }
    ssize_t got = read(terminal_.master(), buffer, due);
    if (got <= 0) continue;
    if (received_ == 0) first_at_ = character_time > 0 ? line_at : now;
    received_ += got;
    sink(buffer, static_cast<std::size_t>(got));
    last_at_ = now;
    if (character_time > 0) {
      line_at += static_cast<double>(got) * character_time;
      last_at_ = line_at;
      // Fewer waited than the line could carry: it was idle part of the time.
      if (static_cast<std::size_t>(got) < due) busy = false;
    }
    if (paused_) most_after_xoff_ = std::max(most_after_xoff_, received_ - xoff_at_);
    if (behaviour_.xoff_every > 0 && received_ >= next_xoff && xon_at == 0) {
      send_xoff();
      xon_at = now_seconds() + behaviour_.pause_ms / 1000.0;
      next_xoff += behaviour_.xoff_every;
    }
    if (behaviour_.hold_after > 0 && !held_once && received_ >= behaviour_.hold_after) {
      send_xoff();
      holding = held_once = true;
    }
  }
}

}  // namespace plot
