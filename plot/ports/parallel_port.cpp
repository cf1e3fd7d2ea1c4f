#include "plot/ports/parallel_port.h"

#include "plot/ports/break_poll.h"
#include "plot/ports/port_device.h"

namespace plot {

namespace {

// The busy wait starts with short sleeps, for a plotter that is busy only
// for a moment per byte, and backs off to this.
constexpr int longest_busy_pause_us = 2000;

}  // namespace

uint16_t find_lpt(ParallelPort& port) {
  ParallelLine& line = *port.line;
  port.data_port = 0;
  line.close();
  char device[256];
  int n = port.lpt_number;
  if (n < 1 || n > 4 || !port_device_name("LPT", n, device, sizeof device)) return 0;
  if (!line.open(device)) return 0;
  // The base the system reports for the port, else the usual one for LPT n.
  uint16_t base = line.reported_base(device);
  if (base == 0) base = lpt_default_table[n - 1];
  // Probe: write 0xA5 to the data register and read it back; an absent
  // port or one in input mode reads something else (often 0xFF).
  uint8_t echo = 0;
  if (!line.write_data(lpt_probe_value) || !line.read_data(&echo) || echo != lpt_probe_value ||
      !line.write_control(lpt_control_idle)) {
    line.close();
    return 0;
  }
  port.data_port = base;
  port.status_port = static_cast<uint16_t>(base + 1);
  port.control_port = static_cast<uint16_t>(base + 2);
  return base;
}

PutResult lpt_put(ParallelPort& port, unsigned char byte) {
  ParallelLine& line = *port.line;
  // The byte stays on the data lines while we wait.
  if (!line.write_data(byte)) return PutResult::failed;
  int pause_us = 50;
  for (;;) {
    uint8_t status = 0;
    if (!line.read_status(&status)) return PutResult::failed;
    if (status & lpt_not_busy) {
      // The strobe pulse: on, then at once off again.
      if (!line.write_control(lpt_control_strobe) || !line.write_control(lpt_control_idle))
        return PutResult::failed;
      return PutResult::sent;
    }
    if (!(status & lpt_no_error)) return PutResult::failed;
    if (break_pressed(port.poll_break)) return PutResult::aborted;
    line.pause(pause_us);
    if (pause_us < longest_busy_pause_us) pause_us *= 2;
  }
}

}  // namespace plot
