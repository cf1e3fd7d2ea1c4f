// Writing a whole piece of text to a file descriptor: shared by the
// conversion engine, convert's own files and the terminal presenter.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace posix {

// The call that does the writing; ::write unless a test puts another in.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

// Writes size bytes, going on after partial writes and interrupts. False on
// any write error (a full disk included) and when a write makes no
// progress. Async-signal-safe, so signal handlers use it too.
bool write_all(int fd, const char* data, std::size_t size, WriteCall write_call = ::write);

}  // namespace posix
