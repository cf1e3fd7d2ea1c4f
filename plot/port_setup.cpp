#include "plot/port_setup.h"

#include "plot/ports/parallel_port.h"
#include "plot/ports/serial_port.h"
#include "plot/transmit_settings.h"
#include "textui/messages.h"

namespace plot {

const char* const baud_captions[7] = {"300", "1200", "2400", "4800", "9600", "19.2", nullptr};
const char* const port_captions[3] = {"Serial", "Parallel", nullptr};
const char* const bits_captions[3] = {"7", "8", nullptr};
const char* const parity_captions[4] = {"No", "Even", "Odd", nullptr};

namespace {

// Stale input (an old XOFF, line noise) is read and dropped after opening.
constexpr int drain_polls = 5;

}  // namespace

void set_up_port() {
  const TransmitSettings& settings = transmit_settings;
  serial_port.serial_ready = 0;
  parallel_ready = 0;
  parallel_port.lpt_number = static_cast<uint16_t>(settings.lpt_number);

  if (settings.port_choice == 1) {
    if (find_lpt(parallel_port) != 0) {
      textui::post_message("LPT%d at address %X", settings.lpt_number, parallel_port.data_port);
      parallel_ready = 1;
    } else {
      textui::post_message("\aLPT%d not found", settings.lpt_number);
    }
    return;
  }

  serial_port.serial_ready = static_cast<uint8_t>(
      uart_open(settings.com_number, settings.baud_choice, settings.bits_choice, settings.parity_choice));
  if (!serial_port.serial_ready) {
    textui::post_message("\aCOM%d not found", settings.com_number);
    return;
  }
  // uart_open refuses choices outside the tables, so these index safely.
  textui::post_message("COM%d set to %s baud, %d data, 1 stop, %s parity", settings.com_number,
                       baud_captions[settings.baud_choice], settings.bits_choice + 7,
                       parity_captions[settings.parity_choice]);
  serial_port.xoff_received = 0;
  unsigned char discarded = 0;
  for (int i = 0; i < drain_polls && uart_poll(&discarded) != 0; ++i) {
  }
}

}  // namespace plot
