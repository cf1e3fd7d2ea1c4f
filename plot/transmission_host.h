// What a transmission needs of the program around it: whether Ctrl-C was
// pressed. The screen redraws as it looks; a batch send only reads the
// program's break flag.
#pragma once

namespace plot {

class TransmissionHost {
 public:
  virtual ~TransmissionHost() = default;
  // True when Ctrl-C was pressed since the previous look.
  virtual bool poll_break() = 0;
};

// The host of a send without the screen: the break flag of posix/signals.h.
TransmissionHost& break_flag_host();

// The session's host as the ports take it: 1 when Ctrl-C was pressed.
int poll_session_break();

}  // namespace plot
