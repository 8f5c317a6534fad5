// A logger that records each virtual output call as one string, so tests can
// see both the text and how it was split into writes.
#ifndef QBNC_TESTS_SUPPORT_CAPTURELOGGER_H
#define QBNC_TESTS_SUPPORT_CAPTURELOGGER_H

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "utility/Logger.h"

class CCaptureLogger : public CLogger {
 public:
  using CLogger::output;
  void output(int level, const char* format, ...) override {
    va_list args;
    va_start(args, format);
    voutput(level, format, args);
    va_end(args);
  }
  void voutput(int level, const char* format, va_list args) override {
    char text[4096];
    vsnprintf(text, sizeof(text), format, args);
    writes.push_back(text);
    levels.push_back(level);
  }
  std::string All() const {
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
  }
  std::vector<std::string> writes;
  std::vector<int> levels;
};

// Takes the place of the process logger for its lifetime. One thread only.
class CInstalledCaptureLogger : public CCaptureLogger {
 public:
  CInstalledCaptureLogger() : m_pPrevious(m_pInstance) { m_pInstance = this; }
  ~CInstalledCaptureLogger() override { m_pInstance = m_pPrevious; }

 private:
  CLogger* m_pPrevious;
};

#endif
