// What a transmission needs of the program around it: where its messages
// and its progress go, and whether Ctrl-C was pressed. The screen logs and
// shows them and redraws as it looks; a batch send prints them and reads
// the program's break flag.
#pragma once

namespace plot {

class TransmissionHost {
 public:
  virtual ~TransmissionHost() = default;
  // A message, whole whatever its length. It may start with a tone byte
  // (7 beep, 6 low beep) that is sounded, not shown.
  virtual void post_message(const char* text) = 0;
  // The progress ("  40%"); null takes it away.
  virtual void post_status(const char* text) = 0;
  // True when Ctrl-C was pressed since the previous look.
  virtual bool poll_break() = 0;
};

// Formats printf-style and hands the whole text to the host's post_message.
void post_message(TransmissionHost& host, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace plot
