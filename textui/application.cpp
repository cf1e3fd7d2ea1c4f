#include "textui/application.h"

#include "textui/keyboard.h"

namespace textui {

KeyHandler global_key_handler = nullptr;
Routine key_line_routine = nullptr;
Routine idle_routine = nullptr;
KeyReader program_key_reader = get_key;

int call_key_handler() { return global_key_handler ? global_key_handler() : 0; }

void call_key_line() {
    if (key_line_routine) key_line_routine();
}

void call_idle() {
    if (idle_routine) idle_routine();
}

std::uint16_t read_program_key() { return program_key_reader ? program_key_reader() : get_key(); }

}  // namespace textui
