// Test support: waiting for something another process does.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

// Polls until ready() holds; false when it did not within timeout. The
// default is generous: CI machines are slow.
template <typename Ready>
bool eventually(Ready ready, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                std::chrono::microseconds interval = std::chrono::milliseconds(50)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace test_support
