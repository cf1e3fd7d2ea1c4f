// Sends a file to a simulated plotter on a pseudo-terminal that reads at a
// serial line's pace and pauses the sender with XOFF/XON now and then, and
// prints how close the transfer comes to the line rate, how much CPU time
// the sender uses while it waits on the line, and how many characters
// still reach the plotter after its XOFF and after a Ctrl-C.
//
//   bench_plot_transmit [KILOBYTES [BAUD [XOFF_EVERY [PAUSE_MS]]]]
//   defaults:             200        19200  16384      100

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "plot/message_log.h"
#include "plot/plot_session.h"
#include "plot/ports/pty_plotter.h"
#include "plot/ports/serial_port.h"
#include "plot/transmission.h"
#include "plot/transmit_settings.h"
#include "textui/services.h"
#include "textui/testing/test_backends.h"

namespace {

double seconds_of(clockid_t clock) {
  struct timespec now;
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const long kilobytes = argc > 1 ? std::atol(argv[1]) : 200;
  const int baud = argc > 2 ? std::atoi(argv[2]) : 19200;
  const long xoff_every = argc > 3 ? std::atol(argv[3]) : 16384;
  const int pause_ms = argc > 4 ? std::atoi(argv[4]) : 100;
  const int baud_choice = baud == 300 ? 0 : baud == 1200 ? 1 : baud == 2400 ? 2 : baud == 4800 ? 3 : baud == 9600 ? 4 : 5;

  // No terminal: the library's test back-ends, plot's own message routes.
  textui::testing::use_test_backends();
  plot::use_message_log();
  plot::session.serial.poll_break = plot::session.parallel.poll_break = textui::poll_break;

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
  if (!plotter.ready()) {
    std::fprintf(stderr, "bench_plot_transmit: no pseudo-terminal\n");
    return 1;
  }
  setenv("PLOT_COM1", plotter.device().c_str(), 1);
  if (plot::uart_open(plot::session.serial, 1, baud_choice, 1, 0) != 1) {
    std::fprintf(stderr, "bench_plot_transmit: cannot open %s\n", plotter.device().c_str());
    return 1;
  }
  plot::session.serial.serial_ready = 1;

  std::thread plotter_side([&] {
    plotter.run([&] { return plotter.received() < static_cast<long>(contents.size()); },
                [](const char*, size_t) {});
  });
  double wall_start = seconds_of(CLOCK_MONOTONIC);
  double cpu_start = seconds_of(CLOCK_THREAD_CPUTIME_ID);
  plot::transmit_file(file.c_str());
  double cpu_used = seconds_of(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
  plotter_side.join();
  double wall = seconds_of(CLOCK_MONOTONIC) - wall_start;

  const plot::MessageLog& log = plot::session.log;
  double line_seconds = static_cast<double>(plotter.received()) * 10.0 / baud;
  // The time the plotter held the sender is not the line's to use.
  double line_time = plotter.busy_seconds() - plotter.paused_seconds();
  double rate_share = line_time > 0 ? line_seconds / line_time : 0;
  std::printf("sent %ld bytes at %d baud in %.1f s with %ld XOFF pauses of %d ms\n", plotter.received(), baud, wall,
              plotter.xoffs_sent(), pause_ms);
  std::printf("last message: %s\n", log.entries[log.newest]);
  std::printf("effective rate while not paused: %.1f%% of the line rate (target at least 98%%)\n", rate_share * 100);
  std::printf("sender CPU time: %.2f%% of the wall time (target under 2%%)\n", cpu_used / wall * 100);
  std::printf("most characters after an XOFF: %ld (target at most 16)\n", plotter.most_after_xoff());
  bool all_sent = plotter.received() == static_cast<long>(contents.size());

  // Ctrl-C a second into sending the file again.
  plot::PtyPlotter second(plot::PlotterBehaviour{baud, 0, 0, 0, nullptr});
  setenv("PLOT_COM1", second.device().c_str(), 1);
  if (plot::uart_open(plot::session.serial, 1, baud_choice, 1, 0) != 1) return 1;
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
  plot::transmit_file(file.c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stopping = true;
  second_side.join();
  std::printf("characters after Ctrl-C: %ld (target at most 16); last message: %s\n", second.received() - at_break,
              log.entries[log.newest]);

  unlink(file.c_str());
  rmdir(directory);
  return all_sent ? 0 : 1;
}
