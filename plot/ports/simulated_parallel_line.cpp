/*
 * Register accesses either fail whole, leaving the latch, the planned statuses and the log
 * untouched, or take effect and are logged, so that a test can compare the exact sequence.
 */
#include "plot/ports/simulated_parallel_line.h"

namespace plot {

bool SimulatedParallelLine::open(const char* path) {
  opened_path = path;
  return present;
}

bool SimulatedParallelLine::write_data(uint8_t value) {
  if (fails) return false;
  data_latch = value;
  log.push_back({'D', value});
  return true;
}

bool SimulatedParallelLine::read_data(uint8_t* value) {
  if (fails) return false;
  *value = floating ? 0xFF : data_latch;
  log.push_back({'d', *value});
  return true;
}

bool SimulatedParallelLine::read_status(uint8_t* value) {
  if (fails) return false;
  *value = idle_status;
  if (!statuses.empty()) {
    *value = statuses.front();
    statuses.pop_front();
  }
  log.push_back({'S', *value});
  return true;
}

bool SimulatedParallelLine::write_control(uint8_t value) {
  if (fails) return false;
  log.push_back({'C', value});
  return true;
}

void SimulatedParallelLine::pause(int) {
  // The count goes up first, so the hook sees this pause included and can change the port before
  // the next access.
  ++pauses;
  if (on_pause) on_pause(*this);
}

}  // namespace plot
