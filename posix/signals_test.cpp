/*
 * Checks signal behaviour by letting it happen in a forked child and judging it from outside.
 * in_child runs a test's body there; say sends short words down a pipe, and the parent gathers
 * them into an Ending with the exit code or the ending signal. The order of the words shows the
 * order of events, and a missing "ended;" shows that the body never finished.
 * add_child_default_signals only fills a set, so its test needs no child.
 */
#include "posix/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/test_support.h"

namespace posix {
namespace {

using test_support::signal_disposition;

// What a child process wrote on its pipe and how it ended.
struct Ending {
  std::string said;
  int exit_code = -1;     // when it exited
  int signal_number = 0;  // when a signal ended it
};

int said_fd = -1;
// The clean-ups call this inside signal handlers, so it counts the length by hand and uses only
// write and _exit.
void say(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  if (write(said_fd, text, length) < 0) _exit(99);
}
void clean_first() { say("first;"); }
void clean_second() { say("second;"); }

// Signal dispositions belong to the whole process: each case runs in a
// child of its own.
Ending in_child(const std::function<void()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    said_fd = pipe_fds[1];
    // SIGQUIT and SIGABRT dump core by default; the zero limit keeps the tests from leaving core
    // files behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    body();
    say("ended;");
    // _exit skips the exit handlers and stream flushes the child inherited from the test program.
    _exit(0);
  }
  // The parent's own write end must be closed first, or read would never see the end of the pipe.
  close(pipe_fds[1]);
  Ending ending;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    ending.said.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) ending.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal_number = WTERMSIG(status);
  return ending;
}

TEST(Signals, EndingSignalsRunTheCleanupsOnceEachThenEndTheProgram) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    SCOPED_TRACE(signal_number);
    const Ending ending = in_child([signal_number] {
      register_cleanup(clean_first);
      register_cleanup(clean_second);
      register_cleanup(clean_first);
      install_ending_signal_handlers();
      raise(signal_number);
    });
    EXPECT_EQ(ending.said, "first;second;");
    EXPECT_EQ(ending.signal_number, signal_number);
  }
}

TEST(Signals, SignalsTheParentIgnoredStayIgnored) {
  const Ending ending = in_child([] {
    signal(SIGHUP, SIG_IGN);
    register_cleanup(clean_first);
    install_ending_signal_handlers();
    raise(SIGHUP);
  });
  EXPECT_EQ(ending.said, "ended;");
  EXPECT_EQ(ending.exit_code, 0);
}

TEST(Signals, CtrlCSetsTheOneBreakFlagAndASecondEndsOnlyABatchRun) {
  struct Case {
    SecondBreak second;
    const char* said;
    int signal_number;
  };
  const Case cases[] = {
      {SecondBreak::breaks_again, "break;again;ended;", 0},
      {SecondBreak::ends_program, "break;first;", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const Ending ending = in_child([&c] {
      register_cleanup(clean_first);
      install_break_signal(c.second);
      if (take_break()) say("before;");
      raise(SIGINT);
      if (take_break()) say("break;");
      if (take_break()) say("twice;");
      // For ends_program this one ends the child although the first break was taken: the clean-up
      // says "first;" and "again;" is never reached.
      raise(SIGINT);
      if (break_flag.load() != 0 && take_break()) say("again;");
    });
    EXPECT_EQ(ending.said, c.said);
    EXPECT_EQ(ending.signal_number, c.signal_number);
  }
}

// Does nothing; its address is what the test recognises as the old handler.
extern "C" void count_signal(int) {}

TEST(Signals, BreakSignalAndScopedDispositionsPutTheOldOnesBack) {
  const Ending ending = in_child([] {
    signal(SIGINT, count_signal);
    install_break_signal();
    install_break_signal(SecondBreak::ends_program);  // changed, the old one still noted
    if (signal_disposition(SIGINT) == count_signal) say("not installed;");
    {
      const SignalWhile child(SIGINT, SIG_IGN);
      if (signal_disposition(SIGINT) != SIG_IGN) say("not ignored;");
      raise(SIGINT);
      if (take_break()) say("break while ignored;");
    }
    // The ignored SIGINT never reached on_break_signal, so this is the first break since the
    // install and does not end the child, though ends_program is set.
    raise(SIGINT);
    if (take_break()) say("break;");
    restore_break_signal();
    if (signal_disposition(SIGINT) == count_signal) say("restored;");
    restore_break_signal();
    if (signal_disposition(SIGINT) == count_signal) say("still;");
  });
  EXPECT_EQ(ending.said, "break;restored;still;ended;");
}

TEST(Signals, AFileSizeLimitFailsTheWriteOnlyWhileWritesMayFail) {
  const Ending ending = in_child([] {
    char name[] = "/tmp/signals_test-XXXXXX";
    const int fd = mkstemp(name);
    // Unlinked while still open, since the child is to be killed by a signal and could not remove
    // the file afterwards.
    unlink(name);
    const rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    {
      const SizeLimitFailsWrites guard;
      // Four of the eight bytes fit under the limit and are written; the next write starts at the
      // limit and fails with EFBIG.
      if (write(fd, "12345678", 8) == 4) say("cut;");
      if (write(fd, "9", 1) < 0 && errno == EFBIG) say("failed;");
    }
    // With the guard gone SIGXFSZ has its default action back, so this write ends the child before
    // "survived;" can be said.
    if (write(fd, "9", 1) < 0) say("survived;");
  });
  EXPECT_EQ(ending.said, "cut;failed;");
  EXPECT_EQ(ending.signal_number, SIGXFSZ);
}

TEST(Signals, ChildrenGetTheChangedSignalsBackAtTheirDefaults) {
  sigset_t signals;
  sigemptyset(&signals);
  add_child_default_signals(signals);
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE, SIGXFSZ, SIGCHLD}) {
    EXPECT_EQ(sigismember(&signals, signal_number), 1) << signal_number;
  }
  EXPECT_EQ(sigismember(&signals, SIGUSR1), 0);
}

}  // namespace
}  // namespace posix
