// A wait for what only the library's threads change and nothing announces.
#ifndef QBNC_TESTS_SUPPORT_POLLUNTIL_H
#define QBNC_TESTS_SUPPORT_POLLUNTIL_H

#include <chrono>
#include <functional>
#include <thread>

// Until done() holds, checked every millisecond; false when the time ran
// out.
inline bool PollUntil(const std::function<bool()>& done, int timeout = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

#endif
