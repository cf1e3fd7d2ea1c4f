#include "plot/ports/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "plot/ports/break_poll.h"
#include "plot/ports/port_device.h"

namespace plot {

namespace {

// A UART FIFO's worth: more than this waiting in the system's queue would
// still go out after the plotter's XOFF and overflow a small buffer.
constexpr int fifo_size = 16;
// How long one wait lasts while the device takes no byte at all, so that
// Ctrl-Break is seen.
constexpr int stalled_wait_us = 20000;
// The longest single sleep while waiting for the line to empty.
constexpr int64_t drain_slice_us = 50000;
// The device may take this much longer than its queue needs on the line
// before it counts as stuck.
constexpr int64_t drain_grace_us = 2000000;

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

PutResult fail(SerialPort& port) {
  port.failed = true;
  return PutResult::failed;
}

}  // namespace

int character_bits(uint8_t line_control) {
  int data_bits = (line_control & lcr_word_length) + 5;
  return 1 + data_bits + ((line_control & lcr_parity_enable) ? 1 : 0) +
         ((line_control & lcr_two_stop) ? 2 : 1);
}

int uart_open(SerialPort& port, int com_number, int baud_choice, int bits_choice, int parity_choice,
              int stop_bits) {
  // The kernel owns the UART and its interrupt line; there is no mask to set.
  port.line->close();
  port.failed = false;
  port.open_error = 0;
  port.input_start = port.input_end = 0;
  if (baud_choice < 0 || baud_choice > 5 || bits_choice < 0 || bits_choice > 1 ||
      parity_choice < 0 || parity_choice > 2) {
    return 0;
  }
  // The device stands for the base address of COM n.
  if (!port_device_name("COM", com_number, port.device, sizeof port.device)) return 0;
  port.open_error = 0;
  errno = 0;
  if (!port.line->open(port.device)) {
    port.open_error = errno;
    return 0;
  }
  // MCR = 0x03: DTR and RTS on, loopback off.
  uint8_t lcr = static_cast<uint8_t>(line_control_base[parity_choice] + bits_choice);
  if (stop_bits == 2) lcr |= lcr_two_stop;
  int baud = uart_clock_baud / baud_divisor_table[baud_choice];
  int kept_baud = 0;
  uint8_t kept_lcr = 0;
  bool ready = port.line->raise_modem_lines();
  ProgramResult programmed = ready ? port.line->program(baud, lcr) : ProgramResult::failed;
  if (programmed == ProgramResult::refused) {
    // The device works but not with this framing: raw mode and the speed
    // with the framing it has now.
    ready = port.line->read_back(&kept_baud, &kept_lcr) &&
            port.line->program(baud, kept_lcr & lcr_framing) == ProgramResult::programmed;
  } else {
    ready = ready && programmed == ProgramResult::programmed;
  }
  // What the device reports is what the line runs at.
  if (!ready || !port.line->read_back(&kept_baud, &kept_lcr) || kept_baud <= 0) {
    port.line->close();
    return 0;
  }
  port.baud = kept_baud;
  port.line_control = kept_lcr & lcr_framing;
  port.pacing.start(port.baud, character_bits(port.line_control));
  return 1;
}

int uart_room(SerialPort& port, int64_t* wait_us) {
  *wait_us = 0;
  if (port.failed) return -1;
  *wait_us = port.pacing.wait_before_write(port.line->now_us());
  if (*wait_us > 0) return 0;
  int queued = port.line->queued_output();
  if (queued < 0) {
    port.failed = true;
    return -1;
  }
  if (queued >= fifo_size) {
    // Let the queue drain to half a FIFO before looking again.
    *wait_us = (queued - fifo_size / 2) * port.pacing.character_us();
    return 0;
  }
  return std::min(port.pacing.room(port.line->now_us()), fifo_size - queued);
}

PutResult uart_write(SerialPort& port, const unsigned char* bytes, int size, int* written) {
  *written = 0;
  if (port.failed) return PutResult::failed;
  if (size <= 0) return PutResult::sent;
  int put = port.line->write(bytes, size);
  if (put < 0) return fail(port);
  if (put > 0) {
    port.pacing.wrote(port.line->now_us(), put);
    *written = put;
    return PutResult::sent;
  }
  // The device takes nothing just now: wait a little for room.
  port.line->wait(stalled_wait_us, WaitFor::room);
  return break_pressed(port.poll_break) ? PutResult::aborted : PutResult::sent;
}

PutResult uart_put(SerialPort& port, unsigned char byte) {
  for (;;) {
    int64_t wait = 0;
    int room = uart_room(port, &wait);
    if (room < 0) return PutResult::failed;
    if (room > 0) {
      int written = 0;
      PutResult result = uart_write(port, &byte, 1, &written);
      if (result != PutResult::sent || written == 1) return result;
      continue;
    }
    port.line->wait(static_cast<int>(wait), WaitFor::time);
    if (break_pressed(port.poll_break)) return PutResult::aborted;
  }
}

int uart_await_room(SerialPort& port) {
  int64_t wait = 0;
  int room = uart_room(port, &wait);
  if (room != 0) return room;
  // Input already held is for the caller to look at first.
  int held = port.input_end - port.input_start;
  if (held >= 2 || (held == 1 && port.input[port.input_start] != 0xFF)) return 0;
  port.line->wait(static_cast<int>(wait), WaitFor::input);
  return 0;
}

PollResult uart_poll(SerialPort& port, unsigned char* byte) {
  if (port.failed) return PollResult::line_error;
  if (!fill_input(port)) {
    port.failed = true;
    return PollResult::line_error;
  }
  int held = port.input_end - port.input_start;
  if (held == 0) return PollResult::nothing;
  const unsigned char* next = port.input + port.input_start;
  if (next[0] != 0xFF) {
    *byte = next[0];
    port.input_start += 1;
    return PollResult::byte;
  }
  if (held < 2) return PollResult::nothing;  // the rest of the mark is still on its way
  if (next[1] == 0x00) {
    // A line error: the character that came with it stays unread.
    port.input_start += 2;
    return PollResult::line_error;
  }
  *byte = 0xFF;
  port.input_start += next[1] == 0xFF ? 2 : 1;
  return PollResult::byte;
}

void uart_wait_input(SerialPort& port, int milliseconds) {
  int held = port.input_end - port.input_start;
  if (port.failed || held >= 2 || (held == 1 && port.input[port.input_start] != 0xFF)) return;
  port.line->wait(milliseconds * 1000, WaitFor::input);
}

PutResult uart_drain(SerialPort& port) {
  if (port.failed) return PutResult::failed;
  // First the bytes that by the line's clock are still on their way ...
  for (int64_t left; (left = port.pacing.until_line_free(port.line->now_us())) > 0;) {
    port.line->wait(static_cast<int>(std::min(left, drain_slice_us)), WaitFor::time);
    if (break_pressed(port.poll_break)) return PutResult::aborted;
  }
  // ... then what the system still holds, within the time the line needs for it.
  int queued = port.line->queued_output();
  int64_t deadline =
      port.line->now_us() + std::max(queued, 0) * port.pacing.character_us() + drain_grace_us;
  for (; queued > 0; queued = port.line->queued_output()) {
    if (port.line->now_us() > deadline) return fail(port);
    port.line->wait(static_cast<int>(std::min(queued * port.pacing.character_us(), drain_slice_us)),
                    WaitFor::time);
    if (break_pressed(port.poll_break)) return PutResult::aborted;
  }
  if (queued < 0 || !port.line->drain()) return fail(port);
  return PutResult::sent;
}

}  // namespace plot
