/*
 * Runs find_lpt and lpt_put against a simulated line that logs each register access, so the tests
 * can compare the exact order of reads and writes as well as the results. The fixture points the
 * shared port at its own simulated line before each test and back at the system line afterwards.
 * One test goes through the ppdev back-end instead, to see devices refused that are no parallel
 * port. In the log, 'D' is a data write, 'd' a data read, 'S' a status read and 'C' a control
 * write.
 */
#include "plot/ports/parallel_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "plot/ports/simulated_parallel_line.h"

namespace plot {
namespace {

ParallelPort parallel_port;  // the port under test

using Access = SimulatedParallelLine::Access;

int breaks_after;  // Ctrl-Break shows up on this look (counting down)
// Returns 1 only on the look that brings the count to 0, so `breaks_after` must be set before each
// use.
int count_down_break() { return --breaks_after == 0 ? 1 : 0; }

class ParallelPortTest : public testing::Test {
 protected:
  void SetUp() override {
    // A value left in the environment would replace the /dev/parport names the tests expect.
    unsetenv("PLOT_LPT1");
    // The raw `line` pointer survives this move: it points at the heap object that `system_line`
    // hands over, not into the temporary.
    parallel_port = ParallelPort{};
    parallel_port.line = &line;
    parallel_port.poll_break = nullptr;
  }
  void TearDown() override {
    // The simulated line dies with the fixture while the port is global, so the port must not keep
    // pointing at it.
    parallel_port.line = parallel_port.system_line.get();
    parallel_port.poll_break = nullptr;
  }
  SimulatedParallelLine line;
};

struct FindCase {
  int lpt_number;
  // 0 means the system reports no address, which sends find_lpt to its default table.
  uint16_t system_base;
  bool present;
  bool floating;
  uint16_t expected;
  const char* device;
};

TEST_F(ParallelPortTest, FindsThePortAtTheReportedOrTheUsualAddress) {
  const FindCase cases[] = {
      {1, 0x378, true, false, 0x378, "/dev/parport0"},  // the system's address wins
      {1, 0, true, false, 0x3BC, "/dev/parport0"},      // none reported: the usual one
      {2, 0, true, false, 0x378, "/dev/parport1"},
      {3, 0, true, false, 0x278, "/dev/parport2"},
      {4, 0, true, false, 0x2BC, "/dev/parport3"},
      {1, 0x378, true, true, 0, "/dev/parport0"},    // reads back 0xFF: nothing there
      {2, 0x278, false, false, 0, "/dev/parport1"},  // no such device
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "LPT" << c.lpt_number << " base " << c.system_base);
    // A fresh line empties the log, so the comparison below sees this case's accesses alone.
    line = SimulatedParallelLine{};
    line.system_base = c.system_base;
    line.present = c.present;
    line.floating = c.floating;
    ParallelPort port;
    port.line = &line;
    port.lpt_number = static_cast<uint16_t>(c.lpt_number);
    // Arbitrary marks: a failed search must leave both of these words as they were.
    port.status_port = 0x1234;
    port.control_port = 0x4321;
    EXPECT_EQ(find_lpt(port), c.expected);
    EXPECT_EQ(line.opened_path, c.device);
    EXPECT_EQ(port.data_port, c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(port.status_port, c.expected + 1);
      EXPECT_EQ(port.control_port, c.expected + 2);
      // Probe, echo, then the idle control value.
      const std::vector<Access> probe = {{'D', 0xA5}, {'d', 0xA5}, {'C', 0x0C}};
      EXPECT_EQ(line.log, probe);
    } else {
      EXPECT_EQ(port.status_port, 0x1234);
      EXPECT_EQ(port.control_port, 0x4321);
    }
  }
}

TEST_F(ParallelPortTest, FindUsesTheDeviceNamedInTheEnvironment) {
  setenv("PLOT_LPT1", "/dev/usb/lp-plotter", 1);
  ParallelPort port;
  port.line = &line;
  EXPECT_EQ(find_lpt(port), 0x3BC);
  EXPECT_EQ(line.opened_path, "/dev/usb/lp-plotter");
  unsetenv("PLOT_LPT1");
}

TEST_F(ParallelPortTest, DeviceThatIsNoParallelPortIsNotFound) {
  // The ppdev back-end itself: the claim fails on anything but a parallel port.
  parallel_port.line = parallel_port.system_line.get();
  for (const char* device : {"/dev/null", "/nonexistent/parport"}) {
    setenv("PLOT_LPT1", device, 1);
    // This port keeps its own ppdev line, so find_lpt gets as far as the real calls: /dev/null
    // opens but refuses the claim, the other path does not open at all.
    ParallelPort port;
    EXPECT_EQ(find_lpt(port), 0) << device;
    EXPECT_EQ(port.data_port, 0) << device;
  }
  unsetenv("PLOT_LPT1");
}

TEST_F(ParallelPortTest, PortNumberOutsideOneToFourIsNotFound) {
  // 0 and 5 lie just outside the range; 0xFFFF is the largest value the field can hold.
  for (int number : {0, 5, 0xFFFF}) {
    ParallelPort port;
    port.lpt_number = static_cast<uint16_t>(number);
    EXPECT_EQ(find_lpt(port), 0) << number;
  }
}

TEST_F(ParallelPortTest, ByteToIdlePlotterTakesOneStatusReadAndOneStrobe) {
  EXPECT_EQ(lpt_put(parallel_port, 'G'), PutResult::sent);
  // 0xDF has bit 7 set, not busy, so the first status read leads straight to the strobe.
  const std::vector<Access> expected = {{'D', 'G'}, {'S', 0xDF}, {'C', 0x0D}, {'C', 0x0C}};
  EXPECT_EQ(line.log, expected);
  EXPECT_EQ(line.pauses, 0);
}

TEST_F(ParallelPortTest, BusyPlotterIsWaitedForWithTheByteOnTheLines) {
  // Each 0x08 costs one pause, of 50, 100 and then 200 microseconds, before the line goes back to
  // its idle status 0xDF.
  line.statuses = {0x08, 0x08, 0x08};  // busy, no error
  EXPECT_EQ(lpt_put(parallel_port, 0x5A), PutResult::sent);
  const std::vector<Access> expected = {{'D', 0x5A}, {'S', 0x08}, {'S', 0x08}, {'S', 0x08},
                                        {'S', 0xDF}, {'C', 0x0D}, {'C', 0x0C}};
  EXPECT_EQ(line.log, expected);
  EXPECT_EQ(line.pauses, 3);  // a sleep between status reads, never a spin
}

TEST_F(ParallelPortTest, BusyWithErrorLineIsAnErrorAndSendsNoStrobe) {
  line.statuses = {0x00};  // busy and error
  EXPECT_EQ(lpt_put(parallel_port, 'x'), PutResult::failed);
  const std::vector<Access> expected = {{'D', 'x'}, {'S', 0x00}};
  EXPECT_EQ(line.log, expected);
}

TEST_F(ParallelPortTest, ErrorLineWithoutBusyStillSends) {
  line.statuses = {0x80};  // not busy, error: only a busy plotter's error counts
  EXPECT_EQ(lpt_put(parallel_port, 'x'), PutResult::sent);
}

TEST_F(ParallelPortTest, CtrlBreakEndsTheWaitForAPlotterBusyForEver) {
  line.idle_status = 0x08;
  // Looks one to four return 0 and are each followed by a pause; the fifth ends the wait before
  // another pause, hence four pauses below.
  breaks_after = 5;
  parallel_port.poll_break = count_down_break;
  EXPECT_EQ(lpt_put(parallel_port, 'x'), PutResult::aborted);
  EXPECT_EQ(line.pauses, 4);
  EXPECT_EQ(line.log.back(), (Access{'S', 0x08}));  // no strobe went out
}

TEST_F(ParallelPortTest, FailingDeviceIsAnError) {
  line.fails = true;
  EXPECT_EQ(lpt_put(parallel_port, 'x'), PutResult::failed);
  ParallelPort port;
  EXPECT_EQ(find_lpt(port), 0);
}

}  // namespace
}  // namespace plot
