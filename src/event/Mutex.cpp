/*
 * Holds the out-of-line parts of the lock primitives: creating and destroying the spin lock,
 * recursive mutex and semaphore, and the failure path the inline Lock and UnLock take. An init
 * failure goes to FatalDesignError; a failing lock call passes its returned code through FailLock.
 */
#include "event/Mutex.h"

#include <cerrno>

#include "utility/Error.h"

// The pthread calls return their error instead of setting errno; set it so
// that the perror line names the real cause.
static void FailLock(int rc, const char* call, int line) {
  errno = rc;
  FatalLockError(call, line, "event/Mutex");
}

CMutex::CMutex() {
  if (pthread_spin_init(&m_lock, PTHREAD_PROCESS_PRIVATE) != 0) {
    FatalDesignError("pthread_spin_init", 23, "event/Mutex");
  }
}

CMutex::~CMutex() { pthread_spin_destroy(&m_lock); }

void CMutex::Fail(int rc, const char* call, int line) { FailLock(rc, call, line); }

CRecursiveMutex::CRecursiveMutex() {
  // The attribute object only selects the recursive type. It is destroyed after
  // pthread_mutex_init, which does not affect the initialised mutex.
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) {
    FatalDesignError("pthread_mutexattr_init", 85, "event/Mutex");
  }
  if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) != 0) {
    FatalDesignError("pthread_mutexattr_settype", 88, "event/Mutex");
  }
  if (pthread_mutex_init(&m_lock, &attr) != 0) {
    FatalDesignError("pthread_mutex_init", 91, "event/Mutex");
  }
  if (pthread_mutexattr_destroy(&attr) != 0) {
    FatalDesignError("pthread_mutexattr_destroy", 94, "event/Mutex");
  }
}

CRecursiveMutex::~CRecursiveMutex() { pthread_mutex_destroy(&m_lock); }

void CRecursiveMutex::Fail(int rc, const char* call, int line) { FailLock(rc, call, line); }

CSemaphore::CSemaphore(int initial) {
  // A negative initial count is clamped to 0; a pshared of 0 shares the semaphore among this
  // process's threads only.
  sem_init(&m_sem, 0, initial < 0 ? 0 : static_cast<unsigned int>(initial));
}

CSemaphore::~CSemaphore() { sem_destroy(&m_sem); }

bool CSemaphore::Lock() { return sem_wait(&m_sem) == 0; }

bool CSemaphore::UnLock(int* value) {
  if (sem_post(&m_sem) != 0) return false;
  // The value is a snapshot taken just after the post; a woken waiter may already have lowered it.
  if (value != nullptr) sem_getvalue(&m_sem, value);
  return true;
}
