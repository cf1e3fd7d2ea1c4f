// plot's screens, key handler and port set-up, on the library's test
// back-ends with simulated ports.

#include "plot/screens.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "plot/message_log.h"
#include "plot/port_setup.h"
#include "plot/ports/parallel_port.h"
#include "plot/ports/serial_port.h"
#include "plot/ports/simulated_parallel_line.h"
#include "plot/ports/simulated_serial_line.h"
#include "plot/program_texts.h"
#include "plot/settings_form.h"
#include "plot/transmit_settings.h"
#include "plot/transmitter.h"
#include "tests/support/test_support.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/testing/test_backends.h"
#include "textui/utilities.h"

namespace plot {
namespace {

namespace tt = textui::testing;

class ScreensTest : public testing::Test {
 protected:
  void SetUp() override {
    tt::use_test_backends();
    clear_message_log();
    transmit_settings = default_transmit_settings();
    settings_changed = 0;
    current_field = 0;
    serial_port = SerialPort{};
    serial_port.line = &serial;
    parallel_ready = 0;
    parallel_port = ParallelPort{};
    parallel_line = &parallel;
    start_transmitter();
    program_file_name = nullptr;  // never this test program's own file
    tt::clear_tones();
  }
  void TearDown() override {
    serial_port = SerialPort{};
    parallel_ready = 0;
    parallel_line = &system_parallel_line();
    program_file_name = nullptr;
    settings_changed = 0;
    textui::messages_mode = 0;
  }
  static std::vector<std::string> logged() {
    std::vector<std::string> texts;
    for (int i = 1; i <= message_log.newest; ++i) texts.push_back(message_log.entries[i]);
    return texts;
  }
  static std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  // Runs the main screen on the scripted keys until they run out.
  static void run_main_screen_on_script() { EXPECT_THROW(main_screen(), tt::ScriptExhausted); }

  SimulatedSerialLine serial;
  SimulatedParallelLine parallel;
};

TEST_F(ScreensTest, StartUpOpensTheDefaultPortAndOnlyLogsTheOutcome) {
  EXPECT_EQ(serial.opened_path, "/dev/ttyS0");
  EXPECT_EQ(serial.programmed_baud, 9600);
  EXPECT_EQ(serial.programmed_line_control, 0x03);
  EXPECT_EQ(serial_port.serial_ready, 1);
  EXPECT_EQ(logged(), std::vector<std::string>{"COM1 set to 9600 baud, 8 data, 1 stop, No parity"});
  for (int row = 0; row < 25; ++row) EXPECT_EQ(trimmed(tt::row_text(row)), "") << row;
}

TEST_F(ScreensTest, StartUpEndsAFileNameThatLacksItsEndByte) {
  std::memset(transmit_settings.plot_file_name, 'A', sizeof transmit_settings.plot_file_name);
  start_transmitter();
  program_file_name = nullptr;
  EXPECT_EQ(std::strlen(transmit_settings.plot_file_name), 30u);
}

TEST_F(ScreensTest, PortSetUpLogsWhatItFound) {
  struct Case {
    const char* why;
    void (*choose)(TransmitSettings&, SimulatedSerialLine&, SimulatedParallelLine&);
    const char* message;
    int serial_ready, parallel_ready;
    bool beeps;
  };
  const Case cases[] = {
      {"sixth baud entry", [](TransmitSettings& s, SimulatedSerialLine&, SimulatedParallelLine&) { s.baud_choice = 5; },
       "COM1 set to 19.2 baud, 8 data, 1 stop, No parity", 1, 0, false},
      {"COM3, 7 data bits, even parity",
       [](TransmitSettings& s, SimulatedSerialLine&, SimulatedParallelLine&) {
         s.com_number = 3;
         s.baud_choice = 3;
         s.bits_choice = 0;
         s.parity_choice = 1;
       },
       "COM3 set to 4800 baud, 7 data, 1 stop, Even parity", 1, 0, false},
      {"no serial device",
       [](TransmitSettings& s, SimulatedSerialLine& l, SimulatedParallelLine&) {
         s.com_number = 2;
         l.present = false;
       },
       "COM2 not found", 0, 0, true},
      {"parallel port the system knows",
       [](TransmitSettings& s, SimulatedSerialLine&, SimulatedParallelLine& p) {
         s.port_choice = 1;
         p.system_base = 0x378;
       },
       "LPT1 at address 378", 0, 1, false},
      {"parallel port LPT2 by its usual address",
       [](TransmitSettings& s, SimulatedSerialLine&, SimulatedParallelLine&) {
         s.port_choice = 1;
         s.lpt_number = 2;
       },
       "LPT2 at address 378", 0, 1, false},
      {"no parallel port",
       [](TransmitSettings& s, SimulatedSerialLine&, SimulatedParallelLine& p) {
         s.port_choice = 1;
         p.floating = true;
       },
       "LPT1 not found", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    clear_message_log();
    tt::clear_tones();
    transmit_settings = default_transmit_settings();
    serial = SimulatedSerialLine{};
    parallel = SimulatedParallelLine{};
    c.choose(transmit_settings, serial, parallel);
    set_up_port();
    EXPECT_EQ(logged(), std::vector<std::string>{c.message});
    EXPECT_EQ(serial_port.serial_ready, c.serial_ready);
    EXPECT_EQ(parallel_ready, c.parallel_ready);
    EXPECT_EQ(tt::tones().empty(), !c.beeps);
  }
}

TEST_F(ScreensTest, PortSetUpClearsThePauseAndDrainsAtMostFiveLooks) {
  serial_port.xoff_received = 1;
  serial.queue_input("\x13" "abcdefg");
  set_up_port();
  EXPECT_EQ(serial_port.xoff_received, 0);
  unsigned char c = 0;
  ASSERT_EQ(uart_poll(&c), -1);
  EXPECT_EQ(c, 'e');  // XOFF, a, b, c, d were dropped
}

TEST_F(ScreensTest, MainScreenShowsTitleBannerFormMessagesAndKeyLine) {
  run_main_screen_on_script();
  EXPECT_EQ(trimmed(tt::row_text(1)), "P H O T O P L O T   T R A N S M I T T E R");
  EXPECT_EQ(trimmed(tt::row_text(0)), banner_text());
  EXPECT_NE(std::string(banner_text()).find(PHOTOPLOT_VERSION), std::string::npos);
  EXPECT_EQ(tt::row_text(15, 36, 8), "Messages");
  EXPECT_EQ(trimmed(tt::row_text(23)), "COM1 set to 9600 baud, 8 data, 1 stop, No parity");
  EXPECT_EQ(trimmed(tt::row_text(24)), key_help_line);
  // The file name in its field, and captions above the fields.
  EXPECT_EQ(tt::row_text(5, 27, 8), "15986-05");
  EXPECT_NE(tt::row_text(3).find("File Name"), std::string::npos);
  EXPECT_NE(tt::row_text(9).find("COM#"), std::string::npos);
  EXPECT_NE(tt::row_text(9).find("LPT#"), std::string::npos);
  EXPECT_EQ(tt::row_text(5, 61, 15).find("-.env"), 1u);
  EXPECT_EQ(textui::cursor_row(), 5);  // on the File Name field
  EXPECT_EQ(textui::cursor_col(), 27);
}

TEST_F(ScreensTest, TypedFileNameIsKeptAndMarksTheSettingsChanged) {
  tt::script_text("BOARD7.PHO");
  tt::script_key(textui::key_enter);
  run_main_screen_on_script();
  EXPECT_STREQ(transmit_settings.plot_file_name, "BOARD7.PHO");
  EXPECT_EQ(settings_changed, 1);
}

TEST_F(ScreensTest, ChoosingParallelReopensThePortAtOnce) {
  parallel.system_base = 0x278;
  // File Name, Left to Bits, Left to Port, Down to "Parallel", Enter.
  tt::script_keys({textui::key_left, textui::key_left, textui::key_down, textui::key_enter});
  run_main_screen_on_script();
  EXPECT_EQ(transmit_settings.port_choice, 1);
  EXPECT_EQ(settings_changed, 1);
  EXPECT_EQ(parallel_ready, 1);
  EXPECT_EQ(std::string(message_log.entries[message_log.newest]), "LPT1 at address 278");
  EXPECT_EQ(trimmed(tt::row_text(23)), "LPT1 at address 278");  // shown in the open window
  EXPECT_EQ(current_field, 2);
}

TEST_F(ScreensTest, PortNumberOutsideOneToFourIsRefused) {
  // File Name, Down to Parity, Left to COM#.
  tt::script_keys({textui::key_down, textui::key_left});
  tt::script_text("5");
  tt::script_key(textui::key_enter);
  tt::script_text("3");
  tt::script_key(textui::key_enter);
  serial = SimulatedSerialLine{};
  run_main_screen_on_script();
  EXPECT_EQ(transmit_settings.com_number, 3);
  EXPECT_FALSE(tt::tones().empty());  // the refusal beeped
  EXPECT_EQ(serial.opened_path, "/dev/ttyS2");
  EXPECT_EQ(std::string(message_log.entries[message_log.newest]), "COM3 set to 9600 baud, 8 data, 1 stop, No parity");
}

TEST_F(ScreensTest, KeyHandlerSwitchesScreensAndIgnoresOtherKeys) {
  struct Case {
    uint16_t key;
    ScreenRoutine before;
    int result;
    ScreenRoutine after;
  };
  const Case cases[] = {
      {textui::key_pgup, main_screen, 1, messages_screen},
      {textui::key_f3, messages_screen, 1, main_screen},
      {textui::key_f3, main_screen, 1, main_screen},  // redraws the main screen
      {textui::key_f2, messages_screen, 0, messages_screen},
      {textui::key_enter, main_screen, 0, main_screen},
  };
  for (const Case& c : cases) {
    current_screen = c.before;
    textui::key_code = c.key;
    EXPECT_EQ(transmit_key_handler(), c.result) << std::hex << c.key;
    EXPECT_EQ(current_screen, c.after) << std::hex << c.key;
  }
}

TEST_F(ScreensTest, F9ShowsTheHelpTextCentred) {
  tt::script_key(textui::key_esc);  // leaves the help viewer
  textui::key_code = textui::key_f9;
  EXPECT_EQ(transmit_key_handler(), 1);
  std::string screen = "\n";
  for (int row = 0; row < 25; ++row) screen += tt::row_text(row) + "\n";
  for (const char* line : {"Serial communication is done with XON/XOFF protocol.",
                           "Make sure the plotter is set to do XON/XOFF. The PC transmits on pin 2",
                           "and receives on pin 3. These are the only pins used."}) {
    std::string centred = std::string(static_cast<size_t>(textui::centre_col(line)), ' ') + line;
    EXPECT_NE(screen.find("\n" + centred), std::string::npos) << line;
  }
}

TEST_F(ScreensTest, MessagesScreenShowsTheLast24AndF1SendsFromThere) {
  for (int i = 1; i <= 30; ++i) textui::post_message("message %d", i);
  test_support::TemporaryDirectory directory{"plot-screens"};
  std::string file = directory.path() + "/S.PLT";
  test_support::write_file(file, "some plot data");
  std::strcpy(transmit_settings.plot_file_name, file.c_str());
  tt::script_keys({textui::key_f1, textui::key_f3});
  current_screen = messages_screen;
  messages_screen();
  EXPECT_EQ(current_screen, main_screen);
  EXPECT_EQ(textui::messages_mode, 0);
  EXPECT_EQ(std::string(serial.output.begin(), serial.output.end()), "some plot data");
  // The transfer's message scrolled up the full window.
  EXPECT_EQ(trimmed(tt::row_text(23)), "File '" + file + "' transmitted: 14 characters");
  EXPECT_EQ(trimmed(tt::row_text(0)), "message 8");
  EXPECT_EQ(trimmed(tt::row_text(22)), "message 30");
  EXPECT_EQ(trimmed(tt::row_text(24)), key_help_line);
}

TEST_F(ScreensTest, EscSavesChangedSettingsIntoTheProgramFileAndEnds) {
  // A stand-in program file holding the record at offset 64.
  test_support::TemporaryDirectory directory{"plot-esc"};
  std::string program = directory.path() + "/plot";
  TransmitSettings stored = default_transmit_settings();
  stored.file_offset = 64;
  std::string contents(64, 'x');
  contents.append(reinterpret_cast<const char*>(&stored), sizeof stored);
  contents.append(100, 'y');
  test_support::write_file(program, contents);
  program_file_name = program.c_str();
  transmit_settings.file_offset = 64;

  tt::script_text("NEW.PHO");
  tt::script_keys({textui::key_enter, textui::key_esc});
  EXPECT_THROW(main_screen(), tt::ProgramEnded);
  std::string saved = test_support::read_file(program);
  ASSERT_EQ(saved.size(), contents.size());
  EXPECT_EQ(saved.compare(64 + 12, 8, std::string("NEW.PHO\0", 8)), 0);
  EXPECT_EQ(saved.substr(0, 64), contents.substr(0, 64));
  EXPECT_EQ(saved.substr(64 + 48), contents.substr(64 + 48));
  EXPECT_EQ(settings_changed, 0);
}

}  // namespace
}  // namespace plot
