// Messages, the status text, questions and the file-name helpers, with
// the routes that each program plugs its own display into.
#pragma once

#include <cstddef>
#include <cstdint>

#include "posix/file_names.h"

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

using TextRoutine = void (*)(const char* text);
using RestoreRoutine = void (*)();
using AnswerRoutine = int (*)(const char* question);

// Routes. Defaults are the screen's message line: show_message_line,
// set_prompt_text, show_prompt and refresh_prompt. (These, the two lines and
// messages_mode are views of ui_state's members: ui_state.h.)
extern TextRoutine& message_routine;
extern TextRoutine& status_routine;
extern TextRoutine& prompt_display;   // shows the question of ask_key
extern RestoreRoutine& prompt_restore;  // after the answer (null: nothing)
// When set, ask_key takes its answer (a key code) from here instead of
// reading a key: the command line answers questions from its flags.
extern AnswerRoutine& answer_routine;
// Puts all routes back to their defaults.
void reset_message_routes();

// The message line: row 23, above the key line. A program with a display
// of its own (a message log, standard error) plugs that into the routes.
extern char (&pending_message)[message_max + 1];
extern char (&prompt_text)[message_max + 1];
const char* take_tone_prefix(const char* text);
void draw_message_line(const char* text, int role);
void show_message_line(const char* text);
void refresh_message_line();
void set_prompt_text(const char* text);
void show_prompt(const char* text);
void refresh_prompt();

// 1 while an application's messages window is on the screen.
extern std::uint8_t& messages_mode;

// Shows the question, reads one key and returns its character in upper case.
int ask_key(const char* text);
int ask_yes_no_format(const char* format, const char* text);
int ask_yes_no(const char* text);
int ask_yes_no_quiet(const char* text);
int ask_not_yes(const char* text);
int ask_continue(const char* text);
int ask_ignore(const char* text);
int ask_are_you_sure();

int report_cant(const char* verb, const char* name);
int report_cant_read(const char* name);
int report_cant_write(const char* name);
void show_error(const char* text);

// Names built from a base and an extension: posix/file_names.h.
using posix::make_file_name;
using posix::set_extension;

}  // namespace textui
