#include "plot/ports/serial_port.h"

#include <cstring>

#include "plot/ports/break_poll.h"
#include "plot/ports/port_device.h"

namespace plot {

SerialPort serial_port;

namespace {

// A UART FIFO's worth: more than this waiting in the system's queue would
// still go out after the plotter's XOFF and overflow a small buffer.
constexpr int fifo_size = 16;
// How long one wait lasts while the device takes no byte at all, so that
// Ctrl-Break is seen.
constexpr int stalled_wait_us = 20000;

int character_time_us(const SerialPort& port) {
  int data_bits = (port.line_control & lcr_word_length) + 5;
  int bits = 1 + data_bits + ((port.line_control & lcr_parity_enable) ? 1 : 0) +
             ((port.line_control & lcr_two_stop) ? 2 : 1);
  return port.baud > 0 ? bits * 1000000 / port.baud : 1000;
}

// Refills the receive buffer when it holds nothing complete; false when the
// device failed.
bool fill_input(SerialPort& port) {
  int held = port.input_end - port.input_start;
  if (held > 0 && port.input[port.input_start] != 0xFF) return true;
  if (held >= 2) return true;
  std::memmove(port.input, port.input + port.input_start, static_cast<size_t>(held));
  port.input_start = 0;
  port.input_end = held;
  int got = port.line->read(port.input + held, static_cast<int>(sizeof port.input) - held);
  if (got < 0) return false;
  port.input_end += got;
  return true;
}

}  // namespace

int uart_open(int com_number, int baud_choice, int bits_choice, int parity_choice) {
  SerialPort& port = serial_port;
  // The kernel owns the UART and its interrupt line; there is no mask to set.
  port.line->close();
  port.failed = false;
  port.input_start = port.input_end = 0;
  if (baud_choice < 0 || baud_choice > 5 || bits_choice < 0 || bits_choice > 1 || parity_choice < 0 ||
      parity_choice > 2) {
    return 0;
  }
  // The device stands for the base address of COM n.
  if (!port_device_name("COM", com_number, port.device, sizeof port.device)) return 0;
  if (!port.line->open(port.device)) return 0;
  // MCR = 0x03: DTR and RTS on, loopback off.
  uint8_t lcr = static_cast<uint8_t>(line_control_base[parity_choice] + bits_choice);
  int baud = uart_clock_baud / baud_divisor_table[baud_choice];
  int kept_baud = 0;
  uint8_t kept_lcr = 0;
  // Program speed and framing, then read them back: a device that does not
  // keep them is no port for us.
  if (!port.line->raise_modem_lines() || !port.line->program(baud, lcr) ||
      !port.line->read_back(&kept_baud, &kept_lcr) || kept_baud != baud ||
      (kept_lcr & lcr_framing) != lcr) {
    port.line->close();
    return 0;
  }
  port.baud = baud;
  port.line_control = lcr;
  return 1;
}

int uart_put(unsigned char byte) {
  SerialPort& port = serial_port;
  for (;;) {
    if (port.failed) return 0;
    int queued = port.line->queued_output();
    if (queued < 0) {
      port.failed = true;
      return 0;
    }
    if (queued < fifo_size) {
      int written = port.line->write(byte);
      if (written == 1) return 1;
      if (written < 0) {
        port.failed = true;
        return 0;
      }
      port.line->wait(stalled_wait_us, WaitFor::room);
    } else {
      // Let the queue drain to half a FIFO before looking again.
      port.line->wait((queued - fifo_size / 2) * character_time_us(port), WaitFor::time);
    }
    if (port_break_pressed()) return 2;
  }
}

int uart_poll(unsigned char* byte) {
  SerialPort& port = serial_port;
  if (port.failed) return 1;
  if (!fill_input(port)) {
    port.failed = true;
    return 1;
  }
  int held = port.input_end - port.input_start;
  if (held == 0) return 0;
  const unsigned char* next = port.input + port.input_start;
  if (next[0] != 0xFF) {
    *byte = next[0];
    port.input_start += 1;
    return -1;
  }
  if (held < 2) return 0;  // the rest of the mark is still on its way
  if (next[1] == 0x00) {
    // A line error: the character that came with it stays unread.
    port.input_start += 2;
    return 1;
  }
  *byte = 0xFF;
  port.input_start += next[1] == 0xFF ? 2 : 1;
  return -1;
}

void uart_wait_input(int milliseconds) {
  SerialPort& port = serial_port;
  int held = port.input_end - port.input_start;
  if (port.failed || held >= 2 || (held == 1 && port.input[port.input_start] != 0xFF)) return;
  port.line->wait(milliseconds * 1000, WaitFor::input);
}

}  // namespace plot
