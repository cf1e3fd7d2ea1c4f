#pragma once

namespace plot {

// How the drivers look for Ctrl-Break while they wait on a device: 1 when
// it was pressed since the last look. The program points it at the
// library's poll; null means no look.
extern int (*port_poll_break)();

inline bool port_break_pressed() { return port_poll_break != nullptr && port_poll_break() != 0; }

}  // namespace plot
