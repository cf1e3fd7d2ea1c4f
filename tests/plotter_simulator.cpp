// A photoplotter on a pseudo-terminal, for running plot in a real terminal:
//
//   plotter_simulator LINK OUTPUT [--baud N] [--hold-after N RELEASE]
//
// Makes LINK a symbolic link to its serial device (for PLOT_COM1=LINK),
// appends every character received to OUTPUT, and runs until SIGTERM.
// With --hold-after it pauses the sender with XOFF after N characters and
// sends XON once the file RELEASE exists. Whenever it sends XOFF it writes
// the count received so far into OUTPUT.xoff.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plot/ports/pty_plotter.h"

namespace {

volatile std::sig_atomic_t stopping = 0;
extern "C" void on_stop(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: plotter_simulator LINK OUTPUT [--baud N] [--hold-after N RELEASE]\n");
    return 2;
  }
  plot::PlotterBehaviour behaviour;
  std::string release;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--baud") == 0 && i + 1 < argc) {
      behaviour.baud = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--hold-after") == 0 && i + 2 < argc) {
      behaviour.hold_after = std::atol(argv[++i]);
      release = argv[++i];
      behaviour.release = [&release] { return access(release.c_str(), F_OK) == 0; };
    } else {
      std::fprintf(stderr, "plotter_simulator: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::signal(SIGTERM, on_stop);
  std::signal(SIGHUP, on_stop);

  plot::PtyPlotter plotter(behaviour);
  const std::string xoff_file = std::string(argv[2]) + ".xoff";
  plotter.on_xoff = [&xoff_file](long received) {
    const std::string temporary = xoff_file + ".new";
    if (std::FILE* out = std::fopen(temporary.c_str(), "w")) {
      std::fprintf(out, "%ld\n", received);
      std::fclose(out);
      std::rename(temporary.c_str(), xoff_file.c_str());
    }
  };
  if (!plotter.ready()) {
    std::fprintf(stderr, "plotter_simulator: no pseudo-terminal\n");
    return 1;
  }
  std::FILE* output = std::fopen(argv[2], "ab");
  if (output == nullptr) {
    std::fprintf(stderr, "plotter_simulator: cannot write %s\n", argv[2]);
    return 1;
  }
  // The link appears last: once it is there, the plotter is listening.
  std::string temporary = std::string(argv[1]) + ".new";
  unlink(temporary.c_str());
  if (symlink(plotter.device().c_str(), temporary.c_str()) != 0 ||
      rename(temporary.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "plotter_simulator: cannot make %s\n", argv[1]);
    return 1;
  }
  plotter.run([] { return stopping == 0; },
              [output](const char* bytes, std::size_t size) {
                std::fwrite(bytes, 1, size, output);
                std::fflush(output);
              });
  std::fclose(output);
  unlink(argv[1]);
  return 0;
}
