// The serial line on a Linux terminal device through termios.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "plot/ports/serial_line.h"

namespace plot {
namespace {

struct SpeedEntry {
  int baud;
  speed_t speed;
};

constexpr SpeedEntry speed_table[] = {
    {300, B300}, {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
};

bool speed_of(int baud, speed_t* speed) {
  for (const SpeedEntry& entry : speed_table) {
    if (entry.baud == baud) {
      *speed = entry.speed;
      return true;
    }
  }
  return false;
}

int baud_of(speed_t speed) {
  for (const SpeedEntry& entry : speed_table) {
    if (entry.speed == speed) return entry.baud;
  }
  return 0;
}

class TermiosLine final : public SerialLine {
 public:
  ~TermiosLine() override { close(); }

  bool open(const char* path) override {
    close();
    int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!isatty(fd)) {
      ::close(fd);
      errno = ENOTTY;
      return false;
    }
    fd_ = fd;
    return true;
  }

  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool raise_modem_lines() override {
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd_, TIOCMBIS, &lines) == 0) return true;
    // A pseudo-terminal or a bare adapter has no modem lines to set.
    return errno == ENOTTY || errno == EINVAL;
  }

  ProgramResult program(int baud, uint8_t line_control) override {
    speed_t speed;
    struct termios mode;
    if (!speed_of(baud, &speed) || tcgetattr(fd_, &mode) != 0) return ProgramResult::failed;
    cfmakeraw(&mode);
    mode.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT | ISTRIP);
    mode.c_iflag |= INPCK | PARMRK;
    mode.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS | HUPCL);
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cflag |= (line_control & lcr_word_length) == 0x03 ? CS8 : CS7;
    if (line_control & lcr_two_stop) mode.c_cflag |= CSTOPB;
    if (line_control & lcr_parity_enable) {
      mode.c_cflag |= PARENB;
      if (!(line_control & lcr_even_parity)) mode.c_cflag |= PARODD;
    }
    // With VMIN 1 a read of a non-blocking descriptor says EAGAIN when
    // nothing is there, so that 0 (end of file) means the line hung up.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (cfsetispeed(&mode, speed) != 0 || cfsetospeed(&mode, speed) != 0)
      return ProgramResult::failed;
    if (tcsetattr(fd_, TCSANOW, &mode) != 0) {
      // EINVAL: the device works but cannot take this setting.
      return errno == EINVAL ? ProgramResult::refused : ProgramResult::failed;
    }
    return ProgramResult::programmed;
  }

  bool read_back(int* baud, uint8_t* line_control) override {
    struct termios mode;
    if (tcgetattr(fd_, &mode) != 0) return false;
    *baud = baud_of(cfgetospeed(&mode));
    // What the device holds, not what was asked: a pseudo-terminal takes
    // any framing without a word and keeps eight bits without parity.
    uint8_t value = (mode.c_cflag & CSIZE) == CS8   ? 0x03
                    : (mode.c_cflag & CSIZE) == CS7 ? 0x02
                                                    : 0x00;
    if (mode.c_cflag & CSTOPB) value |= lcr_two_stop;
    if (mode.c_cflag & PARENB) {
      value |= lcr_parity_enable;
      if (!(mode.c_cflag & PARODD)) value |= lcr_even_parity;
    }
    *line_control = value;
    return true;
  }

  int read(unsigned char* buffer, int size) override {
    ssize_t got = ::read(fd_, buffer, static_cast<size_t>(size));
    if (got > 0) return static_cast<int>(got);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;  // hang-up (end of file) or a device error
  }

  int write(const unsigned char* bytes, int size) override {
    if (size <= 0) return 0;
    ssize_t put = ::write(fd_, bytes, static_cast<size_t>(size));
    if (put > 0) return static_cast<int>(put);
    if (put < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;
  }

  int queued_output() override {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return -1;
    return queued;
  }

  bool drain() override {
    while (tcdrain(fd_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

  int64_t now_us() override {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  }

  void wait(int microseconds, WaitFor what) override {
    struct timespec limit = {microseconds / 1000000, (microseconds % 1000000) * 1000L};
    struct pollfd watch = {fd_, 0, 0};
    if (what == WaitFor::room) watch.events = POLLOUT;
    if (what == WaitFor::input) watch.events = POLLIN;
    // An interrupted wait (Ctrl-Break) just ends early.
    ppoll(what == WaitFor::time ? nullptr : &watch, what == WaitFor::time ? 0 : 1, &limit, nullptr);
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<SerialLine> make_termios_line() { return std::make_unique<TermiosLine>(); }

}  // namespace plot
