/*
 * Time here is only counted: a wait moves the clock on and empties the queue at the programmed
 * speed. Hooks run after each byte written and after each wait, so a test can change the device in
 * the middle of a transfer.
 */
#include "plot/ports/simulated_serial_line.h"

#include <algorithm>

namespace plot {

bool SimulatedSerialLine::open(const char* path) {
  opened_path = path;
  is_open = present;
  return present;
}

ProgramResult SimulatedSerialLine::program(int baud, uint8_t line_control) {
  // A refusal leaves the earlier speed and framing in place for read_back to report.
  if (line_control == refuses_line_control) return ProgramResult::refused;
  programmed_baud = baud;
  programmed_line_control = line_control;
  return ProgramResult::programmed;
}

bool SimulatedSerialLine::drain() {
  ++drains;
  if (drain_fails) return false;
  queued = 0;
  return true;
}

bool SimulatedSerialLine::read_back(int* baud, uint8_t* line_control) {
  *baud = keeps_baud >= 0 ? keeps_baud : programmed_baud;
  *line_control =
      static_cast<uint8_t>(keeps_line_control >= 0 ? keeps_line_control : programmed_line_control);
  return true;
}

int SimulatedSerialLine::read(unsigned char* buffer, int size) {
  if (read_fails) return -1;
  int count = 0;
  while (count < size && !input.empty()) {
    buffer[count++] = input.front();
    input.pop_front();
  }
  return count;
}

int SimulatedSerialLine::write(const unsigned char* bytes, int size) {
  ++write_calls;
  largest_write = std::max(largest_write, size);
  int count = 0;
  for (; count < size; ++count) {
    if (write_fails) return count > 0 ? count : -1;
    if (room <= 0) break;
    if (queued >= 16) ++writes_while_queue_full;
    --room;
    output.push_back(bytes[count]);
    if (!on_write) continue;
    // A plotter that speaks, or a device that fails, between two bytes is
    // heard before the next one goes.
    const size_t heard = input.size();
    on_write(*this);
    // The bytes taken so far are reported first; a failure set by the hook shows as -1 at the next
    // call.
    if (input.size() != heard || read_fails || write_fails) return count + 1;
  }
  return count;
}

void SimulatedSerialLine::wait(int microseconds, WaitFor what) {
  ++waits;
  waited_us += microseconds;
  clock_us += microseconds;
  if (what == WaitFor::input) ++input_waits;
  if (programmed_baud > 0) {
    // Time passes whatever the wait is for. Ten bits a character is close
    // enough for draining the queue.
    int drained =
        static_cast<int>(static_cast<long>(microseconds) * programmed_baud / 10 / 1000000);
    // Whole characters leave, rounded down: 16640 us at 19200 baud drains 31, so a queue of 40
    // falls to 9. It stops at 0.
    queued = drained >= queued ? 0 : queued - drained;
  }
  if (on_wait) on_wait(*this, what);
}

}  // namespace plot
