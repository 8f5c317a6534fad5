#include "event/EventDispatcher.h"

#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "event/EventHandler.h"
#include "utility/Logger.h"

namespace {
constexpr int kEventQueueSlots = 2048;
}

CEventDispatcher::CEventDispatcher()
    : m_bRunning(false),
      m_nClockMilliSec(0),
      m_nClockSeconds(0),
      m_nMilliClock(0),
      m_queueEvent(kEventQueueSlots),
      m_pTimerQueue(nullptr),
      m_nStopCode(0),
      m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_bWakePending(false) {
  ReadClock();
  m_pTimerQueue = new CTimerHeap(GetMilliClock());
}

CEventDispatcher::~CEventDispatcher() {
  delete m_pTimerQueue;
  if (m_nWakeFd >= 0) close(m_nWakeFd);
}

bool CEventDispatcher::Notify() {
  if (IsCurrentThread()) return true;
  // Without a descriptor (none could be made) the signal still shortens
  // the wait, and the 1 ms time-out bounds what it misses.
  if (m_nWakeFd < 0) return CThread::Notify();
  if (m_bWakePending.exchange(true, std::memory_order_acq_rel)) return true;
  uint64_t one = 1;
  ssize_t n;
  do {
    n = write(m_nWakeFd, &one, sizeof(one));
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof(one));
}

void CEventDispatcher::TakeWake() {
  if (m_nWakeFd < 0) return;
  uint64_t count;
  ssize_t n;
  do {
    n = read(m_nWakeFd, &count, sizeof(count));
  } while (n < 0 && errno == EINTR);
  // Cleared after the read: a notice from here on writes again, and the
  // work of one that found the flag still set is seen by the pass that
  // follows (the exchange acquires what those notifiers released).
  m_bWakePending.exchange(false, std::memory_order_acq_rel);
}

void CEventDispatcher::ReadClock() {
  timeval now;
  gettimeofday(&now, nullptr);
  unsigned int seconds = static_cast<unsigned int>(now.tv_sec);
  int milliseconds = static_cast<int>(now.tv_usec / 1000);
  m_nClockSeconds.store(seconds, std::memory_order_relaxed);
  m_nClockMilliSec.store(milliseconds, std::memory_order_relaxed);
  m_nMilliClock.store(seconds * 1000u + static_cast<unsigned int>(milliseconds),
                      std::memory_order_relaxed);
}

bool CEventDispatcher::Create() {
  CLockGuard<CRecursiveMutex> guard(m_lock);
  m_bRunning = true;
  if (CThread::Create()) return true;
  m_bRunning = false;
  return false;
}

void CEventDispatcher::RegisterTimer(CEventHandler* handler, int timerId, int interval) {
  m_pTimerQueue->RemoveTimer(handler, timerId);
  m_pTimerQueue->RegisterTimer(handler, timerId, interval);
}

void CEventDispatcher::RemoveTimer(CEventHandler* handler, int timerId) {
  m_pTimerQueue->RemoveTimer(handler, timerId);
}

bool CEventDispatcher::PostEvent(CEventHandler* handler, int eventId, unsigned int param,
                                 void* data) {
  if (!m_queueEvent.AddPostEvent(handler, eventId, param, data)) return false;
  Notify();
  return true;
}

int CEventDispatcher::SendEvent(CEventHandler* handler, int eventId, unsigned int param,
                                void* data) {
  m_lock.Lock();
  if (!IsCurrentThread() && m_bRunning) {
    CSyncEvent sync;
    sync.event = CEvent{handler, eventId, param, data, nullptr};
    sync.semaphore.Lock();
    m_queueEvent.AddSyncEvent(&sync);
    m_lock.UnLock();
    Notify();
    // The event lives on this stack: leave only once the reactor thread
    // has released the semaphore, whatever interrupts the wait.
    while (!sync.semaphore.Lock()) {
    }
    return sync.nRetval;
  }
  // Direct call on this thread, still under the lock taken above; it is
  // released on return and also when an error object is thrown through.
  struct CUnlocker {
    CRecursiveMutex& lock;
    ~CUnlocker() { lock.UnLock(); }
  } unlocker{m_lock};
  if (handler != nullptr) return handler->HandleEvent(eventId, param, data);
  return HandleEvent(eventId, param, data);
}

int CEventDispatcher::HandleEvent(int eventId, unsigned int, void*) {
  if (eventId == EVENT_DISPATCHER_STOP && IsCurrentThread()) {
    CLockGuard<CRecursiveMutex> guard(m_lock);
    m_bRunning = false;
  }
  return 0;
}

void CEventDispatcher::Stop(unsigned int code) {
  m_lock.Lock();
  m_nStopCode = code;
  m_lock.UnLock();
  // Not held across the send: the reactor thread takes the lock to handle
  // the stop event while this thread waits.
  SendEvent(nullptr, EVENT_DISPATCHER_STOP, 0, nullptr);
}

bool CEventDispatcher::CheckTimer() { return m_pTimerQueue->CheckExpire(GetMilliClock()); }

void CEventDispatcher::Run() {
  m_lock.Lock();
  m_bRunning = true;
  m_lock.UnLock();
  // Lines logged during a pass reach standard output after the callbacks
  // of the pass, within about two waits of the reactor.
  CStdLogger::DeferFlushes(true);
  while (m_bRunning) {
    DispatchIOs();
    ReadClock();
    m_pTimerQueue->Expire(GetMilliClock());
    DeliverEvents();
    CStdLogger::FlushDeferredAfter(GetMilliClock());
  }
  CStdLogger::DeferFlushes(false);
}

void CEventDispatcher::DeliverEvents() {
  CEvent event;
  while (m_queueEvent.PeekEvent(event)) {
    int result;
    if (event.pEventHandler != nullptr) {
      result = event.pEventHandler->HandleEvent(event.nEventID, event.dwParam, event.pParam);
    } else {
      result = HandleEvent(event.nEventID, event.dwParam, event.pParam);
    }
    if (event.pSyncEvent != nullptr) {
      event.pSyncEvent->nRetval = result;
      event.pSyncEvent->semaphore.UnLock(nullptr);
    }
  }
}

void CEventDispatcher::ExitInstance() {
  // After the loop the flag is already clear. Still set, the loop never
  // ran: from here on senders are served on their own thread, and those
  // that queued before are answered now.
  m_lock.Lock();
  bool neverRan = m_bRunning;
  m_bRunning = false;
  m_lock.UnLock();
  if (neverRan) DeliverEvents();
}
