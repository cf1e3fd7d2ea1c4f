#include "plot/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "plot/plot_session.h"
#include "posix/file_names.h"

namespace plot {

namespace {

constexpr const char* aborted_text = "Aborted...";
constexpr const char* line_error_text = "\aCommunication error...Aborted";
// How long one sleep lasts while the plotter holds us with XOFF.
constexpr int paused_wait_ms = 50;

// Straight to the session's host: the log on the screen, the output of a
// batch run.
void say(PlotSession& session, const char* text) { session.host->post_message(text); }

int report_cant_read(PlotSession& session, const char* name) {
  post_message(*session.host, "\aCan't read file '%s'", name);
  return 0;
}

void close_open_file(PlotSession& session) {
  if (session.transmission.file >= 0) close(session.transmission.file);
  session.transmission.file = -1;
}

// Up to a chunk of the open file: the byte count, 0 at its end, -1 when the
// read failed.
int read_chunk(PlotSession& session) {
  for (;;) {
    ssize_t got = read(session.transmission.file, session.transmission.chunk,
                       sizeof session.transmission.chunk);
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

// Sends chunk by chunk through `send`, which takes a run of bytes and
// returns 0 once it has logged why it stopped. `break_each_chunk`: look for
// Ctrl-Break before each chunk.
template <typename SendBytes>
int send_chunks(PlotSession& session, SendBytes send, bool break_each_chunk) {
  for (;;) {
    int length = read_chunk(session);
    if (length < 0) return report_cant_read(session, session.transmission.file_name);
    if (length == 0) return 1;
    if (break_each_chunk && session.host->poll_break()) {
      say(session, aborted_text);
      return 0;
    }
    show_progress(session);
    if (!send(session.transmission.chunk, length)) return 0;
  }
}

}  // namespace

int64_t monotonic_seconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec);
}

char* make_env_file_name(char* env_name, size_t size, const char* name) {
  // Only the file's own name takes the extension: a dot in a directory
  // name ("../boards/ABC.PLT") is not where the extension starts.
  const char* slash = std::strrchr(name, '/');
  size_t directory = slash != nullptr ? static_cast<size_t>(slash - name) + 1 : 0;
  if (directory >= size) directory = size - 1;
  std::memcpy(env_name, name, directory);
  posix::make_file_name(env_name + directory, name + directory, "env", size - directory);
  return env_name;
}

int transmit_file(PlotSession& session, const char* name) {
  int64_t start = session.clock();
  bool go_on = true;
  if (session.settings.env_choice & 1) {
    make_env_file_name(session.transmission.env_file_name,
                       sizeof session.transmission.env_file_name, name);
    go_on =
        open_for_sending(session, session.transmission.env_file_name) && send_open_file(session);
    if (go_on)
      post_message(*session.host, "Environment file '%s' transmitted",
                   session.transmission.env_file_name);
    close_open_file(session);
  }
  bool sent = go_on && open_for_sending(session, name) && send_open_file(session);
  if (sent) {
    post_message(*session.host, "File '%s' transmitted: %ld characters", name,
                 static_cast<long>(session.transmission.sent_count));
  }
  close_open_file(session);
  session.host->post_status(nullptr);
  int64_t elapsed = session.clock() - start;
  if (elapsed > 15) {
    post_message(*session.host, "\x06(%02d:%02d:%02d)", static_cast<int>(elapsed / 3600),
                 static_cast<int>(elapsed / 60 % 60), static_cast<int>(elapsed % 60));
  }
  return sent ? 1 : 0;
}

int open_for_sending(PlotSession& session, const char* name) {
  close_open_file(session);
  // Never blocks: a FIFO without a writer opens at once and is refused
  // below, like any other file that is not a plain file.
  int file = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (file < 0 || fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (file >= 0) close(file);
    return report_cant_read(session, name);
  }
  Transmission& transmission = session.transmission;
  transmission.file = file;
  transmission.file_name = name;
  transmission.file_length = static_cast<int64_t>(info.st_size);
  return 1;
}

namespace {

// 1 when the port took the byte; otherwise logs why not and gives 0.
int sent_or_logged(PlotSession& session, PutResult result) {
  if (result == PutResult::sent) return 1;
  say(session, result == PutResult::aborted ? aborted_text : line_error_text);
  return 0;
}

}  // namespace

int send_open_file(PlotSession& session) {
  session.transmission.sent_count = 0;
  if (session.parallel_ready) {
    // lpt_put looks for Ctrl-Break only while the plotter is busy; a plotter
    // that is never busy must not make the transfer unstoppable.
    return send_chunks(
        session,
        [&session](const unsigned char* bytes, int length) {
          for (int i = 0; i < length; ++i) {
            if (!sent_or_logged(session, lpt_put(session.parallel, bytes[i]))) return 0;
            ++session.transmission.sent_count;
          }
          return 1;
        },
        true);
  }
  if (session.serial.serial_ready) {
    // Sent means on the line: the file is not done while its last bytes
    // still wait to go out.
    auto send = [&session](const unsigned char* bytes, int length) {
      return serial_send(session, bytes, length);
    };
    return send_chunks(session, send, false) && sent_or_logged(session, uart_drain(session.serial));
  }
  say(session, "\aError: No data port available");
  return 0;
}

int serial_send(PlotSession& session, const unsigned char* bytes, int length) {
  SerialPort& port = session.serial;
  if (session.host->poll_break()) {
    say(session, aborted_text);
    return 0;
  }
  while (length > 0) {
    unsigned char received = 0;
    PollResult result = uart_poll(port, &received);
    if (result == PollResult::nothing && port.xoff_received == 0) {
      int room = uart_await_room(port);
      if (room > 0) {
        // What the lead allows goes in one write: the plotter's XOFF is
        // looked for before each such run.
        int written = 0;
        if (!sent_or_logged(session, uart_write(port, bytes, std::min(room, length), &written)))
          return 0;
        bytes += written;
        length -= written;
        session.transmission.sent_count += written;
        continue;
      }
      if (room < 0) {
        say(session, line_error_text);
        return 0;
      }
      // The line caught up meanwhile: look again before the bytes go.
      if (session.host->poll_break()) {
        say(session, aborted_text);
        return 0;
      }
      continue;
    }
    if (result == PollResult::line_error) {
      say(session, line_error_text);
      return 0;
    }
    if (result == PollResult::byte) {
      if (received == xoff_char) {
        port.xoff_received = 1;
        show_progress(session);
      } else if (received == xon_char) {
        port.xoff_received = 0;
      }
    }
    if (port.xoff_received && session.host->poll_break()) {
      say(session, aborted_text);
      port.xoff_received = 0;
      return 0;
    }
    // Paused with nothing received: sleep until the plotter speaks.
    if (result == PollResult::nothing) uart_wait_input(port, paused_wait_ms);
  }
  return 1;
}

void show_progress(PlotSession& session) {
  const Transmission& transmission = session.transmission;
  int64_t percent =
      transmission.file_length > 0 ? transmission.sent_count * 100 / transmission.file_length : 0;
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(percent));
  session.host->post_status(text);
}

}  // namespace plot
