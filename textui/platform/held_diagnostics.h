// While the full screen is up nothing may print behind it: what the program
// writes to stderr meanwhile waits in a temporary file and is copied out
// once the terminal is back.
#pragma once

namespace textui::platform {

// From now on stderr goes to the waiting file (only when it is a terminal).
void hold_diagnostics();
// stderr is the terminal again; what waited is written out.
void release_diagnostics();
// The same without stdio: for a signal handler.
void release_diagnostics_from_signal();

}  // namespace textui::platform
