// A batch send linked with the batch library alone: nothing of the screen
// library is in this program (the check beside it in CMakeLists.txt looks),
// and the run opens the port, sends, prints and exits as the program does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "plot/batch_send.h"
#include "plot/command_line.h"
#include "plot/ports/pseudo_terminal.h"
#include "posix/program_name.h"
#include "tests/support/test_support.h"

namespace plot {
namespace {

using test_support::write_file;

struct BatchRun {
  int status;
  std::string out, err, received;
};

// plot with the words, on a pseudo-terminal that plays the plotter, which
// waits for what is expected (however slowly it comes on a loaded machine),
// and a while for anything where nothing is.
BatchRun run_plot(std::vector<std::string> words, PseudoTerminal& plotter,
                  const std::string& expected) {
  words.insert(words.begin(), "plot");
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  BatchRun run;
  // Until the run opens the line the master reads a hang-up at once: it
  // keeps looking until the deadline.
  std::thread plotter_side([&] {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(expected.empty() ? 300 : 10000);
    const std::size_t wanted = expected.empty() ? 1 : expected.size();
    while (run.received.size() < wanted && std::chrono::steady_clock::now() < deadline) {
      const std::string got = plotter.receive(wanted - run.received.size(), 50);
      if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      run.received += got;
    }
  });
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data());
  run.status =
      line.action == CommandLine::Action::batch ? run_batch(line) : usage_error(line.error);
  run.err = testing::internal::GetCapturedStderr();
  run.out = testing::internal::GetCapturedStdout();
  plotter_side.join();
  return run;
}

TEST(BatchSendWithoutScreen, SendsReportsAndFails) {
  posix::set_program_name(nullptr, "plot");
  test_support::TemporaryDirectory directory("plot-batch-alone");
  const test_support::CurrentDirectory inside(directory.path());
  write_file("A.PLT", "X100Y100D02*X200D01*M02*");
  write_file("A.env", "ENV*");
  PseudoTerminal plotter;
  ASSERT_TRUE(plotter.is_open());
  const std::string device = plotter.slave_name();
  const std::string framing = "COM1 set to 19.2 baud, 8 data, 1 stop, No parity\n";

  struct Case {
    const char* what;
    std::vector<std::string> words;
    int status;
    std::string out, err, received;
  };
  const Case cases[] = {
      {"the file alone",
       {"--batch", "A.PLT", "--port", device, "--baud", "19200"},
       0,
       framing + "File 'A.PLT' transmitted: 24 characters\n",
       "",
       "X100Y100D02*X200D01*M02*"},
      {"its environment file first",
       {"--batch", "A.PLT", "--env", "--port", device, "--baud", "19200"},
       0,
       framing + "Environment file 'A.env' transmitted\nFile 'A.PLT' transmitted: 24 characters\n",
       "",
       "ENV*X100Y100D02*X200D01*M02*"},
      {"a file that is not there",
       {"--batch", "NONE.PLT", "--port", device, "--baud", "19200"},
       1,
       framing,
       "Can't read file 'NONE.PLT'\n",
       ""},
      {"a device that is not there",
       {"--batch", "A.PLT", "--port", "./no-such-tty"},
       1,
       "",
       "Can't open './no-such-tty': No such file or directory\nError: No data port available\n",
       ""},
      {"a port name out of range",
       {"--batch", "A.PLT", "--port", "COM7"},
       2,
       "",
       "plot: --port takes COM1..COM4, LPT1..LPT4 or a device's path, not 'COM7'\nTry 'plot "
       "--help'.\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BatchRun run = run_plot(c.words, plotter, c.received);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.received, c.received);
  }
  unsetenv("PLOT_COM1");
}

}  // namespace
}  // namespace plot
