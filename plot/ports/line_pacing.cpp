#include "plot/ports/line_pacing.h"

#include <algorithm>

namespace plot {

namespace {

int64_t microseconds_up(int64_t nanoseconds) { return (nanoseconds + 999) / 1000; }

}  // namespace

void LinePacing::start(int64_t character_us) {
  character_ns_ = pace_ns_ = std::max<int64_t>(character_us, 1) * 1000;
  line_free_ns_ = 0;
}

void LinePacing::start(int baud, int bits) {
  // Rounded up: a clock that ran even a little fast would get further
  // ahead of the line with every character.
  int64_t period = 1000000000LL * std::max(bits, 1);
  character_ns_ = baud > 0 ? (period + baud - 1) / baud : 1000000;
  pace_ns_ = character_ns_ + (character_ns_ * slack_per_mille + 999) / 1000;
  line_free_ns_ = 0;
}

int64_t LinePacing::ahead_ns(int64_t now) const {
  return std::max<int64_t>(line_free_ns_ - now * 1000, 0);
}

int LinePacing::room(int64_t now) const {
  return static_cast<int>(std::max<int64_t>(lead_limit * pace_ns_ - ahead_ns(now), 0) / pace_ns_);
}

int64_t LinePacing::wait_before_write(int64_t now) const {
  if (room(now) > 0) return 0;
  return std::max<int64_t>(microseconds_up(ahead_ns(now) - refill_at * pace_ns_), 1);
}

void LinePacing::wrote(int64_t now, int count) {
  // An idle line starts on the first character at once; a busy one takes
  // them after the rest.
  line_free_ns_ = std::max(line_free_ns_, now * 1000) + count * pace_ns_;
}

int64_t LinePacing::until_line_free(int64_t now) const { return microseconds_up(ahead_ns(now)); }

}  // namespace plot
