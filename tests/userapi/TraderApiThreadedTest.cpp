// The trader interface on a real user API object against the fronts: the
// demo session, every trader callback made from its user callback, the
// user events it has no callback for, Release from inside a callback and a
// callback object replaced while callbacks arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "QuarnQbncTraderApi.h"
#include "qbndata/QbnData.h"
#include "support/DemoFront.h"
#include "support/JoinRelease.h"
#include "support/PollUntil.h"
#include "support/TestFront.h"
#include "userapi/ApiOnFront.h"
#include "userapi/DemoSession.h"
#include "userapi/DialogRecords.h"
#include "userapi/QuarnQbncTraderApiImpl.h"
#include "userapi/QuarnQbncUserApiImpl.h"
#include "userapi/ResponseCases.h"
#include "userapi/TraderSlotSpi.h"

using namespace ZVKGlobal;

namespace {

using demosession::Find;
using demosession::RecordOf;
using dialogrecords::FieldOf;
using dialogrecords::RecordStream;
using dialogrecords::Reencoded;
using dialogrecords::RspInfoField;

// Trader callback slots, as the trader interface is published.
enum {
  // Only the slots these tests name are listed. Each value must equal the slot number
  // CTraderSlotSpi records for that callback and the row of kTraderCases with the same name.
  kOnFrontConnected = 0,
  kOnFrontDisconnected = 1,
  kOnHeartBeatWarning = 2,
  kOnRspAuthenticate = 3,
  kOnRspUserLogin = 4,
  kOnRspOrderInsert = 8,
  kOnRspQryOrder = 12,
  kOnRspQryInstrument = 22,
  kOnRspError = 33,
  kOnRtnOrder = 34
};

// Linear search of kResponseCases for the first row with this TID. It returns nullptr when no row
// matches, which the callback test turns into an assertion failure.
const TResponseCase* CaseOf(unsigned int tid) {
  for (const TResponseCase& c : kResponseCases)
    if (c.tid == tid) return &c;
  return nullptr;
}

// A facade that says when it is freed.
class CWatchedFacade : public CQbncTraderApiImpl {
 public:
  // The freed flag is not owned. It must outlive the facade, and the release test passes an atomic
  // on its own stack.
  CWatchedFacade(CQuarnQbncUserApi* userApi, std::atomic<bool>* freed) : CQbncTraderApiImpl(userApi), m_pFreed(freed) {}
  // The flag is atomic because the test polls it from its own thread while the facade is destroyed
  // on another.
  ~CWatchedFacade() override { m_pFreed->store(true); }

 private:
  std::atomic<bool>* m_pFreed;
};

class TraderApiThreaded : public ::testing::Test {
 protected:
  // TearDown releases only what the fixture still owns. Tests that release the API themselves set
  // m_pApi to nullptr first, so it is not released twice.
  void TearDown() override {
    if (m_pApi != nullptr) m_pApi->Release();
  }

  // Must run before Start, User or any use of m_pApi. The API's files go under the temporary
  // directory's prefix.
  void Create() { m_pApi = CQuarnQbncTraderApi::CreateQbncTraderApi(m_dir.Prefix().c_str()); }

  // Registers the callback object, when there is one, and the front, and
  // starts; until the front holds the connection (it has the session's
  // first frame) and, with a callback object, OnFrontConnected has come.
  template <class TFront>
  void Start(TFront& front, CTraderSlotSpi* spi) {
    // The callback object is registered before Init, because callbacks that arrive with no object
    // registered are dropped. Registering later could lose the OnFrontConnected that Start waits
    // for.
    if (spi != nullptr) m_pApi->RegisterSpi(spi);
    std::string location = front.Location();
    // RegisterFront takes a non-const char*, so the location is copied into a local string and
    // that buffer is passed.
    m_pApi->RegisterFront(&location[0]);
    m_pApi->Init();
    // A fatal assertion here returns only from Start, not from the calling test. The test then
    // carries on after a failed start.
    ASSERT_TRUE(front.WaitForFrames(1));
    if (spi != nullptr) {
      ASSERT_TRUE(spi->WaitForCall(kOnFrontConnected));
    }
  }

  CQuarnQbncUserApiImpl* User() {
    // Unchecked static casts. They are valid only while m_pApi is a CQbncTraderApiImpl whose user
    // API is a CQuarnQbncUserApiImpl.
    return static_cast<CQuarnQbncUserApiImpl*>(static_cast<CQbncTraderApiImpl*>(m_pApi)->GetUserApi());
  }

  // A package of the dialog series, numbered in turn.
  void SendDialog(unsigned int tid, const std::string& body, char chain, int requestId) {
    // Pre-increment numbers the first package 1, and the count runs on through the whole test.
    // Packages always go to m_front, never to a demo front.
    ASSERT_TRUE(m_front.SendPackage(dialogrecords::DialogPackage(++m_nDialogNumber, tid, body, chain, requestId)));
  }

  // An error response with this request id, and the wait for it on spi:
  // everything sent before it has been dispatched.
  void Drain(CTraderSlotSpi& spi, int requestId) {
    // 0x0001 is the TID kTraderCases gives OnRspError. With an empty body there is no response
    // information, which is why the callback test expects hasRspInfo false for this call.
    SendDialog(0x0001, std::string(), 'L', requestId);
    ASSERT_TRUE(spi.WaitForCall(kOnRspError, requestId));
  }

  requesttests::CTempDirectory m_dir;
  // The front every test except the demo session connects to, and the only one SendDialog writes
  // to.
  CTestFront m_front;
  CTraderSlotSpi m_spi;
  CQuarnQbncTraderApi* m_pApi = nullptr;
  // Last dialog number used; 0 before any package is sent.
  uint32_t m_nDialogNumber = 0;
};

// The four requests go in turn with request ids 1 to 4, and each waits for its own response before
// the next is sent.
TEST_F(TraderApiThreaded, RunsTheDemoSession) {
  CDemoFront demo;
  Create();
  Start(demo.Front(), &m_spi);

  CQuarnQbncReqAuthenticateField authenticate = demosession::AuthenticateRequest("sample", "QBNCDEMOAUTHCODE");
  ASSERT_EQ(m_pApi->ReqAuthenticate(&authenticate, 1), 0);
  ASSERT_TRUE(m_spi.WaitForCall(kOnRspAuthenticate, 1));
  // Calls returns a vector held here by value. Pointers from Find point into it and are used only
  // before calls is reassigned after the next wait.
  std::vector<TSpiCall> calls = m_spi.Calls();
  const TSpiCall* authenticated = Find(calls, kOnRspAuthenticate);
  ASSERT_TRUE(authenticated->hasRspInfo);
  EXPECT_EQ(authenticated->errorId, 0) << authenticated->errorMsg;

  CQuarnQbncReqUserLoginField login = demosession::LoginRequest();
  ASSERT_EQ(m_pApi->ReqUserLogin(&login, 2), 0);
  ASSERT_TRUE(m_spi.WaitForCall(kOnRspUserLogin, 2));
  calls = m_spi.Calls();
  const TSpiCall* loggedIn = Find(calls, kOnRspUserLogin);
  ASSERT_TRUE(loggedIn->hasRecord);
  EXPECT_EQ(loggedIn->errorId, 0) << loggedIn->errorMsg;
  EXPECT_STREQ(RecordOf<CQuarnQbncRspUserLoginField>(*loggedIn).TradingDay, "20261215");
  // The API's trading day must equal the one in the login response record.
  EXPECT_STREQ(m_pApi->GetTradingDay(), "20261215");

  CQuarnQbncQryInstrumentField query;
  memset(&query, 0, sizeof(query));
  ASSERT_EQ(m_pApi->ReqQryInstrument(&query, 3), 0);
  // The index is 0-based, so 1 waits for the second OnRspQryInstrument call, the one the checks
  // below read.
  ASSERT_TRUE(demosession::WaitForNth(m_spi, kOnRspQryInstrument, 1));
  calls = m_spi.Calls();
  EXPECT_STREQ(RecordOf<CQuarnQbncInstrumentField>(*Find(calls, kOnRspQryInstrument, 0)).InstrumentID, "qb2701");
  const TSpiCall* second = Find(calls, kOnRspQryInstrument, 1);
  EXPECT_STREQ(RecordOf<CQuarnQbncInstrumentField>(*second).InstrumentID, "qb2703");
  // Only the second instrument record is marked last, and it carries request id 3.
  EXPECT_TRUE(second->isLast);
  EXPECT_EQ(second->requestId, 3);

  CQuarnQbncInputOrderField order = demosession::OrderRequest();
  ASSERT_EQ(m_pApi->ReqOrderInsert(&order, 4), 0);
  // The order response and the order notice may arrive in either order, so the wait is on a
  // predicate that needs both.
  ASSERT_TRUE(m_spi.WaitFor([](const std::vector<TSpiCall>& all) {
    return Find(all, kOnRspOrderInsert) != nullptr && Find(all, kOnRtnOrder) != nullptr;
  }));
  calls = m_spi.Calls();
  const TSpiCall* response = Find(calls, kOnRspOrderInsert);
  EXPECT_EQ(response->requestId, 4);
  EXPECT_STREQ(RecordOf<CQuarnQbncInputOrderField>(*response).OrderRef, "7");
  CQuarnQbncOrderField notice = RecordOf<CQuarnQbncOrderField>(*Find(calls, kOnRtnOrder));
  EXPECT_STREQ(notice.InstrumentID, "qb2701");
  EXPECT_EQ(notice.VolumeTotalOriginal, 2);
}

// Each trader callback with the TID of the package that makes its user
// callback; 0 for the session's own events.
struct TTraderCase {
  // Equal to the row's index in kTraderCases. The callback test indexes kTraderCases by slot to
  // name a failing call.
  int slot;
  const char* name;
  // Zero marks the three callbacks fed by session events rather than by a package, and the loop
  // skips those rows.
  unsigned int tid;
};

// Forty-three rows, slots 0 to 42 in order. The callback test asserts this count and uses 43 again
// for its reached table.
const TTraderCase kTraderCases[] = {
    {0, "OnFrontConnected", 0},
    {1, "OnFrontDisconnected", 0},
    {2, "OnHeartBeatWarning", 0},
    {3, "OnRspAuthenticate", 0x3011},
    {4, "OnRspUserLogin", 0x3001},
    {5, "OnRspUserLogout", 0x3003},
    {6, "OnRspUserPasswordUpdate", 0x300B},
    {7, "OnRspTradingAccountPasswordUpdate", 0x300F},
    {8, "OnRspOrderInsert", 0x4001},
    {9, "OnRspOrderAction", 0x4007},
    {10, "OnRspQueryMaxOrderVolume", 0x4012},
    {11, "OnRspInvestorSettlementInfoConfirm", 0x4014},
    {12, "OnRspQryOrder", 0x8001},
    {13, "OnRspQryTrade", 0x8003},
    {14, "OnRspQryInvestorPosition", 0x8005},
    {15, "OnRspQryTradingAccount", 0x8007},
    {16, "OnRspQryInvestor", 0x8009},
    {17, "OnRspQryTradingCode", 0x800B},
    {18, "OnRspQryInstrumentMarginRate", 0x800F},
    {19, "OnRspQryInstrumentCommissionRate", 0x8011},
    {20, "OnRspQryExchange", 0x802B},
    {21, "OnRspQryProduct", 0x802D},
    {22, "OnRspQryInstrument", 0x802F},
    {23, "OnRspQryDepthMarketData", 0x8031},
    {24, "OnRspQryInvestorSettlementInfo", 0x803D},
    {25, "OnRspQryInvestorPositionDetail", 0x8051},
    {26, "OnRspQryNotice", 0x8055},
    {27, "OnRspQryInvestorSettlementInfoConfirm", 0x8057},
    {28, "OnRspQryInvestorPositionCombineDetail", 0x8068},
    {29, "OnRspQryInvestorProductGroupMargin", 0x8082},
    {30, "OnRspQryExchangeMarginRate", 0x8084},
    {31, "OnRspQryExchangeRate", 0x8088},
    {32, "OnRspQryBaseCurrencyAccount", 0x8301},
    {33, "OnRspError", 0x0001},
    {34, "OnRtnOrder", 0xF001},
    {35, "OnRtnTrade", 0xF002},
    {36, "OnErrRtnOrderInsert", 0xF003},
    {37, "OnErrRtnOrderAction", 0xF004},
    {38, "OnRtnInstrumentStatus", 0xF104},
    {39, "OnRtnTradingNotice", 0xF009},
    {40, "OnRtnErrorConditionalOrder", 0xF00A},
    {41, "OnRspQryTradingNotice", 0x8109},
    {42, "OnRspQryBrokerTradingParams", 0x810A},
};

// One call the callback test expects, compared field by field against the call recorded at the
// same position.
struct TExpected {
  int slot;
  const CFieldDescribe* describe;  // null: no record
  // Encoded record from RecordStream, compared with the recorded struct re-encoded by Reencoded.
  std::string stream;
  bool hasRspInfo;
  int errorId;
  int requestId;
  bool isLast;
  // Checked only for the heartbeat warning (exactly 61) and the disconnect (nonzero).
  int argument;
};

// The trader interface has no market-data callbacks: its user object
// receives no UDP or multicast market data.
TEST_F(TraderApiThreaded, ItsUserObjectMakesNoMarketDataReceiver) {
  Create();
  Start(m_front, &m_spi);
  EXPECT_EQ(User()->GetUdpMDUserApi(), nullptr);
  EXPECT_EQ(User()->GetMulticastMDUserApi(), nullptr);
}

TEST_F(TraderApiThreaded, EveryTraderCallbackComesFromItsUserCallback) {
  // Catches a row added or removed without updating the 43 used for the reached table below.
  ASSERT_EQ(sizeof(kTraderCases) / sizeof(kTraderCases[0]), 43u);
  Create();
  Start(m_front, &m_spi);
  std::vector<TExpected> expected;
  expected.push_back({kOnFrontConnected, nullptr, "", false, 0, 0, false, 0});
  // Counts rows from 1, before any skip. The login row is the fifth, so it is sent with requestId
  // 105 and errorId 1005.
  int index = 0;
  for (const TTraderCase& c : kTraderCases) {
    index++;
    if (c.tid == 0) continue;
    SCOPED_TRACE(c.name);
    int requestId = 100 + index;
    int errorId = 1000 + index;
    std::string body = RspInfoField(errorId, c.name);
    // The authenticate TID is handled apart and never looked up in kResponseCases. Its body is
    // response information only.
    if (c.tid == 0x3011) {
      // Response information alone: the one call with a null record.
      SendDialog(c.tid, body, 'L', requestId);
      expected.push_back({c.slot, nullptr, "", true, errorId, requestId, true, 0});
      continue;
    }
    const TResponseCase* response = CaseOf(c.tid);
    ASSERT_NE(response, nullptr);
    // Ensures kResponseCases maps this TID to the same callback the row names.
    ASSERT_STREQ(response->callback, c.name);
    // Error-response shapes carry no record, so their body is response information alone.
    const CFieldDescribe* describe =
        response->shape == SHAPE_ERROR_RESPONSE ? nullptr : FindFieldDescribe(response->fieldId);
    // The row index seeds the record, so each callback gets different field values.
    std::string stream = describe != nullptr ? RecordStream(describe, index) : std::string();
    if (describe != nullptr) body += FieldOf(describe, stream);
    SendDialog(c.tid, body, 'L', requestId);
    switch (response->shape) {
      case SHAPE_RESPONSE:
        expected.push_back({c.slot, describe, stream, true, errorId, requestId, true, 0});
        break;
      // Notices report neither the response information nor the request id that were sent, and
      // isLast is false.
      case SHAPE_NOTICE:
        expected.push_back({c.slot, describe, stream, false, 0, 0, false, 0});
        break;
      // Error notices keep the error id but drop the request id.
      case SHAPE_ERROR_NOTICE:
        expected.push_back({c.slot, describe, stream, true, errorId, 0, false, 0});
        break;
      case SHAPE_ERROR_RESPONSE:
        expected.push_back({c.slot, nullptr, "", true, errorId, requestId, true, 0});
        break;
    }
  }
  // Its call is expected next in order, and waiting for it means every package above has been
  // dispatched.
  Drain(m_spi, -7);
  expected.push_back({kOnRspError, nullptr, "", false, 0, -7, true, 0});

  // The heartbeat warning comes from the session, after 60 silent seconds;
  // the engine's entry for it stands in.
  User()->OnSessionWarning(nullptr, EVENT_HEARTBEAT_WARNING, 61);
  expected.push_back({kOnHeartBeatWarning, nullptr, "", false, 0, 0, false, 61});
  // Closing the front makes the disconnect that OnFrontDisconnected reports; its reason is only
  // checked to be nonzero.
  m_front.Close();
  ASSERT_TRUE(m_spi.WaitForCall(kOnFrontDisconnected));
  expected.push_back({kOnFrontDisconnected, nullptr, "", false, 0, 0, false, 0});

  std::vector<TSpiCall> calls = m_spi.Calls();
  // Only the first expected.size() calls are compared, position by position, so dispatch must keep
  // sending order.
  ASSERT_GE(calls.size(), expected.size());
  // Marks each slot seen, so the final loop proves all 43 callbacks were reached at least once.
  std::vector<bool> reached(43, false);
  for (size_t i = 0; i < expected.size(); i++) {
    const TExpected& e = expected[i];
    const TSpiCall& got = calls[i];
    SCOPED_TRACE(std::string(kTraderCases[e.slot].name) + " call " + std::to_string(i));
    ASSERT_EQ(got.slot, e.slot);
    reached[static_cast<size_t>(e.slot)] = true;
    ASSERT_EQ(got.hasRecord, e.describe != nullptr);
    if (e.describe != nullptr) {
      // A matching size shows the callback got the struct type the field description declares.
      ASSERT_EQ(got.record.size(), static_cast<size_t>(e.describe->StructSize));
      EXPECT_EQ(Reencoded(e.describe, got), e.stream);
    }
    EXPECT_EQ(got.hasRspInfo, e.hasRspInfo);
    if (e.hasRspInfo) {
      EXPECT_EQ(got.errorId, e.errorId);
    }
    EXPECT_EQ(got.requestId, e.requestId);
    EXPECT_EQ(got.isLast, e.isLast);
    if (e.slot == kOnHeartBeatWarning) {
      EXPECT_EQ(got.argument, 61);
    }
    if (e.slot == kOnFrontDisconnected) {
      EXPECT_NE(got.argument, 0);
    }
  }
  for (int slot = 0; slot < 43; slot++) EXPECT_TRUE(reached[static_cast<size_t>(slot)]) << kTraderCases[slot].name;
}

// Matches by name against kTraderCases, not by TID.
bool IsTraderCallback(const char* name) {
  for (const TTraderCase& c : kTraderCases)
    if (strcmp(c.name, name) == 0) return true;
  return false;
}

TEST_F(TraderApiThreaded, UserEventsWithoutATraderCallbackReachNothing) {
  Create();
  // Before RegisterSpi even the trader's own events are dropped, though
  // the user object has the facade as its callback object all along.
  Start(m_front, nullptr);
  User()->OnSessionWarning(nullptr, EVENT_HEARTBEAT_WARNING, 61);
  const CFieldDescribe* order = &CQBNOrderField::m_Describe;
  // An order notice sent before any callback object is registered.
  SendDialog(0xF001, FieldOf(order, RecordStream(order, 1)), 'L', 0);
  // Subscriber 1's count shows the user object took the notice. Waiting for it keeps the notice
  // from reaching m_spi once it is registered below.
  ASSERT_TRUE(PollUntil([&] { return User()->GetSubscriber(1)->GetReceivedCount() == 1; }));
  m_pApi->RegisterSpi(&m_spi);

  // Every response and notice the trader has no callback for, each with
  // response information and a record.
  int sent = 0;
  for (const TResponseCase& c : kResponseCases) {
    // Only response cases whose callback name has no trader row are sent.
    if (IsTraderCallback(c.callback)) continue;
    SCOPED_TRACE(c.callback);
    const CFieldDescribe* describe = FindFieldDescribe(c.fieldId);
    ASSERT_NE(describe, nullptr);
    // Each carries error id 5 and request id 40 plus its position.
    SendDialog(c.tid, RspInfoField(5, c.callback) + FieldOf(describe, RecordStream(describe, sent)), 'L', 40 + sent);
    sent++;
  }
  // Guards against the filter above skipping nearly every case.
  EXPECT_GT(sent, 200);
  Drain(m_spi, -3);
  std::vector<TSpiCall> calls = m_spi.Calls();
  // Only the drain's error response may be recorded. Neither the early heartbeat and notice nor
  // any package from the loop may show.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].requestId, -3);
}

TEST_F(TraderApiThreaded, ReleaseInsideACallbackFreesTheFacadeOnlyAfterTheApiThreadLeftIt) {
  std::atomic<bool> freed(false);
  // The facade is built directly, so its destruction can be watched through freed.
  m_pApi = new CWatchedFacade(CQuarnQbncUserApi::CreateQbncUserApi(m_dir.Prefix().c_str(), false, false), &freed);
  // Kept for the callback, because m_pApi is cleared below.
  CQuarnQbncTraderApi* api = m_pApi;
  // Starts true, so the check fails if the callback never calls Release.
  bool freedWhenReleaseReturned = true;
  m_spi.onCall = [&](const TSpiCall& call) {
    if (call.slot != kOnRspQryOrder) return;
    api->Release();
    // Read inside the callback, right after Release returns, while the API thread is still in the
    // facade.
    freedWhenReleaseReturned = freed.load();
  };
  Start(m_front, &m_spi);
  // Cleared so TearDown does not release the facade a second time.
  m_pApi = nullptr;  // released by the callback

  // Two records in one package: the second is dispatched after Release
  // has returned, into the facade, and must reach nobody.
  const CFieldDescribe* order = &CQBNOrderField::m_Describe;
  // Request id 9. The first record's callback releases the facade; the second record is dispatched
  // afterwards.
  SendDialog(0x8001, RspInfoField(0, "") + FieldOf(order, RecordStream(order, 1)) + FieldOf(order, RecordStream(order, 2)),
             'L', 9);
  // The facade is freed only after the callback has returned.
  ASSERT_TRUE(PollUntil([&] { return freed.load(); }));
  EXPECT_FALSE(freedWhenReleaseReturned);
  std::vector<TSpiCall> calls = m_spi.Calls();
  // calls[0] is OnFrontConnected and calls[1] the first record, not last. A third call would be
  // the second record reaching the released callback object.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].slot, kOnRspQryOrder);
  EXPECT_FALSE(calls[1].isLast);
  // The session ended with the user object.
  EXPECT_TRUE(m_front.WaitForClose());
}

// Two threads wait in the facade's Join while another thread, or the
// trader callback of the connection, releases it: every Join returns 1 and
// the release returns, round after round.
TEST_F(TraderApiThreaded, JoinReturnsWhenAnotherThreadOrACallbackReleases) {
  for (bool fromCallback : {false, true}) {
    for (int round = 0; round < 20; round++) {
      SCOPED_TRACE(std::string(fromCallback ? "callback" : "thread") + " round " + std::to_string(round));
      // Made fresh each round and kept out of m_pApi, so TearDown never touches it.
      CQuarnQbncTraderApi* api = CQuarnQbncTraderApi::CreateQbncTraderApi(m_dir.Prefix().c_str());
      CQuarnQbncUserApiImplBase* user =
          static_cast<CQuarnQbncUserApiImplBase*>(static_cast<CQbncTraderApiImpl*>(api)->GetUserApi());
      // Number of threads now blocked in the facade's Join.
      std::function<int()> waiting = [user] { return user->GetJoinWaiters(); };
      CTraderSlotSpi spi;
      std::atomic<bool> released(false);
      if (fromCallback) {
        spi.onCall = [&](const TSpiCall& call) {
          // The exchange lets only the first OnFrontConnected release, even if the callback comes
          // again.
          if (call.slot != kOnFrontConnected || released.exchange(true)) return;
          // Release starts only once both joiners are blocked, so it must wake them.
          EXPECT_TRUE(PollUntil([&] { return waiting() >= 2; }));
          api->Release();
        };
      }
      api->RegisterSpi(&spi);
      std::string location = m_front.Location();
      api->RegisterFront(&location[0]);
      api->Init();
      std::vector<int> results;
      std::function<void()> release;
      // Left empty in callback mode, where the connection callback releases.
      if (!fromCallback) release = [api] { api->Release(); };
      ASSERT_TRUE(JoinWhileReleased(2, [api] { return api->Join(); }, waiting, release, &results));
      // Each of the two Join calls returned 1.
      EXPECT_EQ(results, (std::vector<int>{1, 1}));
    }
  }
}

TEST_F(TraderApiThreaded, TheCallbackObjectMayBeReplacedWhileCallbacksArrive) {
  CTraderSlotSpi other;
  Create();
  Start(m_front, &m_spi);
  std::atomic<bool> stop(false);
  std::thread switcher([&] {
    // Cycles through m_spi, the other object and none, so some notices arrive with no callback
    // object registered.
    CQuarnQbncTraderSpi* choices[] = {&m_spi, &other, nullptr};
    // Re-registers as fast as it can until the main thread stops it.
    for (unsigned i = 0; !stop.load(); i++) m_pApi->RegisterSpi(choices[i % 3]);
  });
  const CFieldDescribe* order = &CQBNOrderField::m_Describe;
  const int kNotices = 300;
  for (int i = 0; i < kNotices; i++) SendDialog(0xF001, FieldOf(order, RecordStream(order, i)), 'L', 0);
  // Subscriber 1's count shows all 300 notices reached the user object, whichever callback object
  // was set.
  ASSERT_TRUE(PollUntil([&] { return User()->GetSubscriber(1)->GetReceivedCount() == kNotices; }));
  stop.store(true);
  switcher.join();
  // Registered again after the switcher has joined, so the drain's response reaches m_spi.
  m_pApi->RegisterSpi(&m_spi);
  Drain(m_spi, -5);

  // Each notice went to the object registered at that moment, or nowhere.
  int notices = 0;
  for (CTraderSlotSpi* spi : {&m_spi, &other}) {
    for (const TSpiCall& call : spi->Calls()) {
      if (call.slot == kOnRtnOrder) {
        notices++;
      } else {
        // Besides notices, only m_spi's first OnFrontConnected and the drain response may appear.
        EXPECT_TRUE(call.slot == kOnFrontConnected || (call.slot == kOnRspError && call.requestId == -5));
      }
    }
  }
  // At most 300 in all: notices dispatched with no object registered are lost, and none may be
  // recorded twice.
  EXPECT_LE(notices, kNotices);
}

}  // namespace
