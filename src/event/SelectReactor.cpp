#include "event/SelectReactor.h"

#include <algorithm>

#include "utility/Logger.h"

namespace {

// What select() would count as readable or writable.
constexpr short kReadySetIn = POLLIN | POLLRDNORM | POLLRDBAND | POLLHUP | POLLERR;
constexpr short kReadySetOut = POLLOUT | POLLWRNORM | POLLWRBAND | POLLERR;
constexpr int kWaitMs = 1;

bool ByDescriptor(const pollfd& a, const pollfd& b) { return a.fd < b.fd; }

}  // namespace

CSocketInit _SOCKET_INIT;

CSelectReactor::CSelectReactor() : m_nHandlerFds(0) {}

CSelectReactor::~CSelectReactor() {}

bool CSelectReactor::IsReady(int fd, short events) const {
  pollfd key{fd, 0, 0};
  auto end = m_fds.begin() + static_cast<std::ptrdiff_t>(m_nHandlerFds);
  auto it = std::lower_bound(m_fds.begin(), end, key, ByDescriptor);
  if (it == end || it->fd != fd || (it->events & events) == 0) return false;
  short set = (events & POLLIN) ? kReadySetIn : kReadySetOut;
  return (it->revents & set) != 0;
}

void CSelectReactor::DispatchIOs() {
  HandleOtherTask();

  m_fds.clear();
  if (m_bIOListHasNull) {
    m_IOList.erase(std::remove(m_IOList.begin(), m_IOList.end(), nullptr), m_IOList.end());
    m_bIOListHasNull = false;
  }
  for (size_t i = 0; i < m_IOList.size(); i++) {
    if (m_IOList[i] == nullptr) continue;
    int readId = 0;
    int writeId = 0;
    m_IOList[i]->GetIds(&readId, &writeId);
    if (readId > 0) m_fds.push_back(pollfd{readId, POLLIN, 0});
    if (writeId > 0) m_fds.push_back(pollfd{writeId, POLLOUT, 0});
  }
  // One entry per descriptor, sorted, so readiness is a binary search.
  std::sort(m_fds.begin(), m_fds.end(), ByDescriptor);
  size_t unique = 0;
  for (size_t i = 0; i < m_fds.size(); i++) {
    if (unique > 0 && m_fds[unique - 1].fd == m_fds[i].fd) {
      m_fds[unique - 1].events |= m_fds[i].events;
    } else {
      m_fds[unique++] = m_fds[i];
    }
  }
  m_fds.resize(unique);
  m_nHandlerFds = unique;
  // The wake descriptor goes behind the sorted handlers' entries.
  if (GetWakeId() >= 0) m_fds.push_back(pollfd{GetWakeId(), POLLIN, 0});

  // What publishing logged goes out before the wait, once old enough.
  CStdLogger::FlushDeferredAfter(GetMilliClock());
  int n = poll(m_fds.empty() ? nullptr : m_fds.data(), m_fds.size(), kWaitMs);
  ReadClock();
  if (n <= 0) return;
  if (m_fds.size() > m_nHandlerFds && (m_fds.back().revents & POLLIN) != 0) TakeWake();

  // Dispatch only when some descriptor is ready as select() would report
  // it; a descriptor that is not open (POLLNVAL) is simply never ready. A
  // wake-up alone serves none: what it announced is taken up by the
  // events that follow and by the next pass.
  bool anyReady = false;
  for (size_t i = 0; i < m_nHandlerFds; i++) {
    const pollfd& fd = m_fds[i];
    if (((fd.events & POLLIN) && (fd.revents & kReadySetIn)) ||
        ((fd.events & POLLOUT) && (fd.revents & kReadySetOut))) {
      anyReady = true;
      break;
    }
  }
  if (!anyReady) return;

  // By index: handlers may register further handlers during the pass.
  for (size_t i = 0; i < m_IOList.size(); i++) {
    CEventHandler* handler = m_IOList[i];
    if (handler == nullptr) continue;
    int readId = 0;
    int writeId = 0;
    handler->GetIds(&readId, &writeId);
    if (readId < 0 || (readId > 0 && IsReady(readId, POLLIN))) handler->HandleInput();
    // The handler may have removed itself.
    if (m_IOList[i] == nullptr) continue;
    if (writeId < 0 || (writeId > 0 && IsReady(writeId, POLLOUT))) handler->HandleOutput();
  }
}
