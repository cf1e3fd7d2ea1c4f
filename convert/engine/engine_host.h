// What the engine needs from its surroundings. The full-screen program
// implements it with the text UI library, the command line with flags, and
// tests with a script.
#pragma once

namespace convert {

// The answer to the block-error question.
enum class ErrorAnswer { ignore, give_up };

// The answer to a yes/no question.
enum class YesNo { no, yes };

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // The block-error question ("...: ... Ignore", shown with a bell and
  // "?(Y/N): "): ignore when the user chose to ignore the error (Y), give_up
  // when the file is to be given up.
  virtual ErrorAnswer ask_not_yes(const char* text) = 0;

  // True when every block-error question is answered as ignored without
  // anyone reading it (the command line's --ignore-errors): past the first
  // ones of a file the engine counts them instead of asking.
  virtual bool ignores_every_error() const { return false; }

  // A yes/no question such as the overwrite question.
  virtual YesNo ask_yes_no(const char* text) = 0;

  // Message routines. Texts are at most 80 characters and may start with a
  // tone byte (7 beep, 6 low beep) that the host sounds and does not show.
  virtual void post_message(const char* text) = 0;
  virtual void post_status(const char* text) = 0;
  virtual void show_message_line(const char* text) = 0;
  // A word on the output of a file that does not fail it (precision lost,
  // parameters left out), of any length: the screen shows it on the message
  // line, the command line prints it whole whatever else it leaves out.
  virtual void post_warning(const char* text) { post_message(text); }
  // The summary of an action: the screen shows it on the message line, the
  // command line prints it as the program's result.
  virtual void show_summary(const char* text) { show_message_line(text); }

  // True once for every Ctrl-Break (Ctrl-C) since the previous call.
  virtual bool poll_break() = 0;
};

}  // namespace convert
