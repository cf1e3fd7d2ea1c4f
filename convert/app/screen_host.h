// The engine's surroundings on the full screen: questions and messages on
// the message line, Ctrl-Break through the library's flag.
#pragma once

#include "convert/engine/engine_host.h"

namespace convert {

// The one screen host of the program.
EngineHost& screen_host();

// Before an action: no warning of an earlier one takes the summary's place.
void forget_screen_warning();

}  // namespace convert
