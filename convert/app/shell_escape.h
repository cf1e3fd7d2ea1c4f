// Ctrl-Enter: the command interpreter as a child, with the terminal in its
// normal mode, until the user leaves it; then the full screen comes back.
#pragma once

namespace convert {

inline constexpr const char* shell_greeting =
    "Type 'EXIT' to quit MS-DOS and return to your program\n";

// The interpreter to start: COMSPEC, else SHELL, else /bin/sh.
const char* shell_program();

void escape_to_shell();

}  // namespace convert
