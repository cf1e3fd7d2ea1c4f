// Everything the library keeps from one call to the next: the last key, the
// mouse, the editing modes, the message line and the message routes. One
// object, so a fresh run (and a fresh test) is one assignment. The names
// declared in keyboard.h, form.h and messages.h are views of its members.
#pragma once

#include <cstdint>

#include "textui/form.h"
#include "textui/keyboard.h"
#include "textui/messages.h"

namespace textui {

// Where messages, the status and questions go; each program plugs its own
// display in at start-up.
struct MessageRoutes {
    TextRoutine message_routine = show_message_line;
    TextRoutine status_routine = set_prompt_text;
    TextRoutine prompt_display = show_prompt;
    RestoreRoutine prompt_restore = refresh_prompt;
    AnswerRoutine answer_routine = nullptr;
};

struct UiState {
    // keyboard.h
    std::uint16_t key_code = 0;
    MouseState mouse_state{};
    // form.h
    bool edit_mode = false;
    bool insert_mode = false;
    char edit_buffer[edit_buffer_size] = {};
    // messages.h
    char pending_message[message_max + 1] = {};
    char prompt_text[message_max + 1] = {};
    std::uint8_t messages_mode = 0;
    MessageRoutes routes{};
};

extern UiState ui_state;

}  // namespace textui
