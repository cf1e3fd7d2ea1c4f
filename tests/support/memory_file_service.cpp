/*
 * Keeps a test's files as texts in a map by name, and holds the helpers both file services share.
 * Opening an input copies the text, while outputs and reports append straight to the entry in the
 * map. Creating or rewriting a file gives it a new generation number, by which an open input can
 * tell that its name now holds something else. Switches on the service make opens or writes fail
 * as a test needs.
 */
#include "tests/support/memory_file_service.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace test_support {

using convert::ErrorCode;

// Calls per_file once with the pattern as it stands, without expanding wildcards, and hands back
// its result.
int TestFileService::walk_file_list(const PerFile& per_file, const char* pattern,
                                    const char* out_name, int) {
  return per_file(pattern, out_name, 0, 0);
}

std::string TestFileService::numbered_name(const char* name, int n) {
  std::string base(name);
  const size_t dot = base.find('.');
  // Cuts at the first dot, so "a.b.pho" with 3 becomes "a.03". Two digits are a minimum: 100 gives
  // ".100".
  if (dot != std::string::npos) base.resize(dot);
  char number[16];
  std::snprintf(number, sizeof number, ".%02d", n);
  return base + number;
}

void TestFileService::say_cant_read(const char* name) const {
  // Without a host the failure goes unreported.
  if (host) host->post_message(("\aCan't read file '" + std::string(name) + "'").c_str());
}

void TestFileService::note_closed(const std::string& name, ErrorCode result) {
  closed.push_back(name + ":" + std::to_string(static_cast<int>(result)));
}

// The text of a file as it was opened; it has changed when its name now
// holds another file or other text.
class MemoryFileService::Input : public convert::InputFile {
 public:
  // The text is copied, so later writes to the name do not alter what this input reads; the map is
  // kept by reference for changed() to look at its present state.
  Input(const std::map<std::string, File>& files, std::string name, const File& file)
      : files_(files), name_(std::move(name)), text_(file.text), generation_(file.generation) {}

  ssize_t read(void* buffer, size_t size) override {
    const ssize_t n = read_at(buffer, size, position_);
    if (n > 0) position_ += n;
    return n;
  }
  ssize_t read_at(void* buffer, size_t size, off_t offset) override {
    if (offset < 0) {
      errno = EINVAL;
      return -1;
    }
    // At or past the end this is end of file, not an error. It also keeps the subtraction below
    // from wrapping: for 10 bytes at offset 8, a request for 5 yields 2.
    if (static_cast<size_t>(offset) >= text_.size()) return 0;
    const size_t n = std::min(size, text_.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, text_.data() + offset, n);
    return static_cast<ssize_t>(n);
  }
  bool seek(off_t offset) override {
    if (offset < 0) return false;
    position_ = offset;
    return true;
  }
  bool seekable() const override { return true; }
  bool plain_file() const override { return true; }
  bool changed() const override {
    const auto named = files_.find(name_);
    if (named == files_.end()) return false;  // a name that is gone names no other
    // Appending through an open output leaves the generation as it is, so the size is compared
    // too.
    return named->second.generation != generation_ || named->second.text.size() != text_.size();
  }

 private:
  const std::map<std::string, File>& files_;
  std::string name_;
  std::string text_;
  uint64_t generation_;
  off_t position_ = 0;
};

// An output written into its file's text; the null device and a full disk
// have no file.
class MemoryFileService::Output : public convert::OutputFile {
 public:
  Output(MemoryFileService& service, std::string name, File* file, bool null_device)
      : service_(service), name_(std::move(name)), file_(file), null_device_(null_device) {}

  bool write(const char* data, size_t size) override {
    // Tested before disk_full, so the null device still takes writes when the disk is full.
    if (null_device_) return true;
    if (service_.disk_full) {
      errno = ENOSPC;
      return false;
    }
    // Counted before the limit is tested, and a write goes in whole or not at all. With a limit of
    // 10, writes of 6 and 5 reach 11: the second fails, adds nothing, and later writes fail as
    // well because the count stays raised.
    written_ += size;
    if (service_.output_limit >= 0 && written_ > static_cast<uint64_t>(service_.output_limit)) {
      errno = EFBIG;
      return false;
    }
    if (file_ != nullptr) file_->text.append(data, size);
    return true;
  }
  bool syncs() const override { return service_.sync_outputs; }
  bool start_write_back(uint64_t start, uint64_t count) override {
    if (file_ == nullptr) return false;
    service_.write_backs.emplace_back(start, count);
    return true;
  }
  bool readable() const override { return file_ != nullptr; }
  std::unique_ptr<convert::InputFile> read_back() override {
    if (file_ == nullptr) return nullptr;
    // A missing name gives null without a message to the host, unlike open_input.
    return service_.input_of(service_.read_back_instead.empty() ? name_
                                                                : service_.read_back_instead);
  }
  bool close(ErrorCode result) override {
    file_ = nullptr;
    service_.note_closed(name_, result);
    return true;
  }
  std::string keep() override {
    file_ = nullptr;
    service_.kept.push_back(name_);
    return name_;
  }

 private:
  MemoryFileService& service_;
  std::string name_;
  // Points into the service's map. Entries of a std::map stay in place while others are added, so
  // it holds as long as this entry is not erased.
  File* file_;
  bool null_device_;
  uint64_t written_ = 0;
};

class MemoryFileService::Report : public convert::ReportFile {
 public:
  explicit Report(File& file) : file_(file) {}
  bool write(const char* data, size_t size) override {
    file_.text.append(data, size);
    return true;
  }
  bool close() override { return true; }

 private:
  File& file_;
};

std::unique_ptr<convert::InputFile> MemoryFileService::input_of(const std::string& name) {
  const auto named = files_.find(name);
  if (named == files_.end()) return nullptr;
  return std::make_unique<Input>(files_, name, named->second);
}

std::unique_ptr<convert::InputFile> MemoryFileService::open_input(const char* name) {
  // A name listed as unreadable is refused even if it has text, with the same message as a missing
  // one.
  std::unique_ptr<convert::InputFile> input =
      unreadable.count(name) != 0 ? nullptr : input_of(name);
  if (input == nullptr) say_cant_read(name);
  return input;
}

std::unique_ptr<convert::OutputFile> MemoryFileService::open_output(const char* name) {
  if (std::string(name) == "NUL") return std::make_unique<Output>(*this, name, nullptr, true);
  // Returns before the map is touched, so a file already under this name keeps its text.
  if (disk_full) return std::make_unique<Output>(*this, name, nullptr, false);
  File& file = files_[name];
  // Replaces the contents inside the existing entry; the new generation makes inputs opened
  // earlier on this name report a change.
  file = File{"", ++generations_};
  return std::make_unique<Output>(*this, name, &file, false);
}

std::unique_ptr<convert::ReportFile> MemoryFileService::create_report(const char* name) {
  if (report_refused) return nullptr;
  File& file = files_[name];
  file = File{"", ++generations_};
  return std::make_unique<Report>(file);
}

void MemoryFileService::write(const std::string& name, const std::string& text) {
  files_[name] = File{text, ++generations_};
}

std::string MemoryFileService::read(const std::string& name) const {
  const auto named = files_.find(name);
  // A missing file reads as empty text, the same as a file with nothing in it.
  return named == files_.end() ? std::string() : named->second.text;
}

}  // namespace test_support
