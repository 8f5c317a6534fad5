// The reactor of the library's threads. Sockets are waited on with poll(),
// which has no limit on descriptor numbers, at most 1 ms per pass.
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

  std::vector<pollfd> m_fds;  // scratch of one pass, sorted by descriptor
};

#endif
