#include "datastruct/CachedFlow.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "datastruct/FlowReader.h"
#include "event/Mutex.h"
#include "event/Thread.h"

namespace {

int AppendText(CFlow& flow, const std::string& text) {
  return flow.Append(const_cast<char*>(text.data()), static_cast<int>(text.size()));
}

std::string Read(CReadOnlyFlow& flow, int id) {
  char buffer[128];
  int n = flow.Get(id, buffer, sizeof buffer);
  return n < 0 ? "<" + std::to_string(n) + ">" : std::string(buffer, n);
}

TEST(CachedFlowTest, EvictsPastItsLimitAndKeepsCounting) {
  CCachedFlow flow(false, 3, 100);
  for (int i = 0; i < 4; i++) EXPECT_EQ(AppendText(flow, "o" + std::to_string(i)), i);
  EXPECT_EQ(flow.GetCount(), 4);
  EXPECT_EQ(Read(flow, 0), "<-1>");  // evicted, no under flow
  EXPECT_EQ(Read(flow, 1), "o1");
  EXPECT_EQ(Read(flow, 3), "o3");
  EXPECT_EQ(Read(flow, 4), "<-1>");  // not given out yet
  EXPECT_EQ(Read(flow, -1), "<-1>");

  EXPECT_TRUE(flow.Truncate(0));  // no under flow: nothing changes
  EXPECT_EQ(flow.GetCount(), 4);
  EXPECT_EQ(Read(flow, 1), "o1");

  for (int i = 0; i < 3; i++) EXPECT_TRUE(flow.PopFront());
  EXPECT_FALSE(flow.PopFront());
  EXPECT_EQ(flow.GetCount(), 4);
  EXPECT_EQ(Read(flow, 3), "<-1>");
  EXPECT_EQ(AppendText(flow, "o4"), 4);
  EXPECT_EQ(Read(flow, 4), "o4");
}

TEST(CachedFlowTest, NewPhaseEmptiesTheFlow) {
  CCachedFlow flow(false, 0, 100);
  AppendText(flow, "a");
  AppendText(flow, "b");
  flow.SetCommPhaseNo(0);  // the current phase
  EXPECT_EQ(flow.GetCount(), 2);
  flow.SetCommPhaseNo(7);
  EXPECT_EQ(flow.GetCommPhaseNo(), 7);
  EXPECT_EQ(flow.GetCount(), 0);
  EXPECT_EQ(AppendText(flow, "c"), 0);
  EXPECT_EQ(Read(flow, 0), "c");
}

TEST(CachedFlowTest, RefusesWhatItCannotHold) {
  CCachedFlow flow(false, 0, 8);
  EXPECT_EQ(AppendText(flow, std::string(9, 'x')), -1);  // longer than the largest object
  EXPECT_EQ(flow.Append(nullptr, -1), -1);
  EXPECT_EQ(AppendText(flow, std::string(8, 'x')), 0);
  EXPECT_EQ(AppendText(flow, ""), 1);
  EXPECT_EQ(Read(flow, 1), "");
  EXPECT_EQ(flow.GetCount(), 2);
}

TEST(CachedFlowTest, UnderFlowHoldsWhatTheCacheEvicted) {
  CCachedFlow* under = new CCachedFlow(false, 0, 100);
  under->SetCommPhaseNo(3);
  for (int i = 0; i < 5; i++) AppendText(*under, "u" + std::to_string(i));
  CCachedFlow flow(true, 2, 100);
  EXPECT_EQ(flow.AttachUnderFlow(under), 0);
  EXPECT_EQ(flow.GetCommPhaseNo(), 3);
  EXPECT_EQ(flow.GetCount(), 5);
  EXPECT_EQ(Read(flow, 0), "u0");  // from the under flow
  EXPECT_EQ(Read(flow, 4), "u4");  // from memory

  // Written through, so evicting stays possible.
  EXPECT_EQ(AppendText(flow, "n5"), 5);
  EXPECT_EQ(flow.GetUnderCount(), 6);
  EXPECT_EQ(Read(flow, 4), "u4");
  EXPECT_EQ(Read(*under, 5), "n5");
}

TEST(CachedFlowTest, FullCacheOverALaggingUnderFlowRefusesTheAppendUntilSynced) {
  CCachedFlow flow(false, 2, 100);  // not written through
  flow.AttachUnderFlow(new CCachedFlow(false, 0, 100));
  EXPECT_EQ(AppendText(flow, "a"), 0);
  EXPECT_EQ(AppendText(flow, "b"), 1);
  EXPECT_EQ(AppendText(flow, "c"), -1);  // would lose a: the under flow does not hold it
  EXPECT_EQ(flow.GetCount(), 2);
  EXPECT_EQ(Read(flow, 0), "a");

  EXPECT_EQ(flow.SyncUnderFlow(1), -1);  // b is not next for the under flow
  EXPECT_EQ(flow.SyncUnderFlow(0), 0);
  EXPECT_EQ(AppendText(flow, "c"), 2);  // evicts a, now safe in the under flow
  EXPECT_EQ(Read(flow, 0), "a");
  EXPECT_EQ(AppendText(flow, "d"), -1);  // b is not there yet
  EXPECT_EQ(flow.SyncUnderFlow(1), 0);
  EXPECT_EQ(AppendText(flow, "d"), 3);
  for (int id = 0; id < 4; id++) EXPECT_EQ(Read(flow, id), std::string(1, static_cast<char>('a' + id)));
}

TEST(CachedFlowTest, SyncReportsAnObjectTheUnderFlowRefused) {
  CCachedFlow flow(false, 0, 100);
  flow.AttachUnderFlow(new CCachedFlow(false, 0, 4));  // takes at most 4 bytes
  AppendText(flow, "long one");
  AppendText(flow, "ok");
  EXPECT_EQ(flow.SyncUnderFlow(0), -1);
  EXPECT_EQ(flow.GetUnderCount(), 0);
}

TEST(CachedFlowDeathTest, ShortBufferIsFatal) {
  CCachedFlow flow(false, 0, 100);
  AppendText(flow, std::string(50, 'x'));
  char buffer[49];
  EXPECT_DEATH(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        flow.Get(0, buffer, sizeof buffer);
      },
      "RuntimeError:Insufficient buffer length while reading CFlow in line 177 of file "
      "datastruct/CachedFlow\n");
}

void IgnoreSignal(int) {}

// Installs a do-nothing SIGUSR1 handler for the test, as the API factory
// does for the process.
class QuietSigusr1 {
 public:
  QuietSigusr1() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = IgnoreSignal;
    sigaction(SIGUSR1, &action, &m_old);
  }
  ~QuietSigusr1() { sigaction(SIGUSR1, &m_old, nullptr); }

 private:
  struct sigaction m_old;
};

struct Tag {
  int thread;
  int seq;
};

// Reads the flow in order until it has seen total objects; woken by the
// flow's SIGUSR1 or spinning politely.
class FlowReaderThread : public CThread {
 public:
  FlowReaderThread(CReadOnlyFlow* flow, int total) : m_flow(flow), m_total(total) {}
  void Run() override {
    CFlowReader reader;
    reader.AttachFlow(m_flow, 0);
    while (static_cast<int>(read.size()) < m_total) {
      Tag tag;
      int n = reader.GetNext(&tag, sizeof tag);
      if (n < 0) {
        sched_yield();
        continue;
      }
      ASSERT_EQ(n, static_cast<int>(sizeof tag));
      read.push_back(tag);
    }
  }
  std::vector<Tag> read;

 private:
  CReadOnlyFlow* m_flow;
  int m_total;
};

TEST(CachedFlowThreaded, SeveralAppendersAndOneReaderSeeEveryIdOnceInOrder) {
  QuietSigusr1 quiet;
  constexpr int kThreads = 4;
  constexpr int kEach = 3000;
  CCachedFlow flow(false, 0, sizeof(Tag));
  FlowReaderThread reader(&flow, kThreads * kEach);
  flow.SetNotifyThread(&reader);
  ASSERT_TRUE(reader.Create());

  std::vector<std::vector<int>> ids(kThreads);
  std::vector<std::thread> appenders;
  for (int t = 0; t < kThreads; t++) {
    appenders.emplace_back([&flow, &ids, t] {
      for (int s = 0; s < kEach; s++) {
        Tag tag{t, s};
        ids[t].push_back(flow.Append(&tag, sizeof tag));
      }
    });
  }
  for (std::thread& a : appenders) a.join();
  ASSERT_TRUE(reader.Join());

  // The reader's i-th object is the one that was given id i.
  ASSERT_EQ(reader.read.size(), static_cast<size_t>(kThreads * kEach));
  for (int t = 0; t < kThreads; t++) {
    for (int s = 0; s < kEach; s++) {
      int id = ids[t][s];
      ASSERT_GE(id, 0);
      ASSERT_LT(id, kThreads * kEach);
      ASSERT_EQ(reader.read[id].thread, t);
      ASSERT_EQ(reader.read[id].seq, s);
    }
  }
  EXPECT_EQ(flow.GetCount(), kThreads * kEach);
}

// Takes SIGUSR1 synchronously on command, so every signal is counted.
class SignalCounter : public CThread {
 public:
  SignalCounter() : ready(0), command(0), answered(0) {}
  bool InitInstance() override {
    sigset_t set = Set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return true;
  }
  void Run() override {
    ready.UnLock(nullptr);
    for (;;) {
      while (!command.Lock()) {
      }
      if (order == kQuit) break;
      sigset_t set = Set();
      if (order == kTake) {
        int sig;
        sigwait(&set, &sig);
        taken++;
      } else {
        sigset_t pending;
        sigpending(&pending);
        pendingSeen = sigismember(&pending, SIGUSR1) == 1;
      }
      answered.UnLock(nullptr);
    }
  }
  void Order(int what) {
    order = what;
    command.UnLock(nullptr);
    if (what != kQuit) {
      while (!answered.Lock()) {
      }
    }
  }
  static sigset_t Set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    return set;
  }
  static constexpr int kTake = 1, kCheckPending = 2, kQuit = 3;
  CSemaphore ready, command, answered;
  int order = 0;
  int taken = 0;
  bool pendingSeen = false;
};

TEST(CachedFlowThreaded, WakesTheNotifyThreadOnlyAfterASuccessfulAppendWhileItRuns) {
  CCachedFlow flow(false, 0, 8);
  SignalCounter thread;
  flow.SetNotifyThread(&thread);
  // Not begun: nothing may be signalled (the default action would end the
  // process).
  EXPECT_EQ(flow.GetNotifyThreadID(), 0u);
  EXPECT_EQ(AppendText(flow, "early"), 0);

  ASSERT_TRUE(thread.Create());
  while (!thread.ready.Lock()) {
  }
  EXPECT_NE(flow.GetNotifyThreadID(), 0u);
  for (int i = 1; i <= 3; i++) {
    EXPECT_EQ(AppendText(flow, "x"), i);
    thread.Order(SignalCounter::kTake);  // one signal per append
  }
  EXPECT_EQ(AppendText(flow, "far too long"), -1);
  thread.Order(SignalCounter::kCheckPending);
  EXPECT_FALSE(thread.pendingSeen);  // a refused append sends none

  thread.Order(SignalCounter::kQuit);
  ASSERT_TRUE(thread.Join());
  EXPECT_EQ(thread.taken, 3);
  // Ended: its id must not be signalled any more.
  EXPECT_EQ(AppendText(flow, "late"), 4);
}

}  // namespace
