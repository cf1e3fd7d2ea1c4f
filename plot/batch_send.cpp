#include "plot/batch_send.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "plot/plot_session.h"
#include "plot/port_setup.h"
#include "textui/messages.h"
#include "posix/signals.h"
#include "textui/ui_state.h"

namespace plot {

namespace {

// The progress line is taken away before anything else is printed.
void clear_progress() {
  if (!session.progress_shown) return;
  std::fputs("\r     \r", stderr);
  session.progress_shown = false;
}

// Without the screen a leading tone byte only says what kind of message it is.
void print_message(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  bool error = text[0] == '\a';
  if (text[0] == '\a' || text[0] == '\x06') ++text;
  clear_progress();
  std::FILE* out = error ? stderr : stdout;
  std::fprintf(out, "%s\n", text);
  std::fflush(out);
}

void print_progress(const char* text) {
  if (text == nullptr) {
    clear_progress();
    return;
  }
  std::fprintf(stderr, "\r%s", text);
  std::fflush(stderr);
  session.progress_shown = true;
}

void no_progress(const char*) {}

}  // namespace

int run_batch(const CommandLine& line) {
  posix::install_break_signal();
  textui::ui_state.messages.routes.message_routine = print_message;
  textui::ui_state.messages.routes.status_routine = isatty(STDERR_FILENO) ? print_progress : no_progress;
  session.host = &break_flag_host();
  session.serial.poll_break = poll_session_break;
  session.parallel.poll_break = poll_session_break;
  mend_settings(session.settings);
  std::string error;
  if (!apply_command_line(line, session.settings, &error)) return usage_error(error);
  session.stop_bits = static_cast<uint8_t>(line.stop_bits);
  set_up_port();
  int sent = transmit_file(line.file.c_str());
  posix::restore_break_signal();
  return sent ? 0 : 1;
}

}  // namespace plot
