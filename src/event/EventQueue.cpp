#include "event/EventQueue.h"

CEventQueue::CEventQueue(int capacity)
    : m_nCapacity(capacity < 1 ? 1 : capacity),
      m_nReadPos(0),
      m_nWritePos(0),
      m_pFirstSync(nullptr),
      m_pLastSync(nullptr) {
  m_pRing = new CEvent[m_nCapacity]();
}

CEventQueue::~CEventQueue() { delete[] m_pRing; }

bool CEventQueue::AddPostEvent(CEventHandler* handler, int eventId, unsigned int param,
                               void* data) {
  CLockGuard<CMutex> guard(m_lock);
  int next = m_nWritePos + 1;
  if (next >= m_nCapacity) next = 0;
  if (next == m_nReadPos) return false;
  m_pRing[m_nWritePos] = CEvent{handler, eventId, param, data, nullptr};
  m_nWritePos = next;
  return true;
}

bool CEventQueue::AddSyncEvent(CSyncEvent* event) {
  CLockGuard<CMutex> guard(m_lock);
  event->pNext = nullptr;
  if (m_pLastSync == nullptr) {
    m_pFirstSync = event;
  } else {
    m_pLastSync->pNext = event;
  }
  m_pLastSync = event;
  return true;
}

bool CEventQueue::PeekEvent(CEvent& event) {
  CLockGuard<CMutex> guard(m_lock);
  if (m_pFirstSync != nullptr) {
    CSyncEvent* sync = m_pFirstSync;
    m_pFirstSync = sync->pNext;
    if (m_pFirstSync == nullptr) m_pLastSync = nullptr;
    event = sync->event;
    event.pSyncEvent = sync;
    return true;
  }
  if (m_nReadPos == m_nWritePos) return false;
  event = m_pRing[m_nReadPos];
  event.pSyncEvent = nullptr;
  if (++m_nReadPos >= m_nCapacity) m_nReadPos = 0;
  return true;
}

void CEventQueue::ClearEvent(CEventHandler* handler) {
  CLockGuard<CMutex> guard(m_lock);
  for (CSyncEvent* sync = m_pFirstSync; sync != nullptr; sync = sync->pNext) {
    if (sync->event.pEventHandler == handler) sync->event.pEventHandler = nullptr;
  }
  for (int i = m_nReadPos; i != m_nWritePos; i = (i + 1 >= m_nCapacity ? 0 : i + 1)) {
    if (m_pRing[i].pEventHandler == handler) m_pRing[i].pEventHandler = nullptr;
  }
}

void CEventQueue::RemoveAll() {
  m_nReadPos = m_nWritePos = 0;
  m_pFirstSync = m_pLastSync = nullptr;
}

bool CEventQueue::Empty() {
  // Locked although only the reactor thread asks: posters write the
  // indices at the same time.
  CLockGuard<CMutex> guard(m_lock);
  return m_pFirstSync == nullptr && m_nReadPos == m_nWritePos;
}
