/*
 * Opens the parallel or the serial port, as the settings choose, and reports the outcome to the
 * session's host. Success is left in parallel_ready or serial_ready; both are cleared first, so a
 * failed attempt leaves neither set. For a serial port the message is built from the line as it
 * stands after opening, and a few polls then drop old input.
 */
#include "plot/port_setup.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "plot/plot_session.h"

namespace plot {

// The order matters: an index here is the choice's value, and baud_caption walks this table in
// step with baud_divisor_table. Five bytes hold four characters and the zero.
const char baud_captions[6][5] = {"300", "1200", "2400", "4800", "9600", "19.2"};
const char port_captions[2][9] = {"Serial", "Parallel"};
const char bits_captions[2][2] = {"7", "8"};
const char parity_captions[3][5] = {"No", "Even", "Odd"};

namespace {

// Stale input (an old XOFF, line noise) is read and dropped after opening.
constexpr int drain_polls = 5;

// The caption of a speed ("19.2" for 19200), or its number when no choice has it.
const char* baud_caption(int baud, char* text, std::size_t size) {
  for (int choice = 0; choice < 6; ++choice) {
    if (uart_clock_baud / baud_divisor_table[choice] == baud) return baud_captions[choice];
  }
  // The number is written to the caller's buffer, so the returned pointer lasts only as long as
  // that buffer.
  std::snprintf(text, size, "%d", baud);
  return text;
}

const char* parity_caption(uint8_t line_control) {
  if (!(line_control & lcr_parity_enable)) return parity_captions[0];
  return parity_captions[(line_control & lcr_even_parity) ? 1 : 2];
}

}  // namespace

void set_up_port(PlotSession& session) {
  const TransmitSettings& settings = session.settings;
  SerialPort& serial = session.serial;
  serial.serial_ready = 0;
  session.parallel_ready = 0;
  session.parallel.lpt_number = static_cast<uint16_t>(settings.lpt_number);

  if (settings.port_choice == 1) {
    if (find_lpt(session.parallel) != 0) {
      post_message(*session.host, "LPT%d at address %X", settings.lpt_number,
                   session.parallel.data_port);
      session.parallel_ready = 1;
    } else {
      post_message(*session.host, "\aLPT%d not found", settings.lpt_number);
    }
    return;
  }

  serial.serial_ready = static_cast<uint8_t>(uart_open(serial, settings.com_number,
                                                       settings.baud_choice, settings.bits_choice,
                                                       settings.parity_choice, session.stop_bits));
  if (!serial.serial_ready) {
    if (serial.open_error != 0) {
      post_message(*session.host, "\aCan't open '%s': %s", serial.device,
                   std::strerror(serial.open_error));
    } else {
      post_message(*session.host, "\aCOM%d not found", settings.com_number);
    }
    return;
  }
  // The line as the device took it, which may not be all that was asked.
  char baud_text[16];
  // The word length field counts from 5 data bits, so a 3 in it is shown as 8.
  post_message(*session.host, "COM%d set to %s baud, %d data, %d stop, %s parity",
               settings.com_number, baud_caption(serial.baud, baud_text, sizeof baud_text),
               (serial.line_control & lcr_word_length) + 5,
               (serial.line_control & lcr_two_stop) ? 2 : 1, parity_caption(serial.line_control));
  serial.xoff_received = 0;
  unsigned char discarded = 0;
  // Stops at the first poll that finds nothing, or after five, so a device that keeps sending
  // can't hold up the setup.
  for (int i = 0; i < drain_polls && uart_poll(serial, &discarded) != PollResult::nothing; ++i) {
  }
}

}  // namespace plot
