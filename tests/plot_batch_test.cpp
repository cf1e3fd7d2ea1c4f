// plot --batch as a script runs it: the simulated plotter on a
// pseudo-terminal, the program's output in files, its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/plotter_process.h"
#include "tests/support/test_support.h"

namespace {

using test_support::eventually;
using test_support::read_file;

// Runs the built plot program as a child process and checks its exit status, its two output
// streams and the bytes a simulated plotter took. The fixture puts a 2000-character plot file into
// a temporary directory. Tests that send start the plotter there first, because it provides the
// com1 device they name, then call run_plot, which returns once the child has ended. The plotter
// can lag behind that exit, so checks of a complete transfer poll. Status 0 means success, 1 a
// failed or aborted run, 2 a refused command line.
struct PlotRun {
  int status = -1;
  std::string out, err;
};

class PlotBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running number makes the records differ, so a lost or swapped stretch shows in a
    // comparison. The loop overshoots and the resize cuts the last record, giving exactly the 2000
    // characters the expected messages name.
    for (int i = 0; plot_file.size() < 2000; ++i) plot_file += "X" + std::to_string(i) + "Y1D01*\n";
    plot_file.resize(2000);  // a second at 19200 baud
    test_support::write_file(dir + "/A.PLT", plot_file);
  }
  void TearDown() override { plotter.stop(SIGTERM); }

  // Runs plot with the words; `meanwhile` runs while it does, with its process id.
  PlotRun run_plot(const std::vector<std::string>& words,
                   const std::function<void(pid_t)>& meanwhile = nullptr) {
    const std::string program = std::string(BINARY_DIR) + "/bin/plot";
    std::vector<std::string> all = {program};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of `all`, so that vector must not change or go away
    // before execv.
    for (std::string& w : all) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string out = dir + "/stdout", err = dir + "/stderr";
    pid_t pid = fork();
    if (pid == 0) {
      // Relative names such as A.PLT or ./com1 are looked up in the test's directory.
      chdir(dir.c_str());
      // Truncating matters where a test calls run_plot repeatedly: output of an earlier run must
      // not show up in the next one.
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      execv(program.c_str(), argv.data());
      // Reached only if execv fails; _exit keeps the forked copy from running the test program's
      // exit handlers or flushing its buffers.
      _exit(127);
    }
    PlotRun run;
    if (pid < 0) return run;
    // Called before waitpid, so the process id stays valid for kill even if the program has
    // already ended.
    if (meanwhile) meanwhile(pid);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(out);
    run.err = read_file(err);
    return run;
  }

  test_support::TemporaryDirectory temporary{"plot-batch"};
  // Initialised from temporary, so it has to be declared after it.
  const std::string dir = temporary.path();
  std::string plot_file;
  test_support::PlotterProcess plotter;
};

TEST_F(PlotBatch, SendsTheFileWithTheLineOfTheCommandLineAndSavesNothing) {
  ASSERT_TRUE(plotter.start(dir, {"--baud", "19200"}));
  const std::string program = std::string(BINARY_DIR) + "/bin/plot";
  const std::string before = read_file(program);
  PlotRun run = run_plot({"--batch", "A.PLT", "--port", dir + "/com1", "--baud", "19200", "--bits",
                          "7", "--parity", "even", "--stop", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "COM1 set to 19.2 baud, 8 data, 2 stop, No parity\n"
            "File 'A.PLT' transmitted: 2000 characters\n");
  EXPECT_EQ(run.err, "");  // no progress where standard error is no terminal
  // All of it has left when plot says so; the plotter, reading at the line
  // rate, takes the last few characters of the lead a moment later.
  EXPECT_TRUE(eventually([&] { return read_file(dir + "/received") == plot_file; },
                         std::chrono::seconds(2)))
      << plotter.received() << " bytes";
  // Compared inside EXPECT_TRUE so that a failure does not print the whole binary.
  EXPECT_TRUE(read_file(program) == before) << "the run's settings were saved";
}

TEST_F(PlotBatch, SendsThePlotterEnvironmentFileFirst) {
  ASSERT_TRUE(plotter.start(dir, {}));
  test_support::write_file(dir + "/A.env", "ENVIRONMENT\n");
  PlotRun run = run_plot({"--batch", "A.PLT", "--env", "--port", dir + "/com1", "--baud", "19200"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A search, not an equality, as other output may surround these lines; the two must be adjacent
  // and in this order.
  EXPECT_NE(
      run.out.find(
          "Environment file 'A.env' transmitted\nFile 'A.PLT' transmitted: 2000 characters\n"),
      std::string::npos)
      << run.out;
  // The plotter takes the last characters a moment after plot says so.
  EXPECT_TRUE(
      eventually([&] { return read_file(dir + "/received") == "ENVIRONMENT\n" + plot_file; },
                 std::chrono::seconds(5)))
      << plotter.received() << " bytes";
}

// No plotter is started: these command lines have to be refused for their words alone, with
// nothing on standard output.
TEST_F(PlotBatch, WrongCommandLineEndsWithStatusTwo) {
  const std::vector<std::vector<std::string>> wrong = {
      {"--batch"},
      {"--batch", "A.PLT", "--baud", "1234"},
      {"--batch", "A.PLT", "--bits", "9"},
      {"--batch", "A.PLT", "--parity", "mark"},
      {"--batch", "A.PLT", "--stop", "3"},
      {"--batch", "A.PLT", "--port", "COM5"},
      {"--batch", "A.PLT", "--port", "LPT0"},
      {"--batch", "A.PLT", "--port", "com12"},
      {"--batch", "A.PLT", "--fast"},
      {"--batch", "A.PLT", "B.PLT"},
      {"--baud", "9600"},
  };
  for (const auto& words : wrong) {
    std::string line;
    for (const std::string& w : words) line += w + " ";
    SCOPED_TRACE(line);
    PlotRun run = run_plot(words);
    EXPECT_EQ(run.status, 2);
    // rfind with position 0 matches only at the start, so this checks the prefix.
    EXPECT_EQ(run.err.rfind("plot: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(PlotBatch, FailuresEndWithStatusOneAndTheirMessage) {
  ASSERT_TRUE(plotter.start(dir, {}));
  ASSERT_EQ(mkfifo((dir + "/FIFO.PLT").c_str(), 0644),
            0);  // no writer: opening must not wait for one
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // The first three cases name the working com1, so the file is what fails; the last three name
  // the readable A.PLT, so the port is. A.PLT as a port exists but is not a terminal, hence the
  // ioctl message.
  const Case cases[] = {
      {{"--batch", "MISSING.PLT", "--port", dir + "/com1"}, "Can't read file 'MISSING.PLT'\n"},
      {{"--batch", "FIFO.PLT", "--port", dir + "/com1"}, "Can't read file 'FIFO.PLT'\n"},
      {{"--batch", "A.PLT", "--env", "--port", dir + "/com1"}, "Can't read file 'A.env'\n"},
      {{"--batch", "A.PLT", "--port", dir + "/no-such-device"},
       "Can't open '" + dir +
           "/no-such-device': No such file or directory\nError: No data port available\n"},
      {{"--batch", "A.PLT", "--port", "printer"},
       "Can't open 'printer': No such file or directory\nError: No data port available\n"},
      {{"--batch", "A.PLT", "--port", "A.PLT"},
       "Can't open 'A.PLT': Inappropriate ioctl for device\nError: No data port available\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    PlotRun run = run_plot(c.words);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
  }
  // One plotter serves all the cases, so a single check at the end covers them: not even the
  // readable A.PLT was sent when A.env was missing.
  EXPECT_EQ(plotter.received(), 0);
}

// A relative device path, a file name longer than a screen line: every
// message whole on standard output, and the framing said is the one the
// device took (a pseudo-terminal keeps 8 bits without parity), alike on
// every run.
TEST_F(PlotBatch, RelativeDeviceAndLongNameSayEverythingWhole) {
  ASSERT_TRUE(plotter.start(dir, {"--baud", "19200"}));
  // 94 characters with the extension, more than an 80-column line.
  const std::string name = std::string(90, 'n') + ".PLT";
  test_support::write_file(dir + "/" + name, plot_file);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PlotRun run = run_plot({"--batch", name, "--port", "./com1", "--baud", "19200", "--bits", "7",
                            "--parity", "even", "--stop", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "COM1 set to 19.2 baud, 8 data, 2 stop, No parity\n"
              "File '" +
                  name + "' transmitted: 2000 characters\n");
    EXPECT_EQ(run.err, "");
    // The count runs on over both rounds, 2000 and then 4000; waiting here also keeps the first
    // round's last characters out of the second.
    EXPECT_TRUE(eventually([&] { return plotter.received() == 2000 * (round + 1); },
                           std::chrono::seconds(2)));
  }
}

TEST_F(PlotBatch, CtrlCAbortsWithinAFewCharacters) {
  // At ten bits a character this is about 480 characters a second, so the file takes over four
  // seconds and is far from finished at 500 characters.
  ASSERT_TRUE(plotter.start(dir, {"--baud", "4800"}));
  // Stays -1 if the callback never ran, which the assertion on 500 below then reports; it also
  // catches a wait that timed out.
  long at_ctrl_c = -1;
  PlotRun run =
      run_plot({"--batch", "A.PLT", "--port", dir + "/com1", "--baud", "4800"}, [&](pid_t pid) {
        eventually([&] { return plotter.received() >= 500; }, std::chrono::seconds(30),
                   std::chrono::milliseconds(1));
        // Read before the signal goes out, so characters arriving in between count towards the 16
        // allowed.
        at_ctrl_c = plotter.received();
        kill(pid, SIGINT);
      });
  // 1 and not 130: the program handled the signal and ended by itself.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "COM1 set to 4800 baud, 8 data, 1 stop, No parity\nAborted...\n");
  // Time for stragglers: a sender still running would add about 96 characters in 200 ms, well over
  // the limit of 16.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_GE(at_ctrl_c, 500);
  EXPECT_LT(plotter.received(), 2000);
  EXPECT_LE(plotter.received() - at_ctrl_c, 16);
}

TEST_F(PlotBatch, HelpListsEveryOptionOnALineOfItsOwn) {
  PlotRun run = run_plot({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--batch FILE", "--env", "--port", "--baud", "--bits", "--parity",
                             "--stop", "--help", "--version"}) {
    // The newline and two spaces tie the match to the start of an indented line, so an option
    // merely mentioned within another's description does not count.
    EXPECT_NE(run.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
}

}  // namespace
