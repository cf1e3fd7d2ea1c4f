// plot: sends a plot file to a photoplotter over a serial or parallel port.

#include <cstdio>

#include "plot/batch_send.h"
#include "plot/command_line.h"
#include "plot/transmitter.h"

int main(int argc, char** argv) {
  const plot::CommandLine line = plot::parse_command_line(argc, argv);
  switch (line.action) {
    case plot::CommandLine::Action::version:
      std::printf("plot %s\n", PHOTOPLOT_VERSION);
      return 0;
    case plot::CommandLine::Action::help:
      plot::print_usage(stdout);
      return 0;
    case plot::CommandLine::Action::wrong:
      std::fprintf(stderr, "plot: %s\nTry 'plot --help' for the options.\n", line.error.c_str());
      return 2;
    case plot::CommandLine::Action::batch:
      return plot::run_batch(line);
    case plot::CommandLine::Action::screen:
      break;
  }
  plot::run_transmitter();
}
