// Everything the library keeps from one call to the next: the screen's
// cells and cursor, the last key and the mouse, the hooks and routes each
// program plugs in, the editing modes and the line editor, the form and the
// list box being run, the message lines. One object, so a fresh run (and a
// fresh test) is one assignment: `ui_state = UiState{}`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textui/application.h"
#include "textui/form.h"
#include "textui/keyboard.h"
#include "textui/list_box.h"
#include "textui/messages.h"
#include "textui/screen.h"

namespace textui {

// A glyph of write_unicode with the cell it was written into: a cell that
// has changed since shows its own character again.
struct UnicodeCell {
  Cell cell = 0;
  char32_t glyph = 0;
};

struct ScreenState {
  // The screen memory. Every drawing operation writes here; the presenter
  // shows it on the terminal; tests read it directly.
  Cell cells[screen_rows][screen_cols] = {};
  UnicodeCell glyphs[screen_rows][screen_cols] = {};
  // 3 colour text mode, 7 monochrome; 0xFF until screen_setup first ran.
  std::uint8_t mode = 0xFF;
  std::uint8_t attr_table[16] = {};  // indexed by the role_* constants
  std::uint16_t frame_attr = 3;      // raw attribute of box lines
  std::uint16_t separator_cell = 0x09CD;
  int cursor_row = 0;
  int cursor_col = 0;
  std::uint16_t saved_cursor = 0;  // row in the high byte
};

struct KeyboardState {
  // The code of the last input read; 0 when a mouse event gave no key.
  std::uint16_t key_code = 0;
  MouseState mouse{};
};

// The routines each program hands to the library at start-up.
struct ProgramHooks {
  // Called after every field or key; non-zero ends the screen. Null: 0.
  KeyHandler global_key_handler = nullptr;
  // Draws the key summary on row 24. Null: nothing.
  Routine key_line_routine = nullptr;
  // Called by get_key while no input waits. Null: nothing.
  Routine idle_routine = nullptr;
  // The program's key reader: get_key (the default) or read_key.
  KeyReader program_key_reader = get_key;
  // The help viewer's text with its length (it holds zero bytes).
  std::string_view help_text{};
};

struct FormState {
  // Alt-E toggles edit_mode (edit the value instead of typing over it);
  // Insert toggles insert_mode while editing. Both last for the whole run.
  bool edit_mode = false;
  bool insert_mode = false;
  // The value's text while a field is visited, and the text a line edit
  // accepted.
  char edit_buffer[edit_buffer_size] = {};
  // The form run_form is running, for draw_form.
  const FormField* fields = nullptr;
  int count = 0;
};

inline constexpr int max_line_width = 80;

struct LineEditorState {
  bool started = false;
  int pos = 0;
  int width = 1;
  int length = 0;  // after the edit finished: length without trailing blanks
  char work_line[max_line_width + 1] = {};
};

// Valid while a list box runs.
struct ListBoxState {
  ListBox* list = nullptr;
  int page = 1;
  int window_top = 0;
  bool scrollable = false;
  bool marking = false;
  int anchor = 0;
  int cell_row = 0;  // cell of the item last positioned
  int cell_col = 0;
};

struct MessageState {
  // The message line's text, emptied by get_key; the status (prompt) text.
  char pending_message[message_max + 1] = {};
  char prompt_text[message_max + 1] = {};
  // 1 while an application's messages window is on the screen.
  std::uint8_t messages_mode = 0;
  MessageRoutes routes{};
  // What format_text, post_message and post_status return.
  char format_buffer[message_max + 1] = {};
  char message_buffer[message_max + 1] = {};
  char status_buffer[message_max + 1] = {};
};

// The codes ncurses gave the terminal's extended keys (Ctrl-arrows, the
// keypad's operators), in the order of the table in terminal_keys.cpp.
inline constexpr std::size_t extended_key_count = 19;

struct TerminalInputState {
  int extended_key_codes[extended_key_count] = {};
};

struct UiState {
  ScreenState screen;
  KeyboardState keys;
  ProgramHooks hooks;
  FormState form;
  LineEditorState line;
  ListBoxState list;
  MessageState messages;
  TerminalInputState terminal;
  bool break_handlers_installed = false;
};

extern UiState ui_state;

}  // namespace textui
