// The program's signals in one place: the one break flag Ctrl-C sets, the
// clean-ups a signal that ends the program runs before it ends it, and what
// a file size limit and a closed pipe do.
//
// The policy: SIGXFSZ is ignored while files are written, so a file size
// limit fails the write (EFBIG) like a full disk instead of ending the
// program; SIGPIPE keeps its default (a batch run whose reader went away
// ends as a filter does), and a child program gets both, with the other
// signals this program changes, back at their defaults.
#pragma once

#include <atomic>
#include <csignal>

namespace posix {

// Set by SIGINT (Ctrl-C, Ctrl-Break) while the break signal is installed.
// Global because a signal handler sets it.
extern std::atomic<int> break_flag;
static_assert(std::atomic<int>::is_always_lock_free);

// True when Ctrl-C came since the previous call.
bool take_break();

// What a second Ctrl-C does: the screen takes it as another break; a batch
// run ends at once (after the clean-ups), as a filter would.
enum class SecondBreak { breaks_again, ends_program };

// SIGINT sets break_flag. restore_break_signal puts back what was there
// before the first install.
void install_break_signal(SecondBreak second = SecondBreak::breaks_again);
void restore_break_signal();

// A function run in the handler of a signal that ends the program, before
// it ends it: it must be async-signal-safe. Clean-ups run in the order they
// were registered; one registered twice runs once. There is room for four.
using Cleanup = void (*)();
void register_cleanup(Cleanup cleanup);

// The handlers of the signals that end the program (SIGTERM, SIGHUP,
// SIGQUIT, SIGSEGV, ...): they run the clean-ups, then the signal ends the
// program as it would have. Signals the parent chose to ignore stay ignored.
// Once is enough.
void install_ending_signal_handlers();
// Runs the clean-ups as such a handler does (for a second Ctrl-C).
void run_cleanups();

// Sets a signal's disposition (an empty mask), keeping the one before in
// previous when it is given.
void set_disposition(int signal_number, void (*disposition)(int), int flags,
                     struct sigaction* previous);

// A signal's disposition for as long as the object lives (a child runs).
class SignalWhile {
 public:
  SignalWhile(int signal_number, void (*disposition)(int));
  ~SignalWhile();
  SignalWhile(const SignalWhile&) = delete;
  SignalWhile& operator=(const SignalWhile&) = delete;

 private:
  int signal_number_;
  struct sigaction saved_ {};
};

// While it lives a file size limit is a write error (EFBIG), not the end of
// the program.
class SizeLimitFailsWrites {
 public:
  SizeLimitFailsWrites() : ignored_(SIGXFSZ, SIG_IGN) {}

 private:
  SignalWhile ignored_;
};

// Adds the signals a child program is to get back at their defaults:
// those this program catches or ignores, SIGPIPE and SIGXFSZ among them.
void add_child_default_signals(sigset_t& signals);

}  // namespace posix
