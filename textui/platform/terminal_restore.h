// The one place that installs signal handlers and puts the terminal back
// when a signal ends the program. What a handler needs is prepared while it
// is safe to prepare it; the handler itself only writes bytes, sets the
// terminal's modes and re-raises.
#pragma once

#include <csignal>

namespace textui::platform {

// Notes the terminal's modes as the program found them.
void note_terminal_modes();
// Puts those modes back and drops input nobody will read.
void restore_terminal_modes();

// The bytes that undo what the screen switched on (mouse reports, keypad
// mode, the alternate screen); cleared, then appended part by part.
void clear_restore_sequence();
void append_restore_sequence(const char* text);

// Installs the handlers of the signals that end the program (SIGTERM,
// SIGHUP, SIGQUIT, SIGSEGV, ...); signals the parent chose to ignore stay
// ignored. Once is enough.
void install_fatal_signal_handlers();
// While armed the screen is up: a fatal signal restores the terminal
// first, and Ctrl-\ (SIGQUIT) is ignored, as Ctrl-C is, so the screen ends
// only through the program.
void arm_terminal_restore();
void disarm_terminal_restore();

// SIGINT (Ctrl-C, Ctrl-Break) calls on_break; restore_break_signal puts back
// what was there before.
void install_break_signal(void (*on_break)(int));
void restore_break_signal();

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

}  // namespace textui::platform
