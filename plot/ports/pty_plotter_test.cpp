#include "plot/ports/pty_plotter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace plot {
namespace {

// The simulated plotter itself: it pauses the sender right after the
// character that calls for it, so that what the line carried after that
// character counts as arriving after the XOFF.
TEST(PtyPlotterPacing, XoffGoesRightAfterTheCharacterThatCallsForIt) {
  struct Case {
    const char* why;
    long xoff_every;
    int pause_ms;
    long hold_after;
    long xoffs;
    long received_at_last_xoff;
    long after_xoff;  // -1: the pauses end before the rest comes in
  };
  const Case cases[] = {
      {"pauses briefly every 31 characters", 31, 1, 0, 3, 93, -1},
      {"pauses for long after 31 characters", 31, 5000, 0, 1, 31, 69},
      {"holds after 41 characters", 0, 0, 41, 1, 41, 59},
  };
  const std::string burst(100, 'x');  // far faster than the line
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PlotterBehaviour behaviour;
    behaviour.baud = 19200;  // three characters in each of its bites of the line
    behaviour.xoff_every = c.xoff_every;
    behaviour.pause_ms = c.pause_ms;
    behaviour.hold_after = c.hold_after;
    behaviour.release = [] { return false; };
    PtyPlotter plotter(behaviour);
    ASSERT_TRUE(plotter.ready());
    int sender = open(plotter.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(sender, 0);
    ASSERT_EQ(write(sender, burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    plotter.run(
        [&] { return plotter.received() < 100 && std::chrono::steady_clock::now() < give_up; },
        [](const char*, std::size_t) {});
    EXPECT_EQ(plotter.received(), 100);
    EXPECT_EQ(plotter.xoffs_sent(), c.xoffs);
    EXPECT_EQ(plotter.received_at_xoff(), c.received_at_last_xoff);
    if (c.after_xoff >= 0) {
      EXPECT_EQ(plotter.most_after_xoff(), c.after_xoff);
    }
    struct pollfd watch = {sender, POLLIN, 0};
    ASSERT_EQ(poll(&watch, 1, 1000), 1);
    char first = 0;
    EXPECT_EQ(read(sender, &first, 1), 1);
    EXPECT_EQ(first, '\x13');
    close(sender);
  }
}

}  // namespace
}  // namespace plot
