// The engine's files on the system's: inputs, outputs and the report read
// and written through their file descriptors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/batch/safe_replace.h"
#include "convert/engine/engine_host.h"
#include "convert/engine/file_service.h"

namespace convert {

// An input read through fd, which it closes. path is the name it was opened
// by: a plain file is stamped with its size and modification time, to tell
// later whether it changed or path was renamed over.
class PosixInput : public InputFile {
 public:
  PosixInput(int fd, std::string path);
  ~PosixInput() override;
  PosixInput(const PosixInput&) = delete;
  PosixInput& operator=(const PosixInput&) = delete;

  ssize_t read(void* buffer, size_t size) override;
  ssize_t read_at(void* buffer, size_t size, off_t offset) override;
  bool seek(off_t offset) override;
  bool seekable() const override;
  bool plain_file() const override { return stamped_; }
  bool waits() const override { return waits_; }
  bool wait_for_data(EngineHost& host) override;
  bool changed() const override;

 private:
  int fd_;
  std::string path_;
  bool waits_ = false;
  bool stamped_ = false;
  int64_t size_ = 0;
  int64_t modified_ns_ = 0;
};

// An output written straight to fd, which it closes: a new file, a device,
// a pipe, the null device. readable is the path what is written can be read
// back by (empty when it cannot be); name is the output's, for the message
// of a failed close, which goes to host.
class PosixOutput : public OutputFile {
 public:
  PosixOutput(int fd, std::string name, std::string readable, EngineHost& host);
  ~PosixOutput() override;
  PosixOutput(const PosixOutput&) = delete;
  PosixOutput& operator=(const PosixOutput&) = delete;

  bool write(const char* data, size_t size) override;
  bool start_write_back(uint64_t start, uint64_t count) override;
  bool readable() const override { return fd_ >= 0 && !readable_.empty(); }
  std::unique_ptr<InputFile> read_back() override;
  bool close(ErrorCode result) override;
  std::string keep() override;

 private:
  int fd_;
  std::string name_;
  std::string readable_;
  EngineHost& host_;
};

// An output written to a temporary file beside the one it replaces once
// the conversion succeeded (convert/batch/safe_replace.h); synced first.
class TemporaryOutput : public OutputFile {
 public:
  TemporaryOutput(const TemporaryFile& temporary, std::string name, EngineHost& host);
  ~TemporaryOutput() override;
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  bool write(const char* data, size_t size) override;
  bool syncs() const override { return open_; }
  bool start_write_back(uint64_t start, uint64_t count) override;
  bool readable() const override { return open_; }
  std::unique_ptr<InputFile> read_back() override;
  bool close(ErrorCode result) override;
  std::string keep() override;

 private:
  TemporaryFile temporary_;
  bool open_ = true;
  std::string name_;
  EngineHost& host_;
};

// The report written through fd, which it closes.
class PosixReport : public ReportFile {
 public:
  explicit PosixReport(int fd) : fd_(fd) {}
  ~PosixReport() override;
  PosixReport(const PosixReport&) = delete;
  PosixReport& operator=(const PosixReport&) = delete;

  bool write(const char* data, size_t size) override;
  bool close() override;

 private:
  int fd_;
};

// The report file created or emptied at path; null when it cannot be. A
// FIFO without a reader fails at once (ENXIO) rather than hold up the
// action; once open, writes block as usual.
std::unique_ptr<ReportFile> create_posix_report(const char* path);

// path opened for reading back what was written there: null when it
// cannot be opened.
std::unique_ptr<InputFile> open_for_reading_back(const std::string& path);

}  // namespace convert
