/*
 * Calls the hooks a program may leave unset: a missing key handler answers 0, a missing key reader
 * falls back to get_key, and other missing routines are skipped.
 */
#include "textui/application.h"

#include "textui/keyboard.h"
#include "textui/ui_state.h"

namespace textui {

int call_key_handler() {
  const KeyHandler handler = ui_state.hooks.global_key_handler;
  return handler ? handler() : 0;
}

void call_key_line() {
  if (ui_state.hooks.key_line_routine) ui_state.hooks.key_line_routine();
}

void call_idle() {
  if (ui_state.hooks.idle_routine) ui_state.hooks.idle_routine();
}

std::uint16_t read_program_key() {
  const KeyReader reader = ui_state.hooks.program_key_reader;
  return reader ? reader() : get_key();
}

}  // namespace textui
