#pragma once

#include <climits>
#include <cstdint>

#include "plot/message_log.h"
#include "plot/ports/parallel_port.h"
#include "plot/ports/serial_port.h"
#include "plot/screens.h"
#include "plot/file_transfer.h"
#include "plot/transmission_host.h"
#include "plot/transmit_settings.h"

namespace plot {

// Everything plot keeps while it runs. A fresh session, as at start, is
// `session = PlotSession{}`; the settings form points into this one.
struct PlotSession {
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
  // Where the transmission looks for Ctrl-C; the screen puts its own.
  TransmissionHost* host = &break_flag_host();
  // Seconds on a clock that only goes forward; tests set their own.
  int64_t (*clock)() = monotonic_seconds;

  MessageLog log = {};
  int window_top_row = 16;  // first row of the open messages window; it ends at row 23
  char status_text[log_text_max + 1] = {};  // row 24's text; empty when none is shown

  bool progress_shown = false;  // a batch run's progress stands on standard error

  uint8_t current_field = 0;  // the form's field with the cursor, kept between visits
  ScreenRoutine current_screen = main_screen;
};

extern PlotSession session;

}  // namespace plot
