// File services for the engine's tests: what both doubles share, and one
// with its files in memory (named files as strings, outputs captured,
// failures put in where a test wants them).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert/engine/engine_host.h"
#include "convert/engine/file_service.h"

namespace test_support {

// A file service of the tests: a single name walks as itself; outputs are
// recorded as they are closed or kept.
class TestFileService : public convert::FileService {
 public:
  int walk_file_list(const PerFile& per_file, const char* pattern, const char* out_name,
                     int max) override;
  std::string numbered_name(const char* path, int n) override;
  std::string timestamp_text() override { return "Tue Jan 01 00:00:00 1970\n"; }

  // The file name holds text (created or replaced).
  virtual void write(const std::string& name, const std::string& text) = 0;
  // What file name holds; empty when there is none.
  virtual std::string read(const std::string& name) const = 0;
  virtual bool exists(const std::string& name) const = 0;

  convert::EngineHost* host = nullptr;  // told "Can't read file" when set
  bool disk_full = false;               // every write of an output fails, as on a full disk
  bool report_refused = false;          // the report cannot be created
  bool sync_outputs = false;            // outputs are said to be synced when closed
  std::vector<std::string> closed;      // output names closed, with their result: "out.pho:0"
  std::vector<std::string> kept;        // output names kept after they did not read back
  std::string read_back_instead;        // a file read back in place of each output

 protected:
  void say_cant_read(const char* name) const;
  // An output's close recorded.
  void note_closed(const std::string& name, convert::ErrorCode result);
};

// Files as strings by name. An output is its file's text as it is written;
// the input keeps the text it had when it was opened.
class MemoryFileService : public TestFileService {
 public:
  std::unique_ptr<convert::InputFile> open_input(const char* name) override;
  std::unique_ptr<convert::OutputFile> open_output(const char* name) override;
  std::unique_ptr<convert::ReportFile> create_report(const char* name) override;

  void write(const std::string& name, const std::string& text) override;
  std::string read(const std::string& name) const override;
  bool exists(const std::string& name) const override { return files_.count(name) != 0; }
  void remove(const std::string& name) { files_.erase(name); }

  std::set<std::string> unreadable;  // inputs that cannot be opened, though they exist
  // A write that would take an output past this many bytes fails (a full
  // disk, a file size limit); -1 for none.
  int64_t output_limit = -1;
  // The write-backs the outputs started: first byte and count.
  std::vector<std::pair<uint64_t, uint64_t>> write_backs;

  struct File {
    std::string text;
    uint64_t generation = 0;  // new for each file made under the name
  };

 private:
  class Input;
  class Output;
  class Report;

  std::unique_ptr<convert::InputFile> input_of(const std::string& name);
  std::map<std::string, File> files_;
  uint64_t generations_ = 0;
};

}  // namespace test_support
