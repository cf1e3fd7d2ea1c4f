// The parallel line on a Linux ppdev device (/dev/parportN).

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "plot/ports/parallel_line.h"

namespace plot {
namespace {

// Owns one descriptor, which reaches `fd_` only once the port is claimed and its data lines are
// set to output. While closed, `fd_` is -1 and the register calls return false, because ioctl
// fails on it.
class PpdevLine final : public ParallelLine {
 public:
  ~PpdevLine() override { close(); }

  bool open(const char* path) override {
    // Opening again first releases the port held so far.
    close();
    int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    int forward = 0;
    if (ioctl(fd, PPCLAIM) != 0 || ioctl(fd, PPDATADIR, &forward) != 0) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    return true;
  }

  void close() override {
    if (fd_ >= 0) {
      ioctl(fd_, PPRELEASE);
      ::close(fd_);
    }
    // Makes a second close, such as the destructor's after an explicit one, do nothing.
    fd_ = -1;
  }

  // /proc/sys/dev/parport/parportN/base-addr holds the base address in
  // decimal, followed by the high base.
  uint16_t reported_base(const char* path) override {
    char resolved[PATH_MAX];
    // Follows symbolic links, so a device named through a link still yields the parportN that
    // /proc knows it by.
    if (realpath(path, resolved) == nullptr) return 0;
    const char* name = std::strrchr(resolved, '/');
    name = name != nullptr ? name + 1 : resolved;
    if (std::strncmp(name, "parport", 7) != 0) return 0;
    char proc_name[PATH_MAX + 64];
    std::snprintf(proc_name, sizeof proc_name, "/proc/sys/dev/parport/%s/base-addr", name);
    std::FILE* file = std::fopen(proc_name, "r");
    if (file == nullptr) return 0;
    unsigned long base = 0;
    // Reads just the first number: "888 1912" gives 888, which is 0x378. A value too wide for 16
    // bits counts as none reported.
    if (std::fscanf(file, "%lu", &base) != 1 || base > 0xFFFF) base = 0;
    std::fclose(file);
    return static_cast<uint16_t>(base);
  }

  bool write_data(uint8_t value) override { return ioctl(fd_, PPWDATA, &value) == 0; }
  bool read_data(uint8_t* value) override { return ioctl(fd_, PPRDATA, value) == 0; }
  bool read_status(uint8_t* value) override { return ioctl(fd_, PPRSTATUS, value) == 0; }
  bool write_control(uint8_t value) override { return ioctl(fd_, PPWCONTROL, &value) == 0; }

  void pause(int microseconds) override {
    // tv_nsec must stay below one second, hence the split: 2000 microseconds become 0 s and
    // 2000000 ns.
    struct timespec length = {microseconds / 1000000, (microseconds % 1000000) * 1000L};
    nanosleep(&length, nullptr);
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<ParallelLine> make_ppdev_line() { return std::make_unique<PpdevLine>(); }

}  // namespace plot
