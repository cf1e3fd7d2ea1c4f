#include "convert/app/screen_host.h"

#include <string>

#include "textui/messages.h"
#include "textui/services.h"

namespace convert {
namespace {

class ScreenHost final : public EngineHost {
 public:
  ErrorAnswer ask_not_yes(const char* text) override {
    return textui::answered_not_yes(text) ? ErrorAnswer::give_up : ErrorAnswer::ignore;
  }
  YesNo ask_yes_no(const char* text) override {
    return textui::answered_yes(text) ? YesNo::yes : YesNo::no;
  }
  void post_message(const char* text) override { textui::post_message("%s", text); }
  void post_status(const char* text) override {
    if (text != nullptr) {
      textui::post_status("%s", text);
    } else {
      textui::post_status(nullptr);
    }
  }
  void show_message_line(const char* text) override { textui::show_message_line(text); }
  // The first warning of an action stays on the message line after it, in
  // place of the summary (which the report and the counts screen hold).
  void post_warning(const char* text) override {
    textui::post_message("%s", text);
    if (warning_.empty()) warning_ = text;
  }
  void show_summary(const char* text) override {
    show_message_line(warning_.empty() ? text : warning_.c_str());
    warning_.clear();
  }
  bool poll_break() override { return textui::poll_break() != 0; }

  void forget_warning() { warning_.clear(); }

 private:
  std::string warning_;
};

ScreenHost& the_host() {
  static ScreenHost host;
  return host;
}

}  // namespace

EngineHost& screen_host() { return the_host(); }

void forget_screen_warning() { the_host().forget_warning(); }

}  // namespace convert
