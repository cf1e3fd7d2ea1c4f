// The routines each program hands to the library, set once at start-up in
// ui_state.hooks (ui_state.h), and their callers.
#pragma once

#include <cstdint>

namespace textui {

using KeyHandler = int (*)();
using Routine = void (*)();
using KeyReader = std::uint16_t (*)();

int call_key_handler();
void call_key_line();
void call_idle();
// Reads a key through the program's key reader; forms, help viewer,
// questions and list box read every key through this.
std::uint16_t read_program_key();

}  // namespace textui
