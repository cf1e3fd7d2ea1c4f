// Messages, the status text and questions, with the routes that each
// program plugs its own display into.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textui {

constexpr int message_max = 80;

// Each formats printf-style, cuts to 80 characters and returns the text
// (a library buffer, valid until the next call of the same entry point).
// post_message and post_status hand their route the whole text: a screen
// route cuts it to its line, a batch run prints it all.
char* format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* post_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A null format hands null to the status routine (clears the status).
char* post_status(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The status as it is, not a format; null clears it.
void post_status_text(const char* text);

using TextRoutine = void (*)(const char* text);
using RestoreRoutine = void (*)();
using AnswerRoutine = int (*)(const char* question);

// Where messages, the status and questions go (ui_state.messages.routes).
// The library sends them nowhere until a program plugs its display in.
struct MessageRoutes {
  TextRoutine message_routine = nullptr;
  TextRoutine status_routine = nullptr;
  TextRoutine prompt_display = nullptr;     // shows the question of ask_key
  RestoreRoutine prompt_restore = nullptr;  // after the answer (null: nothing)
  // When set, ask_key takes its answer (a key code) from here instead of
  // reading a key: the command line answers questions from its flags.
  AnswerRoutine answer_routine = nullptr;
};
// Puts all routes back to none.
void reset_message_routes();

// The message line: row 23, above the key line, and the routes that show
// messages, the status and questions there. A program with a display of its
// own (a message log, standard error) plugs that into the routes instead.
// The line's texts are ui_state.messages.pending_message and prompt_text.
MessageRoutes message_line_routes();
const char* take_tone_prefix(const char* text);
void draw_message_line(const char* text, int role);
void show_message_line(const char* text);
void refresh_message_line();
void set_prompt_text(const char* text);
void show_prompt(const char* text);
void refresh_prompt();

// Shows the question, reads one key and returns its character in upper case.
int ask_key(const char* text);
// Asks the question the format makes of the text; true when the answer is Y.
bool answered_yes_format(const char* format, const char* text);
// "text?(Y/N): " with a beep; true for Y.
bool answered_yes(const char* text);
// The same without the beep.
bool answered_yes_quiet(const char* text);
// The same question as answered_yes; true for any answer but Y.
bool answered_not_yes(const char* text);
// "text. Continue?(Y/N): ", "text. Ignore?(Y/N): ", "Are you sure?(Y/N): ":
// true for Y.
bool ask_continue(const char* text);
bool ask_ignore(const char* text);
bool ask_are_you_sure();

int report_cant(const char* verb, const char* name);
int report_cant_read(const char* name);
int report_cant_write(const char* name);
void show_error(const char* text);

}  // namespace textui
