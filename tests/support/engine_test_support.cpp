/*
 * Runs an engine against scripted answers, with its files on disk or in memory. The fixture writes
 * the text as in.pho, builds a new Engine over its environment, host and files, and reads back
 * out.pho, either after a whole run or after the test has driven the writer itself. The file
 * service tells the host about inputs it cannot open, through the pointer the fixture's
 * constructor sets. Outputs on disk own their descriptor and leave their name in the service's
 * lists when closed or kept.
 */
#include "tests/support/engine_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "convert/batch/posix_files.h"
#include "posix/write_all.h"
#include "tests/support/test_support.h"

namespace test_support {

using namespace convert;

// Takes answers from the front of the script, then falls back on default_answer. With answers {0,
// 1} and a default of 1, the first error is ignored and all later ones give up; any number but 0
// gives up.
ErrorAnswer ScriptedHost::ask_not_yes(const char* text) {
  questions.emplace_back(text);
  int answer = default_answer;
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  return answer == 0 ? ErrorAnswer::ignore : ErrorAnswer::give_up;
}

YesNo ScriptedHost::ask_yes_no(const char* text) {
  questions.emplace_back(text);
  return YesNo::yes;
}

bool ScriptedHost::poll_break() {
  if (breaks.empty()) return false;
  const bool pending = breaks.front();
  breaks.pop_front();
  return pending;
}

// An output on a real file: recorded as it is closed or kept.
class TempFileService::Output : public OutputFile {
 public:
  // readable: the path it can be read back by (empty for none).
  Output(TempFileService& service, int fd, std::string name, std::string readable)
      : service_(service), fd_(fd), name_(std::move(name)), readable_(std::move(readable)) {}
  ~Output() override {
    // Still open here means neither close nor keep was called, so the output goes without a record
    // in the service's lists.
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(const char* data, size_t size) override { return posix::write_all(fd_, data, size); }
  bool syncs() const override { return service_.sync_outputs; }
  bool start_write_back(uint64_t start, uint64_t count) override {
    // This flag starts writing the range out without waiting for it to finish, so true does not
    // mean the data is on disk.
    return sync_file_range(fd_, static_cast<off_t>(start), static_cast<off_t>(count),
                           SYNC_FILE_RANGE_WRITE) == 0;
  }
  bool readable() const override { return fd_ >= 0 && !readable_.empty(); }
  std::unique_ptr<InputFile> read_back() override {
    if (!readable()) return nullptr;
    // The descriptor was opened for writing only, so reading back opens a path, with
    // read_back_instead naming another file of the directory to serve in its place.
    return open_for_reading_back(
        service_.read_back_instead.empty() ? readable_ : service_.path(service_.read_back_instead));
  }
  bool close(ErrorCode result) override {
    release();
    service_.note_closed(name_, result);
    return true;
  }
  std::string keep() override {
    release();
    service_.kept.push_back(name_);
    return name_;
  }

 private:
  void release() {
    if (fd_ >= 0) ::close(fd_);
    // Keeps a second release, or the destructor, from closing a number that may by then belong to
    // another file.
    fd_ = -1;
  }

  TempFileService& service_;
  int fd_;
  std::string name_;
  std::string readable_;
};

std::unique_ptr<InputFile> TempFileService::open_input(const char* name) {
  const int fd = ::open(path(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    say_cant_read(name);
    return nullptr;
  }
  return std::make_unique<PosixInput>(fd, path(name));
}

std::unique_ptr<OutputFile> TempFileService::open_output(const char* name) {
  if (std::string(name) == "NUL") {
    return std::make_unique<Output>(*this, ::open("/dev/null", O_WRONLY | O_CLOEXEC), name, "");
  }
  if (disk_full) {
    // Opening /dev/full works and writing to it fails with ENOSPC, so the full disk shows at the
    // first write, not at the open.
    return std::make_unique<Output>(*this, ::open("/dev/full", O_WRONLY | O_CLOEXEC), name, "");
  }
  const std::string file = path(name);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<Output>(*this, fd, name, file);
}

std::unique_ptr<ReportFile> TempFileService::create_report(const char* name) {
  if (report_refused) return nullptr;
  return create_posix_report(path(name).c_str());
}

void TempFileService::write(const std::string& name, const std::string& text) {
  write_file(path(name), text);
}

std::string TempFileService::read(const std::string& name) const { return read_file(path(name)); }

bool TempFileService::exists(const std::string& name) const {
  struct stat st;
  return ::stat(path(name).c_str(), &st) == 0;
}

namespace {

std::unique_ptr<TestFileService> make_files(Files kind) {
  if (kind == Files::real) return std::make_unique<TempFileService>();
  return std::make_unique<MemoryFileService>();
}

}  // namespace

// files_ has to stay declared before files: members are initialised in declaration order, and the
// reference binds to what files_ owns.
EngineFixture::EngineFixture(Files kind) : files_(make_files(kind)), files(*files_) {
  files.host = &host;
}

// The cast is to a reference, so asking for the wrong kind of service throws std::bad_cast.
TempFileService& EngineFixture::real_files() { return dynamic_cast<TempFileService&>(files); }

MemoryFileService& EngineFixture::memory_files() { return dynamic_cast<MemoryFileService&>(files); }

std::string EngineFixture::convert(const std::string& text) {
  files.write("in.pho", text);
  engine = std::make_unique<Engine>(env, host, files);
  engine->writer.picture = picture;
  engine->write_nothing = write_nothing;
  engine->verify_outputs = verify;
  result = engine->run_action();
  return files.read("out.pho");
}

// Unlike convert, this passes on neither picture, write_nothing nor verify.
void EngineFixture::feed(const std::string& text) {
  files.write("in.pho", text);
  engine = std::make_unique<Engine>(env, host, files);
  engine->prepare_action();
  engine->reader.begin(files.open_input("in.pho"));
  engine->writer.stream.begin(files.open_output("out.pho"), false);
}

std::string EngineFixture::written() {
  // Text still buffered in the stream would be missing from the file, so it is flushed before the
  // read.
  engine->writer.stream.flush();
  return files.read("out.pho");
}

}  // namespace test_support
