#include "textui/platform/terminal_restore.h"

#include <gtest/gtest.h>

#include <csignal>

namespace textui::platform {
namespace {

using Handler = void (*)(int);

Handler disposition(int signal_number) {
    struct sigaction now {};
    sigaction(signal_number, nullptr, &now);
    return now.sa_handler;
}

extern "C" void count_signal(int) {}

// While the screen is up Ctrl-\ does nothing; afterwards what was there
// before is back.
TEST(TerminalRestore, CtrlBackslashIsIgnoredOnlyWhileTheScreenIsUp) {
    std::signal(SIGQUIT, count_signal);
    arm_terminal_restore();
    EXPECT_EQ(disposition(SIGQUIT), SIG_IGN);
    arm_terminal_restore();  // resumed after a shell: still the same
    disarm_terminal_restore();
    EXPECT_EQ(disposition(SIGQUIT), &count_signal);
    disarm_terminal_restore();
    EXPECT_EQ(disposition(SIGQUIT), &count_signal);
    std::signal(SIGQUIT, SIG_DFL);
}

}  // namespace
}  // namespace textui::platform
