// The system side of a parallel port, and the ppdev back-end the program
// uses for it.
#pragma once

#include <cstdint>
#include <memory>

namespace plot {

// The system side of a parallel port: its three registers, as the ppdev
// driver passes them through.
class ParallelLine {
 public:
  virtual ~ParallelLine() = default;

  // Opens and claims the device; false when it cannot be opened or is no
  // parallel port.
  virtual bool open(const char* path) = 0;
  virtual void close() = 0;
  // The I/O address the system reports for the port behind `path`, 0 when
  // it reports none (a USB adapter, or no such port).
  virtual uint16_t reported_base(const char* path) = 0;
  // Register access; false when the device failed.
  virtual bool write_data(uint8_t value) = 0;
  virtual bool read_data(uint8_t* value) = 0;
  virtual bool read_status(uint8_t* value) = 0;
  virtual bool write_control(uint8_t value) = 0;
  // Sleeps while the plotter is busy.
  virtual void pause(int microseconds) = 0;
};

// The ppdev back-end the program uses, closed until opened.
std::unique_ptr<ParallelLine> make_ppdev_line();

}  // namespace plot
