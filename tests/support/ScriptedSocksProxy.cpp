/*
 * Plays one scripted SOCKS conversation on a loopback listener in a background thread, while test
 * code reads what came through the shared recording and waits on it. The constructor starts Run,
 * which accepts one client and, for each step, uses ReadSome to take exactly the expected bytes
 * before sending the reply. The destructor signals the eventfd, which stops any poll in Run or
 * ReadSome. m_received and m_bClosed are guarded by m_lock, and each change is announced on
 * m_changed for the Wait methods.
 */
#include "support/ScriptedSocksProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "support/Loopback.h"

CScriptedSocksProxy::CScriptedSocksProxy(std::vector<TSocksStep> script)
    : m_script(std::move(script)), m_nListen(-1), m_nPort(0), m_nWake(eventfd(0, EFD_CLOEXEC)), m_bClosed(false) {
  m_nListen = ListenLoopback(4, &m_nPort);
  m_thread = std::thread([this] { Run(); });
}

// The thread may be blocked in poll; the eventfd write makes that poll return, and the join comes
// before the descriptors are closed so the thread never polls one that is already closed.
CScriptedSocksProxy::~CScriptedSocksProxy() {
  uint64_t one = 1;
  if (write(m_nWake, &one, sizeof(one)) < 0) {
  }
  m_thread.join();
  close(m_nListen);
  close(m_nWake);
}

int CScriptedSocksProxy::ConnectClient() {
  return ConnectLoopback(m_nPort, true);
}

std::string CScriptedSocksProxy::Received() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_received;
}

bool CScriptedSocksProxy::WaitForReceived(size_t length, int timeout) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return m_received.size() >= length; });
}

bool CScriptedSocksProxy::WaitForClosed(int timeout) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return m_bClosed; });
}

// Reads until length bytes more than before have come; false when the
// client closed or the proxy stops.
bool CScriptedSocksProxy::ReadSome(int fd, size_t length) {
  size_t target;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    target = m_received.size() + length;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // A length of -1 never succeeds here, so the loop only records until the client closes or
      // the proxy stops.
      if (m_received.size() >= target && length != static_cast<size_t>(-1)) return true;
    }
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {m_nWake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    // A signal on the eventfd means the destructor is stopping the proxy.
    if (fds[1].revents != 0) return false;
    if (fds[0].revents == 0) continue;
    char buffer[4096];
    // Never past the step: the bytes behind it belong to the next one.
    size_t want = sizeof(buffer);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Example: with target 10 and 7 bytes received, only 3 are read, so the next step's bytes
      // stay in the socket.
      if (length != static_cast<size_t>(-1) && target - m_received.size() < want) want = target - m_received.size();
    }
    ssize_t n = recv(fd, buffer, want, 0);
    if (n <= 0) {
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bClosed = true;
      }
      m_changed.notify_all();
      return false;
    }
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_received.append(buffer, static_cast<size_t>(n));
    }
    m_changed.notify_all();
  }
}

void CScriptedSocksProxy::Run() {
  struct pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_nWake, POLLIN, 0}};
  while (poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
  if (fds[1].revents != 0) return;
  int fd = accept(m_nListen, nullptr, nullptr);
  if (fd < 0) return;
  bool done = false;
  for (const TSocksStep& step : m_script) {
    // A hold step ends the script without setting done, so the proxy keeps recording whatever the
    // client sends and never replies.
    if (step.hold) break;
    if (step.expect > 0 && !ReadSome(fd, step.expect)) {
      done = true;
      break;
    }
    if ((!step.reply.empty() && send(fd, step.reply.data(), step.reply.size(), MSG_NOSIGNAL) < 0) || step.close) {
      done = true;
      break;
    }
  }
  // Record the rest until the client closes or the proxy stops.
  if (!done) ReadSome(fd, static_cast<size_t>(-1));
  // m_bClosed is set only after the socket is closed, so WaitForClosed also covers the ends where
  // the script sent its reply and closed.
  close(fd);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bClosed = true;
  }
  m_changed.notify_all();
}
