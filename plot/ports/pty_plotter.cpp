#include "plot/ports/pty_plotter.h"

#include <fcntl.h>
#include <poll.h>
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
  struct timespec length = {static_cast<time_t>(wait), static_cast<long>((wait - static_cast<double>(static_cast<time_t>(wait))) * 1e9)};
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
  // have carried by now is taken, a few characters at a time.
  const double character_time = behaviour_.baud > 0 ? 10.0 / behaviour_.baud : 0.0;
  const double bite_time = std::max(character_time, 0.002);
  double line_at = 0;  // the line has carried everything up to this time
  bool busy = false;   // characters have been waiting since line_at
  long next_xoff = behaviour_.xoff_every;
  double xon_at = 0;
  bool holding = false;
  bool held_once = false;
  char buffer[4096];
  while (keep_going()) {
    if ((xon_at > 0 && now_seconds() >= xon_at) || (holding && behaviour_.release && behaviour_.release())) {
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
    std::size_t due = sizeof buffer;
    if (character_time > 0) {
      due = std::min(due, static_cast<std::size_t>((now - line_at) / character_time));
      if (due == 0) {
        sleep_until(line_at + bite_time);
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
