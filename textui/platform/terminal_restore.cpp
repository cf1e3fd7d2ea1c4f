/*
 * Holds in one EndingState what is needed to give the terminal back, so that both the normal way
 * out and a fatal signal can use it. The modes and the restore bytes are gathered in advance;
 * arming makes the registered clean-up act on them, and disarming makes it do nothing.
 */
#include "textui/platform/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "posix/signals.h"
#include "posix/write_all.h"
#include "textui/platform/ending_state.h"
#include "textui/platform/held_diagnostics.h"

namespace textui::platform {

constinit EndingState ending_state;

namespace {

constexpr EndingState& emergency = ending_state;

void emergency_restore() {
  if (emergency.active) {
    // Cleared first, so that a second run of the clean-up finds nothing to do.
    emergency.active = 0;
    posix::write_all(STDOUT_FILENO, emergency.sequence, emergency.length);
    if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved_termios);
    tcflush(STDIN_FILENO, TCIFLUSH);
    release_diagnostics_from_signal();
  }
}

}  // namespace

void note_terminal_modes() {
  emergency.have_termios = tcgetattr(STDIN_FILENO, &emergency.saved_termios) == 0;
}

void restore_terminal_modes() {
  if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved_termios);
  tcflush(STDIN_FILENO, TCIFLUSH);
}

void clear_restore_sequence() { emergency.length = 0; }

void append_restore_sequence(const char* text) {
  if (!text || text == reinterpret_cast<char*>(-1)) return;
  // Padding ("$<50>" in vt100's clear) is for the library's output
  // routine: written raw it would show as text.
  std::string bytes;
  for (const char* c = text; *c != '\0'; ++c) {
    const char* end = c[0] == '$' && c[1] == '<' ? std::strchr(c, '>') : nullptr;
    if (end) {
      // Resumes after the '>': "ab$<50>c" yields "abc". A "$<" that is never closed is copied as
      // it stands.
      c = end;
    } else {
      bytes.push_back(*c);
    }
  }
  // A part that does not fit is left out whole, since half a sequence would garble the terminal.
  if (emergency.length + bytes.size() >= sizeof emergency.sequence) return;
  std::memcpy(emergency.sequence + emergency.length, bytes.data(), bytes.size());
  emergency.length += bytes.size();
}

void install_fatal_signal_handlers() {
  // First: the user sees the terminal back before anything else is done.
  posix::register_cleanup(emergency_restore);
  posix::install_ending_signal_handlers();
}

void arm_terminal_restore() {
  // Only the first arming saves; a second would record SIG_IGN as the action to put back.
  if (!emergency.quit_saved) {
    posix::set_disposition(SIGQUIT, SIG_IGN, 0, &emergency.quit_before_screen);
    emergency.quit_saved = true;
  }
  emergency.active = 1;
}

void disarm_terminal_restore() {
  emergency.active = 0;
  if (emergency.quit_saved) {
    sigaction(SIGQUIT, &emergency.quit_before_screen, nullptr);
    emergency.quit_saved = false;
  }
}

namespace {

void stop_at_exit() {
  if (ending_state.at_exit_display) ending_state.at_exit_display->stop();
}

}  // namespace

void stop_display_at_exit(Display* display) {
  if (ending_state.at_exit_display) return;
  ending_state.at_exit_display = display;
  std::atexit(stop_at_exit);
}

}  // namespace textui::platform
