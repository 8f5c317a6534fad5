// Standard output sent to another descriptor for a scope, and what a file
// descriptor holds, for tests of what the library prints.
#ifndef QBNC_TESTS_SUPPORT_STDOUTREDIRECT_H
#define QBNC_TESTS_SUPPORT_STDOUTREDIRECT_H

#include <unistd.h>

#include <cstdio>
#include <string>

class CStdoutTo {
 public:
  explicit CStdoutTo(int fd) {
    fflush(stdout);
    m_nSaved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
  }
  ~CStdoutTo() {
    fflush(stdout);
    dup2(m_nSaved, STDOUT_FILENO);
    close(m_nSaved);
  }
  CStdoutTo(const CStdoutTo&) = delete;
  CStdoutTo& operator=(const CStdoutTo&) = delete;

 private:
  int m_nSaved;
};

// Everything written to the file so far, from its start.
inline std::string FileContents(int fd) {
  std::string text;
  char buffer[256];
  ssize_t n;
  off_t at = 0;
  while ((n = pread(fd, buffer, sizeof(buffer), at)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

// An unlinked temporary file, open for reading and writing; -1 on failure.
inline int AnonymousFile() {
  char name[] = "/tmp/qbnc-stdout-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) unlink(name);
  return fd;
}

#endif
