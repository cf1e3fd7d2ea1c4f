/*
 * The tests drive one shared port through the uart_* calls in two settings. SerialPortTest points
 * it at a simulated line, whose waits advance counters instead of sleeping and whose failures,
 * kept settings and input each test sets by hand. PtyPlotter leaves the port on its own termios
 * line and names a pseudo-terminal's slave in PLOT_COM1, so that the test plays the plotter at the
 * other end. The failed flag, held input and pacing live in the port, so both fixtures assign a
 * fresh one before and after a test.
 */
#include "plot/ports/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plot/ports/port_device.h"
#include "plot/ports/pseudo_terminal.h"
#include "plot/ports/simulated_serial_line.h"

namespace plot {
namespace {

SerialPort serial_port;  // the port under test

int break_now() { return 1; }

// --- the driver's own logic, on a simulated line -------------------------

class SerialPortTest : public testing::Test {
 protected:
  void SetUp() override {
    // A PLOT_COMn inherited from the shell would take the place of the /dev/ttyS names that the
    // tests expect.
    for (const char* name : {"PLOT_COM1", "PLOT_COM2", "PLOT_COM3", "PLOT_COM4"}) unsetenv(name);
    // The move hands over the same line object that `line` points at, so the pointer stays valid.
    // It also overwrites `line`, so the simulation has to be put in afterwards.
    serial_port = SerialPort{};
    serial_port.line = &line;
    serial_port.poll_break = nullptr;
  }
  void TearDown() override {
    // The simulated line dies with the fixture while the port outlives it, so the port must stop
    // pointing there.
    serial_port = SerialPort{};
    serial_port.poll_break = nullptr;
  }
  // The results of successive polls, bytes as "-1:c".
  std::vector<std::string> polls(int count) {
    // A poll that finds nothing gives "0" and a line error "1". Asking for one poll more than
    // there is input shows that nothing is left over.
    std::vector<std::string> seen;
    for (int i = 0; i < count; ++i) {
      unsigned char c = 0;
      PollResult r = uart_poll(serial_port, &c);
      seen.push_back(r == PollResult::byte         ? "-1:" + std::to_string(c)
                     : r == PollResult::line_error ? "1"
                                                   : "0");
    }
    return seen;
  }
  SimulatedSerialLine line;
};

struct OpenCase {
  int com, baud, bits, parity;
  const char* device;
  int expected_baud;
  uint8_t expected_lcr;
};

// The port is opened again for each row without a close in between, because uart_open closes the
// line itself. Row one: divisor 24 gives 115200 / 24 = 4800 baud, and the even base 0x1A plus bits
// choice 0 stays 0x1A. Row three: the odd base 0x0A plus 1 gives 0x0B.
TEST_F(SerialPortTest, OpenProgramsSpeedAndFramingOfTheChoices) {
  const OpenCase cases[] = {
      {3, 3, 0, 1, "/dev/ttyS2", 4800, 0x1A},   // 4800 baud, 7 data, even parity
      {1, 4, 1, 0, "/dev/ttyS0", 9600, 0x03},   // the defaults: 9600, 8 data, no parity
      {2, 0, 1, 2, "/dev/ttyS1", 300, 0x0B},    // 8 data, odd parity
      {4, 5, 0, 0, "/dev/ttyS3", 19200, 0x02},  // "19.2"
      {1, 1, 0, 2, "/dev/ttyS0", 1200, 0x0A},  {1, 2, 1, 1, "/dev/ttyS0", 2400, 0x1B},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "COM" << c.com << " choice " << c.baud);
    EXPECT_EQ(uart_open(serial_port, c.com, c.baud, c.bits, c.parity), 1);
    EXPECT_EQ(line.opened_path, c.device);
    EXPECT_EQ(line.programmed_baud, c.expected_baud);
    EXPECT_EQ(line.programmed_line_control, c.expected_lcr);
  }
}

TEST_F(SerialPortTest, DeviceThatCannotBeOpenedIsNotFound) {
  line.present = false;
  EXPECT_EQ(uart_open(serial_port, 1, 4, 1, 0), 0);
  EXPECT_EQ(line.opened_path, "/dev/ttyS0");  // the device is remembered all the same
}

// The character times follow from what the device reports. 0x03 is 1 start, 8 data and 1 stop bit,
// so 10 bits at 9600 baud take 1041 us, rounded down. 0x1A has 7 data bits and a parity bit, again
// 10 bits, which at 4800 baud take 2083 us.
TEST_F(SerialPortTest, DeviceThatTakesTheLineButNotEverySettingIsUsedAsItReports) {
  struct Case {
    const char* why;
    void (*device)(SimulatedSerialLine&);
    int baud_choice, bits_choice, parity_choice;
    int baud;
    uint8_t line_control;
    int64_t character_us;
  };
  const Case cases[] = {
      {"keeps eight bits, no parity", [](SimulatedSerialLine& l) { l.keeps_line_control = 0x03; },
       4, 0, 1, 9600, 0x03, 1041},
      {"keeps 9600 baud", [](SimulatedSerialLine& l) { l.keeps_baud = 9600; }, 5, 1, 0, 9600, 0x03,
       1041},
      {"refuses odd parity outright",
       [](SimulatedSerialLine& l) {
         // Parity choice 2 with bits choice 1 asks for 0x0A + 1 = 0x0B, which is refused. The
         // driver then reads back 0x03 and programs that with the speed still wanted, so 19200
         // baud survives the refusal.
         l.refuses_line_control = 0x0B;
         l.keeps_line_control = 0x03;
       },
       5, 1, 2, 19200, 0x03, 520},
      {"takes 7 data bits, even parity", [](SimulatedSerialLine&) {}, 3, 0, 1, 4800, 0x1A, 2083},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // What one case makes the device keep or refuse must not reach the next. The object stays in
    // place, so its address can be given to the new port.
    line = SimulatedSerialLine{};
    c.device(line);
    serial_port = SerialPort{};
    serial_port.line = &line;
    EXPECT_EQ(uart_open(serial_port, 1, c.baud_choice, c.bits_choice, c.parity_choice), 1);
    EXPECT_TRUE(line.is_open);
    EXPECT_EQ(serial_port.baud, c.baud);
    EXPECT_EQ(serial_port.line_control, c.line_control);
    // The line is paced at what the device runs, not at what was asked.
    EXPECT_EQ(serial_port.pacing.character_us(), c.character_us);
  }
}

// Each row spoils one argument. COM 0 passes the check of the choices and is turned away by
// port_device_name, before a device is opened.
TEST_F(SerialPortTest, OpenRefusesChoicesOutsideTheirTables) {
  // A damaged settings record must not index past the tables.
  const int bad[][4] = {{1, 6, 1, 0}, {1, -1, 1, 0}, {1, 4, 2, 0},
                        {1, 4, 1, 3}, {0, 4, 1, 0},  {1, 4, 1, 255}};
  for (const auto& b : bad)
    EXPECT_EQ(uart_open(serial_port, b[0], b[1], b[2], b[3]), 0) << b[0] << b[1] << b[2] << b[3];
}

// The variable is looked up at every open, so a change between two opens takes effect at the
// second.
TEST_F(SerialPortTest, OpenUsesTheDeviceNamedInTheEnvironment) {
  setenv("PLOT_COM2", "/dev/ttyUSB0", 1);
  EXPECT_EQ(uart_open(serial_port, 2, 4, 1, 0), 1);
  EXPECT_EQ(line.opened_path, "/dev/ttyUSB0");
  setenv("PLOT_COM2", "", 1);  // empty means not set
  EXPECT_EQ(uart_open(serial_port, 2, 4, 1, 0), 1);
  EXPECT_EQ(line.opened_path, "/dev/ttyS1");
  unsetenv("PLOT_COM2");
}

TEST_F(SerialPortTest, PollDecodesMarkedLineErrors) {
  struct PollCase {
    std::string input;
    std::vector<std::string> expected;
  };
  // Inputs with a zero byte carry an explicit length, or the string would end there. The literals
  // are split before a letter such as A because a hex escape would swallow it as another digit.
  const PollCase cases[] = {
      {"", {"0"}},
      {"\x13\x11", {"-1:19", "-1:17", "0"}},
      // clang-format off
      {std::string("\xff\x00" "A", 3), {"1", "-1:65", "0"}},          // parity or framing error on 'A'
      {std::string("\xff\x00\x00", 3), {"1", "-1:0", "0"}},           // break
      {"\xff\xff", {"-1:255", "0"}},                                  // a data byte 0xFF
      {std::string("B\xff\x00" "C", 4), {"-1:66", "1", "-1:67", "0"}},
      // clang-format on
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "input of " << c.input.size() << " bytes");
    // A new port drops bytes the previous case left in the receive buffer; the device's own input
    // is cleared separately.
    serial_port = SerialPort{};
    serial_port.line = &line;
    line.input.clear();
    line.queue_input(c.input);
    EXPECT_EQ(polls(static_cast<int>(c.expected.size())), c.expected);
  }
}

// A lone 0xFF may be the start of a mark, so the poll gives nothing and keeps it in the buffer.
// The next read appends the second 0xFF, and the pair decodes to one data byte 255.
TEST_F(SerialPortTest, MarkSplitAcrossReadsIsNotTakenForData) {
  line.queue_input("\xff");
  EXPECT_EQ(polls(1), std::vector<std::string>{"0"});
  line.queue_input("\xff");
  EXPECT_EQ(polls(2), (std::vector<std::string>{"-1:255", "0"}));
}

// The failed flag outlasts the fault. The poll returns before it reads, so 'x' (120) stays in the
// device, and uart_put stops at uart_room before any write. Opening clears the flag and the
// driver's buffer but not the device's input, which is why 'x' turns up at the end.
TEST_F(SerialPortTest, FailedDeviceIsALineErrorFromThenOn) {
  ASSERT_EQ(uart_open(serial_port, 1, 4, 1, 0), 1);
  line.read_fails = true;
  EXPECT_EQ(polls(1), std::vector<std::string>{"1"});
  line.read_fails = false;
  line.queue_input("x");
  EXPECT_EQ(polls(1), std::vector<std::string>{"1"});
  EXPECT_EQ(uart_put(serial_port, 'y'), PutResult::failed);
  EXPECT_TRUE(line.output.empty());
  // Opening again starts afresh.
  ASSERT_EQ(uart_open(serial_port, 1, 4, 1, 0), 1);
  EXPECT_EQ(polls(1), std::vector<std::string>{"-1:120"});
}

TEST_F(SerialPortTest, PutReportsAFailingWrite) {
  ASSERT_EQ(uart_open(serial_port, 1, 4, 1, 0), 1);
  line.write_fails = true;
  EXPECT_EQ(uart_put(serial_port, 'a'), PutResult::failed);
}

TEST_F(SerialPortTest, PutKeepsAtMostAFifoInTheSystemQueueAndSleepsMeanwhile) {
  ASSERT_EQ(uart_open(serial_port, 1, 5, 1, 0), 1);  // 19200 baud: about 520 us a character
  // The queue starts above the 16 bytes allowed. For 40 waiting bytes uart_room asks for (40 - 8)
  // * 520 = 16640 us, enough to bring the queue near half a FIFO, so that several bytes go out
  // between sleeps.
  line.queued = 40;
  // The simulated write leaves the queue count alone, so the hook adds each byte to it.
  line.on_write = [](SimulatedSerialLine& l) { ++l.queued; };
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(uart_put(serial_port, static_cast<unsigned char>(i)), PutResult::sent);
  EXPECT_EQ(line.output.size(), 100u);
  EXPECT_EQ(line.writes_while_queue_full, 0);
  // Every wait is a sleep of at least a character time, and there are far
  // fewer of them than bytes.
  EXPECT_GT(line.waits, 0);
  EXPECT_LT(line.waits, 40);
  EXPECT_GE(line.waited_us, static_cast<long>(line.waits) * 500);
}

TEST_F(SerialPortTest, PutGivesUpOnCtrlBreakWhileTheDeviceTakesNothing) {
  ASSERT_EQ(uart_open(serial_port, 1, 4, 1, 0), 1);
  // With no room the write takes 0 bytes. uart_write then waits once for room and asks for
  // Ctrl-Break, hence exactly one wait.
  line.room = 0;
  serial_port.poll_break = break_now;
  EXPECT_EQ(uart_put(serial_port, 'a'), PutResult::aborted);
  EXPECT_EQ(line.waits, 1);
}

TEST(PortDeviceName, NamesTheDefaultDevicesAndRefusesBadNumbers) {
  unsetenv("PLOT_COM4");
  unsetenv("PLOT_LPT2");
  char name[64];
  ASSERT_TRUE(port_device_name("COM", 4, name, sizeof name));
  EXPECT_STREQ(name, "/dev/ttyS3");
  ASSERT_TRUE(port_device_name("LPT", 2, name, sizeof name));
  EXPECT_STREQ(name, "/dev/parport1");
  EXPECT_FALSE(port_device_name("COM", 0, name, sizeof name));
  EXPECT_FALSE(port_device_name("COM", -3, name, sizeof name));
  // A path that does not fit is refused; cut to 16 bytes it would name some other device.
  setenv("PLOT_LPT2", "/dev/a-very-long-device-name-for-a-short-buffer", 1);
  char small[16];
  EXPECT_FALSE(port_device_name("LPT", 2, small, sizeof small));
  unsetenv("PLOT_LPT2");
}

// --- the termios back-end, with a pseudo-terminal playing the plotter ----

class PtyPlotter : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plotter.is_open());
    setenv("PLOT_COM1", plotter.slave_name().c_str(), 1);
    serial_port = SerialPort{};
    serial_port.poll_break = nullptr;
  }
  void TearDown() override {
    serial_port.line->close();
    serial_port = SerialPort{};
    serial_port.poll_break = nullptr;
    unsetenv("PLOT_COM1");
  }
  std::string receive(size_t count) { return plotter.receive(count, 2000); }
  // The assertion leaves only this helper when it fails; the test itself runs on.
  void send(const std::string& bytes) { ASSERT_TRUE(plotter.send(bytes)); }
  // Polls until `count` results came in; a pty delivers with a small delay.
  std::vector<int> poll_bytes(size_t count) {
    // The results are ints so that -1 for a line error stays distinct from the data byte 255. With
    // 2000 tries of at most 20 ms, a silent line ends the loop after about 40 seconds.
    std::vector<int> seen;
    for (int tries = 0; seen.size() < count && tries < 2000; ++tries) {
      unsigned char c = 0;
      PollResult r = uart_poll(serial_port, &c);
      if (r == PollResult::byte)
        seen.push_back(c);
      else if (r == PollResult::line_error)
        seen.push_back(-1);
      else
        uart_wait_input(serial_port, 20);
    }
    return seen;
  }
  PseudoTerminal plotter;
};

TEST_F(PtyPlotter, EveryByteValueArrivesUnchanged) {
  ASSERT_EQ(uart_open(serial_port, 1, 4, 1, 0), 1);
  // The values include CR, XON, XOFF, Ctrl-C and 0xFF, which a terminal not in raw mode would
  // change or act on.
  std::string all;
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (char c : all)
    ASSERT_EQ(uart_put(serial_port, static_cast<unsigned char>(c)), PutResult::sent);
  EXPECT_EQ(receive(all.size()), all);
}

TEST_F(PtyPlotter, LineIsRawWithoutSystemFlowControl) {
  ASSERT_EQ(uart_open(serial_port, 1, 5, 0, 1), 1);  // 19200, 7 data, even parity
  // Terminal settings belong to the device, not to a descriptor, so a second open sees what the
  // driver programmed. O_NOCTTY keeps the terminal from becoming the controlling one of the test
  // process.
  int slave = open(getenv("PLOT_COM1"), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  struct termios mode;
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  close(slave);
  EXPECT_EQ(cfgetospeed(&mode), B19200);
  EXPECT_EQ(mode.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP | IGNBRK | BRKINT), 0u);
  EXPECT_EQ(mode.c_iflag & (PARMRK | INPCK), PARMRK | INPCK);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(mode.c_cflag & CRTSCTS, 0u);
}

TEST_F(PtyPlotter, FlowControlBytesAndDataByteFFComeThroughThePoll) {
  ASSERT_EQ(uart_open(serial_port, 1, 4, 1, 0), 1);
  unsigned char c = 0;
  EXPECT_EQ(uart_poll(serial_port, &c),
            PollResult::nothing);  // a quiet line is neither a byte nor an error
  EXPECT_EQ(uart_poll(serial_port, &c), PollResult::nothing);
  // One 0xFF is sent; with PARMRK the system doubles it on input, and uart_poll turns the pair
  // back into one byte.
  send(
      "\x13\x11\xff"
      "A");
  EXPECT_EQ(poll_bytes(4), (std::vector<int>{19, 17, 255, 65}));
}

// /dev/null opens but is no terminal, while the second path cannot be opened at all; both end in
// 0.
TEST_F(PtyPlotter, NotATerminalOrMissingIsNotFound) {
  setenv("PLOT_COM1", "/dev/null", 1);
  EXPECT_EQ(uart_open(serial_port, 1, 4, 1, 0), 0);
  setenv("PLOT_COM1", "/nonexistent/tty", 1);
  EXPECT_EQ(uart_open(serial_port, 1, 4, 1, 0), 0);
}

TEST_F(PtyPlotter, PlotterGoneMidTransferEndsWithALineError) {
  ASSERT_EQ(uart_open(serial_port, 1, 4, 1, 0), 1);
  // A byte that gets through first shows that the later errors come from the hang-up and not from
  // the open.
  ASSERT_EQ(uart_put(serial_port, 'a'), PutResult::sent);
  EXPECT_EQ(receive(1), "a");
  plotter.hang_up();
  unsigned char c = 0;
  EXPECT_EQ(uart_poll(serial_port, &c), PollResult::line_error);
  EXPECT_EQ(uart_put(serial_port, 'b'), PutResult::failed);
}

// Ctrl-Break counts as pressed from the start, but uart_put asks for it only after a wait. The
// bytes within the lead therefore still go out, and the first wait ends the loop. The extra byte
// allowed at the end covers a character that leaves the line meanwhile.
TEST_F(PtyPlotter, WriterIsHeldAFewBytesAheadOfTheLineAndLeftWithCtrlBreak) {
  ASSERT_EQ(uart_open(serial_port, 1, 0, 1, 0), 1);  // 300 baud: 33 ms a character
  serial_port.poll_break = break_now;
  PutResult result = PutResult::sent;
  long sent = 0;
  while (result == PutResult::sent && sent < 10000) {
    result = uart_put(serial_port, static_cast<unsigned char>(sent));
    sent += result == PutResult::sent;
  }
  EXPECT_EQ(result, PutResult::aborted);
  // The pseudo-terminal would hold kilobytes; the line's own clock stops the writer.
  EXPECT_GE(sent, LinePacing::lead_limit);
  EXPECT_LE(sent, LinePacing::lead_limit + 1);
}

}  // namespace
}  // namespace plot
