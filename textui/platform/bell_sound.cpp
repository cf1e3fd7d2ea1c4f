/*
 * Rings the display's bell unless a tone starts on the tick the last one ended, then waits it out.
 */
#include "textui/platform/bell_sound.h"

#include "textui/utilities.h"

namespace textui::platform {

void BellSound::tone(unsigned, unsigned ms) {
  std::uint32_t now = tick_count();
  if (!rang_ || now != last_end_) display_->bell();
  rang_ = true;
  delay_ms(static_cast<std::uint16_t>(ms > 65535 ? 65535 : ms));
  last_end_ = tick_count();
}

}  // namespace textui::platform
