// How a driver looks for Ctrl-Break while it waits on its device.
#pragma once

namespace plot {

// How the drivers look for Ctrl-Break while they wait on a device: the
// program's poll, 1 when it was pressed since the last look; null means no
// look.
inline bool break_pressed(int (*poll_break)()) {
  return poll_break != nullptr && poll_break() != 0;
}

}  // namespace plot
