// Test doubles for the engine: a host that answers questions from a script
// and records what it was told, and a file service on real files in a
// temporary directory of its own.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "tests/support/test_support.h"

namespace convert::testing {

class ScriptedHost : public EngineHost {
 public:
  ErrorAnswer ask_not_yes(const char* text) override;
  YesNo ask_yes_no(const char* text) override;
  void post_message(const char* text) override { messages.emplace_back(text); }
  void post_status(const char* text) override { statuses.emplace_back(text); }
  void show_message_line(const char* text) override { message_lines.emplace_back(text); }
  void post_warning(const char* text) override { warnings.emplace_back(text); }
  bool poll_break() override;
  bool ignores_every_error() const override { return ignores_unread; }

  bool ignores_unread = false;  // as --ignore-errors: past the first, questions are counted
  // For ask_not_yes, scripted as numbers: 1 gives the file up, 0 ignores
  // the error; default_answer when empty.
  std::deque<int> answers;
  int default_answer = 1;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
  std::vector<std::string> statuses;
  std::vector<std::string> message_lines;
  std::vector<std::string> warnings;
  std::deque<bool> breaks;  // results of poll_break; false when empty
};

class TempFileService : public FileService {
 public:
  int walk_file_list(const PerFile& per_file, const char* pattern, const char* out_name,
                     int max) override;
  int open_input(const char* path) override;
  int open_output(const char* path) override;
  bool close_output(const char* path, ErrorCode result) override;
  bool syncs_output() const override { return sync_outputs; }
  std::string readable_output() const override {
    return open_output_.empty() || read_back_instead.empty() ? open_output_
                                                             : path(read_back_instead);
  }
  std::string keep_output() override;
  int create_report(const char* path) override;
  std::string numbered_name(const char* path, int n) override;
  std::string timestamp_text() override { return "Tue Jan 01 00:00:00 1970\n"; }
  bool names_input(const char* name, int fd) override {
    return FileService::names_input(path(name).c_str(), fd);
  }

  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

  EngineHost* host = nullptr;    // told "Can't read file" when set
  bool disk_full = false;        // outputs go to /dev/full
  bool report_refused = false;   // the report cannot be created
  bool sync_outputs = false;     // outputs are said to be synced when closed
  std::vector<std::string> closed;  // output names closed, with their result: "out.pho:0"
  std::vector<std::string> kept;    // output names kept after they did not read back
  std::string read_back_instead;    // a file read back in place of each output

 private:
  test_support::TemporaryDirectory dir_{"engine_test"};
  std::string open_output_;  // the path of the output open, for reading it back
};

// An engine over a scripted host and a temporary directory, with the
// environment to set up before the engine is used.
struct EngineFixture {
  EngineFixture();

  // Converts text (as in.pho) with run_action; returns out.pho's text.
  std::string convert(const std::string& text);
  // Starts the reader on text and the writer on out.pho, without a run.
  void feed(const std::string& text);
  // What the writer has written since feed.
  std::string written();

  Environment env;
  Picture* picture = nullptr;  // given to the engine convert makes
  bool write_nothing = false;
  bool verify = true;  // the engine's verify_outputs
  ScriptedHost host;
  TempFileService files;
  std::unique_ptr<Engine> engine;
  ActionResult result;
};

}  // namespace convert::testing
