// The engine's surroundings on the full screen: questions and messages on
// the message line, Ctrl-Break through the library's flag.
#pragma once

#include "convert/engine/engine_host.h"

namespace convert {

// The one screen host of the program.
EngineHost& screen_host();

}  // namespace convert
