#include "utility/Logger.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
thread_local bool t_bDeferFlushes = false;
thread_local bool t_bFlushPending = false;
// Whether the pending lines are dated, and by what clock value.
thread_local bool t_bPendingDated = false;
thread_local unsigned int t_nPendingSince = 0;
}  // namespace

bool UseProcessLog = true;
bool UseNetExceptionLog = true;
bool UseNetCompressLog = true;
bool UseNetPackageLog = true;
bool UseNetIOLog = true;
bool UseNetConnectLog = true;
bool UseNetStatusLog = true;
bool UseBizExceptionLog = true;
bool UseBizOperationLog = true;
bool UseBizStatusLog = true;

CLogger* CLogger::m_pInstance = nullptr;

void CLogger::voutput(int level, const char* format, va_list args) {
  char* text = nullptr;
  if (vasprintf(&text, format, args) < 0) return;
  output(level, "%s", text);
  free(text);
}

void CLogger::outputText(int level, const char* text, size_t) { output(level, "%s", text); }

void CLogger::output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  voutput(7, format, args);
  va_end(args);
}

void CLogger::output(int indent, int level, const char* format, ...) {
  output(level, "\n");
  for (int i = 0; i < indent; i++) output(level, "\t");
  va_list args;
  va_start(args, format);
  voutput(level, format, args);
  va_end(args);
}

// Built with the other static objects at load; it must exist before any
// library code logs, so it is initialised ahead of ordinary statics.
CStdLogger CStdLogger::m_stdLogger __attribute__((init_priority(200)));

CStdLogger::CStdLogger() {
  pthread_mutex_init(&m_lock, nullptr);
  m_pInstance = this;
}

CStdLogger::~CStdLogger() { pthread_mutex_destroy(&m_lock); }

namespace {

// Whether the format is a plain "%s", the text itself.
inline bool IsPlainText(const char* format) { return format[0] == '%' && format[1] == 's' && format[2] == '\0'; }

// The text written under the stream's lock, so that it and the flush asked
// for stay whole against every other writer. Only the stream's public
// calls: they follow its buffering mode whenever the application sets it,
// and sanitizers see the locking.
void PutText(const char* text, size_t length, bool flush) {
  FILE* out = stdout;
  if (!flush) {
    // fwrite takes the lock itself, for less than flockfile around it.
    fwrite(text, 1, length, out);
    return;
  }
  flockfile(out);
  fwrite_unlocked(text, 1, length, out);
  fflush_unlocked(out);
  funlockfile(out);
}

}  // namespace

void CStdLogger::output(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The format interpreter would cost more than such a line.
  if (IsPlainText(format)) {
    const char* text = va_arg(args, const char*);
    va_end(args);
    if (text != nullptr) {
      outputText(level, text, strlen(text));
      return;
    }
    va_start(args, format);
  }
  voutput(level, format, args);
  va_end(args);
}

void CStdLogger::voutput(int level, const char* format, va_list args) {
  if (IsPlainText(format)) {
    va_list copy;
    va_copy(copy, args);
    const char* text = va_arg(copy, const char*);
    va_end(copy);
    if (text != nullptr) {
      outputText(level, text, strlen(text));
      return;
    }
  }
  pthread_mutex_lock(&m_lock);
  vfprintf(stdout, format, args);
  Written();
  pthread_mutex_unlock(&m_lock);
}

// Without the logger's mutex: standard output's lock alone makes the line
// whole, against the logger's formatted lines too (vfprintf holds it for
// the whole line).
void CStdLogger::outputText(int, const char* text, size_t length) {
  bool defer = t_bDeferFlushes;
  PutText(text, length, !defer);
  if (defer) t_bFlushPending = true;
}

void CStdLogger::Written() {
  if (t_bDeferFlushes) {
    t_bFlushPending = true;
  } else {
    fflush(stdout);
  }
}

void CStdLogger::DeferFlushes(bool defer) {
  if (!defer) FlushDeferred();
  // Someone may be watching a terminal line by line.
  t_bDeferFlushes = defer && isatty(STDOUT_FILENO) != 1;
}

void CStdLogger::FlushDeferredAfter(unsigned int nowMs) {
  if (!t_bFlushPending) return;
  if (!t_bPendingDated) {
    t_bPendingDated = true;
    t_nPendingSince = nowMs;
    return;
  }
  if (nowMs - t_nPendingSince < kDeferMs) return;
  FlushDeferred();
}

void CStdLogger::FlushDeferred() {
  if (!t_bFlushPending) return;
  t_bFlushPending = false;
  t_bPendingDated = false;
  // The stream's own lock is enough: a flush never splits a line that
  // another thread is formatting. Not the logger's mutex, which a reactor
  // thread left detached at release could otherwise take while the
  // process is already destroying it.
  fflush(stdout);
}
