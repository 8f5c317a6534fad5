#include "event/SelectReactor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stdio_ext.h>

#include <chrono>

#include "event/EventHandler.h"
#include "event/Mutex.h"
#include "support/Deadline.h"
#include "support/StdoutRedirect.h"
#include "utility/Logger.h"

namespace {

struct Seen {
  int id;
  unsigned int param;
  bool onReactor;
};

// Records every event; read by the test only after the reactor is joined
// or while it does not run.
class RecordingHandler : public CEventHandler {
 public:
  explicit RecordingHandler(CReactor* reactor) : CEventHandler(reactor) {}
  int HandleEvent(int id, unsigned int param, void*) override {
    seen.push_back({id, param, m_pReactor->IsCurrentThread()});
    return id * 10;
  }
  std::vector<Seen> seen;
};

// Records the events that reach the dispatcher itself.
class RecordingReactor : public CSelectReactor {
 public:
  int HandleEvent(int id, unsigned int param, void* data) override {
    seen.push_back(id);
    return CSelectReactor::HandleEvent(id, param, data);
  }
  std::vector<int> seen;
};

// Logs a line and notes what the file held right after it.
class LoggingHandler : public CEventHandler {
 public:
  LoggingHandler(CReactor* reactor, int file) : CEventHandler(reactor), m_nFile(file) {}
  int HandleEvent(int, unsigned int, void*) override {
    CLogger::GetInstance()->output(7, "%s", "from the reactor\n");
    heldInPass = FileContents(m_nFile);
    return 0;
  }
  std::string heldInPass = "unset";

 private:
  int m_nFile;
};

// A line logged on the reactor thread reaches standard output when the
// pass is over, not while the pass goes on.
TEST(ReactorThreaded, LinesOfAPassReachStandardOutputAtItsEnd) {
  if (__flbf(stdout) != 0) GTEST_SKIP() << "standard output is line-buffered";
  int file = AnonymousFile();
  ASSERT_GE(file, 0);
  std::string written;
  std::string heldInPass;
  {
    CStdoutTo redirect(file);
    CSelectReactor reactor;
    LoggingHandler handler(&reactor, file);
    ASSERT_TRUE(reactor.Create());
    ASSERT_TRUE(handler.PostEvent(100, 0, nullptr));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (FileContents(file).empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    written = FileContents(file);
    reactor.Stop(0);
    EXPECT_TRUE(reactor.Join());
    heldInPass = handler.heldInPass;
  }
  close(file);
  EXPECT_EQ(written, "from the reactor\n");
  EXPECT_EQ(heldInPass, "");
}

// Writes lines of its own in each event: "<name> <n>\n", n counting up
// across events, long and short ones by turns.
class LineWriter : public CEventHandler {
 public:
  LineWriter(CReactor* reactor, const char* name) : CEventHandler(reactor), m_pName(name) {}
  int HandleEvent(int, unsigned int lines, void*) override {
    for (unsigned int i = 0; i < lines; i++, m_nNext++) {
      char line[64];
      snprintf(line, sizeof(line), m_nNext % 2 == 0 ? "%s %d\n" : "%s line number %d of many\n", m_pName, m_nNext);
      CLogger::GetInstance()->output(7, "%s", line);
    }
    written.fetch_add(static_cast<int>(lines));
    return 0;
  }
  std::atomic<int> written{0};

 private:
  const char* m_pName;
  int m_nNext = 0;
};

// Two reactors write plain lines into standard output at the same time:
// every line comes out whole and each reactor's lines in their order. The
// threads share only the C library's stream, so a write that bypasses its
// locking shows as a race under ThreadSanitizer.
TEST(ReactorThreaded, PlainLinesOfTwoReactorsStayWholeAndInOrder) {
  const char* names[2] = {"first", "second"};
  const int kEvents = 40;
  const int kLinesPerEvent = 50;
  int file = AnonymousFile();
  ASSERT_GE(file, 0);
  std::string text;
  {
    CStdoutTo redirect(file);
    CSelectReactor reactors[2];
    std::vector<std::unique_ptr<LineWriter>> writers;
    for (int r = 0; r < 2; r++) {
      writers.emplace_back(new LineWriter(&reactors[r], names[r]));
      ASSERT_TRUE(reactors[r].Create());
    }
    for (int e = 0; e < kEvents; e++) {
      for (auto& writer : writers) ASSERT_TRUE(writer->PostEvent(100, kLinesPerEvent, nullptr));
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (auto& writer : writers) {
      while (writer->written.load() < kEvents * kLinesPerEvent && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(writer->written.load(), kEvents * kLinesPerEvent);
    }
    // Stopping a reactor flushes what it deferred.
    for (CSelectReactor& reactor : reactors) {
      reactor.Stop(0);
      EXPECT_TRUE(reactor.Join());
    }
    writers.clear();
    text = FileContents(file);
  }
  close(file);

  int next[2] = {0, 0};
  int bad = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    bool matched = false;
    for (int r = 0; r < 2; r++) {
      std::string shortForm = std::string(names[r]) + " " + std::to_string(next[r]);
      std::string longForm = std::string(names[r]) + " line number " + std::to_string(next[r]) + " of many";
      if (line == (next[r] % 2 == 0 ? shortForm : longForm)) {
        next[r]++;
        matched = true;
        break;
      }
    }
    if (!matched && bad++ < 5) ADD_FAILURE() << "line out of place: \"" << line << "\"";
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(next[0], kEvents * kLinesPerEvent);
  EXPECT_EQ(next[1], kEvents * kLinesPerEvent);
}

TEST(ReactorThreaded, PostSendFromOtherThreadsAndStop) {
  RecordingReactor reactor;
  RecordingHandler handler(&reactor);
  for (unsigned int i = 0; i < 3; i++) ASSERT_TRUE(handler.PostEvent(100, i, nullptr));
  ASSERT_TRUE(reactor.Create());

  EXPECT_EQ(handler.SendEvent(200, 7, nullptr), 2000);
  int fromOther = 0;
  std::thread other([&] { fromOther = handler.SendEvent(201, 8, nullptr); });
  other.join();
  EXPECT_EQ(fromOther, 2010);

  reactor.Stop(0);
  EXPECT_FALSE(reactor.IsRunning());  // the stop has been handled
  ASSERT_TRUE(reactor.Join());

  // Not running any more: served at once on the caller's thread.
  EXPECT_EQ(handler.SendEvent(300, 0, nullptr), 3000);

  ASSERT_EQ(handler.seen.size(), 6u);
  std::vector<unsigned int> posted;
  int sends = 0;
  for (size_t i = 0; i < 5; i++) {
    EXPECT_TRUE(handler.seen[i].onReactor);
    if (handler.seen[i].id == 100) posted.push_back(handler.seen[i].param);
    if (handler.seen[i].id == 200 || handler.seen[i].id == 201) sends++;
  }
  EXPECT_EQ(posted, (std::vector<unsigned int>{0, 1, 2}));
  EXPECT_EQ(sends, 2);
  EXPECT_FALSE(handler.seen[5].onReactor);
  EXPECT_EQ(reactor.seen, std::vector<int>{1});
}

TEST(ReactorThreaded, FullQueueRefusesAndDropsTheEvent) {
  CSelectReactor reactor;
  RecordingHandler handler(&reactor);
  for (unsigned int i = 0; i < 2047; i++) ASSERT_TRUE(handler.PostEvent(5, i, nullptr)) << i;
  EXPECT_FALSE(handler.PostEvent(5, 2047, nullptr));
  ASSERT_TRUE(reactor.Create());
  reactor.Stop(0);
  ASSERT_TRUE(reactor.Join());
  ASSERT_EQ(handler.seen.size(), 2047u);
  for (unsigned int i = 0; i < 2047; i++) EXPECT_EQ(handler.seen[i].param, i);
}

TEST(ReactorThreaded, SendRunsOnTheReactorThreadFromTheMomentItIsStarted) {
  {
    CSelectReactor reactor;
    RecordingHandler handler(&reactor);
    EXPECT_EQ(handler.SendEvent(9, 0, nullptr), 90);
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_FALSE(handler.seen[0].onReactor);  // not started: served at once
  }
  // Right after Create the thread may not have begun its loop yet.
  for (int round = 0; round < 20; round++) {
    CSelectReactor reactor;
    RecordingHandler handler(&reactor);
    ASSERT_TRUE(reactor.Create());
    EXPECT_EQ(handler.SendEvent(9, 0, nullptr), 90);
    reactor.Stop(0);
    ASSERT_TRUE(reactor.Join());
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_TRUE(handler.seen[0].onReactor) << round;
  }
}

// Its thread refuses to start the loop once the test lets it go on.
class RefusingReactor : public CSelectReactor {
 public:
  RefusingReactor() : go(0) {}
  bool InitInstance() override {
    while (!go.Lock()) {
    }
    return false;
  }
  CSemaphore go;
};

TEST(ReactorThreaded, ThreadThatNeverRunsTheLoopAnswersItsSendersAndStopsCounting) {
  // Left to leak if a sender stays stuck, as it still refers to them.
  RefusingReactor* reactor = new RefusingReactor;
  RecordingHandler* handler = new RecordingHandler(reactor);
  ASSERT_TRUE(reactor->Create());
  int result = 0;
  std::thread sender([&] { result = handler->SendEvent(4, 0, nullptr); });
  while (!reactor->HandleOtherTask()) std::this_thread::yield();  // queued
  reactor->go.UnLock(nullptr);
  ASSERT_TRUE(reactor->Join());

  EXPECT_FALSE(reactor->IsRunning());
  EXPECT_FALSE(reactor->HandleOtherTask());  // the queued send was taken
  if (testing::Test::HasFailure()) {
    sender.detach();
    return;
  }
  sender.join();
  EXPECT_EQ(result, 40);
  reactor->Stop(0);  // served at once, no wait
  EXPECT_EQ(handler->SendEvent(5, 0, nullptr), 50);
  delete handler;
  delete reactor;
}

TEST(ReactorThreaded, EventForADestroyedHandlerReachesTheDispatcher) {
  RecordingReactor reactor;
  RecordingHandler* handler = new RecordingHandler(&reactor);
  ASSERT_TRUE(handler->PostEvent(5, 0, nullptr));
  delete handler;
  ASSERT_TRUE(reactor.Create());
  reactor.Stop(0);
  ASSERT_TRUE(reactor.Join());
  std::sort(reactor.seen.begin(), reactor.seen.end());
  EXPECT_EQ(reactor.seen, (std::vector<int>{1, 5}));
}

// Fires until the third time, then kills its own timer from OnTimer.
class CountingTimer : public CEventHandler {
 public:
  explicit CountingTimer(CReactor* reactor) : CEventHandler(reactor), done(0) {}
  void OnTimer(int timerId) override {
    if (timerId != 1) return;
    if (++fired == 3) {
      KillTimer(1);
      done.UnLock(nullptr);
    }
  }
  int fired = 0;
  CSemaphore done;
};

TEST(ReactorThreaded, TimerFiresOnTheLiveReactorUntilKilled) {
  CSelectReactor reactor;
  CountingTimer timer(&reactor);
  timer.SetTimer(1, 1);
  ASSERT_TRUE(reactor.Create());
  while (!timer.done.Lock()) {
  }
  // A few more passes: a killed timer must stay silent.
  EXPECT_EQ(timer.SendEvent(1, 0, nullptr), 0);
  EXPECT_EQ(timer.SendEvent(1, 0, nullptr), 0);
  reactor.Stop(0);
  ASSERT_TRUE(reactor.Join());
  EXPECT_EQ(timer.fired, 3);
}

// Notes each kind of work as the reactor does it.
class OrderProbe : public CEventHandler {
 public:
  OrderProbe(CReactor* reactor, int fd) : CEventHandler(reactor), m_fd(fd) {}
  void GetIds(int* readId, int* writeId) override {
    *readId = m_fd;
    *writeId = 0;
  }
  int HandleInput() override {
    order.push_back("input");
    return 0;
  }
  void OnTimer(int) override { order.push_back("timer"); }
  int HandleEvent(int, unsigned int, void*) override {
    order.push_back("event");
    return 0;
  }
  std::vector<std::string> order;

 private:
  int m_fd;
};

TEST(ReactorThreaded, OnePassServesIOThenTimersThenEventsAndAPostedStopEndsItsLoop) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);  // stays readable
  CSelectReactor reactor;
  OrderProbe probe(&reactor, fds[0]);
  reactor.RegisterIO(&probe);
  probe.SetTimer(1, 0);  // due in every pass, at most once in each
  ASSERT_TRUE(probe.PostEvent(7, 0, nullptr));
  ASSERT_TRUE(reactor.PostEvent(nullptr, 1, 0, nullptr));
  ASSERT_TRUE(probe.PostEvent(8, 0, nullptr));  // behind the stop: still served
  ASSERT_TRUE(reactor.Create());
  ASSERT_TRUE(reactor.Join());  // no Stop: the posted event ended the loop
  EXPECT_EQ(probe.order, (std::vector<std::string>{"input", "timer", "event", "event"}));
  close(fds[0]);
  close(fds[1]);
}

// Reads one byte per input and reports it.
class PipeReader : public CEventHandler {
 public:
  PipeReader(CReactor* reactor, int fd) : CEventHandler(reactor), m_fd(fd), got(0) {}
  void GetIds(int* readId, int* writeId) override {
    *readId = m_fd;
    *writeId = 0;
  }
  int HandleInput() override {
    char c;
    if (read(m_fd, &c, 1) == 1) {
      last = c;
      got.UnLock(nullptr);
    }
    return 0;
  }
  int m_fd;
  char last = 0;
  CSemaphore got;
};

// A descriptor above what select() sets can hold.
int MoveAbove1024(int fd) {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  if (limit.rlim_cur < 1600 && limit.rlim_max >= 1600) {
    limit.rlim_cur = 1600;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  int high = fcntl(fd, F_DUPFD, 1500);
  close(fd);
  return high;
}

TEST(ReactorThreaded, ServesADescriptorAbove1024) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int readFd = MoveAbove1024(fds[0]);
  if (readFd < 1024) {
    close(fds[1]);
    GTEST_SKIP() << "cannot open a descriptor above 1024 here";
  }
  CSelectReactor reactor;
  PipeReader reader(&reactor, readFd);
  reactor.RegisterIO(&reader);
  ASSERT_TRUE(reactor.Create());
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  while (!reader.got.Lock()) {
  }
  reactor.Stop(0);
  ASSERT_TRUE(reactor.Join());
  EXPECT_EQ(reader.last, 'k');
  close(readFd);
  close(fds[1]);
}

}  // namespace
