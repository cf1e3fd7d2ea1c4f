// Test doubles for the engine: a host that answers questions from a script
// and records what it was told, and a file service on real files in a
// temporary directory of its own (tests/support/memory_file_service.h has
// the one in memory).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "tests/support/memory_file_service.h"
#include "tests/support/test_support.h"

namespace test_support {

class ScriptedHost : public convert::EngineHost {
 public:
  convert::ErrorAnswer ask_not_yes(const char* text) override;
  convert::YesNo ask_yes_no(const char* text) override;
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

// Files in a temporary directory of the test's own, for what is about the
// real file system (pipes, devices, the write-back).
class TempFileService : public TestFileService {
 public:
  std::unique_ptr<convert::InputFile> open_input(const char* path) override;
  std::unique_ptr<convert::OutputFile> open_output(const char* path) override;
  std::unique_ptr<convert::ReportFile> create_report(const char* path) override;

  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  void write(const std::string& name, const std::string& text) override;
  std::string read(const std::string& name) const override;
  bool exists(const std::string& name) const override;

 private:
  class Output;
  TemporaryDirectory dir_{"engine_test"};
};

// Where an engine fixture's files are.
enum class Files { memory, real };

// An engine over a scripted host and files in memory (or in a temporary
// directory), with the environment to set up before the engine is used.
struct EngineFixture {
  explicit EngineFixture(Files kind = Files::memory);

  // Converts text (as in.pho) with run_action; returns out.pho's text.
  std::string convert(const std::string& text);
  // Starts the reader on text and the writer on out.pho, without a run.
  void feed(const std::string& text);
  // What the writer has written since feed.
  std::string written();
  // The temporary directory's files (made with Files::real).
  TempFileService& real_files();
  // The files in memory (made with Files::memory).
  MemoryFileService& memory_files();

  convert::Environment env;
  convert::Picture* picture = nullptr;  // given to the engine convert makes
  bool write_nothing = false;
  bool verify = true;  // the engine's verify_outputs
  ScriptedHost host;

 private:
  std::unique_ptr<TestFileService> files_;

 public:
  TestFileService& files;
  std::unique_ptr<convert::Engine> engine;
  convert::ActionResult result;
};

}  // namespace test_support
