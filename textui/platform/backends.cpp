#include "textui/platform/backends.h"

#include <optional>

#include "textui/platform/terminal.h"

namespace textui::platform {

namespace {

// The back-ends in use, and the terminal's own once they were first needed.
// Global, not in UiState: a fresh UiState (a test's) keeps the back-ends a
// test installed, and the terminal's live until exit has stopped the display.
struct InstalledBackends {
  Backends in_use;
  std::optional<TerminalBackends> terminal;
};
constinit InstalledBackends installed;

void install_terminal() {
  if (!installed.terminal) installed.terminal.emplace(&installed.in_use.mouse);
  install_terminal_backends(installed.in_use, *installed.terminal);
}

}  // namespace

Backends& backends() {
  if (!installed.in_use.display) install_terminal();
  return installed.in_use;
}

void use_terminal_backends() {
  installed.in_use.testing = false;
  installed.in_use.end_program = nullptr;
  install_terminal();
}

}  // namespace textui::platform
