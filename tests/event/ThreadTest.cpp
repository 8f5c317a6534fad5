/*
 * Tests CThread's life cycle and the locks beside it. Create starts a thread that calls
 * InitInstance, then Run only when that returned true, then ExitInstance either way, and Join
 * waits for it to end. SignalRunningThread succeeds only while the thread runs. An error thrown
 * out of Run prints a report and ends the process with code 1. A CSemaphore blocks until it is
 * released, and a CRecursiveMutex is free only after as many UnLocks as Locks.
 */
#include "event/Thread.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "event/Mutex.h"
#include "utility/Error.h"

namespace {

// m_init is what InitInstance returns, and the public flags record which hooks the thread reached.
class ProbeThread : public CThread {
 public:
  explicit ProbeThread(bool init) : m_init(init) {}
  bool InitInstance() override { return m_init; }
  void Run() override {
    ran = true;
    // Checked from inside Run, to set against the false that the creating thread sees.
    currentInside = IsCurrentThread();
  }
  void ExitInstance() override { exited = true; }

  bool ran = false;
  bool exited = false;
  bool currentInside = false;

 private:
  bool m_init;
};

TEST(ThreadThreaded, InitInstanceDecidesWhetherRunRuns) {
  for (bool init : {true, false}) {
    SCOPED_TRACE(init);
    ProbeThread thread(init);
    ASSERT_TRUE(thread.Create());
    // Join comes before ran and exited are read, because those plain bools are written by the
    // other thread.
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(thread.ran, init);
    EXPECT_TRUE(thread.exited);
  }
}

TEST(ThreadThreaded, IsCurrentThreadOnlyInsideTheThread) {
  ProbeThread thread(true);
  EXPECT_FALSE(thread.IsCurrentThread());
  ASSERT_TRUE(thread.Create());
  EXPECT_FALSE(thread.IsCurrentThread());
  ASSERT_TRUE(thread.Join());
  EXPECT_TRUE(thread.currentInside);
}

// Blocks SIGUSR1 and takes it with sigwait, so every signal sent shows.
class SignalTaker : public CThread {
 public:
  SignalTaker() : started(0), done(0) {}
  // SIGUSR1 is blocked in the new thread before Run starts, so a signal sent later waits for
  // sigwait instead of taking the default action, which would end the process.
  bool InitInstance() override {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return true;
  }
  void Run() override {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    int sig = 0;
    // Released only once the mask is set, and the test thread signals only after taking it.
    started.UnLock(nullptr);
    sigwait(&set, &sig);
    taken = sig;
    // Keeps the thread running until the test thread releases done, so the signal arrives while
    // the thread is alive; a false from Lock is simply retried.
    while (!done.Lock()) {
    }
  }
  CSemaphore started, done;
  std::atomic<int> taken{0};
};

TEST(ThreadThreaded, SignalsOnlyWhileTheThreadRuns) {
  SignalTaker thread;
  EXPECT_EQ(thread.GetRunningThreadID(), 0u);
  EXPECT_FALSE(thread.SignalRunningThread(SIGUSR1));
  ASSERT_TRUE(thread.Create());
  // A false from Lock is retried until the started semaphore is really taken.
  while (!thread.started.Lock()) {
  }
  EXPECT_NE(thread.GetRunningThreadID(), 0u);
  EXPECT_TRUE(thread.SignalRunningThread(SIGUSR1));
  thread.done.UnLock(nullptr);
  ASSERT_TRUE(thread.Join());
  EXPECT_EQ(thread.taken.load(), SIGUSR1);
  // Ended and joined: its id may belong to nobody, or to another thread.
  EXPECT_FALSE(thread.SignalRunningThread(SIGUSR1));
}

class ThrowingThread : public CThread {
 public:
  explicit ThrowingThread(bool design) : m_design(design) {}
  void Run() override {
    // Throws pointers to errors; the expected text shows the kind, the message, and the file and
    // line given here.
    if (m_design) throw new CDesignError("x", "f", 3);
    throw new CRuntimeError("y", "g", 4);
  }

 private:
  bool m_design;
};

TEST(ThreadErrorThreaded, ErrorOutOfRunIsReportedAndEndsTheProcessWithFailure) {
  // The threadsafe style re-runs the test binary for the child, so the child does not fork a
  // process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    bool design;
    const char* text;
  } cases[] = {
      {true, "design error:\nx\nin file f, line 3\n"},
      {false, "runtime error:\ny\nin file g, line 4\n"},
  };
  for (const Case& c : cases) {
    // Inside the child, stdout is flushed and pointed at stderr, because EXPECT_EXIT matches only
    // stderr against the text.
    EXPECT_EXIT(
        {
          fflush(stdout);
          dup2(STDERR_FILENO, STDOUT_FILENO);
          ThrowingThread thread(c.design);
          thread.Create();
          thread.Join();
          _exit(0);  // not reached when the error ends the process
        },
        testing::ExitedWithCode(1), c.text);
  }
}

TEST(LockThreaded, SemaphoreBlocksUntilReleasedAndRecursiveMutexIsFreeAfterTwoReleases) {
  // UnLock with a pointer reports the count after the release, which here goes from 0 to 1.
  CSemaphore counted(0);
  int value = -1;
  ASSERT_TRUE(counted.UnLock(&value));
  EXPECT_EQ(value, 1);

  CSemaphore sem(1);
  ASSERT_TRUE(sem.Lock());
  std::atomic<bool> released{false};
  // The count is 0 after the first Lock, so the waiter blocks; released is set before UnLock, so
  // the waiter must see true when it wakes.
  std::thread waiter([&] {
    EXPECT_TRUE(sem.Lock());
    EXPECT_TRUE(released.load());
  });
  released = true;
  ASSERT_TRUE(sem.UnLock(nullptr));
  waiter.join();

  // If one UnLock were missing, the other thread's Lock would block and the join would hang.
  CRecursiveMutex mutex;
  mutex.Lock();
  mutex.Lock();
  mutex.UnLock();
  mutex.UnLock();
  std::thread other([&] {
    mutex.Lock();
    mutex.UnLock();
  });
  other.join();
}

// This thread does not hold the mutex, so the unlock fails with EPERM; the expected text is the
// errno message followed by the design-error report.
TEST(MutexDeathTest, FailedUnlockIsReportedAndFatal) {
  EXPECT_DEATH(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        CRecursiveMutex mutex;
        mutex.UnLock();  // not held by this thread
      },
      "pthread_mutex_unlock: Operation not permitted\n"
      "DesignError:pthread_mutex_unlock in line 116 of file event/Mutex\n");
}

}  // namespace
