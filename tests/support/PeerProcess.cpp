/*
 * Runs a helper program as a child process, with its standard output and error on one pipe and its
 * standard input on another, and finds such programs on the search path. Start forks and execs.
 * WaitForOutput gathers everything the child prints into m_output until a wanted text appears, and
 * WriteInput feeds its input. Stop, also run by the destructor and at the top of Start, sends
 * SIGTERM and reaps the child before closing both pipe ends.
 */
#include "support/PeerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/Loopback.h"

namespace {

bool Executable(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

int RemainingMs(std::chrono::steady_clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  // Clamped at 0 because poll takes a negative timeout as waiting forever; a deadline already past
  // gives a single non-blocking poll.
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string FindProgram(const char* name) {
  const char* path = getenv("PATH");
  // The fixed directories go after PATH, so a copy found on PATH wins; an unset PATH leaves only
  // them.
  std::string dirs = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
  size_t start = 0;
  // The bound is <= so that the last entry, which has no colon after it, is still checked.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && Executable(dir + "/" + name)) return dir + "/" + name;
    start = end + 1;
  }
  return "";
}

CPeerProcess::CPeerProcess() : m_pid(-1), m_nOutput(-1), m_nInput(-1) {}

CPeerProcess::~CPeerProcess() { Stop(); }

bool CPeerProcess::Start(const std::vector<std::string>& argv) {
  Stop();
  m_output.clear();
  int out[2];
  int in[2];
  // Both pipes are close-on-exec; dup2 clears that flag on the copies it makes in the child, so
  // only descriptors 0, 1 and 2 survive execv.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(in, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    execv(args[0], args.data());
    // Reached only when execv failed; the child ends with status 127 and its output pipe closes,
    // so WaitForOutput returns false.
    _exit(127);
  }
  close(in[0]);
  // The parent closes the child's ends so that the child's exit shows as end of file on m_nOutput.
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return false;
  }
  m_pid = pid;
  m_nOutput = out[0];
  m_nInput = in[1];
  return true;
}

bool CPeerProcess::WaitForOutput(const std::string& text, int timeout) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  while (m_output.find(text) == std::string::npos) {
    if (m_nOutput < 0) return false;
    struct pollfd fd = {m_nOutput, POLLIN, 0};
    int rc = poll(&fd, 1, RemainingMs(until));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return false;
    char buffer[4096];
    ssize_t n = read(m_nOutput, buffer, sizeof(buffer));
    if (n <= 0) return false;
    m_output.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool CPeerProcess::WriteInput(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(m_nInput, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void CPeerProcess::Stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
  }
  if (m_nOutput >= 0) close(m_nOutput);
  if (m_nInput >= 0) close(m_nInput);
  m_nOutput = -1;
  m_nInput = -1;
}

bool WaitForListening(int port, int timeout) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    int fd = ConnectLoopback(port);
    bool up = fd >= 0;
    if (up) close(fd);
    if (up) return true;
    if (RemainingMs(until) == 0) return false;
    // Nothing to wait on but the port itself: try again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
