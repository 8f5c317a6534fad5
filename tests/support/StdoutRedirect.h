// Standard output or error sent to another descriptor for a scope, and
// what a file descriptor holds, for tests of what the library prints.
#ifndef QBNC_TESTS_SUPPORT_STDOUTREDIRECT_H
#define QBNC_TESTS_SUPPORT_STDOUTREDIRECT_H

#include <unistd.h>

#include <cstdio>
#include <string>

// Standard output or standard error (which) sent to fd for a scope.
class CStreamTo {
 public:
  CStreamTo(int which, int fd) : m_nWhich(which) {
    Flush();
    m_nSaved = dup(which);
    dup2(fd, which);
  }
  ~CStreamTo() {
    Flush();
    dup2(m_nSaved, m_nWhich);
    close(m_nSaved);
  }
  CStreamTo(const CStreamTo&) = delete;
  CStreamTo& operator=(const CStreamTo&) = delete;

 private:
  void Flush() { fflush(m_nWhich == STDERR_FILENO ? stderr : stdout); }

  int m_nWhich;
  int m_nSaved;
};

class CStdoutTo : public CStreamTo {
 public:
  explicit CStdoutTo(int fd) : CStreamTo(STDOUT_FILENO, fd) {}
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
