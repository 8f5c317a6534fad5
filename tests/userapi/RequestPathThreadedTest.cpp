// The request path end to end: requests published on the application's
// threads beside the reactor, and sessions lost around the publishing.
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "network/Channel.h"
#include "qbndata/QbnData.h"
#include "support/ApiFixture.h"
#include "support/ReconnectAtOnce.h"
#include "userapi/QuarnQbncUserApiImpl.h"

using namespace ZVKGlobal;

namespace {

const unsigned int kOrderInsert = 0x4000;
const unsigned int kQryOrder = 0x8000;

std::string CountingBytes(unsigned phase, unsigned count) { return front::Be16(phase) + front::Be32(count); }

// Counts the two responses the front gives. Once held, the next order
// insert answer keeps the reactor thread inside its callback until let go.
class CAnsweredSpi : public CRecordingSpi {
 public:
  void OnRspOrderInsert(CQuarnQbncInputOrderField*, CQuarnQbncRspInfoField*, int requestId, bool) override {
    std::unique_lock<std::mutex> guard(m_holdLock);
    if (m_bHold) {
      m_bHeld = true;
      m_holdChanged.notify_all();
      m_holdChanged.wait_for(guard, std::chrono::milliseconds(2 * kWaitMs), [this] { return !m_bHold; });
      m_bLeft = true;
    }
    guard.unlock();
    Answered(requestId);
    Record("OnRspOrderInsert");
  }
  void Hold() {
    std::lock_guard<std::mutex> guard(m_holdLock);
    m_bHold = true;
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> guard(m_holdLock);
    return m_holdChanged.wait_for(guard, std::chrono::seconds(5), [this] { return m_bHeld; });
  }
  // Whether the reactor thread has left the hold (let go or timed out).
  bool LeftHold() {
    std::lock_guard<std::mutex> guard(m_holdLock);
    return m_bLeft;
  }
  void LetGo() {
    std::lock_guard<std::mutex> guard(m_holdLock);
    m_bHold = false;
    m_holdChanged.notify_all();
  }
  void OnRspQryOrder(CQuarnQbncOrderField*, CQuarnQbncRspInfoField*, int requestId, bool) override {
    Answered(requestId);
    Record("OnRspQryOrder");
  }
  // Until the answer to requestId has come, for at most timeout ms.
  bool WaitAnswered(int requestId, int timeout) {
    std::unique_lock<std::mutex> guard(m_holdLock);
    return m_holdChanged.wait_for(guard, std::chrono::milliseconds(timeout),
                                  [&] { return m_answered.count(requestId) != 0; });
  }

 private:
  void Answered(int requestId) {
    std::lock_guard<std::mutex> guard(m_holdLock);
    m_answered.insert(requestId);
    m_holdChanged.notify_all();
  }

  std::set<int> m_answered;
  std::mutex m_holdLock;
  std::condition_variable m_holdChanged;
  bool m_bHold = false;
  bool m_bHeld = false;
  bool m_bLeft = false;
};

// Answers every order insert on series 1 and every order query on series
// 4, numbered from 1 in each connection.
void AnswerRequests(CTestFront& front) {
  // Shared: the front copies its handler for every read.
  struct TNumbers {
    std::map<unsigned short, uint32_t> next;
    int connection = 0;
  };
  std::shared_ptr<TNumbers> numbers = std::make_shared<TNumbers>();
  front.SetPackageHandler([numbers](CTestFront& f, const front::TPackage& request) {
    if (f.Accepted() != numbers->connection) {
      numbers->connection = f.Accepted();
      numbers->next.clear();
    }
    front::TPackage answer;
    answer.series = request.series;
    answer.number = ++numbers->next[request.series];
    answer.tid = request.tid + 1;
    answer.requestId = request.requestId;
    f.SendPackage(answer);
  });
}

struct TRequester {
  bool query;
  CQuarnQbncInputOrderField order;
  CQuarnQbncQryOrderField qry;
  std::string field;  // what the front must find as the body
};

TRequester MakeRequester(int t) {
  TRequester r;
  r.query = t % 2 == 1;
  memset(&r.order, 0, sizeof(r.order));
  memset(&r.qry, 0, sizeof(r.qry));
  snprintf(r.order.InvestorID, sizeof(r.order.InvestorID), "inv%d", t % 1000);
  r.order.LimitPrice = 100.5 + t;
  r.order.VolumeTotalOriginal = t + 1;
  snprintf(r.qry.InvestorID, sizeof(r.qry.InvestorID), "qry%d", t % 1000);
  if (r.query) {
    r.field = front::RecordField(CQBNQryOrderField::m_Describe, &r.qry);
  } else {
    r.field = front::RecordField(CQBNInputOrderField::m_Describe, &r.order);
  }
  return r;
}

int Request(CQuarnQbncUserApi* api, TRequester& r, int requestId) {
  return r.query ? api->ReqQryOrder(&r.qry, requestId) : api->ReqOrderInsert(&r.order, requestId);
}

class RequestPathThreaded : public testing::Test {
 protected:
  void SetUp() override { AnswerRequests(f.front); }
  // The count-th session since the start, held by the front.
  bool WaitForSession(size_t count) {
    return spi.WaitFor("OnFrontConnected", count, 10000) && f.front.WaitForAccepted(static_cast<int>(count), 10000);
  }

  CApiFixture f;
  CAnsweredSpi spi;
};

// Four threads queue dialog and query requests at once while the reactor
// receives the answers: every package arrives whole, numbered in the
// order it was queued, each thread's in its own order, and every answer
// is counted in its counting file.
TEST_F(RequestPathThreaded, RequestsFromSeveralThreadsArriveWholeInQueuedOrderAndAreAnswered) {
  const int kThreads = 4;
  const int kPerThread = 250;
  f.Create(&spi);
  f.api->Init();
  ASSERT_TRUE(spi.WaitFor("OnFrontConnected"));
  ASSERT_TRUE(f.front.WaitForFrames(1));

  std::vector<TRequester> requesters;
  for (int t = 0; t < kThreads; t++) requesters.push_back(MakeRequester(t));
  std::atomic<int> failures(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; i++) {
        if (Request(f.api, requesters[t], t * 100000 + i) != 0) failures++;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);

  const size_t half = static_cast<size_t>(kThreads / 2 * kPerThread);
  ASSERT_TRUE(spi.WaitFor("OnRspOrderInsert", half, 10000));
  ASSERT_TRUE(spi.WaitFor("OnRspQryOrder", half, 10000));
  std::vector<front::TPackage> got = f.front.Packages();
  ASSERT_EQ(got.size(), 2 * half);
  EXPECT_FALSE(f.front.SawError());
  std::map<unsigned short, unsigned> lastNumber;
  std::vector<int> next(kThreads, 0);
  for (const front::TPackage& p : got) {
    int t = static_cast<int>(p.requestId / 100000);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(p.series, requesters[t].query ? 4 : 1);
    EXPECT_EQ(p.tid, requesters[t].query ? kQryOrder : kOrderInsert);
    EXPECT_EQ(p.number, ++lastNumber[p.series]);
    EXPECT_EQ(static_cast<int>(p.requestId % 100000), next[t]++);
    EXPECT_EQ(p.body, requesters[t].field);
    if (HasFailure()) break;
  }
  // Counted after each callback: the last may still be on its way.
  EXPECT_TRUE(spi.WaitUntil([&] { return f.ReadFile("DialogRsp.con") == CountingBytes(0, half); }));
  EXPECT_TRUE(spi.WaitUntil([&] { return f.ReadFile("QueryRsp.con") == CountingBytes(0, half); }));
}

// Threads keep requesting while the front drops the connection again and
// again: a request either goes to a live session or is refused, the
// session being lost never receives a cut package, and each new session
// numbers its packages afresh from 1.
TEST_F(RequestPathThreaded, RequestsWhileSessionsAreLostAreRefusedOrSentWhole) {
  const int kThreads = 3;
  const int kLosses = 4;
  f.Create(&spi);
  f.api->Init();
  ASSERT_TRUE(spi.WaitFor("OnFrontConnected"));
  ASSERT_TRUE(f.front.WaitForFrames(1));

  std::vector<TRequester> requesters;
  for (int t = 0; t < kThreads; t++) requesters.push_back(MakeRequester(t));
  std::atomic<bool> stop(false);
  std::atomic<int> odd(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      // One request at a time: the next once the answer came, or once it
      // is clear that the session went with it.
      for (int i = 0; !stop.load() && i < 100000; i++) {
        int requestId = t * 1000000 + i;
        int result = Request(f.api, requesters[t], requestId);
        if (result == 0) {
          spi.WaitAnswered(requestId, 200);
        } else if (result == -1) {
          std::this_thread::yield();
        } else {
          odd++;
        }
      }
    });
  }
  for (int loss = 1; loss <= kLosses; loss++) {
    size_t seen = f.front.Packages().size();
    EXPECT_TRUE(f.front.WaitForPackages(seen + 50, 10000));
    f.front.Close();
    EXPECT_TRUE(WaitForSession(static_cast<size_t>(loss + 1)));
  }
  size_t seen = f.front.Packages().size();
  EXPECT_TRUE(f.front.WaitForPackages(seen + 50, 10000));
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(odd.load(), 0);
  f.Release();

  EXPECT_FALSE(f.front.SawError());
  std::map<unsigned short, unsigned> lastNumber;
  int restarts = 0;
  for (const front::TPackage& p : f.front.Packages()) {
    int t = static_cast<int>(p.requestId / 1000000);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(p.body, requesters[t].field);
    unsigned& last = lastNumber[p.series];
    if (p.number == 1 && last != 0) restarts++;
    if (p.number != 1) {
      EXPECT_EQ(p.number, last + 1);
    }
    last = p.number;
  }
  // At most one restart per series and new connection.
  EXPECT_LE(restarts, 2 * kLosses);
}

// A request is published on the thread that makes it: while the reactor
// is held inside a callback, an order and a query still reach the front.
TEST_F(RequestPathThreaded, RequestsReachTheFrontWhileTheReactorIsInACallback) {
  f.Create(&spi);
  f.api->Init();
  ASSERT_TRUE(spi.WaitFor("OnFrontConnected"));
  ASSERT_TRUE(f.front.WaitForFrames(1));

  spi.Hold();
  front::TPackage unasked;
  unasked.tid = kOrderInsert + 1;
  ASSERT_TRUE(f.front.SendPackage(unasked));
  ASSERT_TRUE(spi.WaitHeld());
  TRequester order = MakeRequester(0);
  TRequester query = MakeRequester(1);
  EXPECT_EQ(Request(f.api, order, 1), 0);
  EXPECT_EQ(Request(f.api, query, 2), 0);
  EXPECT_TRUE(f.front.WaitForPackages(2));
  EXPECT_FALSE(spi.LeftHold());
  spi.LetGo();
  EXPECT_TRUE(spi.WaitAnswered(1, kWaitMs));
  EXPECT_TRUE(spi.WaitAnswered(2, kWaitMs));
  // No callback may run on once the test's objects go.
  f.Release();
  std::vector<front::TPackage> got = f.front.Packages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].body, order.field);
  EXPECT_EQ(got[1].body, query.field);
}

// Queues and publishes in two steps, so that a test can lose the session
// between them.
class CSteppedApi : public CQuarnQbncUserApiImpl {
 public:
  explicit CSteppedApi(const std::string& flowPath)
      : CQuarnQbncUserApiImpl(flowPath.c_str(), new CSelectReactor, false, false) {}
  int Queue(int requestId) {
    CLockGuard<CMutex> guard(m_lockRequest);
    m_ReqPackage.PreparePackage(kOrderInsert, 'L', QBNC_PACKAGE_VERSION);
    m_ReqPackage.m_QBNCHeader.RequestId = static_cast<unsigned int>(requestId);
    CQBNInputOrderField order;
    memset(&order, 0, sizeof(order));
    m_ReqPackage.AddField(&CQBNInputOrderField::m_Describe, &order);
    return RequestToDialogFlow();
  }
};

// A request queued on a session that is lost before it is published goes
// with the session: the publishing finds no session to use, or the next
// one, to which the request never belonged.
TEST_F(RequestPathThreaded, ASessionLostBetweenQueueingAndPublishingTakesTheRequestWithIt) {
  CSteppedApi* api = new CSteppedApi(f.FlowPath());
  ReconnectAtOnce(api);
  api->RegisterSpi(&spi);
  std::string location = f.front.Location();
  api->RegisterFront(&location[0]);
  f.api = api;
  api->Init();
  ASSERT_TRUE(spi.WaitFor("OnFrontConnected"));
  ASSERT_TRUE(f.front.WaitForFrames(1));

  // The reactor is held in a callback, so that it cannot publish the
  // request itself, while the request is queued and the front goes away.
  spi.Hold();
  front::TPackage unasked;
  unasked.tid = kOrderInsert + 1;
  ASSERT_TRUE(f.front.SendPackage(unasked));
  ASSERT_TRUE(spi.WaitHeld());
  int fd = api->GetCurrentSession()->GetChannel()->GetId();
  EXPECT_EQ(api->Queue(1), 0);
  f.front.Close();
  // Let go once the close has reached the session's socket: the reactor
  // then reads it before it could publish.
  pollfd closed = {fd, POLLRDHUP, 0};
  EXPECT_EQ(poll(&closed, 1, 5000), 1);
  spi.LetGo();
  ASSERT_TRUE(spi.WaitFor("OnFrontDisconnected 4097"));
  api->PublishQueued();
  ASSERT_TRUE(WaitForSession(2));
  ASSERT_TRUE(f.front.WaitForFrames(1));
  api->PublishQueued();

  // The next request is the new session's first package.
  EXPECT_EQ(api->Queue(2), 0);
  api->PublishQueued();
  ASSERT_TRUE(spi.WaitFor("OnRspOrderInsert", 2));
  std::vector<front::TPackage> got = f.front.Packages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].requestId, 2u);
  EXPECT_EQ(got[0].number, 1u);
}

}  // namespace
