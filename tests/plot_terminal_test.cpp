// plot in a real terminal: tmux at 80x25, a simulated plotter on a
// pseudo-terminal as COM1, keys sent with send-keys, the screen read back
// with capture-pane. Each test runs its own copy of the program, since Esc
// writes the settings back into the program file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "plot/transmit_settings.h"
#include "tests/support/plotter_process.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

const char* const sample_name = "Top.pho";
// The plotter takes characters at the line's pace: 4000 bytes at 19200
// baud take two seconds.
constexpr size_t sent_length = 4000;

using test_support::read_file;

using test_support::eventually;
using test_support::run_command;

class PlotTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    program = directory + "/plot";
    built = read_file(std::string(BINARY_DIR) + "/bin/plot");
    ASSERT_FALSE(built.empty());
    std::ofstream(program, std::ios::binary) << built;
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // The copy starts at 19200 baud.
    plot::TransmitSettings fast = stored_settings();
    fast.baud_choice = 5;
    store_settings(fast);
    std::string plot_file;
    for (int i = 0; plot_file.size() < sent_length; ++i) {
      plot_file +=
          "X" + std::to_string(1000 + i * 7 % 5000) + "Y" + std::to_string(2000 + i) + "D01*\n";
    }
    plot_file.resize(sent_length);
    std::ofstream(directory + "/" + sample_name, std::ios::binary) << plot_file;
  }
  void TearDown() override {
    tmux.kill_server();
    plotter.stop(SIGTERM);
  }

  // The plotter listens on COM1 before plot starts.
  void start_plotter(long hold_after) {
    ASSERT_TRUE(plotter.start(
        directory, {"--hold-after", std::to_string(hold_after), directory + "/release"}));
  }
  void release_plotter() { std::ofstream(directory + "/release") << "go"; }

  // Writes the record into the program copy, which then counts as its original.
  void store_settings(const plot::TransmitSettings& record) {
    std::fstream patch(program, std::ios::binary | std::ios::in | std::ios::out);
    patch.seekp(record.file_offset);
    patch.write(reinterpret_cast<const char*>(&record), sizeof record);
    patch.close();
    original = read_file(program);
  }

  // `limits`: shell commands before the program starts ("ulimit -f 64; ").
  void start_plot(const std::string& limits = "") {
    std::string command = limits + "env PLOT_COM1='" + directory + "/com1' TERM=xterm-256color '" +
                          program + "'; echo $? > exit_status";
    ASSERT_TRUE(tmux.start(80, 25, "sh -c " + test_support::shell_quoted(command), directory));
    ASSERT_TRUE(tmux.shows("P H O T O P L O T")) << tmux.screen();
  }

  std::string row(int number) {
    std::string all = tmux.screen();
    size_t start = 0;
    for (int i = 0; i < number && start != std::string::npos; ++i) {
      start = all.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    return start == std::string::npos ? "" : all.substr(start, all.find('\n', start) - start);
  }

  // The settings record of the program copy, at the offset the built
  // program recorded for it (the built program's defaults follow that offset).
  plot::TransmitSettings stored_settings() {
    plot::TransmitSettings record = plot::default_transmit_settings();
    std::string defaults(reinterpret_cast<const char*>(&record) + 4, sizeof record - 4);
    size_t at = built.find(defaults);
    std::string contents = read_file(program);
    if (at == std::string::npos || at < 4 || contents.size() != built.size()) {
      ADD_FAILURE() << "no settings record where the built program has it";
      return record;
    }
    uint32_t offset = 0;
    std::memcpy(&offset, built.data() + at - 4, sizeof offset);
    EXPECT_EQ(offset, at - 4);
    std::memcpy(&record, contents.data() + offset, sizeof record);
    return record;
  }

  test_support::TemporaryDirectory temporary{"plot-terminal"};
  const std::string directory = temporary.path();
  std::string program;
  std::string built;     // the program as the build made it
  std::string original;  // the copy before the test ran it
  test_support::TmuxSession tmux{"plot-terminal"};
  test_support::PlotterProcess plotter;
};

TEST_F(PlotTerminalTest, SendsASampleFileWithProgressAndRemembersItsName) {
  const std::string sample = read_file(directory + "/" + sample_name);
  start_plotter(1000);
  start_plot();
  ASSERT_TRUE(tmux.shows("COM1 set to 19.2 baud, 8 data, 1 stop, No parity")) << tmux.screen();
  EXPECT_NE(row(24).find("Esc=Quit,F1=Send,F3=Main,F9=Help,PgUp=Messages,Ctrl-Break=Abort"),
            std::string::npos);

  tmux.type(sample_name);
  tmux.keys("Enter");
  tmux.keys("F1");
  // The plotter holds the transfer with XOFF: the progress stands on row 24.
  ASSERT_TRUE(eventually([&] { return row(24).find('%') != std::string::npos; })) << tmux.screen();
  std::string progress = row(24);
  EXPECT_NE(progress.find_first_of("0123456789"), std::string::npos) << progress;
  release_plotter();

  const std::string done = "File '" + std::string(sample_name) + "' transmitted: 4000 characters";
  ASSERT_TRUE(tmux.shows(done)) << tmux.screen();
  EXPECT_TRUE(read_file(directory + "/received") == sample) << "the plotter got other bytes";
  ASSERT_TRUE(eventually([&] { return row(24).find("Esc=Quit") != std::string::npos; }))
      << tmux.screen();

  // The messages screen shows the same log in full.
  tmux.keys("PgUp");
  ASSERT_TRUE(eventually([&] {
    return row(0).find("COM1 set to") == std::string::npos && row(23).find(done) == 0;
  })) << tmux.screen();
  tmux.keys("F3");
  ASSERT_TRUE(tmux.shows("P H O T O P L O T")) << tmux.screen();

  // Esc saves the changed name into the program file, which still runs.
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.ends()) << tmux.screen();
  plot::TransmitSettings saved = stored_settings();
  EXPECT_STREQ(saved.plot_file_name, sample_name);
  EXPECT_EQ(run_command("'" + program + "' --version"),
            std::string("plot ") + PHOTOPLOT_VERSION + "\n");
  struct stat info;
  ASSERT_EQ(stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(PlotTerminalTest, QuittingWithoutAChangeLeavesTheProgramFileAlone) {
  start_plotter(0);
  start_plot();
  tmux.keys("F9");
  ASSERT_TRUE(tmux.shows("Serial communication is done with XON/XOFF protocol.")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.shows("P H O T O P L O T")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.ends()) << tmux.screen();
  EXPECT_TRUE(read_file(program) == original) << "the program file changed";
}

TEST(PlotProgramFile, HoldsItsTitleAndBannerOnlyScrambled) {
  const std::string program = read_file(std::string(BINARY_DIR) + "/bin/plot");
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.find("P H O T O P L O T"), std::string::npos);
  EXPECT_EQ(program.find("Photoplot tool set"), std::string::npos);
  // The help text is not scrambled: it is there as it is shown.
  EXPECT_NE(program.find("Serial communication is done with XON/XOFF protocol."),
            std::string::npos);
}

// A changed file name, then Esc: the program ends with status 0 and the
// terminal back as it was.
void change_name_and_quit(test_support::TmuxSession& tmux, const std::string& directory) {
  tmux.type("NEW.PHO");
  tmux.keys("Enter Escape");
  ASSERT_TRUE(tmux.ends()) << tmux.screen();
  EXPECT_EQ(read_file(directory + "/exit_status"), "0\n");
  EXPECT_EQ(tmux.display("#{alternate_on}"), "0\n");
}

std::vector<std::string> files_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PlotTerminalTest, DamagedSettingsAreRefusedAndNeverWrittenBack) {
  plot::TransmitSettings damaged = stored_settings();
  damaged.com_number = 9;
  damaged.lpt_number = -1;
  damaged.parity_choice = 5;
  damaged.baud_choice = 9;
  store_settings(damaged);
  start_plotter(0);
  start_plot();
  ASSERT_TRUE(tmux.shows("COM1 set to 9600 baud, 8 data, 1 stop, No parity")) << tmux.screen();
  change_name_and_quit(tmux, directory);
  plot::TransmitSettings saved = stored_settings();
  EXPECT_STREQ(saved.plot_file_name, "NEW.PHO");
  EXPECT_EQ(saved.com_number, 1);
  EXPECT_EQ(saved.lpt_number, 1);
  EXPECT_EQ(saved.parity_choice, 0);
  EXPECT_EQ(saved.baud_choice, 4);
}

TEST_F(PlotTerminalTest, ReadOnlyProgramFileKeepsItsSettingsForTheRunOnly) {
  ASSERT_EQ(chmod(program.c_str(), 0555), 0);
  struct stat before;
  ASSERT_EQ(stat(program.c_str(), &before), 0);
  start_plotter(0);
  start_plot();
  change_name_and_quit(tmux, directory);
  struct stat after;
  ASSERT_EQ(stat(program.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0555u);
  EXPECT_TRUE(read_file(program) == original) << "the program file changed";
}

TEST_F(PlotTerminalTest, FileSizeLimitAtEscLeavesNoCopyAndEndsNormally) {
  start_plotter(0);
  start_plot("ulimit -f 64; ");  // 64 KB: far less than the program file
  change_name_and_quit(tmux, directory);
  EXPECT_TRUE(read_file(program) == original) << "the program file changed";
  const std::vector<std::string> expected = {sample_name, "com1", "exit_status", "plot",
                                             "received"};
  EXPECT_EQ(files_in(directory), expected);
}

TEST_F(PlotTerminalTest, WhileTheTerminalIsTooSmallOnlyEscActs) {
  start_plotter(0);
  start_plot();
  ASSERT_TRUE(tmux.shows("COM1 set to")) << tmux.screen();
  tmux.resize(60, 20);
  ASSERT_TRUE(tmux.shows("The screen needs 80 columns and 25 rows.")) << tmux.screen();
  tmux.type("LOST.PHO");
  tmux.keys("Enter PgUp F9");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.resize(80, 25);
  // Still the main screen, with the name as it was.
  ASSERT_TRUE(eventually([&] { return row(15).find("Messages") != std::string::npos; }))
      << tmux.screen();
  EXPECT_EQ(tmux.screen().find("LOST.PHO"), std::string::npos) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("XON/XOFF protocol"), std::string::npos) << tmux.screen();
  tmux.resize(60, 20);
  ASSERT_TRUE(tmux.shows("The screen needs 80 columns and 25 rows.")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.ends()) << tmux.screen();
  EXPECT_EQ(read_file(directory + "/exit_status"), "0\n");
  EXPECT_TRUE(read_file(program) == original) << "keys typed unseen changed the settings";
}

}  // namespace
