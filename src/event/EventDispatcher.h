// A thread running the event loop: IO passes, timers and queued events.
#ifndef QBNC_EVENT_EVENTDISPATCHER_H
#define QBNC_EVENT_EVENTDISPATCHER_H

#include <atomic>

#include "event/EventQueue.h"
#include "event/Mutex.h"
#include "event/Thread.h"
#include "event/TimerHeap.h"

class CEventHandler;

// Event id that stops the loop when handled on the reactor thread.
constexpr int EVENT_DISPATCHER_STOP = 1;

class CEventDispatcher : public CThread {
 public:
  CEventDispatcher();
  ~CEventDispatcher() override;

  // Counts as running from here on, before the thread runs, so that a
  // synchronous event sent meanwhile is queued for the reactor thread
  // instead of running on the sender's.
  bool Create() override;
  void Run() override;
  // Ends the reactor's wait at once through its wake descriptor, which
  // stays readable until the reactor has taken it: a wake-up is never
  // lost, wherever the reactor stands. Any thread; on the reactor thread
  // itself it does nothing, as the next pass comes anyway.
  bool Notify() override;
  // When the loop never ran (InitInstance refused), stops counting as
  // running and serves what was queued meanwhile, so that no sender waits
  // forever. A subclass that overrides it calls it.
  void ExitInstance() override;
  // Events without a handler. Id 1 on the reactor thread stops the loop;
  // everything else is ignored. Gives 0.
  virtual int HandleEvent(int eventId, unsigned int param, void* data);
  // One IO pass.
  virtual void DispatchIOs() = 0;

  void RegisterTimer(CEventHandler* handler, int timerId, int interval);
  void RemoveTimer(CEventHandler* handler, int timerId);
  // Any thread; a NULL handler addresses HandleEvent above. False when the
  // queue is full.
  bool PostEvent(CEventHandler* handler, int eventId, unsigned int param, void* data);
  // Any thread. From another thread while the loop runs, waits until the
  // reactor thread has handled the event; otherwise handles it at once.
  int SendEvent(CEventHandler* handler, int eventId, unsigned int param, void* data);
  // Ends the loop; from another thread, returns once the reactor thread
  // has handled the stop. The caller then joins the thread.
  void Stop(unsigned int code);
  bool CheckTimer();
  void ClearEvent(CEventHandler* handler) { m_queueEvent.ClearEvent(handler); }

  bool IsRunning() const { return m_bRunning.load(); }
  // The clock as last read: after every poll and every pass. Handlers on
  // the reactor thread take their time from it.
  unsigned int GetClockSeconds() const { return m_nClockSeconds.load(std::memory_order_relaxed); }
  int GetClockMilliSecond() const { return m_nClockMilliSec.load(std::memory_order_relaxed); }
  // Clock seconds * 1000 + milliseconds, wrapping at 32 bits.
  unsigned int GetMilliClock() const { return m_nMilliClock.load(std::memory_order_relaxed); }
  unsigned int GetStopCode() const { return m_nStopCode; }

 protected:
  void ReadClock();
  // Handles queued events until the queue is empty.
  void DeliverEvents();
  // The descriptor a reactor waits on beside its sockets (-1 without one),
  // and what it does when the descriptor is readable.
  int GetWakeId() const { return m_nWakeFd; }
  void TakeWake();

  std::atomic<bool> m_bRunning;
  std::atomic<int> m_nClockMilliSec;
  std::atomic<unsigned int> m_nClockSeconds;
  std::atomic<unsigned int> m_nMilliClock;
  CEventQueue m_queueEvent;
  CTimerQueue* m_pTimerQueue;  // owned
  unsigned int m_nStopCode;
  CRecursiveMutex m_lock;

 private:
  int m_nWakeFd;  // an eventfd
  // Set by the first Notify after the reactor took the last one, so that
  // a burst of notices costs one write.
  std::atomic<bool> m_bWakePending;
};

#endif
