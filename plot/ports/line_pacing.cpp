#include "plot/ports/line_pacing.h"

#include <algorithm>

namespace plot {

void LinePacing::start(int64_t character_us) {
  character_us_ = character_us > 0 ? character_us : 1;
  line_free_at_ = 0;
}

int64_t LinePacing::wait_before_write(int64_t now) const {
  // Writing now would put this many character times ahead of the line.
  int64_t ahead = line_free_at_ - now + character_us_;
  if (ahead <= lead_limit * character_us_) return 0;
  return ahead - lead_limit / 2 * character_us_;
}

void LinePacing::wrote(int64_t now) {
  // An idle line starts on the byte at once; a busy one takes it after the rest.
  line_free_at_ = std::max(line_free_at_, now) + character_us_;
}

int64_t LinePacing::until_line_free(int64_t now) const { return std::max<int64_t>(line_free_at_ - now, 0); }

}  // namespace plot
