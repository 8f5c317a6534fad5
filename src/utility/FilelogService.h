// A probe sink that appends each message as a time-stamped line to a log
// file and, on a rotation command, moves the file into an archive named by
// the command and starts a new one.
#ifndef QBNC_UTILITY_FILELOGSERVICE_H
#define QBNC_UTILITY_FILELOGSERVICE_H

#include <pthread.h>
#include <sys/types.h>

#include <cstdio>

#include "utility/monitorIndex.h"
#include "utility/platform.h"

class CFilelogService : public CProbeLogger {
 public:
  // Longest archive path, terminator included.
  static const int kArchivePathSize = 1032;

  // NULL when logPath is NULL or empty. The program id is argv[1] as a
  // decimal number (0 without it), the program name the last component of
  // argv[0] up to its first '.'. A log file that cannot be opened leaves
  // the service without one: every message is then dropped.
  static CFilelogService* CreateInstance(int argc, char** argv, const char* logPath);
  ~CFilelogService() override;

  bool IsOpen();
  const char* GetLogPath() const { return m_logPath; }

 protected:
  // "<time> <host> <program> <id>[<pid>]: <parameter> <value>", or with a
  // NULL parameter a rotation: the file moves to <dir><value>/<name> (or
  // <dir><value>_<name> when the directory cannot be made). A rotation
  // name with '/', '\\' or "..", an empty one, or one whose archive path
  // does not fit is refused and the file stays where it is.
  void SendProbeMessageImpl(const char* program, int programId, const char* parameter,
                            const char* value) override;

 private:
  CFilelogService(int programId, const char* programName, const char* logPath);
  void Rotate(const char* value);

  FILE* m_file;
  char m_hostName[101];
  char m_logPath[kMaxPathLength + 1];
  pid_t m_pid;
  // Messages come from any thread; a rotation swaps the file.
  pthread_mutex_t m_lock;
};

#endif
