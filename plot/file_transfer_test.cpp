#include "plot/file_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plot/message_log.h"
#include "plot/ports/parallel_port.h"
#include "plot/ports/pseudo_terminal.h"
#include "plot/ports/pty_plotter.h"
#include "plot/ports/serial_port.h"
#include "plot/ports/simulated_parallel_line.h"
#include "plot/ports/simulated_serial_line.h"
#include "plot/screen_session.h"
#include "plot/transmit_settings.h"
#include "tests/support/test_backends.h"
#include "tests/support/test_support.h"
#include "textui/messages.h"
#include "textui/services.h"
#include "textui/ui_state.h"
#include "textui/utilities.h"

namespace plot {
namespace {

namespace tt = test_support;
using test_support::write_file;

// Filled by a free function that gets no fixture, so it lives outside the fixture and SetUp
// empties it.
std::vector<std::string> statuses;
void record_status(const char* text) {
  // transmit_file ends with a null status, kept here as "<clear>". The text is also passed on,
  // because the progress test reads the bottom row of the screen.
  statuses.push_back(text != nullptr ? text : "<clear>");
  set_status_text(*active_session, text);
}

std::deque<int64_t> clock_readings;
int64_t scripted_clock() {
  // The last reading stays, so the clock stands still once the script runs out. transmit_file
  // reads it at its start and its end: {1000} makes a transfer take 0 seconds, {0, 100} makes it
  // take 100. The list must not be empty.
  int64_t now = clock_readings.front();
  if (clock_readings.size() > 1) clock_readings.pop_front();
  return now;
}

// The tones of one beep or low beep, as the library plays them.
std::vector<tt::Tone> tones_of(void (*sound)()) {
  tt::clear_tones();
  sound();
  std::vector<tt::Tone> played = tt::tones();
  tt::clear_tones();
  return played;
}

std::string file_bytes(size_t length) {
  std::string bytes(length, '\0');
  // Gives 7, 38, 69 and so on, modulo 256. As 31 is odd, 256 bytes in a row hold each value once,
  // so zero, XON and XOFF are among the data and have to pass unchanged.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return bytes;
}

// Tests start with COM1 ready and the parallel port off. Setting parallel_ready is enough to
// switch, because send_open_file looks at it first. Files are named relative to a temporary
// current directory.
class TransmissionTest : public testing::Test {
 protected:
  void SetUp() override {
    tt::use_test_backends();
    use_message_log(session);
    textui::ui_state.messages.routes.status_routine = record_status;
    statuses.clear();
    clock_readings = {1000};
    session.clock = scripted_clock;
    session.settings = default_transmit_settings();

    session.serial = SerialPort{};
    session.serial.line = &line;
    ASSERT_EQ(uart_open(session.serial, 1, 4, 1, 0), 1);
    session.serial.serial_ready = 1;
    session.parallel_ready = 0;
    session.parallel = ParallelPort{};
    session.parallel.line = &parallel;
    session.serial.poll_break = session.parallel.poll_break = textui::poll_break;
  }
  void TearDown() override {
    // The port points at a line inside this fixture, so the pointer is dropped here. A break flag
    // left set would abort the next test's transfer.
    session.serial = SerialPort{};
    session.parallel_ready = 0;
    session.serial.poll_break = session.parallel.poll_break = nullptr;
    session.clock = nullptr;
    textui::break_flag = 0;
  }
  // The messages of the test so far, oldest first.
  std::vector<std::string> logged() const {
    // Entry 1 is the oldest. Tests that loop over cases put in a new MessageLog, or the messages
    // of earlier cases would come first.
    std::vector<std::string> texts;
    for (int i = 1; i <= session.log.newest; ++i) texts.push_back(session.log.entries[i]);
    return texts;
  }
  std::string sent() const { return std::string(line.output.begin(), line.output.end()); }

  ScreenSession session;
  test_support::TemporaryDirectory directory{"plot-send"};
  // Members are destroyed in reverse order, so the current directory is given up before the
  // temporary one goes.
  test_support::CurrentDirectory current{directory.path()};
  SimulatedSerialLine line;
  SimulatedParallelLine parallel;
};

TEST(EnvFileName, TakesTheExtensionOfTheFilesOwnName) {
  // A wildcard turns into '_', and the name is cut at its first dot: "?B.X.Y" gives "_B.env", not
  // "_B.X.env". The last two rows have dots in the directory part, which stays as it is.
  const char* cases[][2] = {
      {"ABC.PLT", "ABC.env"},
      {"ABC", "ABC.env"},
      {"A*.PLT", "A_.env"},
      {"?B.X.Y", "_B.env"},
      {"../boards/ABC.PLT", "../boards/ABC.env"},
      {"/tmp/x.d/BOARD", "/tmp/x.d/BOARD.env"},
  };
  for (const auto& c : cases) {
    char name[36];
    EXPECT_STREQ(make_env_file_name(name, sizeof name, c[0]), c[1]) << c[0];
  }
}

TEST_F(TransmissionTest, EnvironmentFileGoesFirstWhenChosen) {
  write_file("ABC.env", "ENV-DATA");
  write_file("ABC.PLT", "PLOT-DATA*");
  session.settings.env_choice = 1;
  transmit_file(session, "ABC.PLT");
  EXPECT_EQ(sent(), "ENV-DATAPLOT-DATA*");
  // The count is 10, not 18, because send_open_file starts from 0 for each file.
  EXPECT_EQ(logged(), (std::vector<std::string>{"Environment file 'ABC.env' transmitted",
                                                "File 'ABC.PLT' transmitted: 10 characters"}));
}

TEST_F(TransmissionTest, OnlyTheLowBitOfTheEnvChoiceCounts) {
  write_file("ABC.PLT", "P");
  // 2 & 1 is 0. There is no ABC.env, so a test for any nonzero choice would fail to open it and
  // stop before the plot file.
  session.settings.env_choice = 2;
  transmit_file(session, "ABC.PLT");
  EXPECT_EQ(sent(), "P");
}

TEST_F(TransmissionTest, MissingEnvironmentFileStopsBeforeThePlotFile) {
  write_file("ABC.PLT", "PLOT-DATA");
  session.settings.env_choice = 1;
  const std::vector<tt::Tone> error_beep = tones_of(textui::beep);
  transmit_file(session, "ABC.PLT");
  EXPECT_EQ(sent(), "");
  // The \a that starts the message is not part of the logged text; it is heard as the beep
  // compared below. The clear is the only status, as progress is posted once a chunk has been
  // read.
  EXPECT_EQ(logged(), std::vector<std::string>{"Can't read file 'ABC.env'"});
  EXPECT_EQ(tt::tones(), error_beep);
  EXPECT_EQ(statuses, std::vector<std::string>{"<clear>"});
}

TEST_F(TransmissionTest, MissingPlotFileIsReported) {
  transmit_file(session, "NONE.PLT");
  EXPECT_EQ(logged(), std::vector<std::string>{"Can't read file 'NONE.PLT'"});
}

TEST_F(TransmissionTest, EmptyFileIsSentAsNothing) {
  write_file("EMPTY.PLT", "");
  // The first read gives 0 bytes, which ends the loop before show_progress and still counts as
  // sent.
  transmit_file(session, "EMPTY.PLT");
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(logged(), std::vector<std::string>{"File 'EMPTY.PLT' transmitted: 0 characters"});
}

TEST_F(TransmissionTest, ProgressShowsTheShareSentBeforeEachChunk) {
  const std::string contents = file_bytes(10000);
  write_file("BIG.PLT", contents);
  messages_window(session, 16);
  transmit_file(session, "BIG.PLT");
  EXPECT_EQ(sent(), contents);
  // The chunks are 4096, 4096 and 1808 bytes, and progress is posted before each goes out: 0, then
  // 4096 * 100 / 10000 = 40, then 81. 100% does not appear, because the read that finds the end
  // posts nothing.
  EXPECT_EQ(statuses, (std::vector<std::string>{"  0%", " 40%", " 81%", "<clear>"}));
  EXPECT_EQ(logged(), std::vector<std::string>{"File 'BIG.PLT' transmitted: 10000 characters"});
  EXPECT_NE(tt::row_text(24).find(key_help_line), std::string::npos);  // the key line is back
}

TEST_F(TransmissionTest, ProgressPercentageDoesNotOverflowOnLargeFiles) {
  // 2999999999 * 100 needs 64 bits; the division then cuts 99.99 down to 99.
  session.transmission.file_length = 3'000'000'000LL;
  session.transmission.sent_count = 2'999'999'999LL;
  show_progress(session);
  EXPECT_EQ(statuses.back(), " 99%");
  session.transmission.file_length = 0;  // a file emptied while it is sent
  show_progress(session);
  EXPECT_EQ(statuses.back(), "  0%");
}

TEST_F(TransmissionTest, LongTransferLogsItsDuration) {
  struct Case {
    int64_t seconds;
    const char* expected;  // null: no duration logged
  };
  // 3725 s is 1 hour, 62 % 60 = 2 minutes and 5 seconds. A duration is logged above 15 s, so 15
  // and 16 stand on either side of the limit.
  const Case cases[] = {
      {3725, "(01:02:05)"}, {16, "(00:00:16)"}, {15, nullptr}, {0, nullptr}, {86399, "(23:59:59)"}};
  write_file("A.PLT", "xyz");
  const std::vector<tt::Tone> low_beep = tones_of(textui::low_beep);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    session.log = MessageLog{};
    tt::clear_tones();
    clock_readings = {5000, 5000 + c.seconds};
    transmit_file(session, "A.PLT");
    std::vector<std::string> expected = {"File 'A.PLT' transmitted: 3 characters"};
    if (c.expected != nullptr) expected.push_back(c.expected);
    EXPECT_EQ(logged(), expected);
    // The \x06 ahead of the duration is heard as the low beep; a short transfer ends in silence.
    EXPECT_EQ(tt::tones(), c.expected != nullptr ? low_beep : std::vector<tt::Tone>{});
  }
}

TEST_F(TransmissionTest, DurationIsLoggedAfterAFailureToo) {
  // 100 s is 1 minute 40. The duration is logged although the file did not open, since
  // transmit_file has no early return.
  clock_readings = {0, 100};
  transmit_file(session, "NONE.PLT");
  EXPECT_EQ(logged(), (std::vector<std::string>{"Can't read file 'NONE.PLT'", "(00:01:40)"}));
}

TEST_F(TransmissionTest, PendingCtrlBreakAbortsBeforeTheFirstByte) {
  write_file("A.PLT", "abc");
  // serial_send polls for the break ahead of its loop, so nothing has been written when it stops.
  textui::break_flag = 1;
  transmit_file(session, "A.PLT");
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(logged(), std::vector<std::string>{"Aborted..."});
}

TEST_F(TransmissionTest, XoffPausesAndXonResumesWithTheWaitingByte) {
  write_file("A.PLT", "0123456789");
  // The plotter pauses us after the third byte and lets us go on after
  // two sleeps.
  static size_t sent_when_paused;
  // The hooks have no captures, so what they note goes into a static variable.
  line.on_write = [](SimulatedSerialLine& l) {
    if (l.output.size() == 3) l.queue_input("\x13");
  };
  // Waits for another reason are passed over. The count is noted again at each sleep, so the value
  // checked below is the one at the last sleep before XON.
  line.on_wait = [](SimulatedSerialLine& l, WaitFor what) {
    if (what != WaitFor::input) return;
    sent_when_paused = l.output.size();
    if (l.waits == 2) l.queue_input("\x11");
  };
  transmit_file(session, "A.PLT");
  EXPECT_EQ(sent(), "0123456789");
  EXPECT_EQ(sent_when_paused, 3u);  // nothing went out while paused
  EXPECT_EQ(line.input_waits, 2);   // slept while paused, no spinning
  // XON has cleared the pause. The 30% below is 3 of 10 bytes, the count when XOFF was read.
  EXPECT_EQ(session.serial.xoff_received, 0);
  // XOFF refreshed the progress.
  EXPECT_EQ(statuses, (std::vector<std::string>{"  0%", " 30%", "<clear>"}));
  EXPECT_EQ(logged(), std::vector<std::string>{"File 'A.PLT' transmitted: 10 characters"});
}

TEST_F(TransmissionTest, XoffWhileTheSystemQueueDrainsKeepsTheBytesBack) {
  write_file("A.PLT", "0123456789");
  line.queued = 40;  // earlier output the device still holds
  static size_t sent_by_xon;
  // No outcome gives 99, so the 0 checked below also shows that the hook ran.
  sent_by_xon = 99;
  line.on_wait = [](SimulatedSerialLine& l, WaitFor) {
    // When uart_await_room gives 0, serial_send polls the line again before it writes; that is how
    // this XOFF is seen ahead of the first byte.
    if (l.waits == 1) l.queue_input("\x13");  // while the sender waits for the queue
    if (l.waits == 4) {
      sent_by_xon = l.output.size();
      l.queue_input("\x11");
    }
  };
  transmit_file(session, "A.PLT");
  EXPECT_EQ(sent(), "0123456789");
  EXPECT_EQ(sent_by_xon, 0u);
  EXPECT_EQ(logged(), std::vector<std::string>{"File 'A.PLT' transmitted: 10 characters"});
}

TEST_F(TransmissionTest, BytesGoOutInRunsWithinTheLeadAndTheQueueBound) {
  struct Case {
    const char* why;
    bool reports_queue;  // the device says what its queue holds, and the line empties it
  };
  const Case cases[] = {{"a device that cannot report its queue", false},
                        {"a device that reports it", true}};
  const std::string contents = file_bytes(2000);
  write_file("A.PLT", contents);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    session.log = MessageLog{};
    // session.serial still points at this object. Assigning a new value resets its counts and
    // hooks, and the port is then opened on it again.
    line = SimulatedSerialLine{};
    if (c.reports_queue) line.on_write = [](SimulatedSerialLine& l) { ++l.queued; };
    ASSERT_EQ(uart_open(session.serial, 1, 4, 1, 0), 1);
    session.serial.serial_ready = 1;
    transmit_file(session, "A.PLT");
    EXPECT_EQ(sent(), contents);
    EXPECT_EQ(line.writes_while_queue_full, 0);
    EXPECT_LE(line.largest_write, LinePacing::lead_limit);
    // A write for what the line took during each sleep, not one per byte.
    constexpr int run = LinePacing::lead_limit - LinePacing::refill_at;
    EXPECT_LE(line.write_calls, 2 + static_cast<int>(contents.size()) / run);
  }
}

TEST_F(TransmissionTest, XonWithoutXoffAndOtherBytesChangeNothing) {
  write_file("A.PLT", "abcdef");
  // A received byte, whatever it is, leads straight to the next poll without a sleep, and a status
  // is posted for XOFF alone. So these bytes cost no wait and add no status.
  line.queue_input("\x11Z\x11");
  line.on_write = [](SimulatedSerialLine& l) {
    if (l.output.size() == 2) l.queue_input("\x11q");
  };
  transmit_file(session, "A.PLT");
  EXPECT_EQ(sent(), "abcdef");
  EXPECT_EQ(line.input_waits, 0);
  EXPECT_EQ(statuses, (std::vector<std::string>{"  0%", "<clear>"}));
}

TEST_F(TransmissionTest, CtrlBreakWhilePausedAborts) {
  write_file("A.PLT", "abcdef");
  // Queued before the transfer starts, so the first poll finds it and no byte goes out.
  line.queue_input("\x13");
  line.on_wait = [](SimulatedSerialLine& l, WaitFor) {
    if (l.waits == 3) textui::break_flag = 1;
  };
  transmit_file(session, "A.PLT");
  EXPECT_EQ(sent(), "");
  // The abort clears the pause, or the next transfer on this port would start held.
  EXPECT_EQ(session.serial.xoff_received, 0);
  EXPECT_EQ(logged(), std::vector<std::string>{"Aborted..."});
}

TEST_F(TransmissionTest, LineErrorOrLostDeviceEndsTheTransfer) {
  struct Case {
    const char* why;
    void (*after_third_byte)(SimulatedSerialLine&);
  };
  // The input is marked as a terminal line marks it: 0xFF 0x00 and the byte for a parity error,
  // 0xFF 0x00 0x00 for a break. The strings need their length because of the zero bytes, and
  // "\x00" "A" is split because "\x00A" would be read as the one character 0x0A.
  const Case cases[] = {
      // clang-format off
      {"parity error", [](SimulatedSerialLine& l) { l.queue_input(std::string("\xff\x00" "A", 3)); }},
      // clang-format on
      {"break", [](SimulatedSerialLine& l) { l.queue_input(std::string("\xff\x00\x00", 3)); }},
      {"device read fails", [](SimulatedSerialLine& l) { l.read_fails = true; }},
      {"device write fails", [](SimulatedSerialLine& l) { l.write_fails = true; }},
  };
  write_file("A.PLT", "abcdefgh");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    session.log = MessageLog{};
    line = SimulatedSerialLine{};
    ASSERT_EQ(uart_open(session.serial, 1, 4, 1, 0), 1);
    session.serial.serial_ready = 1;
    // The lambda below has no captures, so the case's function reaches it through this static
    // pointer, set anew for each case.
    static void (*hook)(SimulatedSerialLine&);
    hook = c.after_third_byte;
    line.on_write = [](SimulatedSerialLine& l) {
      if (l.output.size() == 3) hook(l);
    };
    transmit_file(session, "A.PLT");
    EXPECT_EQ(sent(), "abc");
    EXPECT_EQ(logged(), std::vector<std::string>{"Communication error...Aborted"});
  }
}

TEST_F(TransmissionTest, FileIsReportedSentOnlyOnceItsLastByteHasLeftTheLine) {
  struct Case {
    const char* why;
    void (*device)(SimulatedSerialLine&);
    const char* message;
  };
  const Case cases[] = {
      {"the line empties", [](SimulatedSerialLine&) {}, "File 'A.PLT' transmitted: 10 characters"},
      {"the device never sends its queue",
       [](SimulatedSerialLine& l) {
         // Each wait sets the queue back to 10 characters, so the drain cannot finish and the
         // transfer ends as a line error.
         l.on_wait = [](SimulatedSerialLine& d, WaitFor) { d.queued = 10; };
       },
       "Communication error...Aborted"},
      {"Ctrl-C while the line empties",
       [](SimulatedSerialLine& l) {
         l.on_wait = [](SimulatedSerialLine&, WaitFor) { textui::break_flag = 1; };
       },
       "Aborted..."},
      {"the last bytes fail", [](SimulatedSerialLine& l) { l.drain_fails = true; },
       "Communication error...Aborted"},
  };
  write_file("A.PLT", "0123456789");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    session.log = MessageLog{};
    line = SimulatedSerialLine{};
    ASSERT_EQ(uart_open(session.serial, 1, 4, 1, 0), 1);  // 9600 baud: 1041 us a character
    session.serial.serial_ready = 1;
    c.device(line);
    // Simulated time: ten characters at 1041 us make 10410 us, which must have passed before the
    // file is reported.
    const int64_t start = line.clock_us;
    transmit_file(session, "A.PLT");
    EXPECT_EQ(logged(), std::vector<std::string>{c.message});
    // 'F' begins "File ...", the message of success; the checks inside hold for that case alone.
    if (c.message[0] == 'F') {
      EXPECT_EQ(sent(), "0123456789");
      EXPECT_GE(line.clock_us - start, 10 * 1041);  // ten characters' time on the line
      EXPECT_EQ(line.drains, 1);
    }
    // Left set, the flag would abort the next case before its first byte.
    textui::break_flag = 0;
  }
}

TEST_F(TransmissionTest, UnreadableFileIsNotReportedAsSent) {
  // open_for_sending gets a descriptor but refuses it, as it is not a plain file. The message is
  // the one for a missing file, logged once.
  ASSERT_EQ(mkdir("DIR.PLT", 0755), 0);  // opens, but cannot be read
  transmit_file(session, "DIR.PLT");
  EXPECT_EQ(logged(), std::vector<std::string>{"Can't read file 'DIR.PLT'"});
}

TEST_F(TransmissionTest, WithoutAPortNothingIsSent) {
  write_file("A.PLT", "abc");
  // The file is still opened first; send_open_file then finds neither port ready.
  session.serial.serial_ready = 0;
  transmit_file(session, "A.PLT");
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(logged(), std::vector<std::string>{"Error: No data port available"});
}

TEST_F(TransmissionTest, ParallelPortGetsEveryByteWithAStrobe) {
  // 5000 bytes take two chunks, so the step from one to the next is covered too.
  const std::string contents = file_bytes(5000);
  write_file("P.PLT", contents);
  session.parallel_ready = 1;
  transmit_file(session, "P.PLT");
  std::string data;
  int strobes = 0;
  for (const auto& access : parallel.log) {
    if (access.what == 'D') data.push_back(static_cast<char>(access.value));
    if (access.what == 'C' && access.value == 0x0D) ++strobes;
  }
  EXPECT_EQ(data, contents);
  EXPECT_EQ(strobes, 5000);
  EXPECT_EQ(sent(), "");  // not the serial port
  EXPECT_EQ(logged(), std::vector<std::string>{"File 'P.PLT' transmitted: 5000 characters"});
}

TEST_F(TransmissionTest, ParallelErrorAndCtrlBreakStopTheTransfer) {
  write_file("P.PLT", "abcdef");
  session.parallel_ready = 1;
  parallel.statuses = {0xDF, 0xDF,
                       0x00};  // the third byte finds the plotter busy with its error line
  transmit_file(session, "P.PLT");
  EXPECT_EQ(logged(), std::vector<std::string>{"Communication error...Aborted"});

  session.log = MessageLog{};
  parallel.statuses = {0x08, 0x08};  // busy: the wait looks for Ctrl-Break
  parallel.on_pause = [](SimulatedParallelLine&) { textui::break_flag = 1; };
  transmit_file(session, "P.PLT");
  EXPECT_EQ(logged(), std::vector<std::string>{"Aborted..."});

  // A plotter that is never busy still lets a pending Ctrl-Break stop it.
  session.log = MessageLog{};
  parallel.log.clear();
  // send_chunks polls before each chunk on the parallel port, so the transfer stops without a
  // single access to it.
  textui::break_flag = 1;
  transmit_file(session, "P.PLT");
  EXPECT_EQ(logged(), std::vector<std::string>{"Aborted..."});
  EXPECT_TRUE(parallel.log.empty());
}

// A pseudo-terminal plays the plotter on the real serial back-end.
class PtyTransmissionTest : public TransmissionTest {
 protected:
  void SetUp() override {
    TransmissionTest::SetUp();
    ASSERT_TRUE(plotter.is_open());
    // The base's SetUp has opened the simulated line, which the new SerialPort below drops. The
    // variable is set before uart_open, because COM1 finds its device through it.
    setenv("PLOT_COM1", plotter.slave_name().c_str(), 1);
    session.serial = SerialPort{};
    ASSERT_EQ(uart_open(session.serial, 1, 5, 1, 0), 1);
    session.serial.serial_ready = 1;
  }
  void TearDown() override {
    // Closed first: the base's TearDown replaces the SerialPort and with it the pointer to the
    // open line.
    session.serial.line->close();
    unsetenv("PLOT_COM1");
    TransmissionTest::TearDown();
  }
  std::string receive(size_t count, int ms) { return plotter.receive(count, ms); }
  void plotter_says(const char* bytes) { ASSERT_TRUE(plotter.send(bytes)); }
  PseudoTerminal plotter;
};

TEST_F(PtyTransmissionTest, XoffHoldsTheTransferUntilXon) {
  const std::string contents = file_bytes(2000);  // about a second at 19200 baud
  write_file("A.PLT", contents);
  // Sent before the transfer begins, so the XOFF is already waiting and holds back the first byte.
  plotter_says("\x13");
  std::string while_paused, after_xon;
  std::thread plotter_side([&] {
    while_paused = receive(1, 300);
    plotter_says("\x11");
    after_xon = receive(contents.size(), 5000);
  });
  transmit_file(session, "A.PLT");
  plotter_side.join();
  EXPECT_EQ(while_paused, "");
  // EXPECT_TRUE, so a failure prints the sizes and not 2000 raw bytes.
  EXPECT_TRUE(after_xon == contents) << after_xon.size() << " of " << contents.size() << " bytes";
  EXPECT_EQ(logged(), std::vector<std::string>{"File 'A.PLT' transmitted: 2000 characters"});
}

TEST_F(PtyTransmissionTest, CtrlBreakWhilePausedAbortsTheTransfer) {
  write_file("A.PLT", "never sent");
  plotter_says("\x13");
  std::string arrived;
  std::thread plotter_side([&] {
    // Waits 200 ms for a byte that must not come, then sets the break. The paused sender asks for
    // sleeps of 50 ms and polls for a break between them.
    arrived = receive(1, 200);
    textui::break_flag = 1;  // as the SIGINT handler does
  });
  transmit_file(session, "A.PLT");
  plotter_side.join();
  EXPECT_EQ(arrived, "");
  EXPECT_EQ(logged(), std::vector<std::string>{"Aborted..."});
}

TEST_F(PtyTransmissionTest, PlotterGoneMidTransferEndsWithTheMessage) {
  const std::string contents = file_bytes(300000);  // more than the pseudo-terminal holds
  write_file("A.PLT", contents);
  std::string first;
  std::thread plotter_side([&] {
    // At 19200 baud 1000 bytes take about half a second, well within the 2 s and far from the end
    // of the file.
    first = receive(1000, 2000);
    plotter.hang_up();
  });
  transmit_file(session, "A.PLT");
  plotter_side.join();
  EXPECT_GE(first.size(), 1000u);
  EXPECT_EQ(logged(), std::vector<std::string>{"Communication error...Aborted"});
}

// A plotter that takes characters at the pace of a 4800 baud line. The
// XOFF takes its time through a pseudo-terminal on a busy machine, and
// the slower line keeps what that time adds small.
class PacedPlotterTest : public TransmissionTest {
 protected:
  void start_plotter(PlotterBehaviour behaviour, std::function<void(long)> on_receive) {
    // The plotter's pace has to match the speed opened below, where choice 3 is 4800.
    behaviour.baud = 4800;
    plotter = std::make_unique<PtyPlotter>(std::move(behaviour));
    ASSERT_TRUE(plotter->ready());
    setenv("PLOT_COM1", plotter->device().c_str(), 1);
    session.serial = SerialPort{};
    // The new SerialPort has lost the poll_break given in the base's SetUp, so it is set again.
    session.serial.poll_break = textui::poll_break;
    ASSERT_EQ(uart_open(session.serial, 1, 3, 1, 0), 1);
    session.serial.serial_ready = 1;
    // on_receive is copied into the thread's function, since the parameter is gone once
    // start_plotter returns. arrived is filled on this thread without a lock, so it may be read
    // only after stop_plotter.
    plotter_side = std::thread([this, on_receive] {
      plotter->run([this] { return !stopping; },
                   [&](const char* bytes, size_t size) {
                     arrived.append(bytes, size);
                     if (on_receive) on_receive(plotter->received());
                   });
    });
  }
  // Lets the plotter take what is still on the line, then stops it.
  void stop_plotter() {
    // At about 480 characters a second, 300 ms let some 144 through, far more than the 16 the
    // tests allow to be under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stopping = true;
    plotter_side.join();
  }
  void TearDown() override {
    // A test that ends early leaves the thread running, and destroying a joinable std::thread
    // would end the program.
    if (plotter_side.joinable()) stop_plotter();
    session.serial.line->close();
    unsetenv("PLOT_COM1");
    TransmissionTest::TearDown();
  }
  std::unique_ptr<PtyPlotter> plotter;
  std::thread plotter_side;
  std::atomic<bool> stopping{false};
  std::string arrived;
};

TEST_F(PacedPlotterTest, AtMostSixteenCharactersArriveAfterXoffAndAllBeforeTheyAreReportedSent) {
  const std::string contents = file_bytes(1200);
  write_file("A.PLT", contents);
  PlotterBehaviour behaviour;
  // An XOFF for every 300 of 1200 characters: those at 300, 600 and 900 fall inside the transfer,
  // hence the 3 below.
  behaviour.xoff_every = 300;
  behaviour.pause_ms = 30;
  start_plotter(behaviour, nullptr);
  transmit_file(session, "A.PLT");
  // Taken before stop_plotter, whose wait would let late characters in and hide a message logged
  // too soon.
  const long when_reported = plotter->received();
  stop_plotter();
  EXPECT_TRUE(arrived == contents) << arrived.size() << " of " << contents.size() << " bytes";
  EXPECT_EQ(logged(), std::vector<std::string>{"File 'A.PLT' transmitted: 1200 characters"});
  EXPECT_GE(plotter->xoffs_sent(), 3);
  EXPECT_LE(plotter->most_after_xoff(), 16);
  // "transmitted" waits for the line: at most the plotter's last bite is still to be taken.
  EXPECT_GE(when_reported, 1200 - 4);
}

TEST_F(PacedPlotterTest, AtMostSixteenCharactersArriveAfterCtrlC) {
  write_file("A.PLT", file_bytes(3000));
  static std::atomic<long> at_break;
  // A static keeps its value if the test is repeated in one process, and the hook acts only while
  // this is 0.
  at_break = 0;
  start_plotter(PlotterBehaviour{}, [](long received) {
    // Notes the first count of 300 or more. Later calls must not move it, as the characters after
    // the break are counted from there.
    if (received >= 300 && at_break == 0) {
      at_break = received;
      textui::break_flag = 1;  // as the SIGINT handler does
    }
  });
  transmit_file(session, "A.PLT");
  stop_plotter();
  EXPECT_EQ(logged(), std::vector<std::string>{"Aborted..."});
  ASSERT_GT(at_break, 0);
  EXPECT_LE(plotter->received() - at_break, 16);
}

}  // namespace
}  // namespace plot
