#include "utility/Logger.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
thread_local bool t_bDeferFlushes = false;
thread_local bool t_bFlushPending = false;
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

void CStdLogger::output(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  voutput(level, format, args);
  va_end(args);
}

void CStdLogger::voutput(int, const char* format, va_list args) {
  pthread_mutex_lock(&m_lock);
  vfprintf(stdout, format, args);
  if (t_bDeferFlushes) {
    t_bFlushPending = true;
  } else {
    fflush(stdout);
  }
  pthread_mutex_unlock(&m_lock);
}

void CStdLogger::DeferFlushes(bool defer) {
  if (!defer) FlushDeferred();
  // Someone may be watching a terminal line by line.
  t_bDeferFlushes = defer && isatty(STDOUT_FILENO) != 1;
}

void CStdLogger::FlushDeferred() {
  if (!t_bFlushPending) return;
  t_bFlushPending = false;
  // The stream's own lock is enough: a flush never splits a line that
  // another thread is formatting. Not the logger's mutex, which a reactor
  // thread left detached at release could otherwise take while the
  // process is already destroying it.
  fflush(stdout);
}
