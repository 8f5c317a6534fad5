#include "event/EventDispatcher.h"

#include <sys/time.h>

#include "event/EventHandler.h"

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
      m_nStopCode(0) {
  ReadClock();
  m_pTimerQueue = new CTimerHeap(GetMilliClock());
}

CEventDispatcher::~CEventDispatcher() { delete m_pTimerQueue; }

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
  return m_queueEvent.AddPostEvent(handler, eventId, param, data);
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
  while (m_bRunning) {
    DispatchIOs();
    ReadClock();
    m_pTimerQueue->Expire(GetMilliClock());
    DeliverEvents();
  }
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
