/*
 * Queues events for a reactor from other threads. Posted events are copied into a fixed ring;
 * synchronous ones are linked by pointer, as the sender's own CSyncEvent, into a FIFO list. Both
 * structures change only under the spin lock m_lock. The atomic m_nQueued counts both kinds, so
 * PeekEvent and Empty can answer "nothing" without taking the lock. PeekEvent drains the
 * synchronous list before the ring, and ClearEvent nulls handlers in place rather than removing
 * entries.
 */
#include "event/EventQueue.h"

CEventQueue::CEventQueue(int capacity)
    : m_nCapacity(capacity < 1 ? 1 : capacity),
      m_nReadPos(0),
      m_nWritePos(0),
      m_pFirstSync(nullptr),
      m_pLastSync(nullptr),
      m_nQueued(0) {
  // The trailing () value-initialises every slot, so unused slots hold null pointers and zeros.
  m_pRing = new CEvent[m_nCapacity]();
}

CEventQueue::~CEventQueue() { delete[] m_pRing; }

bool CEventQueue::AddPostEvent(CEventHandler* handler, int eventId, unsigned int param,
                               void* data) {
  CLockGuard<CMutex> guard(m_lock);
  // One slot always stays unused, so that equal positions mean empty. With capacity 4, read at 0
  // and write at 3, next wraps to 0 and equals the read position: the ring is full with 3 events.
  int next = m_nWritePos + 1;
  if (next >= m_nCapacity) next = 0;
  if (next == m_nReadPos) return false;
  m_pRing[m_nWritePos] = CEvent{handler, eventId, param, data, nullptr};
  m_nWritePos = next;
  // Counted only after the slot and position are written, so a reader that sees a nonzero count
  // finds the event under the lock.
  m_nQueued.fetch_add(1, std::memory_order_release);
  return true;
}

bool CEventQueue::AddSyncEvent(CSyncEvent* event) {
  CLockGuard<CMutex> guard(m_lock);
  // Cleared so the new tail ends the list whatever the node held before.
  event->pNext = nullptr;
  if (m_pLastSync == nullptr) {
    m_pFirstSync = event;
  } else {
    m_pLastSync->pNext = event;
  }
  m_pLastSync = event;
  m_nQueued.fetch_add(1, std::memory_order_release);
  return true;
}

bool CEventQueue::PeekEvent(CEvent& event) {
  // Nothing queued is the case of almost every pass: no lock for it.
  if (m_nQueued.load(std::memory_order_acquire) == 0) return false;
  CLockGuard<CMutex> guard(m_lock);
  if (m_pFirstSync != nullptr) {
    CSyncEvent* sync = m_pFirstSync;
    m_pFirstSync = sync->pNext;
    if (m_pFirstSync == nullptr) m_pLastSync = nullptr;
    event = sync->event;
    // Carries the sender's node back with the copy, so the caller can reach its semaphore and
    // nRetval; posted events get null below.
    event.pSyncEvent = sync;
    m_nQueued.fetch_sub(1, std::memory_order_relaxed);
    return true;
  }
  if (m_nReadPos == m_nWritePos) return false;
  event = m_pRing[m_nReadPos];
  event.pSyncEvent = nullptr;
  if (++m_nReadPos >= m_nCapacity) m_nReadPos = 0;
  m_nQueued.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

void CEventQueue::ClearEvent(CEventHandler* handler) {
  CLockGuard<CMutex> guard(m_lock);
  for (CSyncEvent* sync = m_pFirstSync; sync != nullptr; sync = sync->pNext) {
    if (sync->event.pEventHandler == handler) sync->event.pEventHandler = nullptr;
  }
  // Visits only the occupied slots, wrapping from the last slot to 0.
  for (int i = m_nReadPos; i != m_nWritePos; i = (i + 1 >= m_nCapacity ? 0 : i + 1)) {
    if (m_pRing[i].pEventHandler == handler) m_pRing[i].pEventHandler = nullptr;
  }
}

void CEventQueue::RemoveAll() {
  m_nReadPos = m_nWritePos = 0;
  m_pFirstSync = m_pLastSync = nullptr;
  m_nQueued.store(0, std::memory_order_relaxed);
}

bool CEventQueue::Empty() { return m_nQueued.load(std::memory_order_acquire) == 0; }
