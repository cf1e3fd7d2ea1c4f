// What the full screen keeps beside the session: the message log, the
// status line, the settings form, the screen shown; and the host that hands
// the transmission's messages to the screen.
#pragma once

#include <cstdint>

#include "plot/message_log.h"
#include "plot/plot_session.h"
#include "plot/screens.h"
#include "plot/settings_form.h"

namespace plot {

// The screen keeps showing the progress while the transmission looks for
// Ctrl-C; messages go through the library's routes to the message log.
class ScreenTransmissionHost final : public TransmissionHost {
 public:
  void post_message(const char* text) override;
  void post_status(const char* text) override;
  bool poll_break() override;
};

struct ScreenSession : PlotSession {
  ScreenSession();
  // The active session's end takes the library's callbacks back from it.
  ~ScreenSession();
  ScreenSession(const ScreenSession&) = delete;
  ScreenSession& operator=(const ScreenSession&) = delete;

  MessageLog log = {};
  int window_top_row = 16;  // first row of the open messages window; it ends at row 23
  char status_text[log_text_max + 1] = {};  // row 24's text; empty when none is shown

  SettingsForm form{settings};  // its fields point into the settings above
  uint8_t current_field = 0;    // the form's field with the cursor, kept between visits
  ScreenRoutine current_screen = main_screen;

 private:
  ScreenTransmissionHost screen_host_;
};

// The session on the screen. The library calls back through plain function
// pointers that carry nothing of ours (the key handler, the message routes,
// a form field's change), so those find their session here; use_message_log
// sets it.
extern ScreenSession* active_session;

}  // namespace plot
