// plot: sends a plot file to a photoplotter over a serial or parallel port.

#include <cstdio>

#include "plot/batch_send.h"
#include "plot/command_line.h"
#include "plot/screen_program.h"
#include "posix/program_name.h"

// Names the program before anything prints, turns the arguments into one action and carries it
// out. Version and help return 0, a wrong command line and a batch send return their function's
// result, and the screen action leaves the switch for the transmitter.
int main(int argc, char** argv) {
  posix::set_program_name(argc > 0 ? argv[0] : nullptr, "plot");
  const plot::CommandLine line = plot::parse_command_line(argc, argv);
  switch (line.action) {
    case plot::CommandLine::Action::version:
      std::printf("%s %s\n", posix::program_name(), PHOTOPLOT_VERSION);
      return 0;
    case plot::CommandLine::Action::help: plot::print_usage(stdout); return 0;
    case plot::CommandLine::Action::wrong: return plot::usage_error(line.error);
    case plot::CommandLine::Action::batch: return plot::run_batch(line);
    case plot::CommandLine::Action::screen: break;
  }
  plot::run_transmitter();
}
