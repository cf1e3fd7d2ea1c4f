// The parallel port driver: finding LPT n and sending a byte with a strobe
// while the plotter is not busy.
#pragma once

#include <cstdint>

#include "plot/ports/parallel_line.h"
#include "plot/ports/port_results.h"

namespace plot {

// The parallel port in use, as four words: the data register's address (0
// while no port is found), the status and control addresses after it, and
// the port number 1..4 to look for.
// The port's own device, the one the driver talks to (tests point `line`
// at a simulation instead), and how it looks for Ctrl-Break follow. A port
// moves, it is not copied.
struct ParallelPort {
  uint16_t data_port = 0;
  uint16_t status_port = 0;
  uint16_t control_port = 0;
  uint16_t lpt_number = 1;
  std::unique_ptr<ParallelLine> system_line = make_ppdev_line();
  ParallelLine* line = system_line.get();
  int (*poll_break)() = nullptr;
};

// Base addresses of LPT1..LPT4 when the system reports none.
inline constexpr uint16_t lpt_default_table[4] = {0x3BC, 0x378, 0x278, 0x2BC};

// Status register: bit 7 set = not busy (the line is inverted), bit 3 set = no error.
constexpr uint8_t lpt_not_busy = 0x80;
constexpr uint8_t lpt_no_error = 0x08;
// Control register: idle is select-in and not-initialise; strobe is bit 0.
constexpr uint8_t lpt_control_idle = 0x0C;
constexpr uint8_t lpt_control_strobe = 0x0D;
constexpr uint8_t lpt_probe_value = 0xA5;

// Looks for LPT `port.lpt_number`: the data-port address, or 0 when no port
// answers there (then data_port is 0 and the other two are left alone).
uint16_t find_lpt(ParallelPort& port);

// Sends one byte with a strobe pulse: failed when the port reports an error
// (or the device failed), aborted on Ctrl-Break while the plotter was busy.
PutResult lpt_put(ParallelPort& port, unsigned char byte);

}  // namespace plot
