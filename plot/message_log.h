// plot's message log: the last 24 messages of the run, the messages window
// that shows them, and row 24 with the status text or the key help line.
#pragma once

#include <cstdint>

namespace plot {

struct ScreenSession;

constexpr int log_entries = 24;
constexpr int log_text_max = 80;

// The last 24 messages of the run. New messages go to the entry after the
// newest, wrapping from 23 to 0.
struct MessageLog {
  char entries[log_entries][log_text_max + 1];
  uint8_t newest;
};

inline constexpr const char* key_help_line =
    "Esc=Quit,F1=Send,F3=Main,F9=Help,PgUp=Messages,Ctrl-Break=Abort";

// Logs a message, and shows it at the bottom of the window when one is open.
void log_message(ScreenSession& session, const char* text);
// Opens the messages window from `top` to row 23 and fills it from the log.
void messages_window(ScreenSession& session, int top);
// The status text (null clears it and brings back the key help line).
void set_status_text(ScreenSession& session, const char* text);
// Row 24: the status text, or the key help line when there is none.
void show_status_line(ScreenSession& session);
// plot's display of a question: on row 24 like a status text.
void show_question(const char* text);

// Routes the library's messages, status texts and questions into this
// session's log and status line, and makes it the active session.
void use_message_log(ScreenSession& session);

}  // namespace plot
