#include "textui/platform/terminal_restore.h"

#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/test_support.h"

namespace textui::platform {
namespace {

using test_support::signal_disposition;

extern "C" void count_signal(int) {}

// While the screen is up Ctrl-\ does nothing; afterwards what was there
// before is back.
TEST(TerminalRestore, CtrlBackslashIsIgnoredOnlyWhileTheScreenIsUp) {
  std::signal(SIGQUIT, count_signal);
  arm_terminal_restore();
  EXPECT_EQ(signal_disposition(SIGQUIT), SIG_IGN);
  arm_terminal_restore();  // resumed after a shell: still the same
  disarm_terminal_restore();
  EXPECT_EQ(signal_disposition(SIGQUIT), &count_signal);
  disarm_terminal_restore();
  EXPECT_EQ(signal_disposition(SIGQUIT), &count_signal);
  std::signal(SIGQUIT, SIG_DFL);
}

}  // namespace
}  // namespace textui::platform
