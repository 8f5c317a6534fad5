// The thread object every reactor derives from.
#ifndef QBNC_EVENT_THREAD_H
#define QBNC_EVENT_THREAD_H

#include <pthread.h>

#include "event/Mutex.h"

class CThread {
 public:
  CThread();
  // Does not stop or join the thread: the owner stops it by the subclass's
  // means and calls Join() first.
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts a joinable thread that runs InitInstance(), then Run() when that
  // gave true, then ExitInstance(). True when the thread was started.
  virtual bool Create();
  virtual bool InitInstance();
  virtual void ExitInstance();
  virtual void Run() = 0;

  // Waits for the thread to end; true on success.
  bool Join();
  // True when called on the thread that Create() started.
  bool IsCurrentThread();
  void OSSleep(int seconds);
  void SleepMs(int milliseconds);
  void ExitThread();

  // The id the thread recorded for itself when it began; 0 before that.
  pthread_t GetRunningThreadID();
  // Sends signo to the thread, but only between the moment it recorded its
  // id and the end of its entry (after ExitInstance), so a signal never
  // reaches a thread that has not begun or that may already be gone.
  // True when the signal was sent.
  bool SignalRunningThread(int signo);
  // Wakes the thread from a wait for work: SIGUSR1 here, whose handler the
  // owner installs; a reactor wakes through a descriptor of its own.
  virtual bool Notify();

 private:
  static void* ThreadEntry(void* arg);

  pthread_t m_runningID;  // guarded by m_stateLock
  pthread_t m_createdID;
  bool m_bEnded;          // guarded by m_stateLock
  CMutex m_stateLock;
};

#endif
