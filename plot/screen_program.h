// plot's full-screen program: its start-up and the loop that shows one
// screen after another until Esc ends it.
#pragma once

namespace plot {

struct ScreenSession;

// plot's start-up and screen loop; never returns (Esc ends the program).
[[noreturn]] void run_transmitter();

// Start-up without the screen: hooks into the library (with `session` the
// active one), the program's own file, the texts, and the port opened with
// its outcome logged.
void start_transmitter(ScreenSession& session);

}  // namespace plot
