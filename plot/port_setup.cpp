#include "plot/port_setup.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "plot/plot_session.h"
#include "textui/messages.h"

namespace plot {

const char* const baud_captions[7] = {"300", "1200", "2400", "4800", "9600", "19.2", nullptr};
const char* const port_captions[3] = {"Serial", "Parallel", nullptr};
const char* const bits_captions[3] = {"7", "8", nullptr};
const char* const parity_captions[4] = {"No", "Even", "Odd", nullptr};

namespace {

// Stale input (an old XOFF, line noise) is read and dropped after opening.
constexpr int drain_polls = 5;

// The caption of a speed ("19.2" for 19200), or its number when no choice has it.
const char* baud_caption(int baud, char* text, std::size_t size) {
  for (int choice = 0; choice < 6; ++choice) {
    if (uart_clock_baud / baud_divisor_table[choice] == baud) return baud_captions[choice];
  }
  std::snprintf(text, size, "%d", baud);
  return text;
}

const char* parity_caption(uint8_t line_control) {
  if (!(line_control & lcr_parity_enable)) return parity_captions[0];
  return parity_captions[(line_control & lcr_even_parity) ? 1 : 2];
}

}  // namespace

void set_up_port() {
  const TransmitSettings& settings = session.settings;
  SerialPort& serial = session.serial;
  serial.serial_ready = 0;
  session.parallel_ready = 0;
  session.parallel.lpt_number = static_cast<uint16_t>(settings.lpt_number);

  if (settings.port_choice == 1) {
    if (find_lpt(session.parallel) != 0) {
      textui::post_message("LPT%d at address %X", settings.lpt_number, session.parallel.data_port);
      session.parallel_ready = 1;
    } else {
      textui::post_message("\aLPT%d not found", settings.lpt_number);
    }
    return;
  }

  serial.serial_ready = static_cast<uint8_t>(
      uart_open(serial, settings.com_number, settings.baud_choice, settings.bits_choice, settings.parity_choice,
                session.stop_bits));
  if (!serial.serial_ready) {
    if (serial.open_error != 0) {
      textui::post_message("\aCan't open '%s': %s", serial.device, std::strerror(serial.open_error));
    } else {
      textui::post_message("\aCOM%d not found", settings.com_number);
    }
    return;
  }
  // The line as the device took it, which may not be all that was asked.
  char baud_text[16];
  textui::post_message("COM%d set to %s baud, %d data, %d stop, %s parity", settings.com_number,
                       baud_caption(serial.baud, baud_text, sizeof baud_text), (serial.line_control & lcr_word_length) + 5,
                       (serial.line_control & lcr_two_stop) ? 2 : 1, parity_caption(serial.line_control));
  serial.xoff_received = 0;
  unsigned char discarded = 0;
  for (int i = 0; i < drain_polls && uart_poll(serial, &discarded) != PollResult::nothing; ++i) {
  }
}

}  // namespace plot
