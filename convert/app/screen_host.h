// The engine's surroundings on the full screen: questions and messages on
// the message line, Ctrl-Break through the library's flag.
#pragma once

#include <string>

#include "convert/engine/engine_host.h"

namespace convert {

class ScreenHost final : public EngineHost {
 public:
  ErrorAnswer ask_not_yes(const char* text) override;
  YesNo ask_yes_no(const char* text) override;
  void post_message(const char* text) override;
  void post_status(const char* text) override;
  void show_message_line(const char* text) override;
  // The first warning of an action stays on the message line after it, in
  // place of the summary (which the report and the counts screen hold).
  void post_warning(const char* text) override;
  void show_summary(const char* text) override;
  bool poll_break() override;

  // Before an action: no warning of an earlier one takes the summary's place.
  void forget_warning() { warning_.clear(); }

 private:
  std::string warning_;
};

}  // namespace convert
