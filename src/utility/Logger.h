// The process-wide logger and the switches that gate groups of log lines.
#ifndef QBNC_UTILITY_LOGGER_H
#define QBNC_UTILITY_LOGGER_H

#include <pthread.h>

#include <cstdarg>
#include <cstddef>

class CLogger {
 public:
  // Writes the formatted text as it is: no time stamp, prefix or line end.
  // The level is accepted and ignored.
  virtual void output(int level, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
  virtual ~CLogger() {}

  // The va_list form behind the non-virtual overloads below. The default
  // formats into a heap string and passes it to the variadic output.
  virtual void voutput(int level, const char* format, va_list args);
  // A text without arguments, length its strlen: what output(level, "%s",
  // text) writes. The default makes that call; the process logger writes
  // the text without formatting it.
  virtual void outputText(int level, const char* text, size_t length);

  // output at level 7.
  void output(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "\n", then indent tabs, then the text, each a separate write.
  void output(int indent, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));

  static CLogger* GetInstance() { return m_pInstance; }

 protected:
  static CLogger* m_pInstance;
  friend class CStdLogger;
};

// The one logger of the process: standard output, one writer at a time,
// each line flushed as it is written. A thread that defers its flushes (a
// reactor: a package's line must not stand between the package and its
// callback, and a write for every pass would cost a reactor that passes
// every few microseconds more than its work) leaves its lines in the
// stream's buffer until it calls FlushDeferred, or until FlushDeferredAfter
// finds them old enough, which reactors ask at the end of each pass and
// before they wait. A thread that starts deferring while standard output
// is a terminal flushes line by line all the same.
class CStdLogger : public CLogger {
 public:
  CStdLogger();
  ~CStdLogger() override;

  using CLogger::output;
  void output(int level, const char* format, ...) override __attribute__((format(printf, 3, 4)));
  void voutput(int level, const char* format, va_list args) override;
  void outputText(int level, const char* text, size_t length) override;

  // For the calling thread only; stopping flushes what was deferred.
  static void DeferFlushes(bool defer);
  // Flushes what the calling thread left in the buffer, if anything.
  static void FlushDeferred();
  // The same once the lines have waited kDeferMs by the caller's
  // millisecond clock, counted from the first call that found them; a
  // reactor whose wait is bounded so gets its lines out within about two
  // waits.
  static void FlushDeferredAfter(unsigned int nowMs);
  static constexpr unsigned int kDeferMs = 1;

  static CStdLogger m_stdLogger;

 private:
  // After a formatted line is written, under the mutex: flushed, or left
  // for the thread's FlushDeferred.
  static void Written();

  pthread_mutex_t m_lock;
};

// Log switches: all on, and nothing in the library turns them off.
extern bool UseProcessLog;
extern bool UseNetExceptionLog;
extern bool UseNetCompressLog;
extern bool UseNetPackageLog;
extern bool UseNetIOLog;
extern bool UseNetConnectLog;
extern bool UseNetStatusLog;
extern bool UseBizExceptionLog;
extern bool UseBizOperationLog;
extern bool UseBizStatusLog;

#endif
