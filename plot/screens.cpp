/*
 * Draws the two screens and handles the keys they share. A screen runs until the key handler
 * returns 1; the program's loop then clears the display and calls session.current_screen, so a key
 * changes screens by setting that pointer before it returns 1.
 */
#include "plot/screens.h"

#include "plot/message_log.h"
#include "plot/program_texts.h"
#include "plot/screen_session.h"
#include "plot/settings_form.h"
#include "plot/transmit_settings.h"
#include "textui/application.h"
#include "textui/form.h"
#include "textui/help_viewer.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/services.h"
#include "textui/ui_state.h"

namespace plot {

void main_screen(ScreenSession& session) {
  textui::write_heading(1, title_text().c_str());
  // Rows 16 to 23 hold the eight latest messages.
  messages_window(session, 16);
  textui::run_form(banner_text().c_str(), session.form.fields, &session.current_field,
                   settings_field_count);
}

void messages_screen(ScreenSession& session) {
  messages_window(session, 0);
  show_status_line(session);
  textui::set_cursor(24, 0);
  for (;;) {
    textui::read_program_key();
    if (transmit_key_handler() != 0) {
      textui::ui_state.messages.messages_mode = 0;
      return;
    }
  }
}

int transmit_key_handler() {
  ScreenSession& session = *active_session;
  switch (textui::last_key()) {
    case textui::key_esc:
      save_settings(session, &session.settings, sizeof session.settings);
      textui::screen_setup();
      // The program ends in this call, so control does not run on into the F1 case.
      textui::end_program();
    // 0 keeps the current screen open, with the transfer's messages in its window.
    case textui::key_f1: transmit_file(session, session.settings.plot_file_name); return 0;
    case textui::key_f3: session.current_screen = main_screen; return 1;
    // current_screen is left as it was, so returning 1 has the same screen drawn again after the
    // help.
    case textui::key_f9: textui::show_help(); return 1;
    case textui::key_pgup: session.current_screen = messages_screen; return 1;
    default: return 0;
  }
}

}  // namespace plot
