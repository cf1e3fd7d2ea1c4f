// Writing a whole piece of text to a file descriptor.
#pragma once

#include <cstddef>

namespace convert {

// Writes size bytes, going on after partial writes and interrupts. False on
// any write error (a full disk included).
bool write_all(int fd, const char* data, size_t size);

}  // namespace convert
