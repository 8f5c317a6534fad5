// The lock primitives every shared structure of the library rests on. A
// failing lock primitive is a programming or environment error and stops
// the process.
#ifndef QBNC_EVENT_MUTEX_H
#define QBNC_EVENT_MUTEX_H

#include <pthread.h>
#include <semaphore.h>

// A process-private spin lock for short critical sections. Not recursive:
// a thread that takes it twice deadlocks.
class CMutex {
 public:
  CMutex();
  ~CMutex();
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Inline: a request and its answer take a dozen of these.
  void Lock() {
    int rc = pthread_spin_lock(&m_lock);
    if (rc != 0) Fail(rc, "pthread_spin_lock", 45);
  }
  void UnLock() {
    int rc = pthread_spin_unlock(&m_lock);
    if (rc != 0) Fail(rc, "pthread_spin_unlock", 66);
  }

 private:
  static void Fail(int rc, const char* call, int line);

  pthread_spinlock_t m_lock;
};

// A mutex the holding thread may take again; free after as many releases
// as takes. Reactors serialise synchronous events and stopping with it.
class CRecursiveMutex {
 public:
  CRecursiveMutex();
  ~CRecursiveMutex();
  CRecursiveMutex(const CRecursiveMutex&) = delete;
  CRecursiveMutex& operator=(const CRecursiveMutex&) = delete;

  void Lock() {
    int rc = pthread_mutex_lock(&m_lock);
    if (rc != 0) Fail(rc, "pthread_mutex_lock", 105);
  }
  void UnLock() {
    int rc = pthread_mutex_unlock(&m_lock);
    if (rc != 0) Fail(rc, "pthread_mutex_unlock", 116);
  }

 private:
  static void Fail(int rc, const char* call, int line);

  pthread_mutex_t m_lock;
};

// A process-private unnamed semaphore.
class CSemaphore {
 public:
  explicit CSemaphore(int initial);
  ~CSemaphore();
  CSemaphore(const CSemaphore&) = delete;
  CSemaphore& operator=(const CSemaphore&) = delete;

  // Waits until the count can be decremented. False when the wait failed,
  // an interruption by a signal included; the count is then untouched.
  bool Lock();
  // Increments the count, waking one waiter; stores the new count in *value
  // when value is not NULL. False when the increment failed.
  bool UnLock(int* value);

 private:
  sem_t m_sem;
};

// Holds a CMutex or CRecursiveMutex for one scope, so that an error object
// thrown through the scope does not leave the lock taken.
template <class Lockable>
class CLockGuard {
 public:
  explicit CLockGuard(Lockable& lock) : m_lock(lock) { m_lock.Lock(); }
  ~CLockGuard() { m_lock.UnLock(); }
  CLockGuard(const CLockGuard&) = delete;
  CLockGuard& operator=(const CLockGuard&) = delete;

 private:
  Lockable& m_lock;
};

#endif
