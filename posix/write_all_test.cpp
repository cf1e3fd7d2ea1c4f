/*
 * Drives write_all with a fake write that follows a script, so short writes, interrupts and
 * failures come in a chosen order. Each table case loads steps and clears written and calls, then
 * compares the result, the bytes taken and the number of calls. A last test uses a real
 * descriptor.
 */
#include "posix/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace posix {
namespace {

// What each call of the fake write does: take up to `bytes` bytes, or fail
// with `error` when bytes is negative.
struct Step {
  ssize_t bytes;
  int error;
};

std::deque<Step> steps;
std::string written;
int calls = 0;

ssize_t scripted_write(int, const void* data, std::size_t size) {
  ++calls;
  if (steps.empty()) return 0;  // a stuck writer: never makes progress
  const Step step = steps.front();
  steps.pop_front();
  if (step.bytes < 0) {
    errno = step.error;
    return -1;
  }
  // Never takes more than was offered, just as a real write would not.
  const std::size_t taken = std::min(static_cast<std::size_t>(step.bytes), size);
  written.append(static_cast<const char*>(data), taken);
  return static_cast<ssize_t>(taken);
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  bool ok;
  const char* written;
  int calls;
};

TEST(WriteAll, GoesOnAfterShortWritesAndInterruptsAndStopsOnNoProgress) {
  // In "interrupted" the two EINTR calls take nothing and are repeated, so 4 and 6 bytes need four
  // calls. In the last case the step after the zero is never used, so calls stays at 2.
  const Case cases[] = {
      {"all at once", {{10, 0}}, true, "0123456789", 1},
      {"short writes", {{3, 0}, {3, 0}, {4, 0}}, true, "0123456789", 3},
      {"interrupted", {{-1, EINTR}, {4, 0}, {-1, EINTR}, {6, 0}}, true, "0123456789", 4},
      {"full disk", {{4, 0}, {-1, ENOSPC}}, false, "0123", 2},
      {"nothing written", {{0, 0}}, false, "", 1},
      {"nothing written after a part", {{5, 0}, {0, 0}, {5, 0}}, false, "01234", 2},
  };
  for (const Case& c : cases) {
    steps.assign(c.steps.begin(), c.steps.end());
    written.clear();
    calls = 0;
    EXPECT_EQ(write_all(1, "0123456789", 10, scripted_write), c.ok) << c.name;
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

TEST(WriteAll, WritesNothingForNothing) {
  steps.clear();
  calls = 0;
  EXPECT_TRUE(write_all(1, "", 0, scripted_write));
  EXPECT_EQ(calls, 0);
}

TEST(WriteAll, ReportsAFullDeviceOnARealDescriptor) {
  // /dev/full opens normally but fails each write with ENOSPC.
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(write_all(fd, "text", 4));
  EXPECT_EQ(errno, ENOSPC);
  ::close(fd);
}

}  // namespace
}  // namespace posix
