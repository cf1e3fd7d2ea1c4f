#include "convert/app/shell_escape.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "posix/signals.h"
#include "textui/screen.h"
#include "textui/services.h"
#include "textui/utilities.h"

extern char** environ;

namespace convert {
namespace {

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

const char* base_name(const char* path) {
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/') name = c + 1;
  }
  return *name != '\0' ? name : path;
}

// Runs the program as a child with the signals a fresh program expects and
// waits for it. False when it could not be started.
bool run_child(const char* program) {
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t defaults;
  sigemptyset(&defaults);
  posix::add_child_default_signals(defaults);
  sigset_t no_mask;
  sigemptyset(&no_mask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &no_mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // Some interpreters choose what they are by the name they are called by.
  char* const arguments[] = {const_cast<char*>(base_name(program)), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, program, nullptr, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return false;

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The shell ran, whatever it answers; exit code 127 is its own failure to
  // start a program (posix_spawnp has already reported one that cannot run).
  return true;
}

}  // namespace

const char* shell_program() {
  if (const char* comspec = variable("COMSPEC")) return comspec;
  if (const char* shell = variable("SHELL")) return shell;
  return "/bin/sh";
}

void escape_to_shell() {
  textui::screen_setup();
  textui::suspend_terminal();
  std::fputs(shell_greeting, stdout);
  std::fflush(stdout);

  const bool handlers = textui::break_handlers_installed();
  if (handlers) textui::restore_break_handler();
  bool started = false;
  {
    // Ctrl-C and Ctrl-\ reach us too when the child has no job control of
    // its own: they are the child's. Ctrl-Z stops us with the child, without
    // taking the terminal back while the child still has it.
    const posix::SignalWhile interrupt(SIGINT, SIG_IGN);
    const posix::SignalWhile quit(SIGQUIT, SIG_IGN);
    const posix::SignalWhile stop(SIGTSTP, SIG_DFL);
    started = run_child(shell_program());
  }
  if (handlers) textui::install_break_handlers();
  textui::resume_terminal();
  if (!started) textui::beep();
}

}  // namespace convert
