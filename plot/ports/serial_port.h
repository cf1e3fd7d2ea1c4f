#pragma once

#include <cstdint>

#include "plot/ports/serial_line.h"

namespace plot {

constexpr unsigned char xon_char = 17;
constexpr unsigned char xoff_char = 19;

// The serial port in use (one for the program).
struct SerialPort {
  SerialLine* line = &system_serial_line();
  char device[256] = {};      // the device of the last uart_open, also when programming it failed
  uint8_t xoff_received = 0;  // the plotter has paused us (kept by the sending loop)
  uint8_t serial_ready = 0;   // the last uart_open found and programmed the port
  int baud = 0;
  uint8_t line_control = 0;
  bool failed = false;  // the device went away: every later look is a line error
  unsigned char input[64] = {};
  int input_start = 0;
  int input_end = 0;
};

extern SerialPort serial_port;

// Divisor latch values for the 1.8432 MHz UART clock (baud = 115200 / divisor), by baud_choice.
inline constexpr int uart_clock_baud = 115200;
inline constexpr int baud_divisor_table[6] = {384, 96, 48, 24, 12, 6};
// Line-control base by parity_choice (No, Even, Odd); bits_choice is added.
inline constexpr uint8_t line_control_base[3] = {0x02, 0x1A, 0x0A};

// Opens COM `com_number` and programs it: 1 found and programmed, 0 not
// found (cannot be opened, not a terminal, or it did not keep the settings).
int uart_open(int com_number, int baud_choice, int bits_choice, int parity_choice);

// Waits for room and writes the byte: 1 written, 0 the device failed, 2
// Ctrl-Break while the device took no byte.
int uart_put(unsigned char byte);

// One look at the receive side: 1 line error (parity, framing, break, or
// the device failed), -1 a byte was received and stored, 0 nothing.
int uart_poll(unsigned char* byte);

// Sleeps until input arrives, at most `milliseconds`.
void uart_wait_input(int milliseconds);

}  // namespace plot
