#include "convert/app/convert_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "convert/app/convert_session.h"
#include "convert/app/d_code_screens.h"
#include "convert/app/help_text.h"
#include "convert/app/main_menu.h"
#include "convert/app/preview_screen.h"
#include "convert/app/shell_escape.h"
#include "convert/app/transform_menu.h"
#include "convert/batch/environment_file.h"
#include "posix/program_name.h"
#include "posix/signals.h"
#include "textui/application.h"
#include "textui/help_viewer.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/services.h"
#include "textui/ui_state.h"

namespace convert {

namespace {

constexpr int key_line_row = 24;

// The message line after an action: the progress of a walk that has ended
// never comes back (after a question, say), a walk that stopped without a
// word says so, and a report that could not be written is what stays. An
// action refused before it started has said why. After an action whose
// outputs all read back as written, that is what the line says (the
// summary stays before it).
void run_action_on_screen() {
  textui::post_status(nullptr);
  session.host.forget_warning();
  ActionResult result;
  {
    // A file size limit is a disk write error, not the end of the program.
    const posix::SizeLimitFailsWrites size_limit_fails_the_write;
    result = session.engine.run_action();
  }
  textui::ui_state.messages.prompt_text[0] = '\0';
  if (result.refused) return;
  if (!result.report_written) {
    // A file's own error stays in front of the report's: the user must not
    // take an output that failed for written.
    constexpr const char* report_error = "Can't write file 'report.cvt'";
    std::string shown = textui::ui_state.messages.pending_message;
    if (result.files_ok || shown.empty() || shown == report_error) {
      textui::post_message("\a%s", report_error);
    } else {
      const std::size_t room = textui::message_max - std::strlen(report_error) - 2;
      if (shown.size() > room) shown.resize(room);
      textui::post_message("\a%s; %s", shown.c_str(), report_error);
    }
  } else if (!result.files_ok && textui::ui_state.messages.pending_message[0] == '\0') {
    textui::show_message_line("Stopped: no file was processed");
  } else if (result.files_ok && result.files_verified > 0 &&
             session.engine.report.summary_line() == textui::ui_state.messages.pending_message) {
    // (A warning of the action stays in the summary's place.)
    std::string line = session.engine.report.summary_line() + ", " +
                       std::to_string(result.files_verified) + " read back and verified";
    if (line.size() > textui::message_max)
      line = session.engine.report.summary_line() + ", verified";
    textui::show_message_line(line.c_str());
  }
}

}  // namespace

void start_up(const char* name) {
  session.reset();
  textui::ProgramHooks& hooks = textui::ui_state.hooks;
  hooks.global_key_handler = convert_key_handler;
  hooks.key_line_routine = convert_key_line;
  hooks.idle_routine = nullptr;
  hooks.program_key_reader = textui::get_key;
  hooks.help_text = convert_help_text();
  // Messages, the status and questions: the message line on row 23.
  textui::ui_state.messages.routes = textui::message_line_routes();

  textui::start_services();
  session.files.register_extensions({environment_extension});
  // A message it posts is drawn on the first screen by the loop.
  load_environment(session.environment, session.environment_path,
                   name != nullptr ? name : "CONVERT", session.host);
  session.current_screen = main_menu_screen;
  textui::screen_setup();
}

void screen_loop() {
  for (;;) {
    textui::refresh_message_line();
    session.current_screen();
    textui::clear_screen();
  }
}

void run_convert_program(const char* environment_name) {
  try {
    start_up(environment_name);
    screen_loop();
  } catch (const std::exception& error) {
    // Nothing may be printed behind the full screen: give the terminal back first.
    textui::suspend_terminal();
    std::fprintf(stderr, "%s: %s\n", posix::program_name(), error.what());
    std::exit(EXIT_FAILURE);
  }
}

int convert_key_handler() {
  switch (textui::last_key()) {
    case textui::key_esc: textui::screen_setup(); textui::end_program();
    case textui::key_f1:
      run_action_on_screen();
      // On the main menu the form goes on and the action's messages stay.
      return session.current_screen == main_menu_screen ? 0 : 1;
    case textui::key_f3: session.current_screen = main_menu_screen; return 1;
    case textui::key_f5: session.current_screen = transcoding_screen; return 1;
    case textui::key_f6: session.current_screen = counts_screen; return 1;
    case textui::key_f7: session.current_screen = preview_screen; return 1;
    case textui::key_f9: textui::show_help(); return 1;
    case textui::key_f10: session.current_screen = transform_screen; return 1;
    case textui::key_ctrl_enter: escape_to_shell(); return 1;
    default: return 0;
  }
}

void convert_key_line() {
  textui::write_centred(key_line_row, textui::role_key_line, key_line_text);
}

}  // namespace convert
