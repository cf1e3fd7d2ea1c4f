/*
 * Installs the handlers for Ctrl-C and for the signals that end the program, and puts earlier
 * dispositions back. Handlers and ordinary code share the handlers object and break_flag. A first
 * Ctrl-C only sets the flag, which take_break collects; an ending signal runs the registered
 * clean-ups and is then raised again under its default action.
 */
#include "posix/signals.h"

namespace posix {

// The one break flag; a signal handler sets it.
std::atomic<int> break_flag{0};

namespace {

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                  SIGSEGV, SIGBUS, SIGFPE,  SIGILL};

// What the handlers reach (global: a handler takes no argument): set up
// outside them, only read inside.
struct Handlers {
  std::atomic<Cleanup> cleanups[4] = {};
  volatile std::sig_atomic_t second_ends = 0;
  volatile std::sig_atomic_t breaks = 0;  // Ctrl-Cs since the install
  struct sigaction break_before {};
  bool break_saved = false;
  bool ending_installed = false;
};
Handlers handlers;

// Ends the program by the signal itself, as it would have without us.
void end_by(int signal_number) {
  set_disposition(signal_number, SIG_DFL, 0, nullptr);
  // The signal is blocked while its own handler runs, so the raised one stays pending and ends the
  // program when the handler returns.
  raise(signal_number);
}

extern "C" void on_ending_signal(int signal_number) {
  run_cleanups();
  end_by(signal_number);
}

extern "C" void on_break_signal(int signal_number) {
  // take_break does not clear breaks, so a second Ctrl-C ends a batch run even when the first was
  // already taken.
  if (handlers.second_ends != 0 && handlers.breaks != 0) {
    run_cleanups();
    end_by(signal_number);
    return;
  }
  handlers.breaks = 1;
  break_flag.store(1);
}

}  // namespace

// Reading and clearing in one exchange keeps a Ctrl-C that lands between the two from being lost.
bool take_break() { return break_flag.exchange(0) != 0; }

void install_break_signal(SecondBreak second) {
  handlers.second_ends = second == SecondBreak::ends_program ? 1 : 0;
  handlers.breaks = 0;
  struct sigaction previous {};
  set_disposition(SIGINT, on_break_signal, SA_RESTART, &previous);
  // Only the first install notes the old disposition; a repeated one finds on_break_signal in
  // previous, and restoring that would leave the break handler in place.
  if (!handlers.break_saved) {
    handlers.break_before = previous;
    handlers.break_saved = true;
  }
}

void restore_break_signal() {
  if (!handlers.break_saved) return;
  sigaction(SIGINT, &handlers.break_before, nullptr);
  handlers.break_saved = false;
}

void register_cleanup(Cleanup cleanup) {
  for (auto& slot : handlers.cleanups) {
    Cleanup current = slot.load();
    if (current == cleanup) return;
    // Slots fill from the front without gaps, so the first empty one also marks the end of the
    // list for run_cleanups.
    if (current == nullptr) {
      slot.store(cleanup);
      return;
    }
  }
}

void run_cleanups() {
  for (auto& slot : handlers.cleanups) {
    const Cleanup cleanup = slot.load();
    if (cleanup == nullptr) break;
    cleanup();
  }
}

void install_ending_signal_handlers() {
  if (handlers.ending_installed) return;
  handlers.ending_installed = true;
  for (int signal_number : ending_signals) {
    struct sigaction previous {};
    // Asked before anything is set, because installing a handler would undo a parent's choice to
    // ignore the signal, as nohup makes for SIGHUP.
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    set_disposition(signal_number, on_ending_signal, SA_RESETHAND, nullptr);
  }
}

SignalWhile::SignalWhile(int signal_number, void (*disposition)(int))
    : signal_number_(signal_number) {
  set_disposition(signal_number_, disposition, 0, &saved_);
}

SignalWhile::~SignalWhile() { sigaction(signal_number_, &saved_, nullptr); }

void add_child_default_signals(sigset_t& signals) {
  for (int signal_number :
       {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ, SIGCHLD}) {
    sigaddset(&signals, signal_number);
  }
}

void set_disposition(int signal_number, void (*disposition)(int), int flags,
                     struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = disposition;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, previous);
}

}  // namespace posix
