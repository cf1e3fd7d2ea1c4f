// Test support: a program in a real terminal. A tmux server on a socket of
// its own runs one command in a window of a given size; keys go in with
// send-keys, the screen comes back with capture-pane.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/eventually.h"

namespace test_support {

// What a shell command writes on its standard output.
inline std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), n);
  pclose(pipe);
  return output;
}

// text as one word for the shell.
inline std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class TmuxSession {
 public:
  // name goes into the socket's, with the process and a serial, so tests
  // running at once never share a server.
  explicit TmuxSession(const std::string& name) {
    static int serial = 0;
    tmux_ = "tmux -L " + name + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial) +
            " -f /dev/null ";
  }
  ~TmuxSession() { kill_server(); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // Runs the shell command line in a columns x rows window, in directory
  // when one is given. The pane stays when the command ends, so its last
  // screen can be read and ended() tells. False when tmux did not start.
  bool start(int columns, int rows, const std::string& command, const std::string& directory = "") {
    const std::string where = directory.empty() ? "" : "-c " + shell_quoted(directory) + " ";
    started_ = true;  // a server may be left even when the session failed
    if (!tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
              " -s " + session + " " + where + shell_quoted(command))) {
      return false;
    }
    tmux("set-option -t " + session + " remain-on-exit on >/dev/null");
    tmux("set-option -t " + session + " status off >/dev/null");
    return true;
  }

  // Key names as send-keys takes them: "Enter F1 C-c".
  void keys(const std::string& names) { tmux("send-keys -t " + session + " " + names); }
  // Text typed as it stands.
  void type(const std::string& text) {
    tmux("send-keys -t " + session + " -l -- " + shell_quoted(text));
  }
  void resize(int columns, int rows) {
    tmux("resize-window -t " + session + " -x " + std::to_string(columns) + " -y " +
         std::to_string(rows));
  }

  // The pane's text; with escapes, its colours and attributes too.
  std::string screen(bool escapes = false) const {
    return run_command(tmux_ + "capture-pane -p " + (escapes ? "-e " : "") + "-t " + session);
  }
  // Polls the pane until the text shows.
  bool shows(const std::string& text) const {
    return eventually([&] { return screen().find(text) != std::string::npos; });
  }
  // A tmux format about the pane, expanded: "#{alternate_on}".
  std::string display(const std::string& format) const {
    return run_command(tmux_ + "display-message -p -t " + session + " " + shell_quoted(format));
  }
  // The command has ended.
  bool ended() const { return display("#{pane_dead}") == "1\n"; }
  // Polls until the command has ended.
  bool ends() const {
    return eventually([&] { return ended(); });
  }

  void kill_server() {
    if (!started_) return;
    started_ = false;
    tmux("kill-server >/dev/null 2>&1");
  }

 private:
  inline static const std::string session{"test"};

  bool tmux(const std::string& arguments) const {
    return std::system((tmux_ + arguments).c_str()) == 0;
  }

  std::string tmux_;
  bool started_ = false;
};

}  // namespace test_support
