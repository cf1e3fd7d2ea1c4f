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

void PtyPlotter::run(const std::function<bool()>& keep_going,
                     const std::function<void(const char*, std::size_t)>& sink) {
  // A paced line takes a character every 10 bit times; read in small bites
  // so that the pace is kept closely.
  const double character_time = behaviour_.baud > 0 ? 10.0 / behaviour_.baud : 0.0;
  const std::size_t bite = behaviour_.baud > 0 ? 16 : 4096;
  double line_free_at = 0;
  long next_xoff = behaviour_.xoff_every;
  double xon_at = 0;
  bool holding = false;
  bool held_once = false;
  char buffer[4096];
  while (keep_going()) {
    if (xon_at > 0 && now_seconds() >= xon_at) {
      terminal_.send("\x11");
      xon_at = 0;
    }
    if (holding && behaviour_.release && behaviour_.release()) {
      terminal_.send("\x11");
      holding = false;
    }
    // Characters already waiting kept the line busy while we slept; only
    // when none wait has the sender let the line go idle.
    struct pollfd watch = {terminal_.master(), POLLIN, 0};
    bool waiting = poll(&watch, 1, 0) > 0;
    if (!waiting && poll(&watch, 1, 10) <= 0) continue;
    ssize_t got = read(terminal_.master(), buffer, bite);
    if (got <= 0) continue;
    double now = now_seconds();
    if (received_ == 0) first_at_ = line_free_at = now;
    received_ += got;
    sink(buffer, static_cast<std::size_t>(got));
    if (character_time > 0) {
      line_free_at = (waiting ? line_free_at : std::max(line_free_at, now)) + static_cast<double>(got) * character_time;
      sleep_until(line_free_at);
    }
    last_at_ = std::max(now_seconds(), line_free_at);
    if (behaviour_.xoff_every > 0 && received_ >= next_xoff && xon_at == 0) {
      terminal_.send("\x13");
      ++xoffs_;
      xon_at = now_seconds() + behaviour_.pause_ms / 1000.0;
      next_xoff += behaviour_.xoff_every;
    }
    if (behaviour_.hold_after > 0 && !held_once && received_ >= behaviour_.hold_after) {
      terminal_.send("\x13");
      ++xoffs_;
      holding = held_once = true;
    }
  }
}

}  // namespace plot
