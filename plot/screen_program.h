#pragma once

namespace plot {

// plot's start-up and screen loop; never returns (Esc ends the program).
[[noreturn]] void run_transmitter();

// Start-up without the screen: hooks into the library, the program's own
// file, the texts, and the port opened with its outcome logged.
void start_transmitter();

}  // namespace plot
