// Waits of the transport handshakes on the connect thread. Each wait has a
// monotonic deadline and also ends when the thread's abort descriptor
// becomes readable, so that stopping the API never waits for a slow peer.
#ifndef QBNC_NETWORK_CONNECTWAIT_H
#define QBNC_NETWORK_CONNECTWAIT_H

#include <cstdint>
#include <ctime>

// Milliseconds of a clock that never goes back.
int64_t MonotonicMs();

// Milliseconds since start, a CLOCK_MONOTONIC reading.
int ElapsedMs(const struct timespec& start);

// Sets the calling thread's abort descriptor for the scope's life; -1 for
// none. Handshakes run inside ConnectChannel, which knows no owner.
class CConnectAbortScope {
 public:
  explicit CConnectAbortScope(int fd);
  ~CConnectAbortScope();
  CConnectAbortScope(const CConnectAbortScope&) = delete;
  CConnectAbortScope& operator=(const CConnectAbortScope&) = delete;

 private:
  int m_nPrevious;
};

int GetConnectAbortFd();

// True once the calling thread's abort descriptor is readable: a step
// about to start something that cannot be cut short (a host look-up)
// asks first.
bool ConnectAborted();

enum {
  CONNECT_WAIT_TIMEOUT = 0,
  CONNECT_WAIT_FAILED = -1,
  CONNECT_WAIT_ABORTED = -2,
};

// Polls fd for events until the deadline (MonotonicMs based; a negative
// deadline waits without limit). The revents seen (never 0), or one of the
// codes above. A signal does not end the wait.
int WaitForSocket(int fd, short events, int64_t deadline);

#endif
