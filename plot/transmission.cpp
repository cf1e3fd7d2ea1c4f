#include "plot/transmission.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "plot/message_log.h"
#include "plot/ports/parallel_port.h"
#include "plot/ports/serial_port.h"
#include "plot/transmit_settings.h"
#include "textui/messages.h"
#include "textui/services.h"

namespace plot {

Transmission transmission;

namespace {

constexpr const char* aborted_text = "Aborted...";
constexpr const char* line_error_text = "\aCommunication error...Aborted";
// How long one sleep lasts while the plotter holds us with XOFF.
constexpr int paused_wait_ms = 50;

int64_t monotonic_seconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec);
}

void close_open_file() {
  if (transmission.file >= 0) close(transmission.file);
  transmission.file = -1;
}

// Up to a chunk of the open file: the byte count, 0 at its end, -1 when the
// read failed.
int read_chunk() {
  for (;;) {
    ssize_t got = read(transmission.file, transmission.chunk, sizeof transmission.chunk);
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

// Sends chunk by chunk through `send`, which returns 0 once it has logged why
// it stopped. `break_each_chunk`: look for Ctrl-Break before each chunk.
template <typename SendByte>
int send_chunks(SendByte send, bool break_each_chunk) {
  for (;;) {
    int length = read_chunk();
    if (length < 0) return textui::report_cant_read(transmission.file_name);
    if (length == 0) return 1;
    if (break_each_chunk && textui::poll_break()) {
      log_message(aborted_text);
      return 0;
    }
    show_progress();
    for (int i = 0; i < length; ++i) {
      if (!send(transmission.chunk[i])) return 0;
    }
  }
}

}  // namespace

int64_t (*transmit_clock)() = monotonic_seconds;

char* make_env_file_name(char* env_name, size_t size, const char* name) {
  // Only the file's own name takes the extension: a dot in a directory
  // name ("../boards/ABC.PLT") is not where the extension starts.
  const char* slash = std::strrchr(name, '/');
  size_t directory = slash != nullptr ? static_cast<size_t>(slash - name) + 1 : 0;
  if (directory >= size) directory = size - 1;
  std::memcpy(env_name, name, directory);
  textui::make_file_name(env_name + directory, name + directory, "env", size - directory);
  return env_name;
}

void transmit_file(const char* name) {
  int64_t start = transmit_clock();
  bool go_on = true;
  if (transmit_settings.env_choice & 1) {
    make_env_file_name(transmission.env_file_name, sizeof transmission.env_file_name, name);
    go_on = open_for_sending(transmission.env_file_name) && send_open_file();
    if (go_on) textui::post_message("Environment file '%s' transmitted", transmission.env_file_name);
    close_open_file();
  }
  if (go_on && open_for_sending(name) && send_open_file()) {
    textui::post_message("File '%s' transmitted: %ld characters", name, static_cast<long>(transmission.sent_count));
  }
  close_open_file();
  textui::post_status(nullptr);
  int64_t elapsed = transmit_clock() - start;
  if (elapsed > 15) {
    textui::post_message("\x06(%02d:%02d:%02d)", static_cast<int>(elapsed / 3600),
                         static_cast<int>(elapsed / 60 % 60), static_cast<int>(elapsed % 60));
  }
}

int open_for_sending(const char* name) {
  close_open_file();
  int file = open(name, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (file < 0 || fstat(file, &info) != 0) {
    if (file >= 0) close(file);
    return textui::report_cant_read(name);
  }
  transmission.file = file;
  transmission.file_name = name;
  transmission.file_length = static_cast<int64_t>(info.st_size);
  return 1;
}

int send_open_file() {
  transmission.sent_count = 0;
  if (parallel_ready) {
    // lpt_put looks for Ctrl-Break only while the plotter is busy; a plotter
    // that is never busy must not make the transfer unstoppable.
    return send_chunks([](unsigned char byte) {
      int result = lpt_put(byte);
      if (result == 2) log_message(aborted_text);
      if (result == 1) log_message(line_error_text);
      if (result != 0) return 0;
      ++transmission.sent_count;
      return 1;
    }, true);
  }
  if (serial_port.serial_ready) return send_chunks(serial_send_byte, false);
  textui::show_error("No data port available");
  return 0;
}

int serial_send_byte(unsigned char byte) {
  SerialPort& port = serial_port;
  if (textui::poll_break()) {
    log_message(aborted_text);
    return 0;
  }
  for (;;) {
    unsigned char received = 0;
    int result = uart_poll(&received);
    if (result == 0 && port.xoff_received == 0) {
      int put = uart_put(byte);
      if (put == 1) {
        ++transmission.sent_count;
        return 1;
      }
      log_message(put == 2 ? aborted_text : line_error_text);
      return 0;
    }
    if (result == 1) {
      log_message(line_error_text);
      return 0;
    }
    if (result == -1) {
      if (received == xoff_char) {
        port.xoff_received = 1;
        show_progress();
      } else if (received == xon_char) {
        port.xoff_received = 0;
      }
    }
    if (port.xoff_received && textui::poll_break()) {
      log_message(aborted_text);
      port.xoff_received = 0;
      return 0;
    }
    // Paused with nothing received: sleep until the plotter speaks.
    if (result == 0) uart_wait_input(paused_wait_ms);
  }
}

void show_progress() {
  int64_t percent = transmission.file_length > 0 ? transmission.sent_count * 100 / transmission.file_length : 0;
  textui::post_status("%3d%%", static_cast<int>(percent));
}

}  // namespace plot
