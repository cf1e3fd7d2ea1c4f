/*
 * Keeps recent messages in a ring and draws them, with a status line on row 24, once a messages
 * window is open. After use_message_log has installed a session, messages, status texts and
 * questions posted through textui arrive here by its routes. Storing doesn't depend on
 * messages_mode, but drawing does: texts kept while it isn't 1 appear when messages_window fills
 * its rows or show_status_line runs.
 */
#include "plot/message_log.h"

#include <cstring>

#include "plot/screen_session.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace plot {

namespace {

constexpr int bottom_row = 23;
constexpr int status_row = 24;
constexpr int blank_attr = 7;
constexpr int role_marks = 12;  // blinking triangles around a status text
constexpr int mark_count = 4;

// The target must hold log_text_max + 1 bytes: a text of 100 characters is cut to 80 and the zero
// goes to index 80. memmove allows the text to lie inside the target.
void copy_cut(char* target, const char* text) {
  size_t length = strnlen(text, log_text_max);
  std::memmove(target, text, length);
  target[length] = '\0';
}

// Moves the window's rows up by one and blanks the bottom row.
void scroll_window_up(const ScreenSession& session) {
  // Working from the top, each row is read before it is overwritten. With the top at 23 nothing is
  // copied and only the bottom row is blanked.
  for (int row = session.window_top_row; row < bottom_row; ++row) {
    std::memcpy(textui::ui_state.screen.cells[row], textui::ui_state.screen.cells[row + 1],
                sizeof textui::ui_state.screen.cells[row]);
  }
  textui::fill_cells(bottom_row, 0, blank_attr, textui::screen_cols, ' ');
}

// A text centred on row 24 between blinking triangles.
void draw_marked_text(const char* text) {
  textui::save_cursor();
  textui::clear_row(status_row);
  // The four characters of " 40%" start at column 38, with marks in 34 to 37 and 42 to 45.
  int col = textui::centre_col(text);
  int length = static_cast<int>(strnlen(text, textui::screen_cols));
  textui::write_text(status_row, col, textui::role_heading, text);
  textui::fill_cells_role(status_row, col - mark_count, role_marks, mark_count, 0x10);
  textui::fill_cells_role(status_row, col + length, role_marks, mark_count, 0x11);
  textui::restore_cursor();
  textui::refresh_display();
}

}  // namespace

void log_message(ScreenSession& session, const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  text = textui::take_tone_prefix(text);
  if (textui::ui_state.messages.messages_mode == 1) {
    textui::save_cursor();
    scroll_window_up(session);
    textui::write_text(bottom_row, 0, textui::role_normal, text);
    textui::restore_cursor();
    textui::refresh_display();
  }
  session.log.newest = static_cast<uint8_t>((session.log.newest + 1) % log_entries);
  copy_cut(session.log.entries[session.log.newest], text);
}

void messages_window(ScreenSession& session, int top) {
  textui::ui_state.messages.messages_mode = 1;
  if (top >= 1 && top <= 22) {
    textui::clear_row(top - 1);
    textui::write_text(top - 1, 36, textui::role_highlight, "Messages");
  }
  session.window_top_row = top;
  int entry = session.log.newest;
  for (int row = bottom_row; row >= top; --row) {
    if (session.log.entries[entry][0] != '\0') {
      textui::write_text(row, 0, textui::role_normal, session.log.entries[entry]);
    }
    // Adding log_entries first makes 0 step back to 23 instead of going negative. A window from
    // row 0 visits each of the 24 entries once.
    entry = (entry + log_entries - 1) % log_entries;
  }
}

void set_status_text(ScreenSession& session, const char* text) {
  if (text == nullptr) {
    session.status_text[0] = '\0';
    show_status_line(session);
    return;
  }
  copy_cut(session.status_text, textui::take_tone_prefix(text));
  if (textui::ui_state.messages.messages_mode == 1) draw_marked_text(session.status_text);
}

void show_status_line(ScreenSession& session) {
  if (session.status_text[0] != '\0') {
    if (textui::ui_state.messages.messages_mode == 1) draw_marked_text(session.status_text);
  } else if (textui::ui_state.messages.messages_mode == 1) {
    textui::clear_row(status_row);
    textui::write_centred(status_row, textui::role_key_line, key_help_line);
    textui::refresh_display();
  }
}

// Leaves status_text alone, so that show_status_line can bring back the earlier row 24 after the
// answer.
void show_question(const char* text) {
  text = textui::take_tone_prefix(text);
  if (textui::ui_state.messages.messages_mode == 1) draw_marked_text(text);
}

void use_message_log(ScreenSession& session) {
  // The lambdas capture nothing and look up active_session at each call, so the session must
  // outlive their use.
  active_session = &session;
  textui::MessageRoutes& routes = textui::ui_state.messages.routes;
  routes.message_routine = [](const char* text) { log_message(*active_session, text); };
  routes.status_routine = [](const char* text) { set_status_text(*active_session, text); };
  routes.prompt_display = show_question;
  routes.prompt_restore = [] { show_status_line(*active_session); };
}

}  // namespace plot
