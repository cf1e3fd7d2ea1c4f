/*
 * Implements the engine's input, output and report interfaces on POSIX descriptors, each object
 * owning the one it was given. Inputs remember the file's state at opening, so that a later check
 * can compare it with both the descriptor and the path. Direct outputs write in place, while
 * temporary ones leave commit, discard and keep to the safe_replace functions. An output is
 * finished once, by close or keep; after that, further calls to either do nothing, and so does the
 * destructor.
 */
#include "convert/batch/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "convert/engine/message_text.h"
#include "posix/write_all.h"

namespace convert {

namespace {

// Nanoseconds tell apart two changes within one second: 2 s and 5 ns give 2000000005. The cast
// comes first so that the product is computed in 64 bits.
int64_t modified_ns(const struct stat& info) {
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Only starts the write-back: the sync when the output is closed still
// waits for all of it and is the one that says whether it reached the disk.
bool start_write_back_of(int fd, uint64_t start, uint64_t count) {
  return sync_file_range(fd, static_cast<off_t>(start), static_cast<off_t>(count),
                         SYNC_FILE_RANGE_WRITE) == 0;
}

}  // namespace

PosixInput::PosixInput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  struct stat info {};
  // On failure the defaults stay: the input does not count as plain or waiting, and changed()
  // answers false.
  if (::fstat(fd_, &info) != 0) return;
  waits_ = !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode);
  stamped_ = S_ISREG(info.st_mode);
  size_ = info.st_size;
  modified_ns_ = modified_ns(info);
}

PosixInput::~PosixInput() { ::close(fd_); }

ssize_t PosixInput::read(void* buffer, size_t size) { return ::read(fd_, buffer, size); }

// pread leaves the position that read uses where it was.
ssize_t PosixInput::read_at(void* buffer, size_t size, off_t offset) {
  return ::pread(fd_, buffer, size, offset);
}

bool PosixInput::seek(off_t offset) { return ::lseek(fd_, offset, SEEK_SET) == offset; }

// Moving by zero changes nothing, but fails on a pipe or socket.
bool PosixInput::seekable() const { return ::lseek(fd_, 0, SEEK_CUR) >= 0; }

bool PosixInput::wait_for_data(EngineHost& host) {
  constexpr int look_ms = 100;
  pollfd wanted{fd_, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&wanted, 1, look_ms);
    // Also true on a hang-up or an error, so the caller must still expect the read to return 0 or
    // -1.
    if (ready > 0) return true;
    // A poll that fails for another reason leaves it to the read to say why.
    if (ready < 0 && errno != EINTR) return true;
    // Reached after a timeout or an interrupting signal, so a break is noticed within about 100 ms
    // while no data comes.
    if (host.poll_break()) return false;
  }
}

bool PosixInput::changed() const {
  if (!stamped_) return false;
  struct stat open {};
  if (::fstat(fd_, &open) != 0) return true;
  if (open.st_size != size_ || modified_ns(open) != modified_ns_) return true;
  struct stat named {};
  // A name that is gone does not count as a change, as the open file still holds the same
  // contents.
  if (::stat(path_.c_str(), &named) != 0) return false;
  // Inode numbers are unique only within a device, so both are compared.
  return named.st_dev != open.st_dev || named.st_ino != open.st_ino;
}

std::unique_ptr<InputFile> open_for_reading_back(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixInput>(fd, path);
}

PosixOutput::PosixOutput(int fd, std::string name, std::string readable, EngineHost& host)
    : fd_(fd), name_(std::move(name)), readable_(std::move(readable)), host_(host) {}

PosixOutput::~PosixOutput() {
  if (fd_ >= 0) close(ErrorCode::disk_write);  // never finished
}

bool PosixOutput::write(const char* data, size_t size) { return posix::write_all(fd_, data, size); }

bool PosixOutput::start_write_back(uint64_t start, uint64_t count) {
  return start_write_back_of(fd_, start, count);
}

std::unique_ptr<InputFile> PosixOutput::read_back() {
  return readable() ? open_for_reading_back(readable_) : nullptr;
}

// The result is ignored: whatever was written to a direct output stays, even after a failed
// conversion.
bool PosixOutput::close(ErrorCode) {
  if (fd_ < 0) return true;
  const int fd = fd_;
  // Cleared before closing, so that a later close or the destructor cannot close a number the
  // system has since given to another file.
  fd_ = -1;
  if (::close(fd) != 0) {
    host_.post_message(format_line("\aCan't %s file '%s'", "write", name_.c_str()).c_str());
    return false;
  }
  return true;
}

std::string PosixOutput::keep() {
  if (fd_ < 0) return {};
  ::close(fd_);
  fd_ = -1;
  return readable_;
}

TemporaryOutput::TemporaryOutput(const TemporaryFile& temporary, std::string name, EngineHost& host)
    : temporary_(temporary), name_(std::move(name)), host_(host) {}

TemporaryOutput::~TemporaryOutput() {
  if (open_) discard_temporary(temporary_);  // never finished
}

bool TemporaryOutput::write(const char* data, size_t size) {
  return posix::write_all(temporary_.fd, data, size);
}

bool TemporaryOutput::start_write_back(uint64_t start, uint64_t count) {
  return start_write_back_of(temporary_.fd, start, count);
}

std::unique_ptr<InputFile> TemporaryOutput::read_back() {
  // While the temporary is unnamed its path goes through the descriptor, so it works only until
  // that is closed.
  return open_ ? open_for_reading_back(readable_path(temporary_)) : nullptr;
}

bool TemporaryOutput::close(ErrorCode result) {
  if (!open_) return true;
  // Set before the commit, which releases the descriptor even when it fails; the destructor must
  // not discard it again.
  open_ = false;
  if (result != ErrorCode::none) {
    discard_temporary(temporary_);
    return true;
  }
  if (!commit_temporary(temporary_)) {
    host_.post_message(format_line("\aCan't %s file '%s'", "write", name_.c_str()).c_str());
    return false;
  }
  return true;
}

std::string TemporaryOutput::keep() {
  if (!open_) return {};
  open_ = false;
  // Empty when an unnamed temporary could not be given a name; its contents are then lost with the
  // descriptor.
  return keep_temporary(temporary_) ? temporary_.path : "";
}

PosixReport::~PosixReport() {
  if (fd_ >= 0) ::close(fd_);
}

bool PosixReport::write(const char* data, size_t size) { return posix::write_all(fd_, data, size); }

bool PosixReport::close() {
  if (fd_ < 0) return true;  // closed already
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

std::unique_ptr<ReportFile> create_posix_report(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
  // Only O_NONBLOCK is cleared and the other flags are kept. A failed open arrives here as flags
  // -1.
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
    return std::make_unique<PosixReport>(fd);
  }
  if (fd >= 0) ::close(fd);
  return nullptr;
}

}  // namespace convert
