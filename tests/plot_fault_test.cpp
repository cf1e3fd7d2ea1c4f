// plot when the plotter lets it down, in a real terminal: tmux at 80x25
// runs a copy of the program, a simulated plotter on a pseudo-terminal is
// COM1. The device going away in mid-transfer and a plotter that holds the
// transfer with XOFF for ever both end the transfer with their message,
// the program goes on, and what reached the plotter is the file's start.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

template <typename Test>
bool within(double seconds, Test test) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!test()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class PlotFault : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/plot_fault_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // Its own copy: Esc writes the changed file name into the program file.
    std::filesystem::copy_file(std::string(BINARY_DIR) + "/bin/plot", dir + "/plot");
    tmux = "tmux -L plot-fault-" + std::to_string(getpid()) + " -f /dev/null ";
    // More than the pseudo-terminal and the line hold, in a pattern that
    // shows where a byte came from.
    for (int i = 0; plot_file.size() < 400000; ++i) plot_file += "X" + std::to_string(i) + "Y1D01*\n";
    std::ofstream(dir + "/board.pho", std::ios::binary) << plot_file;
  }
  void TearDown() override {
    if (!tmux.empty()) std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
    stop_plotter(SIGTERM);
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // The plotter on COM1: reads at `baud`, or pauses the sender with XOFF
  // after hold_after characters and never lets it go on.
  void start_plotter(const std::vector<std::string>& options) {
    plotter = fork();
    ASSERT_GE(plotter, 0);
    if (plotter == 0) {
      const std::string program = std::string(BINARY_DIR) + "/tests/plotter_simulator";
      std::vector<std::string> words = {program, dir + "/com1", dir + "/received"};
      words.insert(words.end(), options.begin(), options.end());
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    ASSERT_TRUE(within(20, [&] { return access((dir + "/com1").c_str(), F_OK) == 0; }));
  }
  void stop_plotter(int signal_number) {
    if (plotter <= 0) return;
    kill(plotter, signal_number);
    waitpid(plotter, nullptr, 0);
    plotter = -1;
  }

  // plot with board.pho as its file name, sending it with F1.
  void start_transfer() {
    const std::string command = "env PLOT_COM1='" + dir + "/com1' TERM=xterm '" + dir + "/plot'";
    ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 25 -s plot -c '" + dir + "' \"" +
                           command + "\"").c_str()),
              0);
    std::system((tmux + "set-option -t plot remain-on-exit on >/dev/null").c_str());
    ASSERT_TRUE(shows("P H O T O P L O T")) << screen();
    ASSERT_TRUE(shows("COM1 set to")) << screen();
    std::system((tmux + "send-keys -t plot -l board.pho").c_str());
    keys("Enter F1");
  }

  std::string screen() { return output_of(tmux + "capture-pane -p -t plot"); }
  bool shows(const std::string& text, double seconds = 20) {
    return within(seconds, [&] { return screen().find(text) != std::string::npos; });
  }
  void keys(const std::string& names) { std::system((tmux + "send-keys -t plot " + names).c_str()); }
  bool ended() { return output_of(tmux + "display-message -p -t plot '#{pane_dead}'") == "1\n"; }
  long received() {
    struct stat info {};
    return stat((dir + "/received").c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
  }

  // The transfer was cut short, nothing else was sent, and Esc still quits.
  void expect_cut_short_and_quit() {
    const std::string got = read_file(dir + "/received");
    EXPECT_LT(got.size(), plot_file.size());
    EXPECT_TRUE(plot_file.compare(0, got.size(), got) == 0) << "the plotter got other bytes";
    EXPECT_EQ(screen().find("transmitted"), std::string::npos) << screen();
    keys("Escape");
    EXPECT_TRUE(within(20, [&] { return ended(); })) << screen();
  }

  std::string dir, tmux, plot_file;
  pid_t plotter = -1;
};

TEST_F(PlotFault, PlotterThatNeverSendsXonIsLeftWithCtrlC) {
  start_plotter({"--hold-after", "3000", dir + "/never"});
  start_transfer();
  // Held: the share sent stands on the status line.
  ASSERT_TRUE(within(20, [&] { return received() >= 3000; })) << screen();
  ASSERT_TRUE(shows("%")) << screen();
  const long held = received();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(received(), held + 64) << "bytes went on after XOFF";

  keys("C-c");
  ASSERT_TRUE(shows("Aborted...")) << screen();
  EXPECT_TRUE(shows("Esc=Quit")) << "the key line is not back: " << screen();
  EXPECT_FALSE(ended());
  expect_cut_short_and_quit();
}

TEST_F(PlotFault, DeviceClosingMidTransferEndsItWithTheMessage) {
  start_plotter({"--baud", "9600"});
  start_transfer();
  ASSERT_TRUE(within(20, [&] { return received() >= 2000; })) << screen();
  stop_plotter(SIGKILL);  // the device goes away with the plotter

  ASSERT_TRUE(shows("Communication error...Aborted")) << screen();
  EXPECT_FALSE(ended());
  expect_cut_short_and_quit();
}

}  // namespace
