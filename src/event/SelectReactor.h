// The reactor of the library's threads. Sockets are waited on with poll(),
// which has no limit on descriptor numbers, at most 1 ms per pass, beside
// the wake descriptor that Notify makes readable.
#ifndef QBNC_EVENT_SELECTREACTOR_H
#define QBNC_EVENT_SELECTREACTOR_H

#include <poll.h>

#include <vector>

#include "event/Reactor.h"

class CSelectReactor : public CReactor {
 public:
  CSelectReactor();
  ~CSelectReactor() override;

  void DispatchIOs() override;

 private:
  bool IsReady(int fd, short events) const;

  // Scratch of one pass: the handlers' descriptors sorted, then the wake
  // descriptor.
  std::vector<pollfd> m_fds;
  size_t m_nHandlerFds;
};

// The place for a socket library's start-up and clean-up on platforms that
// need one; sockets here need neither, so both do nothing.
class CSocketInit {
 public:
  CSocketInit() {}
  ~CSocketInit() {}
};

// Made at load time with the reactor's set-up.
extern CSocketInit _SOCKET_INIT;

#endif
