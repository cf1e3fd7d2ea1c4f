#include "plot/screen_program.h"

#include <string_view>

#include "plot/message_log.h"
#include "plot/port_setup.h"
#include "plot/program_texts.h"
#include "plot/screen_session.h"
#include "plot/screens.h"
#include "textui/application.h"
#include "textui/help_viewer.h"
#include "textui/keyboard.h"
#include "textui/screen.h"
#include "textui/services.h"
#include "textui/ui_state.h"

namespace plot {

void start_transmitter(ScreenSession& session) {
  textui::start_services();
  use_message_log(session);
  textui::ui_state.hooks.global_key_handler = transmit_key_handler;
  textui::ui_state.hooks.key_line_routine = [] { show_status_line(*active_session); };
  textui::ui_state.hooks.program_key_reader = textui::read_key;
  textui::ui_state.hooks.help_text = std::string_view(plot_help_text, plot_help_text_size);
  session.serial.poll_break = textui::poll_break;
  session.parallel.poll_break = textui::poll_break;
  // The record comes from the program file as it was written.
  mend_settings(session.settings);
  find_program_file_name(session);
  // No screen yet: the outcome is only logged, and shown by the first window.
  set_up_port(session);
}

void run_transmitter() {
  // Lives until the program ends: Esc exits from inside the loop.
  ScreenSession session;
  start_transmitter(session);
  textui::screen_setup();
  session.current_screen = main_screen;
  for (;;) {
    session.current_screen(session);
    textui::clear_screen();
  }
}

}  // namespace plot
