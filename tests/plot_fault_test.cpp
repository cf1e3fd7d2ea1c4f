// plot when the plotter lets it down, in a real terminal: tmux at 80x25
// runs a copy of the program, a simulated plotter on a pseudo-terminal is
// COM1. The device going away in mid-transfer and a plotter that holds the
// transfer with XOFF for ever both end the transfer with their message,
// the program goes on, and what reached the plotter is the file's start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/plotter_process.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

using test_support::read_file;

using test_support::eventually;

class PlotFault : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    // Its own copy: Esc writes the changed file name into the program file.
    std::filesystem::copy_file(std::string(BINARY_DIR) + "/bin/plot", dir + "/plot");
    // More than the pseudo-terminal and the line hold, in a pattern that
    // shows where a byte came from.
    for (int i = 0; plot_file.size() < 400000; ++i)
      plot_file += "X" + std::to_string(i) + "Y1D01*\n";
    std::ofstream(dir + "/board.pho", std::ios::binary) << plot_file;
  }
  void TearDown() override {
    tmux.kill_server();
    plotter.stop(SIGTERM);
  }

  // The plotter on COM1: reads at `baud`, or pauses the sender with XOFF
  // after hold_after characters and never lets it go on.
  void start_plotter(const std::vector<std::string>& options) {
    ASSERT_TRUE(plotter.start(dir, options));
  }

  // plot with board.pho as its file name, sending it with F1.
  void start_transfer() {
    const std::string command = "env PLOT_COM1='" + dir + "/com1' TERM=xterm '" + dir + "/plot'";
    ASSERT_TRUE(tmux.start(80, 25, command, dir));
    ASSERT_TRUE(tmux.shows("P H O T O P L O T")) << tmux.screen();
    ASSERT_TRUE(tmux.shows("COM1 set to")) << tmux.screen();
    tmux.type("board.pho");
    tmux.keys("Enter F1");
  }

  long received() {
    struct stat info {};
    return stat((dir + "/received").c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
  }

  // The transfer was cut short, nothing else was sent, and Esc still quits.
  void expect_cut_short_and_quit() {
    const std::string got = read_file(dir + "/received");
    EXPECT_LT(got.size(), plot_file.size());
    EXPECT_TRUE(plot_file.compare(0, got.size(), got) == 0) << "the plotter got other bytes";
    EXPECT_EQ(tmux.screen().find("transmitted"), std::string::npos) << tmux.screen();
    tmux.keys("Escape");
    EXPECT_TRUE(tmux.ends()) << tmux.screen();
  }

  test_support::TemporaryDirectory temporary{"plot_fault"};
  const std::string dir = temporary.path();
  std::string plot_file;
  test_support::TmuxSession tmux{"plot-fault"};
  test_support::PlotterProcess plotter;
};

TEST_F(PlotFault, PlotterThatNeverSendsXonIsLeftWithCtrlC) {
  start_plotter({"--hold-after", "3000", dir + "/never"});
  start_transfer();
  // Held: the share sent stands on the status line.
  ASSERT_TRUE(eventually([&] { return received() >= 3000; })) << tmux.screen();
  ASSERT_TRUE(tmux.shows("%")) << tmux.screen();
  ASSERT_GE(plotter.received_at_xoff(), 3000);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The sender keeps no more than a UART's FIFO ahead of the line.
  EXPECT_LE(received() - plotter.received_at_xoff(), 16) << "bytes went on after XOFF";

  tmux.keys("C-c");
  ASSERT_TRUE(tmux.shows("Aborted...")) << tmux.screen();
  EXPECT_TRUE(tmux.shows("Esc=Quit")) << "the key line is not back: " << tmux.screen();
  EXPECT_FALSE(tmux.ended());
  expect_cut_short_and_quit();
}

TEST_F(PlotFault, DeviceClosingMidTransferEndsItWithTheMessage) {
  start_plotter({"--baud", "9600"});
  start_transfer();
  ASSERT_TRUE(eventually([&] { return received() >= 2000; })) << tmux.screen();
  plotter.stop(SIGKILL);  // the device goes away with the plotter

  ASSERT_TRUE(tmux.shows("Communication error...Aborted")) << tmux.screen();
  EXPECT_FALSE(tmux.ended());
  expect_cut_short_and_quit();
}

}  // namespace
