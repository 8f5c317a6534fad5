// The API object end to end against the test front: lifecycle, sessions,
// request flows, topic subscribers and counting files.
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "QuarnQbncTraderApi.h"
#include "datastruct/Date.h"
#include "qbndata/QbnData.h"
#include "support/ApiFixture.h"
#include "support/AppRand.h"
#include "support/DroppingFront.h"
#include "support/JoinRelease.h"
#include "support/ReconnectAtOnce.h"
#include "support/TempDir.h"
#include "userapi/QuarnQbncUserApiImpl.h"

using namespace ZVKGlobal;

namespace {

// Six bytes of a counting file: phase then count, both big-endian.
std::string CountingBytes(unsigned phase, unsigned count) { return front::Be16(phase) + front::Be32(count); }

front::TPackage SeriesPackage(unsigned short series, unsigned number, unsigned tid = 0x9999, char chain = 'L') {
  front::TPackage p;
  p.series = series;
  p.number = number;
  p.tid = tid;
  p.chain = static_cast<uint8_t>(chain);
  return p;
}

front::TPackage LoginResponse(const char* tradingDay, int errorId) {
  CQBNRspUserLoginField login;
  memset(&login, 0, sizeof(login));
  snprintf(login.TradingDay, sizeof(login.TradingDay), "%s", tradingDay);
  CQBNRspInfoField info;
  memset(&info, 0, sizeof(info));
  info.ErrorID = errorId;
  front::TPackage p;
  p.tid = 0x3001;
  p.body = front::RecordField(CQBNRspUserLoginField::m_Describe, &login) +
           front::RecordField(CQBNRspInfoField::m_Describe, &info);
  return p;
}

CQuarnQbncUserApiImpl* Impl(CQuarnQbncUserApi* api) { return static_cast<CQuarnQbncUserApiImpl*>(api); }

// Submits one request the way the request operations do, so that the flows
// can be tried before those operations exist.
class CSubmittingApi : public CQuarnQbncUserApiImpl {
 public:
  explicit CSubmittingApi(const std::string& flowPath)
      : CQuarnQbncUserApiImpl(flowPath.c_str(), new CSelectReactor, false, false) {
    signal(SIGUSR1, sig_api_handler);
  }
  int Submit(unsigned int tid, bool query, int requestId) {
    CLockGuard<CMutex> guard(m_lockRequest);
    m_ReqPackage.PreparePackage(tid, 'L', QBNC_PACKAGE_VERSION);
    m_ReqPackage.m_QBNCHeader.RequestId = static_cast<unsigned int>(requestId);
    CQBNUserLogoutField record;
    memset(&record, 0, sizeof(record));
    strcpy(record.UserID, "u1");
    m_ReqPackage.AddField(&CQBNUserLogoutField::m_Describe, &record);
    return query ? RequestToQueryFlow() : RequestToDialogFlow();
  }
};

class ApiEngineThreaded : public testing::Test {
 protected:
  // Waits until the counting file holds these bytes.
  bool WaitForFile(const std::string& name, const std::string& bytes) {
    return f.spi.WaitUntil([&] { return f.ReadFile(name) == bytes; });
  }
  CSubmittingApi* CreateSubmitting() {
    CSubmittingApi* api = new CSubmittingApi(f.FlowPath());
    ReconnectAtOnce(api);
    api->RegisterSpi(&f.spi);
    std::string location = f.front.Location();
    api->RegisterFront(&location[0]);
    f.api = api;
    return api;
  }

  CApiFixture f;
};

TEST_F(ApiEngineThreaded, ConnectsSendsOnlyTheWriteTimeoutThenReconnectsAfterALoss) {
  ASSERT_TRUE(f.Connect());
  // The only thing a new session sends: ask the front to write every 39 s.
  ASSERT_TRUE(f.front.WaitForFrames(1));
  std::vector<front::TFrame> frames = f.front.Frames();
  EXPECT_EQ(frames[0].type, 0);
  EXPECT_EQ(frames[0].ext, std::string("\x07\x04", 2) + front::Be32(39));
  EXPECT_TRUE(f.front.Packages().empty());

  f.front.Close();
  ASSERT_TRUE(f.spi.WaitFor("OnFrontDisconnected 4097"));
  ASSERT_TRUE(f.WaitForReconnect(2));

  // A garbled frame header ends the session with its own reason.
  f.front.Send(std::string("\x02\x01\x00\x00", 4));
  ASSERT_TRUE(f.spi.WaitFor("OnFrontDisconnected " + std::to_string(0x2003)));
  ASSERT_TRUE(f.WaitForReconnect(3));
}

TEST_F(ApiEngineThreaded, ReleaseMakesNoCallbackAndClosesTheSession) {
  ASSERT_TRUE(f.Connect());
  size_t before = f.spi.Events().size();
  f.Release();
  // Once Release has returned the API thread is gone: nothing can follow,
  // not even the loss of the session.
  EXPECT_TRUE(f.front.WaitForClose());
  EXPECT_EQ(f.spi.Events().size(), before);
}

TEST_F(ApiEngineThreaded, ReleaseWithoutInitAndFromInsideACallback) {
  f.Create();
  // No API thread to wait for.
  EXPECT_EQ(f.api->Join(), 0);
  f.Release();

  // Released from its own thread: the teardown finishes once the callback
  // has returned. The test waits for that end in Join, entered before the
  // release, so that no thread of the object still runs when the process
  // ends.
  class CReleasingSpi : public CRecordingSpi {
   public:
    CQuarnQbncUserApi* api = nullptr;
    void OnFrontConnected() override {
      Record("OnFrontConnected");
      EXPECT_TRUE(PollUntil([&] { return Impl(api)->GetJoinWaiters() >= 1; }));
      api->Release();
    }
  };
  CReleasingSpi releasing;
  CQuarnQbncUserApi* api = f.Create(&releasing);
  releasing.api = api;
  f.api = nullptr;
  api->Init();
  std::vector<int> results;
  ASSERT_TRUE(JoinWhileReleased(1, [api] { return api->Join(); }, nullptr, nullptr, &results));
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_TRUE(releasing.WaitFor("OnFrontConnected"));
  EXPECT_TRUE(f.front.WaitForClose());
}

// An application's main thread waits in Join (here with one more thread)
// while another thread releases the object: every Join returns 1 once the
// release has ended, and the release returns. Round after round, since the
// two used to race for the one wait the API thread allows.
TEST_F(ApiEngineThreaded, JoinReturnsWhenAnotherThreadReleases) {
  for (int round = 0; round < 20; round++) {
    SCOPED_TRACE(round);
    CQuarnQbncUserApi* api = f.Create();
    f.api = nullptr;
    api->Init();
    std::vector<int> results;
    ASSERT_TRUE(JoinWhileReleased(
        2, [api] { return api->Join(); }, [api] { return Impl(api)->GetJoinWaiters(); }, [api] { api->Release(); },
        &results));
    EXPECT_EQ(results, (std::vector<int>{1, 1}));
  }
}

// The same with the release made from OnFrontConnected, once both threads
// wait in Join.
TEST_F(ApiEngineThreaded, JoinReturnsWhenACallbackReleases) {
  class CReleasingSpi : public CRecordingSpi {
   public:
    std::atomic<CQuarnQbncUserApi*> api{nullptr};
    std::atomic<int> joinedInCallback{-1};
    void OnFrontConnected() override {
      CQuarnQbncUserApi* released = api.exchange(nullptr);
      if (released == nullptr) return;
      EXPECT_TRUE(PollUntil([&] { return Impl(released)->GetJoinWaiters() >= 2; }));
      // On the API thread Join cannot wait.
      joinedInCallback = released->Join();
      released->Release();
    }
  };
  for (int round = 0; round < 20; round++) {
    SCOPED_TRACE(round);
    CReleasingSpi releasing;
    CQuarnQbncUserApi* api = f.Create(&releasing);
    f.api = nullptr;
    releasing.api = api;
    api->Init();
    std::vector<int> results;
    ASSERT_TRUE(JoinWhileReleased(2, [api] { return api->Join(); }, nullptr, nullptr, &results));
    EXPECT_EQ(results, (std::vector<int>{1, 1}));
    EXPECT_EQ(releasing.joinedInCallback.load(), 0);
  }
}

// Released inside its first notice, with a package of further notices and
// many packages behind it already read: none of them reaches the callback
// object, nor does anything else.
TEST_F(ApiEngineThreaded, NoCallbackStartsOnceReleaseIsCalledFromACallback) {
  class CReleasingSpi : public CRecordingSpi {
   public:
    CQuarnQbncUserApi* api = nullptr;
    std::atomic<bool> released{false};
    std::atomic<int> late{0};
    void OnFrontConnected() override {
      if (released) late++;
      Record("OnFrontConnected");
    }
    void OnFrontDisconnected(int) override { late++; }
    void OnHeartBeatWarning(int) override { late++; }
    void OnRtnOrder(CQuarnQbncOrderField*) override {
      if (released.exchange(true)) {
        late++;
        return;
      }
      api->Release();
      Record("released");
    }
  };
  // Static, as above; reset for repeated runs.
  static CReleasingSpi releasing;
  releasing.Clear();
  releasing.released = false;
  releasing.late = 0;
  // Tells when the teardown thread deletes the object, after it has joined
  // the API thread: the test then outlives every thread of the object.
  class CWatchedApi : public CQuarnQbncUserApiImpl {
   public:
    explicit CWatchedApi(const std::string& flowPath)
        : CQuarnQbncUserApiImpl(flowPath.c_str(), new CSelectReactor, false, false) {}
    ~CWatchedApi() override { releasing.Record("deleted"); }
  };
  CQuarnQbncUserApi* api = new CWatchedApi(f.FlowPath());
  api->RegisterSpi(&releasing);
  std::string location = f.front.Location();
  api->RegisterFront(&location[0]);
  f.api = api;
  releasing.api = api;
  api->Init();
  ASSERT_TRUE(releasing.WaitFor("OnFrontConnected"));
  ASSERT_TRUE(f.front.WaitForAccepted(1));

  CQBNOrderField order;
  memset(&order, 0, sizeof(order));
  std::string record = front::RecordField(CQBNOrderField::m_Describe, &order);
  front::TPackage notices = SeriesPackage(0, 0, 0xF001);
  while (notices.body.size() + 2 * record.size() < 3800) notices.body += record;
  ASSERT_GE(front::CountFields(notices.body), 2);
  std::string stream;
  for (int i = 0; i < 200; i++) stream += front::DataFrame(notices, i % 2 == 1);
  // The write may fail part way: the session closes once released.
  f.front.Send(stream);

  ASSERT_TRUE(releasing.WaitFor("released", 1, 20000));
  f.api = nullptr;
  // The sessions go after the API thread has stopped.
  EXPECT_TRUE(f.front.WaitForClose(20000));
  EXPECT_TRUE(releasing.WaitFor("deleted", 1, 20000));
  EXPECT_EQ(releasing.late.load(), 0);
}

// A second Init starts nothing: the one API thread goes on serving the
// session, and Release ends it.
TEST_F(ApiEngineThreaded, ASecondInitOnlySaysSo) {
  ASSERT_TRUE(f.Connect());
  testing::internal::CaptureStdout();
  f.api->Init();
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Init has been called already"), std::string::npos) << said;
  for (unsigned i = 1; i <= 50; i++) f.front.SendPackage(SeriesPackage(1, i));
  EXPECT_TRUE(WaitForFile("DialogRsp.con", CountingBytes(0, 50)));
  EXPECT_EQ(f.front.Accepted(), 1);
  f.Release();
  EXPECT_TRUE(f.front.WaitForClose());
}

TEST_F(ApiEngineThreaded, RequestFlowsExistOnlyWithASession) {
  CSubmittingApi* api = CreateSubmitting();
  EXPECT_EQ(api->Submit(0x3002, false, 1), -1);
  ASSERT_TRUE(f.Start());

  EXPECT_EQ(api->Submit(0x3002, false, 7), 0);
  EXPECT_EQ(api->Submit(0x8000, true, -8), 0);
  ASSERT_TRUE(f.front.WaitForPackages(2));
  std::vector<front::TPackage> got = f.front.Packages();
  // The dialog flow goes out before the query flow in one pass.
  EXPECT_EQ(got[0].series, 1);
  EXPECT_EQ(got[0].number, 1u);
  EXPECT_EQ(got[0].tid, 0x3002u);
  EXPECT_EQ(got[0].requestId, 7u);
  EXPECT_EQ(got[0].chain, 'L');
  EXPECT_EQ(got[0].version, 0x14);
  EXPECT_EQ(got[1].series, 4);
  EXPECT_EQ(got[1].number, 1u);
  EXPECT_EQ(static_cast<int>(got[1].requestId), -8);

  f.front.Close();
  ASSERT_TRUE(f.spi.WaitFor("OnFrontDisconnected 4097"));
  // Between the loss and the next session nothing is accepted.
  ASSERT_TRUE(f.WaitForReconnect(2));
  f.front.ClearRecord();
  EXPECT_EQ(api->Submit(0x3002, false, 9), 0);
  ASSERT_TRUE(f.front.WaitForPackages(1));
  got = f.front.Packages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].number, 1u);  // numbered afresh in the new session
  EXPECT_EQ(got[0].requestId, 9u);
}

TEST_F(ApiEngineThreaded, RequestsMadeInTheDisconnectCallbackAreRefused) {
  class CRetryingSpi : public CRecordingSpi {
   public:
    CSubmittingApi* api = nullptr;
    void OnFrontDisconnected(int reason) override {
      int result = api->Submit(0x3002, false, 1);
      Record("OnFrontDisconnected " + std::to_string(reason) + " " + std::to_string(result));
    }
  } retrying;
  CSubmittingApi* api = CreateSubmitting();
  retrying.api = api;
  api->RegisterSpi(&retrying);
  api->Init();
  ASSERT_TRUE(f.front.WaitForFrames(1));
  f.front.Close();
  EXPECT_TRUE(retrying.WaitFor("OnFrontDisconnected 4097 -1"));
  // The callback object dies with the test: the API object goes first.
  f.Release();
}

time_t g_now = 1000;
time_t FixedClock() { return g_now; }

TEST_F(ApiEngineThreaded, QueryFlowControlRefusesWithMinusTwoAndMinusThree) {
  CSubmittingApi* api = CreateSubmitting();
  CQuarnQbncUserSubscriber::SetClock(&FixedClock);
  ASSERT_TRUE(f.Start());
  CQuarnQbncUserSubscriber* query = api->GetSubscriber(4);

  // One unanswered query at a time: the second waits for the first's last
  // response, or for it to be older than 30 seconds.
  query->SetQueryLimits(1, 100);
  EXPECT_EQ(api->Submit(0x8000, true, 1), 0);
  EXPECT_EQ(api->Submit(0x8000, true, 2), -2);
  // Dialog requests are not controlled.
  EXPECT_EQ(api->Submit(0x3002, false, 3), 0);
  // A response of several packages frees its query at its last only.
  f.front.SendPackage(SeriesPackage(4, 1, 0x8001, 'C'));
  ASSERT_TRUE(f.spi.WaitUntil([&] { return query->GetReceivedCount() == 1; }));
  EXPECT_EQ(api->Submit(0x8000, true, 11), -2);
  f.front.SendPackage(SeriesPackage(4, 2, 0x8001, 'L'));
  ASSERT_TRUE(f.spi.WaitUntil([&] { return query->GetReceivedCount() == 2; }));
  EXPECT_EQ(api->Submit(0x8000, true, 4), 0);
  // 30 seconds old is not yet older than 30 seconds.
  g_now += 30;
  EXPECT_EQ(api->Submit(0x8000, true, 10), -2);
  g_now += 1;
  EXPECT_EQ(api->Submit(0x8000, true, 5), 0);

  // Two queries a second.
  query->SetQueryLimits(100, 2);
  g_now += 1;
  EXPECT_EQ(api->Submit(0x8000, true, 6), 0);
  EXPECT_EQ(api->Submit(0x8000, true, 7), 0);
  EXPECT_EQ(api->Submit(0x8000, true, 8), -3);
  g_now += 1;
  EXPECT_EQ(api->Submit(0x8000, true, 9), 0);
  CQuarnQbncUserSubscriber::SetClock(nullptr);

  // A refused query sends nothing.
  ASSERT_TRUE(f.front.WaitForPackages(6));
  for (const auto& p : f.front.Packages()) {
    EXPECT_NE(p.requestId, 2u);
    EXPECT_NE(p.requestId, 8u);
    EXPECT_NE(p.requestId, 10u);
    EXPECT_NE(p.requestId, 11u);
  }
}

TEST_F(ApiEngineThreaded, CountingFilesFollowCountsTradingDaysAndRestarts) {
  f.Create();
  // A fresh directory: every file starts at phase 0, count 0, and the
  // trading day is day 0's text.
  EXPECT_EQ(f.ReadFile("DialogRsp.con"), CountingBytes(0, 0));
  EXPECT_EQ(f.ReadFile("QueryRsp.con"), CountingBytes(0, 0));
  EXPECT_EQ(f.ReadFile("TradingDay.con"), CountingBytes(0, 0));
  EXPECT_STREQ(f.api->GetTradingDay(), CDate::LongToDate(0));
  f.api->SubscribePrivateTopic(QUARN_RESUME_FROM_RECEIVED);
  EXPECT_EQ(f.ReadFile("Private.con"), CountingBytes(0, 0));
  ASSERT_TRUE(f.Start());

  for (unsigned i = 1; i <= 3; i++) f.front.SendPackage(SeriesPackage(1, i));
  for (unsigned i = 1; i <= 5; i++) f.front.SendPackage(SeriesPackage(2, i));
  f.front.SendPackage(SeriesPackage(4, 1));
  EXPECT_TRUE(WaitForFile("DialogRsp.con", CountingBytes(0, 3)));
  EXPECT_TRUE(WaitForFile("Private.con", CountingBytes(0, 5)));
  EXPECT_TRUE(WaitForFile("QueryRsp.con", CountingBytes(0, 1)));

  // A new trading day restarts the topic's count in the day's phase.
  unsigned day = CDate::DateToLong("20261215") & 0xFFFF;
  f.front.SendPackage(LoginResponse("20261215", 0));
  EXPECT_TRUE(WaitForFile("TradingDay.con", CountingBytes(day, 0)));
  EXPECT_TRUE(WaitForFile("Private.con", CountingBytes(day, 0)));
  EXPECT_EQ(f.ReadFile("DialogRsp.con"), CountingBytes(0, 3));
  f.front.SendPackage(SeriesPackage(2, 1));
  f.front.SendPackage(SeriesPackage(2, 2));
  EXPECT_TRUE(WaitForFile("Private.con", CountingBytes(day, 2)));

  // A failed login changes nothing.
  f.front.SendPackage(LoginResponse("20261216", 3));
  f.front.SendPackage(SeriesPackage(1, 4));
  EXPECT_TRUE(WaitForFile("DialogRsp.con", CountingBytes(0, 4)));

  // A new session restarts the response counts only.
  f.front.Close();
  ASSERT_TRUE(f.WaitForReconnect(2));
  // Read after a callback, which orders it after the API thread's write.
  EXPECT_STREQ(f.api->GetTradingDay(), "20261215");
  EXPECT_TRUE(WaitForFile("DialogRsp.con", CountingBytes(0, 0)));
  EXPECT_EQ(f.ReadFile("Private.con"), CountingBytes(day, 2));

  // A new process on the same prefix resumes the topic from its count.
  f.Release();
  f.Create();
  f.api->SubscribePrivateTopic(QUARN_RESUME_FROM_RECEIVED);
  EXPECT_STREQ(f.api->GetTradingDay(), "20261215");
  EXPECT_EQ(f.ReadFile("Private.con"), CountingBytes(day, 2));
  EXPECT_EQ(Impl(f.api)->GetSubscriber(2)->GetReceivedCount(), 2);
  ASSERT_TRUE(f.Start());
  f.front.SendPackage(SeriesPackage(2, 3));
  EXPECT_TRUE(WaitForFile("Private.con", CountingBytes(day, 3)));
}

// A negative count in a topic's file is named on standard error, and the
// topic starts again from its first package: it delivers instead of
// counting every package as a gap.
TEST_F(ApiEngineThreaded, ACorruptCountingFileIsNamedAndItsTopicStillDelivers) {
  {
    std::ofstream out(f.FilePath("Private.con"), std::ios::binary);
    out << CountingBytes(0x1234, 0xFFFFFFFB);
  }
  f.Create();
  testing::internal::CaptureStderr();
  f.api->SubscribePrivateTopic(QUARN_RESUME_FROM_RECEIVED);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find(f.FilePath("Private.con")), std::string::npos) << errors;
  EXPECT_EQ(Impl(f.api)->GetSubscriber(2)->GetReceivedCount(), 0);
  ASSERT_TRUE(f.Start());
  for (unsigned i = 1; i <= 3; i++) f.front.SendPackage(SeriesPackage(2, i));
  EXPECT_TRUE(WaitForFile("Private.con", CountingBytes(0x1234, 3)));
  EXPECT_EQ(f.spi.Count("OnFrontDisconnected 4097"), 0u);
}

TEST_F(ApiEngineThreaded, TopicGapEndsTheSessionAndDuplicatesAreDropped) {
  f.Create();
  f.api->SubscribePublicTopic(QUARN_RESUME_FROM_NOW);
  ASSERT_TRUE(f.Start());
  f.front.SendPackage(SeriesPackage(3, 1));
  f.front.SendPackage(SeriesPackage(3, 1));
  f.front.SendPackage(SeriesPackage(3, 2));
  EXPECT_TRUE(WaitForFile("Public.con", CountingBytes(0, 2)));
  f.front.SendPackage(SeriesPackage(3, 4));
  ASSERT_TRUE(f.spi.WaitFor("OnFrontDisconnected 4097"));
  EXPECT_EQ(f.ReadFile("Public.con"), CountingBytes(0, 2));
}

TEST_F(ApiEngineThreaded, DisseminationSetsTheCountsOfSubscribedSeries) {
  f.Create();
  f.api->SubscribePrivateTopic(QUARN_RESUME_FROM_START);
  CQBNCPackage buffer;
  buffer.ConstructAllocate(QBNC_PACKAGE_BUFFER_SIZE, 100);
  CQBNCPackage* package = &buffer;
  package->PreparePackage(0xF102, 'L', 20);
  CQBNDisseminationField record;
  record.SequenceSeries = 2;
  record.SequenceNo = 100;
  package->AddField(&CQBNDisseminationField::m_Describe, &record);
  record.SequenceSeries = 7;
  record.SequenceNo = 5;
  package->AddField(&CQBNDisseminationField::m_Describe, &record);
  Impl(f.api)->OnIntlRtnDissemination(package, 0);
  EXPECT_EQ(f.ReadFile("Private.con"), CountingBytes(0, 100));
  EXPECT_EQ(Impl(f.api)->GetSubscriber(7), nullptr);
}

TEST_F(ApiEngineThreaded, SubscribingAgainOnlyChangesTheResumeType) {
  f.Create();
  f.api->SubscribePrivateTopic(QUARN_RESUME_FROM_NOW);
  CQuarnQbncUserSubscriber* first = Impl(f.api)->GetSubscriber(2);
  f.api->SubscribePrivateTopic(QUARN_RESUME_FROM_START);
  EXPECT_EQ(Impl(f.api)->GetSubscriber(2), first);
  EXPECT_EQ(first->GetResumeType(), QUARN_RESUME_FROM_START);
  // A resume type the login could not send is refused.
  f.api->SubscribePublicTopic(static_cast<QUARN_TE_RESUME_TYPE>(5));
  EXPECT_EQ(Impl(f.api)->GetSubscriber(3), nullptr);
}

TEST_F(ApiEngineThreaded, HeartBeatWarningsReachTheCallbackObject) {
  f.Create();
  Impl(f.api)->OnSessionWarning(nullptr, 0x2101, 61);
  Impl(f.api)->OnSessionWarning(nullptr, 0x2102, 5);
  EXPECT_EQ(f.spi.Events(), std::vector<std::string>{"OnHeartBeatWarning 61"});
  // No callback object: no call.
  f.api->RegisterSpi(nullptr);
  Impl(f.api)->OnSessionWarning(nullptr, 0x2101, 62);
  EXPECT_EQ(f.spi.Events().size(), 1u);
}

TEST_F(ApiEngineThreaded, LumoUserInfoKeepsTenAndFifteenCharacters) {
  f.Create();
  CQuarnQbncLumoUserInfoField info;
  memset(&info, 'x', sizeof(info));
  info.LoginMode = '2';
  f.api->RegisterLumoUserInfo(&info);
  f.api->RegisterLumoUserInfo(nullptr);
  CQuarnQbncUserApiImpl* impl = Impl(f.api);
  ASSERT_EQ(impl->GetUserInfoLength(), 28);
  std::string bytes(impl->GetUserInfo(), 28);
  EXPECT_EQ(bytes, std::string(10, 'x') + std::string(1, '\0') + std::string(15, 'x') + std::string(1, '\0') + "2");
}

// Records where the routing hands each package, and the series' count at
// that moment.
class CRoutingApi : public CQuarnQbncUserApiImpl {
 public:
  explicit CRoutingApi(const std::string& flowPath)
      : CQuarnQbncUserApiImpl(flowPath.c_str(), new CSelectReactor, false, false) {}
  void HandleResponse(CQBNCPackage* package, unsigned short series) override {
    CQuarnQbncUserSubscriber* subscriber = GetSubscriber(series);
    char text[64];
    snprintf(text, sizeof(text), "%x %u %d", package->m_QBNCHeader.TransactionId, series,
             subscriber != nullptr ? subscriber->GetReceivedCount() : -1);
    spi->Record(text);
  }
  CRecordingSpi* spi = nullptr;
};

TEST_F(ApiEngineThreaded, RoutesPackagesBySeriesAndTransaction) {
  CRoutingApi* api = new CRoutingApi(f.FlowPath());
  api->spi = &f.spi;
  api->RegisterSpi(&f.spi);
  std::string location = f.front.Location();
  api->RegisterFront(&location[0]);
  f.api = api;
  ASSERT_TRUE(f.Start());

  f.front.SendPackage(SeriesPackage(1, 1, 0x4001));  // dialog: its subscriber, before counting
  f.front.SendPackage(SeriesPackage(1, 2, 0x4001));
  f.front.SendPackage(SeriesPackage(2, 9, 0xF001));  // topic not subscribed: as series 0
  front::TPackage depth = SeriesPackage(0, 0, 0xF101);
  depth.requestId = 0x12340005;  // the series rides in the request id
  f.front.SendPackage(depth);
  front::TPackage login = LoginResponse("20261215", 0);
  login.body = login.body.substr(0, login.body.size() - 4 - CQBNRspInfoField::m_Describe.StreamSize);
  f.front.SendPackage(login);                           // no response information: dropped
  f.front.SendPackage(SeriesPackage(0, 0, 0x3012));     // no multicast receiver: nothing
  f.front.SendPackage(LoginResponse("20261215", 0));    // routed after its bookkeeping
  f.front.SendPackage(SeriesPackage(4, 1, 0x8001));
  ASSERT_TRUE(f.spi.WaitFor("8001 4 0"));
  std::vector<std::string> events = f.spi.Events();
  events.erase(events.begin());  // OnFrontConnected
  EXPECT_EQ(events, (std::vector<std::string>{"4001 1 0", "4001 1 1", "f001 0 -1", "f101 5 -1", "3001 0 -1",
                                              "8001 4 0"}));
  EXPECT_STREQ(api->GetTradingDay(), "20261215");
}

TEST_F(ApiEngineThreaded, SubscriptionsGoOutAtOnceNinetyRecordsAPackage) {
  f.Create();
  std::vector<CQuarnQbncSpecificInstrumentField> instruments(91);
  for (size_t i = 0; i < instruments.size(); i++) {
    memset(&instruments[i], 'a' + static_cast<int>(i % 26), sizeof(instruments[i]));  // no terminators
  }
  EXPECT_EQ(f.api->SubscribeMarketData(instruments.data(), 91), -1);
  ASSERT_TRUE(f.Start());

  EXPECT_EQ(f.api->SubscribeMarketData(instruments.data(), 91), 0);
  ASSERT_TRUE(f.front.WaitForPackages(2));
  std::vector<front::TPackage> got = f.front.Packages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(front::CountFields(got[0].body), 90);
  EXPECT_EQ(front::CountFields(got[1].body), 1);
  for (const auto& p : got) {
    EXPECT_EQ(p.tid, 0x4401u);
    EXPECT_EQ(p.series, 0);
    EXPECT_EQ(p.requestId, 0u);
    EXPECT_EQ(p.chain, 'L');
  }
  // Each text keeps its capacity less one, then a terminator.
  std::string first = got[0].body.substr(0, 44);
  EXPECT_EQ(first, front::Be16(0x2441) + front::Be16(40) + std::string(30, 'a') + std::string(1, '\0') +
                       std::string(8, 'a') + std::string(1, '\0'));
  EXPECT_EQ(got[1].body.substr(4), std::string(30, 'a' + 90 % 26) + std::string(1, '\0') +
                                       std::string(8, 'a' + 90 % 26) + std::string(1, '\0'));

  // An empty list still sends one package; 53 exchanges fit one, 54 do not.
  f.front.ClearRecord();
  std::vector<CQuarnQbncExchangeField> exchanges(54);
  memset(exchanges.data(), 'x', exchanges.size() * sizeof(exchanges[0]));
  EXPECT_EQ(f.api->UnSubscribeForQuoteRsp(nullptr, 3), 0);
  EXPECT_EQ(f.api->SubscribeMarketDataByExchange(exchanges.data(), 53), 0);
  EXPECT_EQ(f.api->UnSubscribeMarketDataByExchange(exchanges.data(), 54), 0);
  ASSERT_TRUE(f.front.WaitForPackages(4));
  got = f.front.Packages();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].tid, 0x440bu);
  EXPECT_TRUE(got[0].body.empty());
  EXPECT_EQ(got[1].tid, 0x4405u);
  EXPECT_EQ(front::CountFields(got[1].body), 53);
  EXPECT_EQ(got[2].tid, 0x4407u);
  EXPECT_EQ(front::CountFields(got[2].body), 53);
  EXPECT_EQ(front::CountFields(got[3].body), 1);
  EXPECT_EQ(got[3].body.substr(4 + 9 + 61), "x");  // ExchangeProperty as it is
}

// A front that answers every connection with an error page and closes it
// (a load balancer with no server behind it): the application sees one
// connection every pass interval of five seconds, not a storm of them.
TEST(ApiEnginePacingThreaded, AFrontThatAnswersGarbageAndClosesIsConnectedOnceAPassInterval) {
  CDroppingFront dropping("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
  CApiFixture f;
  f.api = CQuarnQbncUserApi::CreateQbncUserApi(f.FlowPath().c_str(), false, false);
  f.api->RegisterSpi(&f.spi);
  std::string location = dropping.Location();
  f.api->RegisterFront(&location[0]);
  f.api->Init();
  ASSERT_TRUE(f.spi.WaitFor("OnFrontConnected"));
  std::this_thread::sleep_for(std::chrono::milliseconds(6000));
  EXPECT_LE(dropping.Accepted().size(), 2u);
  EXPECT_LE(f.spi.Count("OnFrontConnected"), 2u);
  EXPECT_GE(f.spi.Count("OnFrontDisconnected " + std::to_string(0x2003)), 1u);
}

// An application that seeded rand() for itself finds its sequence as it
// left it, after passes of the TCP connection and of the UDP receiver.
TEST(ApiEngineFrontOrderThreaded, TheApplicationsRandSequenceIsItsOwn) {
  CAppRand appRand(42);
  CDroppingFront dropping;
  CApiFixture f;
  f.api = ReconnectAtOnce(CQuarnQbncUserApi::CreateQbncUserApi(f.FlowPath().c_str(), true, false));
  f.api->RegisterSpi(&f.spi);
  std::string location = dropping.Location();
  f.api->RegisterFront(&location[0]);
  f.api->Init();
  ASSERT_TRUE(f.spi.WaitFor("OnFrontDisconnected " + std::to_string(0x1001), 3));
  f.Release();
  EXPECT_TRUE(appRand.GoesOn());
}

// The four registrations of a location: fronts and name servers, of the
// user API and of the trader API, which forwards to it.
enum TRegistration { kUserFront, kUserNameServer, kTraderFront, kTraderNameServer };
const char* const kRegistrationNames[] = {"user RegisterFront", "user RegisterNameServer", "trader RegisterFront",
                                          "trader RegisterNameServer"};

// Registers the location on a new object, never started, and releases it.
// The object's directory is gone before the registration: a process that
// stops in it leaves none behind, and the counting files stay open.
void Register(TRegistration registration, std::string location) {
  char* text = &location[0];
  if (registration == kUserFront || registration == kUserNameServer) {
    CQuarnQbncUserApi* api;
    {
      CTempDir directory;
      api = CQuarnQbncUserApi::CreateQbncUserApi(directory.Prefix().c_str(), false, false);
    }
    if (registration == kUserFront) api->RegisterFront(text);
    if (registration == kUserNameServer) api->RegisterNameServer(text);
    api->Release();
  } else {
    CQuarnQbncTraderApi* api;
    {
      CTempDir directory;
      api = CQuarnQbncTraderApi::CreateQbncTraderApi(directory.Prefix().c_str());
    }
    if (registration == kTraderFront) api->RegisterFront(text);
    if (registration == kTraderNameServer) api->RegisterNameServer(text);
    api->Release();
  }
}

// A scheme that no transport takes, case included, stops the process in
// the registration, with the line its first connect would have printed
// hours later. Each case runs the test program again: the table stays
// short and apart from the one below.
TEST(ApiEngineDeathTest, AnUnknownSchemeStopsTheProcessAtRegistration) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* const unknown = "RuntimeError:Unknown channel in CServiceName in line 80 of file network/NetworkFactory";
  const struct {
    TRegistration registration;
    const char* location;
    const char* message;
  } cases[] = {
      {kUserFront, "Tcp://127.0.0.1:17001", unknown},
      {kUserFront, "TCP://127.0.0.1:17001", unknown},
      {kUserFront, "foo://127.0.0.1:17001", unknown},
      {kUserFront, "udp://127.0.0.1:17001", unknown},
      {kUserNameServer, "Tcp://127.0.0.1:17001", unknown},
      {kUserNameServer, "TCP://127.0.0.1:17001", unknown},
      {kUserNameServer, "foo://127.0.0.1:17001", unknown},
      {kUserNameServer, "udp://127.0.0.1:17001", unknown},
      {kTraderFront, "TCP://127.0.0.1:17001", unknown},
      {kTraderNameServer, "udp://127.0.0.1:17001", unknown},
      // A location that does not parse stops in the parse, as before.
      {kUserFront, "foo:17001", "RuntimeError:Invalid location in line 44 of file network/ServiceName"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kRegistrationNames[c.registration]) + " " + c.location);
    EXPECT_EXIT(
        {
          fflush(stdout);
          dup2(STDERR_FILENO, STDOUT_FILENO);
          Register(c.registration, c.location);
        },
        testing::KilledBySignal(SIGABRT), c.message);
  }
}

// Every scheme a transport takes is registered without a word, in one
// child so that a wrong refusal shows its line.
TEST(ApiEngineDeathTest, EveryTransportsSchemeIsTakenAtRegistration) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* const taken[] = {
      "tcp://127.0.0.1:17001",
      "ssl://127.0.0.1:17001",
      "socks4://127.0.0.1:17001/127.0.0.1:1080",
      "socks4a://front.example:17001/bob@127.0.0.1:1080",
      "socks5://127.0.0.1:17001/u:p@127.0.0.1:1080",
      // The UDP transport's: a front of it never connects, but it was
      // never refused.
      "udpp://127.0.0.1:17001",
  };
  EXPECT_EXIT(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        for (TRegistration registration : {kUserFront, kUserNameServer, kTraderFront, kTraderNameServer}) {
          for (const char* location : taken) Register(registration, location);
        }
        fprintf(stderr, "all taken\n");
        exit(0);
      },
      testing::ExitedWithCode(0), "all taken");
}

TEST(ApiEngine, VersionNeedsNoObject) { EXPECT_STREQ(CQuarnQbncUserApi::GetApiVersion(), "20160812.13:00:00"); }

}  // namespace
