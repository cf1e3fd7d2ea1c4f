#include "plot/ports/line_pacing.h"

#include <gtest/gtest.h>

namespace plot {
namespace {

constexpr int64_t character = 520;  // 19200 baud, 10 bits

// Writes whenever the pacing allows, sleeping as it says, for `duration`,
// and returns the most bytes that were ever ahead of the line.
struct PacedRun {
  long written = 0;
  long sleeps = 0;
  int64_t most_ahead_us = 0;
};

PacedRun write_flat_out(int64_t duration) {
  LinePacing pacing;
  pacing.start(character);
  PacedRun run;
  for (int64_t now = 1000000; now < 1000000 + duration;) {
    int64_t wait = pacing.wait_before_write(now);
    if (wait > 0) {
      now += wait;
      ++run.sleeps;
      continue;
    }
    pacing.wrote(now);
    ++run.written;
    run.most_ahead_us = std::max(run.most_ahead_us, pacing.until_line_free(now));
    now += 3;  // a write takes a few microseconds
  }
  return run;
}

TEST(LinePacing, NeverMoreThanTheLeadAheadAndKeepsTheLineBusy) {
  PacedRun run = write_flat_out(10 * 1000000);
  EXPECT_LE(run.most_ahead_us, LinePacing::lead_limit * character);
  EXPECT_GE(run.most_ahead_us, (LinePacing::lead_limit - 1) * character);
  // Ten seconds of line at 520 us a character, plus the lead at the end.
  EXPECT_GE(run.written, 10 * 1000000 / character);
  EXPECT_LE(run.written, 10 * 1000000 / character + LinePacing::lead_limit);
  // One sleep for every five characters or so, not one per character.
  EXPECT_LT(run.sleeps, run.written / 4);
}

TEST(LinePacing, IdleLineStartsAfreshAndTellsWhenTheLastByteHasLeft) {
  LinePacing pacing;
  pacing.start(character);
  constexpr int lead = LinePacing::lead_limit;
  for (int i = 0; i < lead; ++i) {
    EXPECT_EQ(pacing.wait_before_write(100), 0) << i;
    pacing.wrote(100);
  }
  EXPECT_GT(pacing.wait_before_write(100), 0);
  EXPECT_EQ(pacing.until_line_free(100), lead * character);
  EXPECT_EQ(pacing.until_line_free(100 + lead * character + 5), 0);
  // Long after, the idle time is not credited as room for a burst.
  pacing.wrote(1000000);
  EXPECT_EQ(pacing.until_line_free(1000000), character);
}

}  // namespace
}  // namespace plot
