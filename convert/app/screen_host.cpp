/*
 * Passes the engine's questions, messages and break checks on to the textui library, and holds
 * back one warning so that it takes the place of the next summary.
 */
#include "convert/app/screen_host.h"

#include "textui/messages.h"
#include "textui/services.h"

namespace convert {

ErrorAnswer ScreenHost::ask_not_yes(const char* text) {
  return textui::answered_not_yes(text) ? ErrorAnswer::give_up : ErrorAnswer::ignore;
}

YesNo ScreenHost::ask_yes_no(const char* text) {
  return textui::answered_yes(text) ? YesNo::yes : YesNo::no;
}

void ScreenHost::post_message(const char* text) { textui::post_message("%s", text); }

void ScreenHost::post_status(const char* text) { textui::post_status_text(text); }

void ScreenHost::show_message_line(const char* text) { textui::show_message_line(text); }

void ScreenHost::post_warning(const char* text) {
  textui::post_message("%s", text);
  // With warnings A and B in one action both are posted as messages, but show_summary then shows
  // A.
  if (warning_.empty()) warning_ = text;
}

void ScreenHost::show_summary(const char* text) {
  show_message_line(warning_.empty() ? text : warning_.c_str());
  warning_.clear();
}

bool ScreenHost::poll_break() { return textui::poll_break() != 0; }

}  // namespace convert
