// plot's two screens (the settings form with the latest messages, and the
// whole message log) and the key handler they share.
#pragma once

namespace plot {

struct ScreenSession;

using ScreenRoutine = void (*)(ScreenSession& session);

// The settings form under the title, with the last eight messages.
void main_screen(ScreenSession& session);
// The message log on the whole screen.
void messages_screen(ScreenSession& session);
// plot's global key handler, on the active session: 1 when the current
// screen is to end.
int transmit_key_handler();

}  // namespace plot
