// The terminal bell standing in for the PC speaker.
#pragma once

#include <cstdint>

#include "textui/platform/backends.h"

namespace textui::platform {

// One ring for a run of tones played back to back (the two tones of a
// beep), each tone still taking its time on the tick counter.
class BellSound final : public Sound {
 public:
  explicit BellSound(Display* display) : display_(display) {}
  void tone(unsigned frequency, unsigned ms) override;

 private:
  Display* display_;
  bool rang_ = false;
  std::uint32_t last_end_ = 0;
};

}  // namespace textui::platform
