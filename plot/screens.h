#pragma once

namespace plot {

using ScreenRoutine = void (*)();

// The settings form under the title, with the last eight messages.
void main_screen();
// The message log on the whole screen.
void messages_screen();
// plot's global key handler: 1 when the current screen is to end.
int transmit_key_handler();

}  // namespace plot
