// The run's modal state for the file being converted.
#pragma once

#include <cstdint>
#include <string>

#include "convert/engine/error_code.h"

namespace convert {

struct RunState {
  uint8_t absolute_input = 1;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  int32_t pos_x = 0;
  int32_t pos_y = 0;
  int64_t step_x = 0;  // the last arc's move in input units
  int64_t step_y = 0;
  int32_t in_unit_factor = 1000;
  ErrorCode file_error = ErrorCode::none;
  uint8_t gerber_format = 0;  // a %FS was read: the file is in the Gerber format
  uint8_t table_header = 0;   // the output starts with the aperture table's header
  uint8_t units_g_seen = 0;   // a G70 or G71 was read
  uint8_t units_mo_seen = 0;  // an %MO was read
  uint8_t units_pending = 0;  // an %MOMM is due before the next block
  uint8_t region = 0;         // between G36 and G37: contours, no aperture
  // Inside a step and repeat whose copies the conversion turned round: the
  // output's points move to its new origin.
  int32_t repeat_x = 0;
  int32_t repeat_y = 0;
  uint8_t repeat_moved = 0;         // the origin moved since the last block with coordinates
  uint8_t parameters_left_out = 0;  // said that the file's %FS and apertures are dropped
  // A %FS was read, whatever the options: the file must end its plot.
  uint8_t format_stated = 0;
  uint8_t plot_ended = 0;       // the last block read ended the plot (M02)
  uint32_t questions = 0;       // block errors asked about in this file
  uint32_t unshown_errors = 0;  // ignored without being shown, past the first ones
  int split_counter = 1;        // wide enough that a long Split never wraps onto out.01
  std::string input_name;
  std::string output_name;
};

}  // namespace convert
