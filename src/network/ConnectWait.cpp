/*
 * Gives the connect thread socket waits that have a deadline and that an abort descriptor can cut
 * short. The abort descriptor is thread-local, so each thread sees only its own.
 * CConnectAbortScope sets it and restores the previous one, so nested scopes unwind in order.
 * ConnectAborted checks it without blocking. WaitForSocket polls it beside the socket and
 * recomputes the time left on each pass.
 */
#include "network/ConnectWait.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace {
// -1 means no abort descriptor; poll is then given the socket alone.
thread_local int t_nAbortFd = -1;
}

int64_t MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int ElapsedMs(const struct timespec& start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // A negative nanosecond difference borrows correctly: from 5 s 900 ms to 6 s 100 ms is 1000 -
  // 800 = 200 ms.
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
}

CConnectAbortScope::CConnectAbortScope(int fd) : m_nPrevious(t_nAbortFd) { t_nAbortFd = fd; }

CConnectAbortScope::~CConnectAbortScope() { t_nAbortFd = m_nPrevious; }

int GetConnectAbortFd() { return t_nAbortFd; }

bool ConnectAborted() {
  if (t_nAbortFd < 0) return false;
  struct pollfd fd = {t_nAbortFd, POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

int WaitForSocket(int fd, short events, int64_t deadline) {
  struct pollfd fds[2];
  fds[0].fd = fd;
  fds[0].events = events;
  fds[1].fd = t_nAbortFd;
  fds[1].events = POLLIN;
  nfds_t count = t_nAbortFd >= 0 ? 2 : 1;
  for (;;) {
    int wait = -1;
    if (deadline >= 0) {
      int64_t left = deadline - MonotonicMs();
      if (left <= 0) return CONNECT_WAIT_TIMEOUT;
      // poll takes an int timeout, so a far deadline is clamped to INT_MAX ms and the loop waits
      // again for the rest.
      wait = left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
    }
    fds[0].revents = 0;
    fds[1].revents = 0;
    int rc = poll(fds, count, wait);
    if (rc < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return CONNECT_WAIT_FAILED;
    }
    // The abort is checked before a timeout or the socket's events, so it wins even when the
    // socket is also ready.
    if (count == 2 && fds[1].revents != 0) return CONNECT_WAIT_ABORTED;
    if (rc == 0) return CONNECT_WAIT_TIMEOUT;
    if (fds[0].revents != 0) return fds[0].revents;
  }
}
