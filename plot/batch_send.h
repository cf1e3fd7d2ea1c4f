// plot --batch: one file sent from a script, without the screen.
#pragma once

#include "plot/command_line.h"

namespace plot {

// plot --batch: sends one file with the saved settings and the command
// line's changes, printing the messages of the log (errors on standard
// error) and, when standard error is a terminal, the progress. Ctrl-C
// aborts. The exit status: 0 sent, 1 an error or abort, 2 a wrong command line.
int run_batch(const CommandLine& line);

}  // namespace plot
