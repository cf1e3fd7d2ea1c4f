// Sends a file to a simulated plotter on a pseudo-terminal that reads at a
// serial line's pace and pauses the sender with XOFF/XON now and then, and
// prints how close the transfer comes to the line rate, how much CPU time
// the sender uses while it waits on the line, and how many characters
// still reach the plotter after its XOFF and after a Ctrl-C. Where those
// after an XOFF come from is counted too: what was still unread in the
// pseudo-terminal when the plotter sent it, what the sender wrote before it
// read it, and how the sender's writes and wake-ups went.
//
//   bench_plot_transmit [KILOBYTES [BAUD [XOFF_EVERY [PAUSE_MS]]]]
//   defaults:             200        19200  16384      100

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "plot/file_transfer.h"
#include "plot/message_log.h"
#include "plot/ports/pty_plotter.h"
#include "plot/ports/serial_port.h"
#include "plot/screen_session.h"
#include "plot/transmit_settings.h"
#include "tests/support/test_backends.h"
#include "textui/services.h"

namespace {

double seconds_of(clockid_t clock) {
  struct timespec now;
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The system's serial line, counted: writes, wake-ups and how late they
// came, and what the sender still wrote between the plotter's XOFF and
// reading it.
class CountedLine final : public plot::SerialLine {
 public:
  bool open(const char* path) override { return line_->open(path); }
  void close() override { line_->close(); }
  bool raise_modem_lines() override { return line_->raise_modem_lines(); }
  plot::ProgramResult program(int baud, uint8_t line_control) override {
    return line_->program(baud, line_control);
  }
  bool read_back(int* baud, uint8_t* line_control) override {
    return line_->read_back(baud, line_control);
  }
  int read(unsigned char* buffer, int size) override {
    int got = line_->read(buffer, size);
    for (int i = 0; i < got; ++i) {
      if (buffer[i] != 0x13 || xoff_at < 0) continue;
      most_written_after_xoff = std::max(most_written_after_xoff, written - xoff_written);
      latest_xoff_seen = std::max(latest_xoff_seen, seconds_of(CLOCK_MONOTONIC) - xoff_at);
      xoff_at = -1;
    }
    return got;
  }
  int write(const unsigned char* bytes, int size) override {
    int put = line_->write(bytes, size);
    ++writes;
    if (put > 0) written += put;
    return put;
  }
  int queued_output() override { return line_->queued_output(); }
  bool drain() override { return line_->drain(); }
  int64_t now_us() override { return line_->now_us(); }
  void wait(int microseconds, plot::WaitFor what) override {
    double start = seconds_of(CLOCK_MONOTONIC);
    line_->wait(microseconds, what);
    ++wake_ups;
    if ((seconds_of(CLOCK_MONOTONIC) - start) * 1e6 > microseconds + 1000) ++late_wake_ups;
  }
  // Called by the plotter as it sends XOFF.
  void xoff_sent() {
    xoff_written = written.load();
    xoff_at = seconds_of(CLOCK_MONOTONIC);
  }

  std::atomic<long> written{0};
  long writes = 0;
  long wake_ups = 0;
  long late_wake_ups = 0;
  long most_written_after_xoff = 0;
  double latest_xoff_seen = 0;

 private:
  std::unique_ptr<plot::SerialLine> line_ = plot::make_termios_line();
  std::atomic<long> xoff_written{0};
  std::atomic<double> xoff_at{-1};
};

}  // namespace

int main(int argc, char** argv) {
  const long kilobytes = argc > 1 ? std::atol(argv[1]) : 200;
  const int baud = argc > 2 ? std::atoi(argv[2]) : 19200;
  const long xoff_every = argc > 3 ? std::atol(argv[3]) : 16384;
  const int pause_ms = argc > 4 ? std::atoi(argv[4]) : 100;
  const int baud_choice = baud == 300    ? 0
                          : baud == 1200 ? 1
                          : baud == 2400 ? 2
                          : baud == 4800 ? 3
                          : baud == 9600 ? 4
                                         : 5;

  // No terminal: the library's test back-ends, plot's own message routes.
  test_support::use_test_backends();
  plot::ScreenSession session;
  plot::use_message_log(session);
  session.serial.poll_break = session.parallel.poll_break = textui::poll_break;

  char directory[] = "/tmp/plot-bench-XXXXXX";
  if (mkdtemp(directory) == nullptr) return 1;
  std::string file = std::string(directory) + "/BENCH.PLT";
  std::string contents(static_cast<size_t>(kilobytes) * 1024, '\0');
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = "X1234Y5678D01*\n"[i % 15];
  std::ofstream(file, std::ios::binary) << contents;

  plot::PlotterBehaviour behaviour;
  behaviour.baud = baud;
  behaviour.xoff_every = xoff_every;
  behaviour.pause_ms = pause_ms;
  plot::PtyPlotter plotter(behaviour);
  CountedLine counted;
  plotter.on_xoff = [&counted](long) { counted.xoff_sent(); };
  session.serial.line = &counted;
  if (!plotter.ready()) {
    std::fprintf(stderr, "bench_plot_transmit: no pseudo-terminal\n");
    return 1;
  }
  setenv("PLOT_COM1", plotter.device().c_str(), 1);
  if (plot::uart_open(session.serial, 1, baud_choice, 1, 0) != 1) {
    std::fprintf(stderr, "bench_plot_transmit: cannot open %s\n", plotter.device().c_str());
    return 1;
  }
  session.serial.serial_ready = 1;

  std::thread plotter_side([&] {
    plotter.run([&] { return plotter.received() < static_cast<long>(contents.size()); },
                [](const char*, size_t) {});
  });
  double wall_start = seconds_of(CLOCK_MONOTONIC);
  double cpu_start = seconds_of(CLOCK_THREAD_CPUTIME_ID);
  plot::transmit_file(session, file.c_str());
  double cpu_used = seconds_of(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
  plotter_side.join();
  double wall = seconds_of(CLOCK_MONOTONIC) - wall_start;

  const plot::MessageLog& log = session.log;
  double line_seconds = static_cast<double>(plotter.received()) * 10.0 / baud;
  // The time the plotter held the sender is not the line's to use.
  double line_time = plotter.busy_seconds() - plotter.paused_seconds();
  double rate_share = line_time > 0 ? line_seconds / line_time : 0;
  std::printf("sent %ld bytes at %d baud in %.1f s with %ld XOFF pauses of %d ms\n",
              plotter.received(), baud, wall, plotter.xoffs_sent(), pause_ms);
  std::printf("last message: %s\n", log.entries[log.newest]);
  std::printf("effective rate while not paused: %.1f%% of the line rate (target at least 98%%)\n",
              rate_share * 100);
  std::printf("sender CPU time: %.2f%% of the wall time (target under 2%%)\n",
              cpu_used / wall * 100);
  std::printf("most characters after an XOFF: %ld (target at most 16)\n",
              plotter.most_after_xoff());
  std::printf(
      "  at an XOFF: up to %ld characters unread in the pseudo-terminal, up to %ld written after "
      "it, "
      "seen by the sender within %.1f ms\n",
      plotter.most_unread_at_xoff(), counted.most_written_after_xoff,
      counted.latest_xoff_seen * 1000);
  std::printf(
      "  the sender: %.1f characters a write, %.0f wake-ups a second, %ld of them over a "
      "millisecond late\n",
      counted.writes > 0
          ? static_cast<double>(counted.written) / static_cast<double>(counted.writes)
          : 0.0,
      static_cast<double>(counted.wake_ups) / wall, counted.late_wake_ups);
  bool all_sent = plotter.received() == static_cast<long>(contents.size());

  // Ctrl-C a second into sending the file again.
  plot::PtyPlotter second(plot::PlotterBehaviour{baud, 0, 0, 0, nullptr});
  setenv("PLOT_COM1", second.device().c_str(), 1);
  if (plot::uart_open(session.serial, 1, baud_choice, 1, 0) != 1) return 1;
  long at_break = 0;
  std::atomic<bool> stopping{false};
  std::thread second_side([&] {
    second.run([&] { return !stopping; },
               [&](const char*, size_t) {
                 if (at_break == 0 && second.received() >= baud / 10) {
                   at_break = second.received();
                   textui::break_flag = 1;
                 }
               });
  });
  plot::transmit_file(session, file.c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stopping = true;
  second_side.join();
  std::printf("characters after Ctrl-C: %ld (target at most 16); last message: %s\n",
              second.received() - at_break, log.entries[log.newest]);

  unlink(file.c_str());
  rmdir(directory);
  return all_sent ? 0 : 1;
}
