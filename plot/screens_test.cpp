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
#include "plot/screen_program.h"
#include "plot/screen_session.h"
#include "plot/settings_form.h"
#include "plot/transmit_settings.h"
#include "tests/support/test_backends.h"
#include "tests/support/test_support.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/ui_state.h"
#include "textui/utilities.h"

namespace plot {
namespace {

namespace tt = test_support;

// Gives each test a started session on simulated lines, with no display drawn yet. Tests script
// the keys, run a screen or the key handler, then look at the rows, the log, the tones and what
// the lines recorded.
class ScreensTest : public testing::Test {
 protected:
  void SetUp() override {
    tt::use_test_backends();
    // Settings and lines must be in place before start_transmitter, because it opens the chosen
    // port at once.
    session.settings = default_transmit_settings();
    session.settings_changed = 0;
    session.current_field = 0;
    session.serial = SerialPort{};
    // A fresh SerialPort also loses its line, so the simulated one is attached after the reset,
    // not before.
    session.serial.line = &serial;
    session.parallel_ready = 0;
    session.parallel = ParallelPort{};
    session.parallel.line = &parallel;
    start_transmitter(session);
    session.program_file_name = nullptr;  // never this test program's own file
    // Tests that look for a beep should hear only what they caused themselves, not the start-up.
    tt::clear_tones();
  }
  // session is declared first and so destroyed last, after the lines its ports point to. The
  // serial port is therefore parted from its line here, while both still exist.
  void TearDown() override {
    session.serial = SerialPort{};
    session.parallel_ready = 0;
    // A test may have pointed this at a string of its own, which is gone once the test body has
    // returned.
    session.program_file_name = nullptr;
    session.settings_changed = 0;
    textui::ui_state.messages.messages_mode = 0;
  }
  // The log's entries count from 1, so newest is also the number of messages, given oldest first.
  std::vector<std::string> logged() const {
    std::vector<std::string> texts;
    for (int i = 1; i <= session.log.newest; ++i) texts.push_back(session.log.entries[i]);
    return texts;
  }
  static std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    // A row of blanks gives npos, which substr would answer with an exception, so it is turned
    // into an empty text here.
    return first == std::string::npos ? ""
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  // Runs the main screen on the scripted keys until they run out.
  void run_main_screen_on_script() { EXPECT_THROW(main_screen(session), tt::ScriptExhausted); }

  ScreenSession session;
  SimulatedSerialLine serial;
  SimulatedParallelLine parallel;
};

// The fixture has already run the start-up, so the test only looks at its results: 0x03 is eight
// data bits, one stop bit and no parity, and all 25 rows are still blank because no screen has
// been set up.
TEST_F(ScreensTest, StartUpOpensTheDefaultPortAndOnlyLogsTheOutcome) {
  EXPECT_EQ(serial.opened_path, "/dev/ttyS0");
  EXPECT_EQ(serial.programmed_baud, 9600);
  EXPECT_EQ(serial.programmed_line_control, 0x03);
  EXPECT_EQ(session.serial.serial_ready, 1);
  EXPECT_EQ(logged(), std::vector<std::string>{"COM1 set to 9600 baud, 8 data, 1 stop, No parity"});
  for (int row = 0; row < 25; ++row) EXPECT_EQ(trimmed(tt::row_text(row)), "") << row;
}

TEST_F(ScreensTest, StartUpEndsAFileNameThatLacksItsEndByte) {
  // Fills the whole array, leaving no zero byte for strlen to stop at.
  std::memset(session.settings.plot_file_name, 'A', sizeof session.settings.plot_file_name);
  start_transmitter(session);
  session.program_file_name = nullptr;
  // The start-up puts the end byte at index 30, which leaves 30 characters, the width of the
  // form's File Name field.
  EXPECT_EQ(std::strlen(session.settings.plot_file_name), 30u);
}

// Each case changes the default settings or the simulated hardware, and expects exactly one
// message, the matching ready flag and a beep only when the port is missing.
TEST_F(ScreensTest, PortSetUpLogsWhatItFound) {
  struct Case {
    const char* why;
    void (*choose)(TransmitSettings&, SimulatedSerialLine&, SimulatedParallelLine&);
    const char* message;
    int serial_ready, parallel_ready;
    bool beeps;
  };
  const Case cases[] = {
      {"sixth baud entry",
       [](TransmitSettings& s, SimulatedSerialLine&, SimulatedParallelLine&) { s.baud_choice = 5; },
       "COM1 set to 19.2 baud, 8 data, 1 stop, No parity", 1, 0, false},
      {"COM3, 7 data bits, even parity",
       [](TransmitSettings& s, SimulatedSerialLine&, SimulatedParallelLine&) {
         // The choices are indexes into the form's captions: baud 3 is 4800, bits 0 is 7 and
         // parity 1 is Even. The COM number is the number itself.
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
         // The message gives this address in hexadecimal without a prefix, as 378.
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
    // Without a new log the messages of earlier cases would still be listed, and the comparison
    // with a single message would fail.
    session.log = MessageLog{};
    tt::clear_tones();
    session.settings = default_transmit_settings();
    // Assigning to the same objects resets their state but keeps their addresses, so the session's
    // ports still point to them.
    serial = SimulatedSerialLine{};
    parallel = SimulatedParallelLine{};
    c.choose(session.settings, serial, parallel);
    set_up_port(session);
    EXPECT_EQ(logged(), std::vector<std::string>{c.message});
    EXPECT_EQ(session.serial.serial_ready, c.serial_ready);
    EXPECT_EQ(session.parallel_ready, c.parallel_ready);
    // The tones must be empty exactly when the case expects no beep.
    EXPECT_EQ(tt::tones().empty(), !c.beeps);
  }
}

TEST_F(ScreensTest, PortSetUpClearsThePauseAndDrainsAtMostFiveLooks) {
  // Stands for a plotter that had asked for a pause before the port was set up again.
  session.serial.xoff_received = 1;
  // The literal is split because a to f are hex digits and would otherwise be read as part of the
  // \x13 escape.
  serial.queue_input(
      "\x13"
      "abcdefg");
  set_up_port(session);
  // The pause stays cleared even though the first byte thrown away is itself an XOFF.
  EXPECT_EQ(session.serial.xoff_received, 0);
  unsigned char c = 0;
  ASSERT_EQ(uart_poll(session.serial, &c), PollResult::byte);
  EXPECT_EQ(c, 'e');  // XOFF, a, b, c, d were dropped
}

TEST_F(ScreensTest, MainScreenShowsTitleBannerFormMessagesAndKeyLine) {
  // With no keys scripted, the form is drawn and the first key read ends the run, leaving the
  // screen to be examined.
  run_main_screen_on_script();
  EXPECT_EQ(trimmed(tt::row_text(1)), "P H O T O P L O T   T R A N S M I T T E R");
  EXPECT_EQ(trimmed(tt::row_text(0)), banner_text());
  EXPECT_NE(std::string(banner_text()).find(PHOTOPLOT_VERSION), std::string::npos);
  // The heading sits on the row above the window, which starts at row 16. Eight letters from
  // column 36 leave 36 columns on each side of an 80-column row.
  EXPECT_EQ(tt::row_text(15, 36, 8), "Messages");
  // The newest message is on the window's last row.
  EXPECT_EQ(trimmed(tt::row_text(23)), "COM1 set to 9600 baud, 8 data, 1 stop, No parity");
  EXPECT_EQ(trimmed(tt::row_text(24)), key_help_line);
  // The file name in its field, and captions above the fields.
  EXPECT_EQ(tt::row_text(5, 27, 8), "15986-05");
  EXPECT_NE(tt::row_text(3).find("File Name"), std::string::npos);
  EXPECT_NE(tt::row_text(9).find("COM#"), std::string::npos);
  EXPECT_NE(tt::row_text(9).find("LPT#"), std::string::npos);
  // The Options field starts at column 61, and its first caption one column further in.
  EXPECT_EQ(tt::row_text(5, 61, 15).find("-.env"), 1u);
  EXPECT_EQ(textui::cursor_row(), 5);  // on the File Name field
  EXPECT_EQ(textui::cursor_col(), 27);
}

TEST_F(ScreensTest, TypedFileNameIsKeptAndMarksTheSettingsChanged) {
  // The first typed character replaces the name already in the field; if it were added to the old
  // one, the exact comparison below would fail.
  tt::script_text("BOARD7.PHO");
  tt::script_key(textui::key_enter);
  run_main_screen_on_script();
  EXPECT_STREQ(session.settings.plot_file_name, "BOARD7.PHO");
  EXPECT_EQ(session.settings_changed, 1);
}

TEST_F(ScreensTest, ChoosingParallelReopensThePortAtOnce) {
  // An address other than the usual 378, so the message shows that the system's own value was
  // used.
  parallel.system_base = 0x278;
  // File Name, Left to Bits, Left to Port, Down to "Parallel", Enter.
  tt::script_keys({textui::key_left, textui::key_left, textui::key_down, textui::key_enter});
  run_main_screen_on_script();
  EXPECT_EQ(session.settings.port_choice, 1);
  EXPECT_EQ(session.settings_changed, 1);
  EXPECT_EQ(session.parallel_ready, 1);
  EXPECT_EQ(std::string(session.log.entries[session.log.newest]), "LPT1 at address 278");
  EXPECT_EQ(trimmed(tt::row_text(23)), "LPT1 at address 278");  // shown in the open window
  // 2 is the place of the Port field in the form's array: the cursor stays on the field just
  // changed.
  EXPECT_EQ(session.current_field, 2);
}

TEST_F(ScreensTest, ArrowKeysMoveBetweenTheSettingsFields) {
  struct Case {
    SettingsField from;
    uint16_t key;
    SettingsField to;
  };
  using textui::key_down, textui::key_left, textui::key_right, textui::key_up;
  // Where both fields of a case are the same, there is no link in that direction and the cursor
  // stays. In a choice field, Up and Down first move among the choices and leave the field only
  // from its first or last row.
  const Case cases[] = {
      // clang-format off
      {field_file_name, key_left, field_bits},   {field_file_name, key_right, field_options},
      {field_file_name, key_down, field_parity}, {field_file_name, key_up, field_file_name},
      {field_baud, key_right, field_port},       {field_baud, key_left, field_baud},
      {field_port, key_left, field_baud},        {field_port, key_right, field_bits},
      {field_options, key_left, field_file_name}, {field_options, key_down, field_lpt},
      {field_options, key_right, field_options},  {field_bits, key_left, field_port},
      {field_bits, key_right, field_file_name},  {field_bits, key_down, field_parity},  // "8" is its last row
      {field_com, key_left, field_baud},         {field_com, key_right, field_parity},
      {field_com, key_up, field_port},           {field_parity, key_left, field_com},
      {field_parity, key_right, field_lpt},      {field_parity, key_up, field_bits},  // "No" is its first row
      {field_lpt, key_left, field_parity},       {field_lpt, key_up, field_options},
      {field_lpt, key_right, field_lpt},         {field_lpt, key_down, field_lpt},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "from field " << int{c.from} << " key " << std::hex << c.key);
    session.current_field = c.from;
    // One key is scripted per case; the run ends at the next key read, and current_field then
    // tells where the cursor went.
    tt::script_keys({c.key});
    run_main_screen_on_script();
    EXPECT_EQ(session.current_field, c.to);
  }
}

TEST(SettingsForm, EveryLinkLeadsToAFieldThatCanBeEntered) {
  // This session is built but not started, so it does not become the active one; only the form's
  // table is needed.
  ScreenSession session;
  const textui::FormField* settings_form = session.form.fields;
  for (int i = 0; i < settings_field_count; ++i) {
    const textui::FormField& field = settings_form[i];
    // The unused entry has zeros for links, not no_link, so checking it would count them as links
    // to field 0.
    if (field.kind == textui::kind_none) continue;
    for (uint8_t link : {field.left, field.right, field.up, field.down}) {
      if (link == textui::no_link) continue;
      // int{link} prints a number; a uint8_t would be printed as a character.
      SCOPED_TRACE(testing::Message() << "field " << i << " link " << int{link});
      // An assertion that stops the test, because the next line uses link as an index into the
      // array.
      ASSERT_LT(link, settings_field_count);
      EXPECT_NE(settings_form[link].kind, textui::kind_none);
      // A field that leads nowhere must say no_link, not name itself.
      EXPECT_NE(link, i);
    }
  }
}

TEST_F(ScreensTest, PortNumberOutsideOneToFourIsRefused) {
  // File Name, Down to Parity, Left to COM#.
  tt::script_keys({textui::key_down, textui::key_left});
  // 5 is just above the accepted range of 1 to 4. Enter refuses it and the cursor stays in COM#,
  // so the 3 typed next is a new try.
  tt::script_text("5");
  tt::script_key(textui::key_enter);
  tt::script_text("3");
  tt::script_key(textui::key_enter);
  // The start-up already opened /dev/ttyS0 on this line; after the reset, opened_path can only
  // come from the keys below.
  serial = SimulatedSerialLine{};
  run_main_screen_on_script();
  EXPECT_EQ(session.settings.com_number, 3);
  EXPECT_FALSE(tt::tones().empty());  // the refusal beeped
  // Device names count from 0 and COM numbers from 1, so COM3 is ttyS2.
  EXPECT_EQ(serial.opened_path, "/dev/ttyS2");
  EXPECT_EQ(std::string(session.log.entries[session.log.newest]),
            "COM3 set to 9600 baud, 8 data, 1 stop, No parity");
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
    session.current_screen = c.before;
    // The handler looks at the last key read and reads none itself, so the key is put there
    // directly and no script is needed.
    textui::ui_state.keys.key_code = c.key;
    // 1 ends the current screen and 0 lets it go on; a key the handler does not know must leave
    // current_screen alone as well.
    EXPECT_EQ(transmit_key_handler(), c.result) << std::hex << c.key;
    EXPECT_EQ(session.current_screen, c.after) << std::hex << c.key;
  }
}

TEST_F(ScreensTest, F9ShowsTheHelpTextCentred) {
  // Scripted before the call, because the help viewer reads its keys inside transmit_key_handler.
  tt::script_key(textui::key_esc);  // leaves the help viewer
  textui::ui_state.keys.key_code = textui::key_f9;
  EXPECT_EQ(transmit_key_handler(), 1);
  // The leading line break puts one before row 0 too, so the search below can tie each text to the
  // start of a row.
  std::string screen = "\n";
  for (int row = 0; row < 25; ++row) screen += tt::row_text(row) + "\n";
  for (const char* line : {"Serial communication is done with XON/XOFF protocol.",
                           "Make sure the plotter is set to do XON/XOFF. The PC transmits on pin 2",
                           "and receives on pin 3. These are the only pins used."}) {
    // The spaces in front are part of the search, so a line at the wrong column is not found.
    std::string centred = std::string(static_cast<size_t>(textui::centre_col(line)), ' ') + line;
    EXPECT_NE(screen.find("\n" + centred), std::string::npos) << line;
  }
}

TEST_F(ScreensTest, MessagesScreenShowsTheLast24AndF1SendsFromThere) {
  // More messages than the 24 rows can show, so the oldest have to scroll away.
  for (int i = 1; i <= 30; ++i) textui::post_message("message %d", i);
  test_support::TemporaryDirectory directory{"plot-screens"};
  std::string file = directory.path() + "/S.PLT";
  test_support::write_file(file, "some plot data");
  std::strcpy(session.settings.plot_file_name, file.c_str());
  // F1 returns 0 and the screen reads on; F3 returns 1, so messages_screen returns here normally
  // and the script does not run out.
  tt::script_keys({textui::key_f1, textui::key_f3});
  session.current_screen = messages_screen;
  messages_screen(session);
  EXPECT_EQ(session.current_screen, main_screen);
  EXPECT_EQ(textui::ui_state.messages.messages_mode, 0);
  EXPECT_EQ(std::string(serial.output.begin(), serial.output.end()), "some plot data");
  // The transfer's message scrolled up the full window.
  EXPECT_EQ(trimmed(tt::row_text(23)), "File '" + file + "' transmitted: 14 characters");
  // The transfer's message takes row 23, so message 30 is on row 22 and message 8, 22 rows higher,
  // on row 0.
  EXPECT_EQ(trimmed(tt::row_text(0)), "message 8");
  EXPECT_EQ(trimmed(tt::row_text(22)), "message 30");
  EXPECT_EQ(trimmed(tt::row_text(24)), key_help_line);
}

// The program file is 64 bytes of x, the settings record and 100 bytes of y, so that a write
// outside the record would show in the bytes around it.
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
  session.program_file_name = program.c_str();
  // The session's own copy of the record must carry the offset too; the fixture gave it the
  // default settings.
  session.settings.file_offset = 64;

  tt::script_text("NEW.PHO");
  tt::script_keys({textui::key_enter, textui::key_esc});
  // Enter takes the name and marks the settings changed, then Esc saves them and ends the program,
  // which the test back-end turns into an exception.
  EXPECT_THROW(main_screen(session), tt::ProgramEnded);
  std::string saved = test_support::read_file(program);
  ASSERT_EQ(saved.size(), contents.size());
  // The file name starts 12 bytes into the record, at byte 76 of the file. Eight bytes are
  // compared: the seven characters and their end byte.
  EXPECT_EQ(saved.compare(64 + 12, 8, std::string("NEW.PHO\0", 8)), 0);
  EXPECT_EQ(saved.substr(0, 64), contents.substr(0, 64));
  // Everything from byte 112 on, 48 bytes past the record's start, must be as before.
  EXPECT_EQ(saved.substr(64 + 48), contents.substr(64 + 48));
  EXPECT_EQ(session.settings_changed, 0);
}

}  // namespace
}  // namespace plot
