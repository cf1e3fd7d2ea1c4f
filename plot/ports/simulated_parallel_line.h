// A simulated parallel port for the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "plot/ports/parallel_line.h"

namespace plot {

// A parallel port for tests: a data latch, a status register that plays a
// plotter (busy, error), and a log of every register access in order.
class SimulatedParallelLine final : public ParallelLine {
 public:
  struct Access {
    char what;  // 'D' data written, 'd' data read, 'S' status read, 'C' control written
    uint8_t value;
    bool operator==(const Access&) const = default;
  };

  bool present = true;           // open succeeds
  bool floating = false;         // the data register reads 0xFF (absent or input mode)
  uint16_t system_base = 0;      // what the system reports for the port
  bool fails = false;            // every register access fails
  std::deque<uint8_t> statuses;  // status reads to come; then idle_status
  uint8_t idle_status = 0xDF;    // not busy, no error

  std::string opened_path;
  uint8_t data_latch = 0;
  std::vector<Access> log;
  int pauses = 0;
  std::function<void(SimulatedParallelLine&)> on_pause;

  bool open(const char* path) override;
  void close() override {}
  uint16_t reported_base(const char*) override { return system_base; }
  bool write_data(uint8_t value) override;
  bool read_data(uint8_t* value) override;
  bool read_status(uint8_t* value) override;
  bool write_control(uint8_t value) override;
  void pause(int microseconds) override;
};

}  // namespace plot
