#include "plot/ports/line_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(LinePacing, WritesTheLeadAtOnceThenWhatTheLineTookWhileTheSenderSlept) {
  LinePacing pacing;
  pacing.start(character);
  constexpr int lead = LinePacing::lead_limit;
  constexpr int refill = LinePacing::refill_at;
  EXPECT_EQ(pacing.room(100), lead);
  pacing.wrote(100, lead);
  EXPECT_EQ(pacing.room(100), 0);
  const int64_t wait = pacing.wait_before_write(100);
  EXPECT_EQ(wait, (lead - refill) * character);
  EXPECT_EQ(pacing.room(100 + wait), lead - refill);
  EXPECT_EQ(pacing.room(100 + wait - 1), lead - refill - 1);
  EXPECT_EQ(pacing.until_line_free(100 + wait), refill * character);
}

TEST(LinePacing, KeepsInStepWithTheLineOverALongFile) {
  // 19200 baud, ten bits a character: 520.83 us. A clock of whole
  // microseconds runs 0.16% fast and would be 300 characters ahead of the
  // line after ten minutes.
  LinePacing pacing;
  pacing.start(19200, 10);
  EXPECT_EQ(pacing.character_us(), 520);
  constexpr int64_t seconds = 600;
  long written = 0;
  int64_t most_ahead_us = 0;
  for (int64_t now = 1000000; now < 1000000 + seconds * 1000000;) {
    int room = pacing.room(now);
    if (room == 0) {
      now += pacing.wait_before_write(now);
      continue;
    }
    pacing.wrote(now, room);
    written += room;
    most_ahead_us = std::max(most_ahead_us, pacing.until_line_free(now));
    now += 3;
  }
  // Never ahead of the line, and the clock's slack costs it well under 1%.
  EXPECT_LE(written, seconds * 1920 + LinePacing::lead_limit);
  EXPECT_GE(written, seconds * 1920 * 99 / 100);
  EXPECT_LE(most_ahead_us,
            LinePacing::lead_limit * 521 * (1000 + LinePacing::slack_per_mille) / 1000);
}

TEST(LinePacing, CharacterTimeFollowsTheSpeedAndFraming) {
  struct Case {
    int baud, bits;
    int64_t character_us;
  };
  const Case cases[] = {{9600, 10, 1041}, {300, 11, 36666}, {4800, 12, 2500}, {19200, 9, 468}};
  for (const Case& c : cases) {
    LinePacing pacing;
    pacing.start(c.baud, c.bits);
    EXPECT_EQ(pacing.character_us(), c.character_us) << c.baud << " baud, " << c.bits << " bits";
    pacing.wrote(0, 1000);
    // Never sooner than the line: a thousand characters take at least a
    // thousand character times.
    EXPECT_GE(pacing.until_line_free(0), int64_t{1000} * c.bits * 1000000 / c.baud) << c.baud;
  }
}

}  // namespace
}  // namespace plot
