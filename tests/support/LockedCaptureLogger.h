// Keeps what the process logger is told, from any thread, and lets a test
// wait for a line. Installed before the API object's threads start and
// removed after they have ended.
#ifndef QBNC_TESTS_SUPPORT_LOCKEDCAPTURELOGGER_H
#define QBNC_TESTS_SUPPORT_LOCKEDCAPTURELOGGER_H

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "support/CaptureLogger.h"
#include "support/Deadline.h"
#include "utility/Logger.h"

// The single-thread capture's output, kept under a lock instead.
class CLockedCaptureLogger : public CCaptureLogger {
 public:
  CLockedCaptureLogger() : m_pPrevious(m_pInstance) { m_pInstance = this; }
  ~CLockedCaptureLogger() override { m_pInstance = m_pPrevious; }
  void voutput(int, const char* format, va_list args) override {
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_text += text;
    }
    m_changed.notify_all();
  }
  bool Contains(const std::string& part) { return Count(part) > 0; }
  size_t Count(const std::string& part) {
    std::lock_guard<std::mutex> guard(m_lock);
    return CountLocked(part);
  }
  // Until part has been logged count times; false when the time ran out.
  bool WaitFor(const std::string& part, size_t count = 1, int timeout = kWaitMs) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeout),
                              [&] { return CountLocked(part) >= count; });
  }
  std::string Text() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text;
  }

 private:
  size_t CountLocked(const std::string& part) const {
    size_t count = 0;
    for (size_t at = m_text.find(part); at != std::string::npos; at = m_text.find(part, at + part.size())) count++;
    return count;
  }

  CLogger* m_pPrevious;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::string m_text;
};

#endif
