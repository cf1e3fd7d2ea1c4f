// The terminal back-ends: ncursesw display and keys, the system clock,
// the bell as speaker.
#pragma once

#include "textui/platform/backends.h"

namespace textui::platform {

void install_terminal_backends(Backends& b);

}  // namespace textui::platform
