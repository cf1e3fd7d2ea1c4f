// Everything one run of plot keeps, on the screen or in a batch send: the
// settings, the ports, the file under way and the host its messages go to.
#pragma once

#include <climits>
#include <cstdint>

#include "plot/file_transfer.h"
#include "plot/ports/parallel_port.h"
#include "plot/ports/serial_port.h"
#include "plot/transmission_host.h"
#include "plot/transmit_settings.h"

namespace plot {

// Passed to whatever sends, sets up a port or saves the settings. The ports
// point into it, so it is neither copied nor moved.
struct PlotSession {
  explicit PlotSession(TransmissionHost& session_host) : host(&session_host) {}
  PlotSession(const PlotSession&) = delete;
  PlotSession& operator=(const PlotSession&) = delete;

  // The settings in use: the record as the program file holds it, changed
  // by the form or for one run by the command line.
  TransmitSettings settings = settings_record;
  uint8_t settings_changed = 0;  // set by every change in the form; cleared by save_settings
  const char* program_file_name = nullptr;  // the program's own file; null when unknown
  char program_path[PATH_MAX] = {};

  SerialPort serial;
  uint8_t stop_bits = 1;  // the record has no field: 2 only from the command line
  ParallelPort parallel;
  uint8_t parallel_ready = 0;  // the last search found the parallel port

  Transmission transmission;
  // Where the transmission's messages go and where it looks for Ctrl-C.
  TransmissionHost* host;
  // Seconds on a clock that only goes forward; tests set their own.
  int64_t (*clock)() = monotonic_seconds;
};

}  // namespace plot
