// A real program on the other side of a test (openssl s_server, a SOCKS
// proxy), started by the test and stopped with it.
#ifndef QBNC_TESTS_SUPPORT_PEERPROCESS_H
#define QBNC_TESTS_SUPPORT_PEERPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

// The program's path in PATH, /usr/sbin or /sbin; empty when missing.
std::string FindProgram(const char* name);

class CPeerProcess {
 public:
  CPeerProcess();
  // Stops the program when it still runs.
  ~CPeerProcess();
  CPeerProcess(const CPeerProcess&) = delete;
  CPeerProcess& operator=(const CPeerProcess&) = delete;

  // Runs argv[0] (a full path) with its standard output and error on one
  // pipe and its standard input on another.
  bool Start(const std::vector<std::string>& argv);
  // Reads the output until it holds text; false when the program ended or
  // the time ran out first. All output read so far is kept.
  bool WaitForOutput(const std::string& text, int timeout = 10000);
  std::string Output() const { return m_output; }
  bool WriteInput(const std::string& bytes);
  // SIGTERM, then waits for the program to end.
  void Stop();
  pid_t GetPid() const { return m_pid; }

 private:
  pid_t m_pid;
  int m_nOutput;
  int m_nInput;
  std::string m_output;
};

// Until a TCP connect to 127.0.0.1:port succeeds; false after timeout ms.
bool WaitForListening(int port, int timeout = 10000);

#endif
