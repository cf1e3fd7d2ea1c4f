#include "convert/app/screen_host.h"

#include "textui/messages.h"
#include "textui/services.h"

namespace convert {
namespace {

class ScreenHost final : public EngineHost {
 public:
  int ask_not_yes(const char* text) override { return textui::ask_not_yes(text); }
  int ask_yes_no(const char* text) override { return textui::ask_yes_no(text); }
  void post_message(const char* text) override { textui::post_message("%s", text); }
  void post_status(const char* text) override {
    if (text != nullptr) {
      textui::post_status("%s", text);
    } else if (textui::status_routine != nullptr) {
      textui::status_routine(nullptr);
    }
  }
  void show_message_line(const char* text) override { textui::show_message_line(text); }
  bool poll_break() override { return textui::poll_break() != 0; }
};

}  // namespace

EngineHost& screen_host() {
  static ScreenHost host;
  return host;
}

}  // namespace convert
