/*
 * Passes the transmission's messages, status and break checks on to the screen library, and takes
 * the library's callbacks back when the active session ends.
 */
#include "plot/screen_session.h"

#include "textui/messages.h"
#include "textui/services.h"
#include "textui/ui_state.h"

namespace plot {

ScreenSession* active_session = nullptr;

// The "%s" keeps a percent sign in the text from being read as a format.
void ScreenTransmissionHost::post_message(const char* text) { textui::post_message("%s", text); }

void ScreenTransmissionHost::post_status(const char* text) { textui::post_status_text(text); }

bool ScreenTransmissionHost::poll_break() { return textui::poll_break() != 0; }

// The host is only kept here, and used once the session stands.
ScreenSession::ScreenSession() : PlotSession(screen_host_) {}

ScreenSession::~ScreenSession() {
  // Another session may be the active one by now, and its callbacks must stay.
  if (active_session != this) return;
  active_session = nullptr;
  textui::reset_message_routes();
  // Both routines go through active_session, which is null from here on.
  textui::ui_state.hooks.global_key_handler = nullptr;
  textui::ui_state.hooks.key_line_routine = nullptr;
}

}  // namespace plot
