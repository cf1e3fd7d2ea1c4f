// Puts the terminal back when a signal ends the program: a clean-up of
// posix/signals.h. What it needs is prepared while it is safe to prepare it;
// in the handler it only writes bytes and sets the terminal's modes.
#pragma once

#include "textui/platform/backends.h"

namespace textui::platform {

// Notes the terminal's modes as the program found them.
void note_terminal_modes();
// Puts those modes back and drops input nobody will read.
void restore_terminal_modes();

// The bytes that undo what the screen switched on (mouse reports, keypad
// mode, the alternate screen); cleared, then appended part by part.
void clear_restore_sequence();
void append_restore_sequence(const char* text);

// Registers the terminal's restore as a clean-up and installs the handlers
// of the signals that end the program (SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
// ...); signals the parent chose to ignore stay ignored. Once is enough.
void install_fatal_signal_handlers();
// While armed the screen is up: a fatal signal restores the terminal
// first, and Ctrl-\ (SIGQUIT) is ignored, as Ctrl-C is, so the screen ends
// only through the program.
void arm_terminal_restore();
void disarm_terminal_restore();

// The first display given is stopped when the program exits (std::exit on
// any way out); it must live until then.
void stop_display_at_exit(Display* display);

}  // namespace textui::platform
