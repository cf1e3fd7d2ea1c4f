// convert: the command line picks the mode; everything else lives in the
// modes themselves.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/app/convert_program.h"
#include "convert/batch/batch.h"
#include "convert/batch/command_line.h"
#include "posix/program_name.h"

int main(int argc, char** argv) {
  // Done first, ahead of reading the arguments, so the name is set before usage_error can be
  // reached.
  posix::set_program_name(argc > 0 ? argv[0] : nullptr, "convert");
  std::string error;
  // Receives the arguments without the program's name; error carries the reason to the "wrong"
  // case below.
  const convert::Invocation invocation =
      convert::read_invocation(std::vector<std::string>(argv + 1, argv + argc), error);
  switch (invocation.mode) {
    case convert::Invocation::Mode::help:
      convert::print_usage(stdout);
      return convert::batch_success;
    case convert::Invocation::Mode::version:
      convert::print_version();
      return convert::batch_success;
    case convert::Invocation::Mode::wrong: return convert::usage_error(error);
    case convert::Invocation::Mode::batch: return convert::run_batch(invocation.arguments);
    // Leaves the switch for the full-screen program below, the one mode that does not return from
    // inside it.
    case convert::Invocation::Mode::screen: break;
  }
  // Hands over the first argument, or null when there is none.
  convert::run_convert_program(invocation.arguments.empty() ? nullptr
                                                            : invocation.arguments[0].c_str());
}
