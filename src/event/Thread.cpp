/*
 * Wraps a pthread. Create starts ThreadEntry, which records its running id under m_stateLock, runs
 * InitInstance and then Run inside RunCatchingErrors, calls ExitInstance, and finally marks the
 * thread ended. The pair m_runningID and m_bEnded bounds the window in which SignalRunningThread
 * may send a signal. m_createdID serves Join and IsCurrentThread.
 */
#include "event/Thread.h"

#include <signal.h>
#include <time.h>

#include "utility/Error.h"

CThread::CThread() : m_runningID(0), m_createdID(0), m_bEnded(false) {}

CThread::~CThread() {}

bool CThread::Create() {
  m_stateLock.Lock();
  // Reset before starting, so a started-again object reports neither the previous run's id nor its
  // ended state.
  m_runningID = 0;
  m_bEnded = false;
  m_stateLock.UnLock();
  // The id is stored before the new thread starts, so IsCurrentThread
  // already holds on its first instruction.
  if (pthread_create(&m_createdID, nullptr, ThreadEntry, this) != 0) {
    // Zeroed so that Join and IsCurrentThread give false after a failed start.
    m_createdID = 0;
    return false;
  }
  return true;
}

void* CThread::ThreadEntry(void* arg) {
  CThread* thread = static_cast<CThread*>(arg);
  thread->m_stateLock.Lock();
  thread->m_runningID = pthread_self();
  thread->m_stateLock.UnLock();

  RunCatchingErrors([thread] {
    if (thread->InitInstance()) thread->Run();
  });
  thread->ExitInstance();

  thread->m_stateLock.Lock();
  thread->m_bEnded = true;
  thread->m_stateLock.UnLock();
  return nullptr;
}

bool CThread::InitInstance() { return true; }

void CThread::ExitInstance() {}

bool CThread::Join() {
  if (m_createdID == 0) return false;
  return pthread_join(m_createdID, nullptr) == 0;
}

bool CThread::IsCurrentThread() {
  return m_createdID != 0 && pthread_equal(pthread_self(), m_createdID) != 0;
}

// Delegates to SleepMs, so zero or negative seconds return at once.
void CThread::OSSleep(int seconds) { SleepMs(seconds * 1000); }

void CThread::SleepMs(int milliseconds) {
  if (milliseconds <= 0) return;
  // 1500 ms becomes 1 s plus 500000000 ns.
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // nanosleep writes the time still left into wait, so after an interruption by a signal the loop
  // sleeps only the remainder.
  while (nanosleep(&wait, &wait) != 0) {
  }
}

void CThread::ExitThread() {}

pthread_t CThread::GetRunningThreadID() {
  m_stateLock.Lock();
  pthread_t id = m_runningID;
  m_stateLock.UnLock();
  return id;
}

bool CThread::Notify() { return SignalRunningThread(SIGUSR1); }

bool CThread::SignalRunningThread(int signo) {
  // Held across pthread_kill: the thread cannot pass the end of its entry
  // meanwhile, so its id stays valid.
  m_stateLock.Lock();
  bool send = m_runningID != 0 && !m_bEnded;
  if (send) send = pthread_kill(m_runningID, signo) == 0;
  m_stateLock.UnLock();
  return send;
}
