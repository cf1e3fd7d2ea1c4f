#include "plot/batch_send.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "plot/plot_session.h"
#include "plot/port_setup.h"
#include "posix/signals.h"
#include "posix/text.h"

namespace plot {

namespace {

// A send without the screen: messages on standard output (errors, which
// beep, on standard error) and the progress on standard error when it is a
// terminal; Ctrl-C is the program's break flag.
class BatchHost final : public TransmissionHost {
 public:
  explicit BatchHost(bool show_progress) : show_progress_(show_progress) {}

  // Without the screen a leading tone byte only says what kind of message it is.
  void post_message(const char* text) override {
    if (text == nullptr || text[0] == '\0') return;
    bool error = text[0] == '\a';
    text = posix::without_tone(text);
    clear_progress();
    std::FILE* out = error ? stderr : stdout;
    std::fprintf(out, "%s\n", text);
    std::fflush(out);
  }

  void post_status(const char* text) override {
    if (!show_progress_) return;
    if (text == nullptr) {
      clear_progress();
      return;
    }
    std::fprintf(stderr, "\r%s", text);
    std::fflush(stderr);
    progress_shown_ = true;
  }

  bool poll_break() override { return posix::take_break(); }

 private:
  // The progress line is taken away before anything else is printed.
  void clear_progress() {
    if (!progress_shown_) return;
    std::fputs("\r     \r", stderr);
    progress_shown_ = false;
  }

  bool show_progress_;
  bool progress_shown_ = false;  // the progress stands on standard error
};

// How the ports look for Ctrl-C while they wait on a device.
int take_break() { return posix::take_break() ? 1 : 0; }

}  // namespace

int run_batch(const CommandLine& line) {
  posix::install_break_signal();
  BatchHost host(isatty(STDERR_FILENO) != 0);
  PlotSession session(host);
  session.serial.poll_break = take_break;
  session.parallel.poll_break = take_break;
  mend_settings(session.settings);
  std::string error;
  if (!apply_command_line(line, session.settings, &error)) return usage_error(error);
  session.stop_bits = static_cast<uint8_t>(line.stop_bits);
  set_up_port(session);
  int sent = transmit_file(session, line.file.c_str());
  posix::restore_break_signal();
  return sent ? 0 : 1;
}

}  // namespace plot
