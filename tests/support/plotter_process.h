// Test support: tests/plotter_simulator as a child process, the plotter on
// COM1 for plot in a real terminal. It makes dir/com1 the link to its
// pseudo-terminal and keeps what it receives in dir/received.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/eventually.h"

namespace test_support {

class PlotterProcess {
 public:
  PlotterProcess() = default;
  ~PlotterProcess() { stop(SIGTERM); }
  PlotterProcess(const PlotterProcess&) = delete;
  PlotterProcess& operator=(const PlotterProcess&) = delete;

  // Starts it with the simulator's options (--baud, --hold-after) and waits
  // until COM1 is there; false when it never was.
  bool start(const std::string& dir, const std::vector<std::string>& options) {
    const std::string program = std::string(BINARY_DIR) + "/tests/plotter_simulator";
    std::vector<std::string> words = {program, dir + "/com1", dir + "/received"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    dir_ = dir;
    const std::string com1 = dir + "/com1";
    return eventually([&] { return access(com1.c_str(), F_OK) == 0; });
  }

  // Characters received so far, and the count at its last XOFF (-1 before one).
  long received() const {
    std::ifstream in(dir_ + "/received", std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : 0;
  }
  long received_at_xoff() const {
    long count = -1;
    std::ifstream(dir_ + "/received.xoff") >> count;
    return count;
  }

  // Ends it with the signal and waits for it; SIGKILL takes the device away
  // at once.
  void stop(int signal_number) {
    if (pid_ <= 0) return;
    kill(pid_, signal_number);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string dir_;
};

}  // namespace test_support
