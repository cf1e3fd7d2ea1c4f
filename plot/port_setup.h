#pragma once

namespace plot {

// Captions of the choices, by their values.
extern const char* const baud_captions[7];
extern const char* const port_captions[3];
extern const char* const bits_captions[3];
extern const char* const parity_captions[4];

// Opens the port the settings choose and logs the outcome.
void set_up_port();

}  // namespace plot
