// A simulated serial line for the tests, on simulated time.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "plot/ports/serial_line.h"

namespace plot {

// A serial line for tests: input is what the test queues, output is
// recorded, the system's output queue drains as simulated time passes, and
// hooks let a test play the plotter as bytes go out or the driver waits.
class SimulatedSerialLine final : public SerialLine {
 public:
  bool present = true;            // open succeeds
  int keeps_baud = -1;            // >= 0: the speed read back, whatever was programmed
  int keeps_line_control = -1;    // >= 0: the framing read back
  int refuses_line_control = -1;  // >= 0: programming this framing is refused
  bool drain_fails = false;
  bool read_fails = false;
  bool write_fails = false;
  int queued = 0;      // bytes in the system's output queue
  int room = 1 << 30;  // bytes the device takes before it is full

  std::string opened_path;
  bool is_open = false;
  int programmed_baud = 0;
  uint8_t programmed_line_control = 0;
  std::deque<unsigned char> input;
  std::vector<unsigned char> output;
  long waited_us = 0;
  int64_t clock_us = 1000000;  // simulated time: waits move it on
  int drains = 0;
  int waits = 0;
  int input_waits = 0;  // of them, waits for the plotter to speak
  int writes_while_queue_full = 0;
  int write_calls = 0;
  int largest_write = 0;  // the most bytes one write offered

  // After each byte written; a write stops after a byte whose hook queued
  // input or made the device fail.
  std::function<void(SimulatedSerialLine&)> on_write;
  std::function<void(SimulatedSerialLine&, WaitFor)> on_wait;  // after each wait

  void queue_input(const std::string& bytes) {
    input.insert(input.end(), bytes.begin(), bytes.end());
  }

  bool open(const char* path) override;
  void close() override { is_open = false; }
  bool raise_modem_lines() override { return true; }
  ProgramResult program(int baud, uint8_t line_control) override;
  bool read_back(int* baud, uint8_t* line_control) override;
  int read(unsigned char* buffer, int size) override;
  int write(const unsigned char* bytes, int size) override;
  int queued_output() override { return queued; }
  bool drain() override;
  int64_t now_us() override { return clock_us; }
  void wait(int microseconds, WaitFor what) override;
};

}  // namespace plot
