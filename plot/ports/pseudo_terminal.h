// A pseudo-terminal whose master side plays the plotter, for the tests.
#pragma once

#include <cstddef>
#include <string>

namespace plot {

// The master side of a pseudo-terminal, playing the plotter at the other end
// of the program's serial line (its slave side).
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool is_open() const { return master_ >= 0; }
  int master() const { return master_; }
  // The device the program opens, e.g. /dev/pts/7.
  const std::string& slave_name() const { return slave_name_; }
  // What arrives until `count` bytes came or nothing came for `quiet_ms`.
  std::string receive(std::size_t count, int quiet_ms);
  bool send(const std::string& bytes);
  // The plotter goes away: the program's side sees the line hang up.
  void hang_up();

 private:
  int master_ = -1;
  std::string slave_name_;
};

}  // namespace plot
