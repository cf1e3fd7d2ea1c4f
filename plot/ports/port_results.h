// What the drivers report for a byte sent and for a look at the receive side.
#pragma once

namespace plot {

// What became of a byte handed to a port.
enum class PutResult { sent, failed, aborted };
// What one look at a serial port's receive side found.
enum class PollResult { nothing, byte, line_error };

}  // namespace plot
