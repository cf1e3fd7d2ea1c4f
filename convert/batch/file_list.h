// The file handling of an action: the sorted wildcard list, the output names
// that go with it, the input and output files, the overwrite question and
// the report's time stamp.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch/posix_files.h"
#include "convert/batch/safe_replace.h"
#include "convert/engine/engine_host.h"
#include "convert/engine/environment.h"
#include "convert/engine/file_service.h"

namespace convert {

inline constexpr int file_list_max = 32;

class FileListService : public FileService {
 public:
  // Messages and the overwrite question go to host.
  explicit FileListService(EngineHost& host);

  // Makes extensions the application's extensions that list expansion
  // skips, beside the library's "ENV", "CAM" and "DRI".
  void register_extensions(std::initializer_list<std::string_view> extensions);

  // The action's report, which list expansion never picks up.
  std::unique_ptr<ReportFile> create_report(const char* path) override {
    report_path_ = path;
    return create_posix_report(path);
  }

  int walk_file_list(const PerFile& per_file, const char* pattern, const char* out_name,
                     int max) override;

  // The names matching pattern (at most max of them, none excluded by
  // extension, not the report), sorted without regard to case.
  int expand_file_list(const char* pattern, std::vector<std::string>& list, int max);

  std::unique_ptr<InputFile> open_input(const char* path) override;
  // A temporary output is synced before it replaces the old file; a plain
  // file can be read back by the path it is written under.
  std::unique_ptr<OutputFile> open_output(const char* path) override;

  // 1 at once when the answer is already yes; otherwise asks and keeps the
  // answer for the rest of the walk.
  int confirm_overwrite(const char* path);

  std::string numbered_name(const char* path, int n) override;
  std::string timestamp_text() override;

  bool overwrite_confirmed() const { return overwrite_confirmed_; }
  // The path actually opened for the output: its own name or the temporary.
  const std::string& temp_path() const { return temp_path_; }

 private:
  bool is_excluded(const std::string& name) const;
  void report_cant(const char* verb, const char* name);
  // Opens a device or a FIFO for writing as it is; -1 after its message.
  int open_straight(const char* path);
  // An output written straight to fd (-1: none, its message shown).
  std::unique_ptr<OutputFile> straight_output(int fd, const char* path, std::string readable = {});

  EngineHost& host_;

  std::vector<std::string> library_extensions_;
  std::vector<std::string> application_extensions_;
  std::string report_path_ = "report.cvt";
  bool overwrite_confirmed_ = false;

  std::string temp_path_;
};

}  // namespace convert
