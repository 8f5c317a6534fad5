// The queue through which other threads reach a reactor's handlers.
#ifndef QBNC_EVENT_EVENTQUEUE_H
#define QBNC_EVENT_EVENTQUEUE_H

#include <atomic>

#include "event/Mutex.h"

class CEventHandler;
struct CSyncEvent;

struct CEvent {
  CEventHandler* pEventHandler;  // NULL: the dispatcher itself
  int nEventID;
  unsigned int dwParam;
  void* pParam;
  CSyncEvent* pSyncEvent;  // NULL for a posted event
};

// Lives on the sender's stack while the sender waits on the semaphore.
struct CSyncEvent {
  CSyncEvent() : event(), semaphore(1), nRetval(0), pNext(nullptr) {}
  CEvent event;
  CSemaphore semaphore;
  int nRetval;
  CSyncEvent* pNext;
};

class CEventQueue {
 public:
  // A ring of capacity slots holds capacity - 1 posted events.
  explicit CEventQueue(int capacity);
  virtual ~CEventQueue();
  CEventQueue(const CEventQueue&) = delete;
  CEventQueue& operator=(const CEventQueue&) = delete;

  // False when the ring is full; the event is then dropped.
  bool AddPostEvent(CEventHandler* handler, int eventId, unsigned int param, void* data);
  bool AddSyncEvent(CSyncEvent* event);
  // The next event, synchronous ones first; false when nothing is queued.
  bool PeekEvent(CEvent& event);
  // Sets the handler of every queued event of that handler to NULL.
  void ClearEvent(CEventHandler* handler);
  // Forgets every queued event; only while no other thread uses the queue.
  void RemoveAll();
  // Told without the lock: the reactor asks on every pass, and a poster
  // that adds meanwhile wakes it for the next.
  bool Empty();

 private:
  CEvent* m_pRing;
  int m_nCapacity;
  int m_nReadPos;
  int m_nWritePos;
  CSyncEvent* m_pFirstSync;
  CSyncEvent* m_pLastSync;
  CMutex m_lock;
  std::atomic<int> m_nQueued;  // posted and synchronous events, changed under m_lock
};

#endif
