// The serial port driver: opening and programming COM n, paced writes, the
// receive side with its line errors, and waiting for the line to empty.
#pragma once

#include <climits>
#include <cstdint>

#include "plot/ports/line_pacing.h"
#include "plot/ports/port_results.h"
#include "plot/ports/serial_line.h"

namespace plot {

constexpr unsigned char xon_char = 17;
constexpr unsigned char xoff_char = 19;

// A serial port and the state of its line.
struct SerialPort {
  // The port's own device; `line` is what the driver talks to, this one
  // unless a test puts a simulation there. A port moves, it is not copied.
  std::unique_ptr<SerialLine> system_line = make_termios_line();
  SerialLine* line = system_line.get();
  int (*poll_break)() = nullptr;  // Ctrl-Break while the device takes nothing; null: never
  char device[PATH_MAX] = {};  // the device of the last uart_open, also when programming it failed
  int open_error = 0;          // errno of the last uart_open's open of device; 0: it opened
  uint8_t xoff_received = 0;   // the plotter has paused us (kept by the sending loop)
  uint8_t serial_ready = 0;    // the last uart_open found and programmed the port
  int baud = 0;                // speed and framing as the device reports them
  uint8_t line_control = 0;
  LinePacing pacing;
  bool failed = false;  // the device went away: every later look is a line error
  unsigned char input[64] = {};
  int input_start = 0;
  int input_end = 0;
};

// Divisor latch values for the 1.8432 MHz UART clock (baud = 115200 / divisor), by baud_choice.
inline constexpr int uart_clock_baud = 115200;
inline constexpr int baud_divisor_table[6] = {384, 96, 48, 24, 12, 6};
// Line-control base by parity_choice (No, Even, Odd); bits_choice is added.
inline constexpr uint8_t line_control_base[3] = {0x02, 0x1A, 0x0A};

// Opens COM `com_number` and programs it: 1 found, 0 not found (cannot be
// opened, with port.open_error set; not a terminal; or it fails). A device that cannot take the
// speed or framing asked for is used with what it reports (port.baud, port.line_control).
int uart_open(SerialPort& port, int com_number, int baud_choice, int bits_choice, int parity_choice,
              int stop_bits = 1);

// How many bytes may go out now: by the line's own clock at most
// LinePacing::lead_limit ahead of the line, and at most a UART FIFO's worth
// (16 bytes) waiting in the system's queue. 0 with `wait_us` set to how long
// until there is room; -1 when the device failed.
int uart_room(SerialPort& port, int64_t* wait_us);

// Writes up to `size` bytes (no more than uart_room allows) without waiting
// for the line; `written` says how many went. A device that takes nothing
// is given a short wait for room, and Ctrl-Break ends it.
PutResult uart_write(SerialPort& port, const unsigned char* bytes, int size, int* written);

// Waits for room and writes the byte.
PutResult uart_put(SerialPort& port, unsigned char byte);

// How many bytes may go out now (as uart_room). When none may, sleeps
// until some may or input arrives and gives 0: the caller looks at the
// receive side and Ctrl-Break again first, so that an XOFF or Ctrl-C that
// came meanwhile keeps the bytes back. -1 when the device failed.
int uart_await_room(SerialPort& port);

// One look at the receive side; a byte received is stored in `byte`.
// A line error (parity, framing, break, or the device failed) leaves the
// character that came with it unread.
PollResult uart_poll(SerialPort& port, unsigned char* byte);

// Sleeps until input arrives, at most `milliseconds`.
void uart_wait_input(SerialPort& port, int milliseconds);

// Waits until the last byte written has left the line: sent, failed (the
// device did not send it in time or went away) or aborted by Ctrl-Break.
PutResult uart_drain(SerialPort& port);

// Bits a character takes on the line (start, data, parity, stop), from its framing.
int character_bits(uint8_t line_control);

}  // namespace plot
