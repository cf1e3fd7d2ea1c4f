// The routines each program hands to the library, set once at start-up.
#pragma once

#include <cstdint>

namespace textui {

using KeyHandler = int (*)();
using Routine = void (*)();
using KeyReader = std::uint16_t (*)();

// Called after every field or key; non-zero ends the screen. Null: 0.
extern KeyHandler global_key_handler;
// Draws the key summary on row 24. Null: nothing.
extern Routine key_line_routine;
// Called by get_key while no input waits. Null: nothing.
extern Routine idle_routine;
// The program's key reader: get_key (the default) or read_key.
extern KeyReader program_key_reader;

int call_key_handler();
void call_key_line();
void call_idle();
// Reads a key through the program's key reader; forms, help viewer,
// questions and list box read every key through this.
std::uint16_t read_program_key();

}  // namespace textui
