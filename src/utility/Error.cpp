/*
 * Implements the process-ending stops, which print one line to standard output, flush it and
 * abort, and the error objects, which own a copy of their message. ExitOnThreadError prints such
 * an object, frees it and exits with kThreadErrorExitStatus.
 */
#include "utility/Error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char* CopyText(const char* text) {
  // A null message is stored as empty text, so GetMsg always has a string to print.
  if (text == nullptr) text = "";
  size_t n = strlen(text) + 1;
  char* copy = new char[n];
  memcpy(copy, text, n);
  return copy;
}

[[noreturn]] void FatalStop(const char* format, const char* message, int line, const char* path) {
  printf(format, message, line, path);
  // abort does not flush stdio buffers, so without this the report could be lost.
  fflush(stdout);
  abort();
}

}  // namespace

void FatalDesignError(const char* message, int line, const char* path) {
  FatalStop("DesignError:%s in line %d of file %s\n", message, line, path);
}

void FatalRuntimeError(const char* message, int line, const char* path) {
  FatalStop("RuntimeError:%s in line %d of file %s\n", message, line, path);
}

void FatalLockError(const char* call, int line, const char* path) {
  // perror runs first, while errno still holds the failing call's error, before printf could
  // change it.
  perror(call);
  FatalDesignError(call, line, path);
}

CDesignError::CDesignError(const char* message, const char* file, int line)
    : m_pMsg(CopyText(message)), m_pFile(file), m_nLineNo(line) {}

CDesignError::~CDesignError() { delete[] m_pMsg; }

CRuntimeError::CRuntimeError(const char* message, const char* file, int line)
    : m_pMsg(CopyText(message)), m_pFile(file), m_nLineNo(line) {}

CRuntimeError::~CRuntimeError() { delete[] m_pMsg; }

namespace {

template <class Error>
[[noreturn]] void ReportAndExit(const char* format, Error* error) {
  printf(format, error->GetMsg(), error->GetFile(), error->GetLineNo());
  // Freed only after printing, as its message and file are in use until then.
  delete error;
  exit(kThreadErrorExitStatus);
}

}  // namespace

void ExitOnThreadError(CDesignError* error) {
  ReportAndExit("design error:\n%s\nin file %s, line %d\n", error);
}

void ExitOnThreadError(CRuntimeError* error) {
  ReportAndExit("runtime error:\n%s\nin file %s, line %d\n", error);
}
