// Opening the port the settings choose, and the captions of the port
// settings' choices that the form shows and the outcome's message uses.
#pragma once

namespace plot {

struct PlotSession;

// Captions of the choices, by their values.
extern const char baud_captions[6][5];
extern const char port_captions[2][9];
extern const char bits_captions[2][2];
extern const char parity_captions[3][5];

// Opens the port the session's settings choose and logs the outcome.
void set_up_port(PlotSession& session);

}  // namespace plot
