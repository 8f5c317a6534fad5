// The demo front through a real API object where the documentation leans
// on it behaving like a front server: a flow path kept from one trading day to
// the next, or from one run of the front to the next, resumes the private
// topic without a gap; requests before a login, after a failed one, after a
// logout and on a new connection are refused as not logged in; a logout is
// answered, so an application that releases from OnRspUserLogout while its
// main thread waits in Join comes to its end; users are kept apart, a
// session's order references name one order each and an empty one none,
// queries and subscriptions answer what they name; a request without its
// record, sent on a raw connection, is answered with an error; a session
// without the private topic gets its own notices outside any series; and
// notices waiting for sessions that do not read cost the front no copies.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ios>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "qbndata/QbnData.h"
#include "support/AuthAnswer.h"
#include "support/DemoFront.h"
#include "support/FrontRecords.h"
#include "support/JoinRelease.h"
#include "support/Loopback.h"
#include "support/PollUntil.h"
#include "support/ReconnectAtOnce.h"
#include "support/TempDir.h"
#include "userapi/DemoSession.h"
#include "userapi/QbncResponseTable.h"
#include "userapi/QuarnQbncUserApiImpl.h"
#include "userapi/SlotSpi.h"

using namespace ZVKGlobal;

namespace {

using demosession::Find;
using demosession::RecordOf;

// The record each callback takes, in slot order; empty for none.
constexpr std::string_view kCallbackRecords[] = {
#define QBNC_SPI_PLAIN(name, parameters, arguments) "",
#define QBNC_SPI_RSP(name, record) #record,
#define QBNC_SPI_RTN(name, record) #record,
#define QBNC_SPI_ERRRTN(name, record) #record,
#define QBNC_SPI_ERROR(name) "",
#include "userapi/QbncCallbacks.def"
#undef QBNC_SPI_PLAIN
#undef QBNC_SPI_RSP
#undef QBNC_SPI_RTN
#undef QBNC_SPI_ERRRTN
#undef QBNC_SPI_ERROR
};

// The slot of OnRtnDepthMarketData that takes depth records: the name is
// overloaded (complete-depth records have one of their own), so it names no
// single slot.
constexpr int DepthSlot() {
  for (int i = 0; i < g_nQbncCallbackCount; i++) {
    if (g_QbncCallbackNames[i] == "OnRtnDepthMarketData" && kCallbackRecords[i] == "DepthMarketData") return i;
  }
  return -1;
}
constexpr int kDepthSlot = DepthSlot();
static_assert(kDepthSlot >= 0, "no depth record callback");

// An API object on a flow path against a front.
struct TClient {
  TClient(const std::string& flowPath, const std::string& location) {
    api = ReconnectAtOnce(CQuarnQbncUserApi::CreateQbncUserApi(flowPath.c_str(), false, false));
    api->RegisterSpi(&spi);
    std::string text = location;
    api->RegisterFront(&text[0]);
  }
  ~TClient() { api->Release(); }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;

  CSlotSpi spi;
  CQuarnQbncUserApi* api = nullptr;
};

struct TFrontOfItsOwn {
  explicit TFrontOfItsOwn(const std::string& tradingDay) : front("QBNCDEMOAUTHCODE", tradingDay) {}
  CDemoFront front;
};

// An API object against a demo front of its own; the object goes before
// the front.
struct TSession : TFrontOfItsOwn, TClient {
  TSession(const std::string& flowPath, const std::string& tradingDay)
      : TFrontOfItsOwn(tradingDay), TClient(flowPath, front.Location()) {}
};

// The call of the callback with that request id; null when there is none.
const TSpiCall* Reply(const std::vector<TSpiCall>& calls, const char* callback, int requestId) {
  for (const TSpiCall& call : calls) {
    if (call.slot == QbncCallbackSlot(callback) && call.requestId == requestId) return &call;
  }
  return nullptr;
}

void Start(TClient& session) {
  session.api->Init();
  ASSERT_TRUE(session.spi.WaitForCall(QbncCallbackSlot("OnFrontConnected")));
}

// Waits for the callback's answer to the request, which must carry errorId.
void ExpectAnswer(TClient& session, const char* callback, int requestId, int errorId) {
  ASSERT_TRUE(session.spi.WaitForCall(QbncCallbackSlot(callback), requestId));
  std::vector<TSpiCall> calls = session.spi.Calls();
  const TSpiCall* result = Reply(calls, callback, requestId);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->errorId, errorId) << result->errorMsg;
}

// Authenticates with the code; the front's result must be errorId.
void Authenticate(TClient& session, const char* code, int requestId, int errorId) {
  CQuarnQbncReqAuthenticateField request = demosession::AuthenticateRequest("demofront", code);
  ASSERT_EQ(session.api->ReqAuthenticate(&request, requestId), 0);
  ExpectAnswer(session, "OnRspAuthenticate", requestId, errorId);
}

void LogIn(TClient& session, int requestId, int errorId) {
  CQuarnQbncReqUserLoginField request = demosession::LoginRequest();
  ASSERT_EQ(session.api->ReqUserLogin(&request, requestId), 0);
  ExpectAnswer(session, "OnRspUserLogin", requestId, errorId);
}

CQuarnQbncUserLogoutField LogoutRequest() {
  CQuarnQbncUserLogoutField logout;
  memset(&logout, 0, sizeof(logout));
  demosession::Text(logout.BrokerID, "9999");
  demosession::Text(logout.UserID, "demo");
  return logout;
}

// The trading day and the private topic's resume point the last login the
// front received carried; -2 for a resume point it did not carry.
void LastLogin(CDemoFront& front, std::string* tradingDay, long long* resume) {
  tradingDay->clear();
  *resume = -2;
  for (const front::TPackage& package : front.Front().Packages()) {
    if (package.tid != CDemoFront::TID_REQ_USER_LOGIN) continue;
    CQBNReqUserLoginField login;
    ASSERT_TRUE(front::Decode(package.body, &login));
    *tradingDay = std::string(login.TradingDay, strnlen(login.TradingDay, sizeof(login.TradingDay)));
    *resume = -2;
    for (const CQBNDisseminationField& point : front::DecodeAll<CQBNDisseminationField>(package.body)) {
      if (point.SequenceSeries == 2) *resume = point.SequenceNo;
    }
  }
}

// A flow path kept from day to day, as an application keeps it: each
// session subscribes the private topic from what it has received, and its
// order notice comes on that topic. The count the library brings from the
// old day belongs to that day; a front that numbered the new day's topic on
// from it would open the day with a gap, and the library cuts such a
// session (0x1001).
TEST(DemoFrontThreaded, ALoginOfANewTradingDayResumesThePrivateTopicFromOne) {
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  struct TDay {
    const char* front;    // the front's trading day
    const char* carried;  // the trading day the login brings, null for none
    long long resume;     // and its private topic count
  };
  const TDay kDays[] = {
      {"20261215", nullptr, 0},     // a new flow path: no day, nothing received
      {"20270104", "20261215", 1},  // the next day, with the old day's notice
      {"20270104", "20270104", 1},  // the same day again: on from its count
  };
  for (const TDay& day : kDays) {
    SCOPED_TRACE(std::string("front of ") + day.front + ", login of " + (day.carried ? day.carried : "no day"));
    TSession session(dir.Prefix(), day.front);
    session.api->SubscribePrivateTopic(QUARN_RESUME_FROM_RECEIVED);
    ASSERT_NO_FATAL_FAILURE(Start(session));
    ASSERT_NO_FATAL_FAILURE(Authenticate(session, "QBNCDEMOAUTHCODE", 1, 0));
    ASSERT_NO_FATAL_FAILURE(LogIn(session, 2, 0));
    std::string carried;
    long long resume = 0;
    ASSERT_NO_FATAL_FAILURE(LastLogin(session.front, &carried, &resume));
    // A flow path that knows no day sends none the front could take for its
    // own.
    if (day.carried != nullptr) {
      EXPECT_EQ(carried, day.carried);
    } else {
      EXPECT_NE(carried, day.front);
    }
    EXPECT_EQ(resume, day.resume);
    EXPECT_STREQ(session.api->GetTradingDay(), day.front);

    CQuarnQbncInputOrderField order = demosession::OrderRequest();
    ASSERT_EQ(session.api->ReqOrderInsert(&order, 3), 0);
    ASSERT_TRUE(session.spi.WaitFor([](const std::vector<TSpiCall>& calls) {
      return Find(calls, "OnRtnOrder") != nullptr || Find(calls, "OnFrontDisconnected") != nullptr;
    }));
    std::vector<TSpiCall> calls = session.spi.Calls();
    const TSpiCall* cut = Find(calls, "OnFrontDisconnected");
    EXPECT_EQ(cut, nullptr) << "the session was cut, reason 0x" << std::hex << cut->argument;
    ASSERT_NE(Find(calls, "OnRtnOrder"), nullptr);
    EXPECT_STREQ(RecordOf<CQuarnQbncOrderField>(*Find(calls, "OnRtnOrder")).OrderRef, "7");
  }
}

// A request the front refuses before a login, and the callback its response
// reaches.
struct TRequestCase {
  const char* request;
  const char* response;
  std::function<int(CQuarnQbncUserApi*, int)> send;
};

const TRequestCase kRequests[] = {
    // First the order and the subscription: what they would bring (a notice,
    // market data) comes before the answers to the requests after them.
    {"ReqOrderInsert", "OnRspOrderInsert",
     [](CQuarnQbncUserApi* api, int id) {
       CQuarnQbncInputOrderField order = demosession::OrderRequest();
       return api->ReqOrderInsert(&order, id);
     }},
    {"SubscribeMarketData", "OnRspSubMarketData",
     [](CQuarnQbncUserApi* api, int) {
       CQuarnQbncSpecificInstrumentField instrument;
       memset(&instrument, 0, sizeof(instrument));
       demosession::Text(instrument.InstrumentID, "qb2701");
       return api->SubscribeMarketData(&instrument, 1);
     }},
    {"ReqQryInstrument", "OnRspQryInstrument",
     [](CQuarnQbncUserApi* api, int id) {
       CQuarnQbncQryInstrumentField query;
       memset(&query, 0, sizeof(query));
       return api->ReqQryInstrument(&query, id);
     }},
    // Requests the front serves no further: refused all the same.
    {"ReqQryTradingAccount", "OnRspQryTradingAccount",
     [](CQuarnQbncUserApi* api, int id) {
       CQuarnQbncQryTradingAccountField query;
       memset(&query, 0, sizeof(query));
       return api->ReqQryTradingAccount(&query, id);
     }},
    {"ReqOrderAction", "OnRspOrderAction",
     [](CQuarnQbncUserApi* api, int id) {
       CQuarnQbncInputOrderActionField action;
       memset(&action, 0, sizeof(action));
       demosession::Text(action.OrderRef, "7");
       return api->ReqOrderAction(&action, id);
     }},
};

// Sends every request of the table with request ids from firstId on; each
// response must say "not logged in", and neither an order notice nor market
// data may follow.
void ExpectRefused(TSession& session, int firstId) {
  int orders = session.front.OrdersAnswered();
  int depth = session.front.DepthPackagesSent();
  session.spi.Clear();
  int id = firstId;
  for (const TRequestCase& row : kRequests) ASSERT_EQ(row.send(session.api, id++), 0) << row.request;
  id = firstId;
  for (const TRequestCase& row : kRequests) {
    SCOPED_TRACE(row.request);
    // The market-data subscriptions go without a request id.
    int expectedId = std::string(row.request) == "SubscribeMarketData" ? 0 : id;
    id++;
    ASSERT_TRUE(session.spi.WaitForCall(QbncCallbackSlot(row.response), expectedId));
    std::vector<TSpiCall> calls = session.spi.Calls();
    const TSpiCall* response = Reply(calls, row.response, expectedId);
    ASSERT_NE(response, nullptr);
    ASSERT_TRUE(response->hasRspInfo);
    EXPECT_EQ(response->errorId, 4);
    EXPECT_EQ(response->errorMsg, "not logged in");
    EXPECT_TRUE(response->isLast);
  }
  std::vector<TSpiCall> calls = session.spi.Calls();
  EXPECT_EQ(Find(calls, "OnRtnOrder"), nullptr);
  EXPECT_EQ(Find(calls, kDepthSlot), nullptr);
  EXPECT_EQ(session.front.OrdersAnswered(), orders);
  EXPECT_EQ(session.front.DepthPackagesSent(), depth);
}

// Logged in, the query and the order are answered and the order accepted,
// with its notice.
void ExpectServed(TSession& session, int firstId) {
  session.spi.Clear();
  CQuarnQbncQryInstrumentField query;
  memset(&query, 0, sizeof(query));
  ASSERT_EQ(session.api->ReqQryInstrument(&query, firstId), 0);
  CQuarnQbncInputOrderField order = demosession::OrderRequest();
  ASSERT_EQ(session.api->ReqOrderInsert(&order, firstId + 1), 0);
  ASSERT_TRUE(session.spi.WaitFor([](const std::vector<TSpiCall>& calls) {
    return Find(calls, "OnRspQryInstrument", 1) != nullptr && Find(calls, "OnRtnOrder") != nullptr;
  }));
  std::vector<TSpiCall> calls = session.spi.Calls();
  const TSpiCall* instrument = Find(calls, "OnRspQryInstrument");
  EXPECT_EQ(instrument->errorId, 0) << instrument->errorMsg;
  EXPECT_STREQ(RecordOf<CQuarnQbncInstrumentField>(*instrument).InstrumentID, "qb2701");
  const TSpiCall* response = Find(calls, "OnRspOrderInsert");
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->requestId, firstId + 1);
  EXPECT_EQ(response->errorId, 0) << response->errorMsg;
  CQuarnQbncOrderField notice = RecordOf<CQuarnQbncOrderField>(*Find(calls, "OnRtnOrder"));
  EXPECT_STREQ(notice.OrderRef, "7");
  EXPECT_STREQ(notice.StatusMsg, "accepted");
}

// One session through the states a front keeps: only a login that succeeds
// lets requests through, a logout ends that, and so does a new connection.
TEST(DemoFrontThreaded, RequestsAreRefusedUntilALoginSucceeds) {
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  TSession session(dir.Prefix(), "20261215");
  ASSERT_NO_FATAL_FAILURE(Start(session));
  {
    SCOPED_TRACE("connected");
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(session, 10));
  }
  {
    SCOPED_TRACE("after a refused login");
    ASSERT_NO_FATAL_FAILURE(Authenticate(session, "WRONGCODE", 1, 63));
    ASSERT_NO_FATAL_FAILURE(LogIn(session, 2, 3));
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(session, 20));
  }
  {
    SCOPED_TRACE("authenticated");
    ASSERT_NO_FATAL_FAILURE(Authenticate(session, "QBNCDEMOAUTHCODE", 3, 0));
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(session, 30));
  }
  {
    SCOPED_TRACE("logged in");
    ASSERT_NO_FATAL_FAILURE(LogIn(session, 4, 0));
    ASSERT_NO_FATAL_FAILURE(ExpectServed(session, 40));
  }
  {
    SCOPED_TRACE("logged out");
    session.spi.Clear();
    CQuarnQbncUserLogoutField logout = LogoutRequest();
    ASSERT_EQ(session.api->ReqUserLogout(&logout, 5), 0);
    ASSERT_TRUE(session.spi.WaitForCall(QbncCallbackSlot("OnRspUserLogout"), 5));
    std::vector<TSpiCall> calls = session.spi.Calls();
    EXPECT_EQ(Reply(calls, "OnRspUserLogout", 5)->errorId, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(session, 50));
  }
  {
    SCOPED_TRACE("on a new connection after a login");
    session.spi.Clear();
    ASSERT_NO_FATAL_FAILURE(Authenticate(session, "QBNCDEMOAUTHCODE", 6, 0));
    ASSERT_NO_FATAL_FAILURE(LogIn(session, 7, 0));
    session.spi.Clear();
    session.front.Front().CloseAll();
    ASSERT_TRUE(session.spi.WaitForCall(QbncCallbackSlot("OnFrontConnected")));
    ASSERT_TRUE(session.front.Front().WaitForAccepted(2));
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(session, 70));
  }
}

// A program ended through Join, as the documentation shows it: the main
// thread calls Init and then Join; the callbacks authenticate, log in and
// log out, and OnRspUserLogout releases the object. Join returns 1, and the logout's answer names the broker and
// user logged out.
TEST(DemoFrontThreaded, JoinReturnsOnceOnRspUserLogoutReleases) {
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  CDemoFront front;
  CSlotSpi spi;
  CQuarnQbncUserApi* api = CQuarnQbncUserApi::CreateQbncUserApi(dir.Prefix().c_str(), false, false);
  // Whoever takes the object from here releases it.
  std::atomic<CQuarnQbncUserApi*> live{api};
  spi.onCall = [&live](const TSpiCall& call) {
    CQuarnQbncUserApi* current = live.load();
    if (current == nullptr) return;
    if (call.slot == QbncCallbackSlot("OnFrontConnected")) {
      CQuarnQbncReqAuthenticateField request = demosession::AuthenticateRequest("demofront", "QBNCDEMOAUTHCODE");
      current->ReqAuthenticate(&request, 1);
    } else if (call.slot == QbncCallbackSlot("OnRspAuthenticate") && call.errorId == 0) {
      CQuarnQbncReqUserLoginField request = demosession::LoginRequest();
      current->ReqUserLogin(&request, 2);
    } else if (call.slot == QbncCallbackSlot("OnRspUserLogin") && call.errorId == 0) {
      CQuarnQbncUserLogoutField request = LogoutRequest();
      current->ReqUserLogout(&request, 3);
    } else if (call.slot == QbncCallbackSlot("OnRspUserLogout")) {
      CQuarnQbncUserApi* released = live.exchange(nullptr);
      if (released == nullptr) return;
      // The pointer is gone once released: Join has to be waiting first.
      EXPECT_TRUE(
          PollUntil([released] { return static_cast<CQuarnQbncUserApiImpl*>(released)->GetJoinWaiters() >= 1; }));
      released->Release();
    }
  };
  api->RegisterSpi(&spi);
  std::string location = front.Location();
  api->RegisterFront(&location[0]);
  api->Init();
  std::vector<int> results;
  bool joined = JoinWhileReleased(
      1, [api] { return api->Join(); }, nullptr, nullptr, &results);
  if (!joined) {
    // Never released by the callback: end it here, which lets Join return.
    CQuarnQbncUserApi* left = live.exchange(nullptr);
    if (left != nullptr) left->Release();
  }
  ASSERT_TRUE(joined) << "Join did not return: OnRspUserLogout never released the object";
  EXPECT_EQ(results, std::vector<int>{1});
  std::vector<TSpiCall> calls = spi.Calls();
  const TSpiCall* logout = Find(calls, "OnRspUserLogout");
  ASSERT_NE(logout, nullptr);
  EXPECT_EQ(logout->requestId, 3);
  ASSERT_TRUE(logout->hasRspInfo);
  EXPECT_EQ(logout->errorId, 0) << logout->errorMsg;
  EXPECT_TRUE(logout->isLast);
  ASSERT_TRUE(logout->hasRecord);
  CQuarnQbncUserLogoutField echoed = RecordOf<CQuarnQbncUserLogoutField>(*logout);
  EXPECT_STREQ(echoed.BrokerID, "9999");
  EXPECT_STREQ(echoed.UserID, "demo");
}


// Logs the client in as the broker and user: connected, authenticated,
// logged in with that request id (and the one before it for the
// authentication).
void LogInClientAs(TClient& client, int requestId, const char* broker, const char* user) {
  ASSERT_NO_FATAL_FAILURE(Start(client));
  ASSERT_NO_FATAL_FAILURE(Authenticate(client, "QBNCDEMOAUTHCODE", requestId - 1, 0));
  CQuarnQbncReqUserLoginField request = demosession::LoginRequest();
  demosession::Text(request.BrokerID, broker);
  demosession::Text(request.UserID, user);
  ASSERT_EQ(client.api->ReqUserLogin(&request, requestId), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectAnswer(client, "OnRspUserLogin", requestId, 0));
}

void LogInClient(TClient& client, int requestId) { LogInClientAs(client, requestId, "9999", "demo"); }

CQuarnQbncInputOrderField OrderWithRef(const char* ref, const char* instrument = "qb2701") {
  CQuarnQbncInputOrderField order = demosession::OrderRequest();
  demosession::Text(order.OrderRef, ref);
  demosession::Text(order.InstrumentID, instrument);
  return order;
}

// The order references of the order notices received, in order.
std::vector<std::string> NoticeRefs(TClient& client) {
  std::vector<std::string> refs;
  for (const TSpiCall& call : client.spi.Calls()) {
    if (call.slot != QbncCallbackSlot("OnRtnOrder")) continue;
    refs.push_back(RecordOf<CQuarnQbncOrderField>(call).OrderRef);
  }
  return refs;
}

// Until the client has its response and its notice of the order, with no
// error and no disconnection.
void PlaceOrder(TClient& client, const char* ref, int requestId, const char* instrument = "qb2701") {
  CQuarnQbncInputOrderField order = OrderWithRef(ref, instrument);
  ASSERT_EQ(client.api->ReqOrderInsert(&order, requestId), 0);
  std::string wanted = ref;
  ASSERT_TRUE(client.spi.WaitFor([&wanted, requestId](const std::vector<TSpiCall>& calls) {
    bool noticed = false;
    for (const TSpiCall& call : calls) {
      if (call.slot == QbncCallbackSlot("OnRtnOrder") && wanted == RecordOf<CQuarnQbncOrderField>(call).OrderRef) {
        noticed = true;
      }
    }
    return noticed && Reply(calls, "OnRspOrderInsert", requestId) != nullptr;
  })) << "no response and notice of order " << ref;
  std::vector<TSpiCall> calls = client.spi.Calls();
  EXPECT_EQ(Reply(calls, "OnRspOrderInsert", requestId)->errorId, 0);
}

void ExpectConnected(TClient& client, const char* who) {
  std::vector<TSpiCall> calls = client.spi.Calls();
  const TSpiCall* cut = Find(calls, "OnFrontDisconnected");
  EXPECT_EQ(cut, nullptr) << who << " was cut, reason 0x" << std::hex << (cut != nullptr ? cut->argument : 0);
}

// True once the peer has closed the socket (a read gives 0 or an error)
// within the wait.
bool ClosedByPeer(int fd) {
  char buffer[4096];
  // Heartbeats may come meanwhile: the wait is for all of them.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    struct pollfd ready = {fd, POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, left) <= 0) return false;
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) return true;
  }
}

// Two library clients of one user at once, a connection that sends half a
// frame header and then nothing, and one that sends a header the front
// cannot read: each client keeps its session and gets its own answers and
// notices at once, and only the bad connection is closed.
TEST(DemoFrontThreaded, SessionsAreServedSideBySide) {
  CDemoFront front;
  CTempDir dirA, dirB;
  ASSERT_TRUE(dirA.Valid() && dirB.Valid());
  TClient a(dirA.Prefix(), front.Location());
  ASSERT_NO_FATAL_FAILURE(LogInClient(a, 2));

  int silent = ConnectLoopback(front.GetPort());
  ASSERT_GE(silent, 0);
  ASSERT_TRUE(WriteAll(silent, "\x02\x00", 2));
  ASSERT_TRUE(front.Front().WaitForAccepted(2));

  TClient b(dirB.Prefix(), front.Location());
  ASSERT_NO_FATAL_FAILURE(LogInClient(b, 2));
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(b, "21", 3));
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(a, "11", 3));

  int bad = ConnectLoopback(front.GetPort());
  ASSERT_GE(bad, 0);
  // Content length 0xFFFF: beyond what a frame may hold.
  ASSERT_TRUE(WriteAll(bad, "\x02\x00\xff\xff", 4));
  EXPECT_TRUE(ClosedByPeer(bad)) << "the front kept a connection whose frame it cannot read";
  close(bad);

  ASSERT_NO_FATAL_FAILURE(PlaceOrder(a, "12", 4));
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(b, "22", 4));
  EXPECT_EQ(NoticeRefs(a), (std::vector<std::string>{"11", "12"}));
  EXPECT_EQ(NoticeRefs(b), (std::vector<std::string>{"21", "22"}));
  ExpectConnected(a, "the first client");
  ExpectConnected(b, "the second client");
  char byte;
  // Nothing to read, or a heartbeat: not the end of the stream.
  EXPECT_NE(recv(silent, &byte, 1, MSG_DONTWAIT | MSG_PEEK), 0) << "the silent connection was closed";
  EXPECT_EQ(front.Front().Open(), 3);
  close(silent);
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return atol(line.c_str() + 6);
  }
  return -1;
}

// The executable's front keeps nothing of what it reads: 64 MB of
// heartbeats on one connection leave its memory where it was, and the
// request after them is answered.
TEST(DemoFrontThreaded, AFrontWithoutARecordKeepsItsMemoryFlat) {
  CDemoFront front("QBNCDEMOAUTHCODE", "20261215", 0, false);
  int fd = ConnectLoopback(front.GetPort());
  ASSERT_GE(fd, 0);
  std::string chunk;
  while (chunk.size() < (64u << 10)) chunk += front::Heartbeat();
  ASSERT_TRUE(WriteAll(fd, chunk.data(), chunk.size()));
  long before = ResidentKb();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 1024; i++) ASSERT_TRUE(WriteAll(fd, chunk.data(), chunk.size()));
  CQBNAuthenticationInfoField info;
  memset(&info, 0, sizeof(info));
  front::TPackage request;
  request.tid = CDemoFront::TID_REQ_AUTHENTICATE;
  request.requestId = 9;
  request.body = front::Record(info);
  std::string bytes = front::DataFrame(request);
  ASSERT_TRUE(WriteAll(fd, bytes.data(), bytes.size()));
  front::CFrameReader reader;
  front::TPackage answer;
  bool answered = false;
  char buffer[4096];
  while (!answered) {
    struct pollfd ready = {fd, POLLIN, 0};
    ASSERT_GT(poll(&ready, 1, 30000), 0) << "no answer after the heartbeats";
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    ASSERT_GT(n, 0);
    reader.Append(buffer, static_cast<size_t>(n));
    front::TFrame frame;
    while (reader.Next(frame)) {
      if (frame.type == 2 && front::ParseDataContent(frame.content, answer)) answered = true;
    }
  }
  EXPECT_EQ(answer.tid, static_cast<uint32_t>(CDemoFront::TID_RSP_AUTHENTICATE));
  EXPECT_EQ(answer.requestId, 9u);
  long grown = ResidentKb() - before;
  EXPECT_LT(grown, 16 * 1024) << "the front grew by " << grown << " kB over 64 MB of heartbeats";
  close(fd);
}


// One flow path, one front, a run after another with each resume type: every
// notice of the day arrives exactly once where the type promises it, ahead
// of the run's own order's notice, and no session is cut.
TEST(DemoFrontThreaded, EachResumeTypeGetsTheNoticesOfTheDayItPromises) {
  CDemoFront front;
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  struct TRun {
    QUARN_TE_RESUME_TYPE type;
    const char* order;
    std::vector<std::string> notices;
  };
  const TRun kRuns[] = {
      {QUARN_RESUME_FROM_RECEIVED, "1", {"1"}},
      {QUARN_RESUME_FROM_START, "2", {"1", "2"}},  // the day again, though this path has counted it
      {QUARN_RESUME_FROM_NOW, "3", {"3"}},
      {QUARN_RESUME_FROM_RECEIVED, "4", {"4"}},  // on from the count the run before left
      {QUARN_RESUME_FROM_START, "5", {"1", "2", "3", "4", "5"}},
      {QUARN_RESUME_FROM_RECEIVED, "6", {"6"}},
  };
  for (const TRun& run : kRuns) {
    SCOPED_TRACE(std::string("resume type ") + std::to_string(run.type) + ", order " + run.order);
    TClient client(dir.Prefix(), front.Location());
    client.api->SubscribePrivateTopic(run.type);
    ASSERT_NO_FATAL_FAILURE(LogInClient(client, 2));
    ASSERT_NO_FATAL_FAILURE(PlaceOrder(client, run.order, 3));
    EXPECT_EQ(NoticeRefs(client), run.notices);
    ExpectConnected(client, "the client");
  }
}

// Until the client has had the order notices with these references, and
// then exactly those.
void ExpectNotices(TClient& client, const std::vector<std::string>& refs) {
  EXPECT_TRUE(client.spi.WaitFor([&refs](const std::vector<TSpiCall>& calls) {
    size_t count = 0;
    for (const TSpiCall& call : calls) count += call.slot == QbncCallbackSlot("OnRtnOrder");
    return count >= refs.size();
  }));
  EXPECT_EQ(NoticeRefs(client), refs);
}

// A notice published while the flow path was away (the user's order from
// another program) comes at its next login; and a path whose count is
// beyond what the front holds was counted on an earlier run of the front:
// it gets every notice of the day the front holds, and the front's next
// notice follows them without a gap.
TEST(DemoFrontThreaded, APrivateTopicResumesAfterAnAbsenceAndAfterTheFrontStartsAgain) {
  CTempDir dir, other;
  ASSERT_TRUE(dir.Valid() && other.Valid());
  {
    CDemoFront front;
    {
      TClient client(dir.Prefix(), front.Location());
      client.api->SubscribePrivateTopic(QUARN_RESUME_FROM_RECEIVED);
      ASSERT_NO_FATAL_FAILURE(LogInClient(client, 2));
      ASSERT_NO_FATAL_FAILURE(PlaceOrder(client, "1", 3));
    }
    {
      // Without the private topic: its own notice comes outside any series.
      TClient elsewhere(other.Prefix(), front.Location());
      ASSERT_NO_FATAL_FAILURE(LogInClient(elsewhere, 2));
      ASSERT_NO_FATAL_FAILURE(PlaceOrder(elsewhere, "2", 3));
    }
    TClient client(dir.Prefix(), front.Location());
    client.api->SubscribePrivateTopic(QUARN_RESUME_FROM_RECEIVED);
    ASSERT_NO_FATAL_FAILURE(LogInClient(client, 2));
    ASSERT_NO_FATAL_FAILURE(ExpectNotices(client, {"2"}));
    ASSERT_NO_FATAL_FAILURE(PlaceOrder(client, "3", 3));
    ExpectConnected(client, "the returning client");
  }
  // The path has counted 3; the front started again holds 2.
  CDemoFront restarted;
  {
    TClient elsewhere(other.Prefix(), restarted.Location());
    ASSERT_NO_FATAL_FAILURE(LogInClient(elsewhere, 2));
    ASSERT_NO_FATAL_FAILURE(PlaceOrder(elsewhere, "a", 3));
    ASSERT_NO_FATAL_FAILURE(PlaceOrder(elsewhere, "b", 4));
  }
  TClient client(dir.Prefix(), restarted.Location());
  client.api->SubscribePrivateTopic(QUARN_RESUME_FROM_RECEIVED);
  ASSERT_NO_FATAL_FAILURE(LogInClient(client, 2));
  ASSERT_NO_FATAL_FAILURE(ExpectNotices(client, {"a", "b"}));
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(client, "c", 3));
  EXPECT_EQ(NoticeRefs(client), (std::vector<std::string>{"a", "b", "c"}));
  ExpectConnected(client, "the client of the front started again");
}

// A request after the login, the callback its answer reaches and the
// ErrorID it must carry.
struct TServedCase {
  const char* what;
  const char* response;
  int errorId;
  std::function<int(CQuarnQbncUserApi*, int)> send;
};

CQuarnQbncSpecificInstrumentField Instrument(const char* id) {
  CQuarnQbncSpecificInstrumentField instrument;
  memset(&instrument, 0, sizeof(instrument));
  demosession::Text(instrument.InstrumentID, id);
  return instrument;
}

CQuarnQbncExchangeField Exchange(const char* id) {
  CQuarnQbncExchangeField exchange;
  memset(&exchange, 0, sizeof(exchange));
  demosession::Text(exchange.ExchangeID, id);
  return exchange;
}

const TServedCase kServed[] = {
    {"the order query", "OnRspQryOrder", 0,
     [](CQuarnQbncUserApi* api, int id) {
       CQuarnQbncQryOrderField query;
       memset(&query, 0, sizeof(query));
       return api->ReqQryOrder(&query, id);
     }},
    {"the cancel of an order it does not know", "OnRspOrderAction", 25,
     [](CQuarnQbncUserApi* api, int id) {
       CQuarnQbncInputOrderActionField action;
       memset(&action, 0, sizeof(action));
       demosession::Text(action.OrderRef, "99");
       action.ActionFlag = '0';
       return api->ReqOrderAction(&action, id);
     }},
    {"a subscription of a listed instrument", "OnRspSubMarketData", 0,
     [](CQuarnQbncUserApi* api, int) {
       CQuarnQbncSpecificInstrumentField instrument = Instrument("qb2701");
       return api->SubscribeMarketData(&instrument, 1);
     }},
    {"a subscription of an unlisted instrument", "OnRspSubMarketData", 16,
     [](CQuarnQbncUserApi* api, int) {
       CQuarnQbncSpecificInstrumentField instrument = Instrument("zz9999");
       return api->SubscribeMarketData(&instrument, 1);
     }},
    {"an unsubscription", "OnRspUnSubMarketData", 0,
     [](CQuarnQbncUserApi* api, int) {
       CQuarnQbncSpecificInstrumentField instrument = Instrument("qb2701");
       return api->UnSubscribeMarketData(&instrument, 1);
     }},
    {"a subscription of the exchange", "OnRspSubMarketDataByExchange", 0,
     [](CQuarnQbncUserApi* api, int) {
       CQuarnQbncExchangeField exchange = Exchange("QBEX");
       return api->SubscribeMarketDataByExchange(&exchange, 1);
     }},
    {"a subscription of an unknown exchange", "OnRspSubMarketDataByExchange", 17,
     [](CQuarnQbncUserApi* api, int) {
       CQuarnQbncExchangeField exchange = Exchange("NOEX");
       return api->SubscribeMarketDataByExchange(&exchange, 1);
     }},
    {"an unsubscription of the exchange", "OnRspUnSubMarketDataByExchange", 0,
     [](CQuarnQbncUserApi* api, int) {
       CQuarnQbncExchangeField exchange = Exchange("QBEX");
       return api->UnSubscribeMarketDataByExchange(&exchange, 1);
     }},
    {"a subscription of requests for quote", "OnRspSubForQuoteRsp", 0,
     [](CQuarnQbncUserApi* api, int) {
       CQuarnQbncSpecificInstrumentField instrument = Instrument("qb2703");
       return api->SubscribeForQuoteRsp(&instrument, 1);
     }},
    {"its unsubscription", "OnRspUnSubForQuoteRsp", 0,
     [](CQuarnQbncUserApi* api, int) {
       CQuarnQbncSpecificInstrumentField instrument = Instrument("qb2703");
       return api->UnSubscribeForQuoteRsp(&instrument, 1);
     }},
    {"a query it does not serve", "OnRspQryInvestor", 90,
     [](CQuarnQbncUserApi* api, int id) {
       CQuarnQbncQryInvestorField query;
       memset(&query, 0, sizeof(query));
       return api->ReqQryInvestor(&query, id);
     }},
    {"a request of the dialog it does not serve", "OnRspUserPasswordUpdate", 90,
     [](CQuarnQbncUserApi* api, int id) {
       CQuarnQbncUserPasswordUpdateField update;
       memset(&update, 0, sizeof(update));
       return api->ReqUserPasswordUpdate(&update, id);
     }},
};

size_t CallsOf(const std::vector<TSpiCall>& calls, int slot) {
  size_t count = 0;
  for (const TSpiCall& call : calls) count += call.slot == slot;
  return count;
}

size_t CallsOf(const std::vector<TSpiCall>& calls, const char* callback) {
  return CallsOf(calls, QbncCallbackSlot(callback));
}

// Logged in, every request gets its answer, one at a time, with the
// ErrorID the front gives it; the subscriptions of market data bring it.
TEST(DemoFrontThreaded, EveryRequestIsAnsweredAfterALogin) {
  CDemoFront front;
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  TClient client(dir.Prefix(), front.Location());
  ASSERT_NO_FATAL_FAILURE(LogInClient(client, 2));
  int id = 10;
  size_t depthExpected = 0;
  for (const TServedCase& row : kServed) {
    SCOPED_TRACE(row.what);
    std::vector<TSpiCall> calls = client.spi.Calls();
    size_t before = CallsOf(calls, row.response);
    size_t depthBefore = CallsOf(calls, kDepthSlot);
    // The market data comes after the response: a whole record and its
    // updates for each instrument subscribed.
    size_t instruments = row.errorId == 0 && std::string(row.response) == "OnRspSubMarketData"             ? 1
                         : row.errorId == 0 && std::string(row.response) == "OnRspSubMarketDataByExchange" ? 2
                                                                                                          : 0;
    size_t depth = instruments * CDemoFront::DEPTH_PACKAGES_PER_INSTRUMENT;
    depthExpected += depth;
    ASSERT_EQ(row.send(client.api, ++id), 0);
    ASSERT_TRUE(client.spi.WaitFor([&row, before, depthBefore, depth](const std::vector<TSpiCall>& calls) {
      return CallsOf(calls, row.response) > before && CallsOf(calls, kDepthSlot) >= depthBefore + depth;
    })) << "no answer, or not all its market data";
    calls = client.spi.Calls();
    const TSpiCall* answer = Find(calls, row.response, before);
    ASSERT_TRUE(answer->hasRspInfo);
    EXPECT_EQ(answer->errorId, row.errorId) << answer->errorMsg;
    EXPECT_TRUE(answer->isLast);
    // Market data for what was not subscribed would have come before this
    // answer.
    EXPECT_EQ(CallsOf(calls, kDepthSlot), depthBefore + depth);
  }
  // What a last unlisted subscription would have brought comes before the
  // answer to a request after it.
  CQuarnQbncQryInstrumentField query;
  memset(&query, 0, sizeof(query));
  ASSERT_EQ(client.api->ReqQryInstrument(&query, 99), 0);
  ASSERT_TRUE(client.spi.WaitForCall(QbncCallbackSlot("OnRspQryInstrument"), 99));
  EXPECT_EQ(CallsOf(client.spi.Calls(), kDepthSlot), depthExpected);
  EXPECT_EQ(front.DepthPackagesSent(), static_cast<int>(depthExpected));
  std::vector<TSpiCall> calls = client.spi.Calls();
  EXPECT_EQ(Reply(calls, "OnRspQryInvestor", 0), nullptr);
  EXPECT_EQ(Find(calls, "OnRspQryInvestor")->errorMsg, "not served by the test front");
  ExpectConnected(client, "the client");
}

// A subscription of several records answers each for itself, listed or
// not, in the order sent, and brings the market data of those it lists.
TEST(DemoFrontThreaded, EachRecordOfASubscriptionIsAnsweredForItself) {
  CDemoFront front;
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  TClient client(dir.Prefix(), front.Location());
  ASSERT_NO_FATAL_FAILURE(LogInClient(client, 2));
  struct TSubscription {
    bool byExchange;
    std::vector<const char*> ids;
    std::vector<int> errors;
  };
  const TSubscription kSubscriptions[] = {
      {false, {"qb2701", "zz9999"}, {0, CDemoFront::ERROR_INSTRUMENT_NOT_FOUND}},
      {false, {"zz9999", "qb2703"}, {CDemoFront::ERROR_INSTRUMENT_NOT_FOUND, 0}},
      {true, {"QBEX", "NOEX"}, {0, CDemoFront::ERROR_EXCHANGE_NOT_FOUND}},
      {true, {"NOEX", "QBEX"}, {CDemoFront::ERROR_EXCHANGE_NOT_FOUND, 0}},
  };
  int queryId = 10;
  for (const TSubscription& row : kSubscriptions) {
    std::string trace;
    for (const char* id : row.ids) trace += std::string(id) + " ";
    SCOPED_TRACE(trace);
    const char* callback = row.byExchange ? "OnRspSubMarketDataByExchange" : "OnRspSubMarketData";
    size_t before = CallsOf(client.spi.Calls(), callback);
    size_t depthBefore = CallsOf(client.spi.Calls(), kDepthSlot);
    if (row.byExchange) {
      std::vector<CQuarnQbncExchangeField> exchanges;
      for (const char* id : row.ids) exchanges.push_back(Exchange(id));
      ASSERT_EQ(client.api->SubscribeMarketDataByExchange(exchanges.data(), static_cast<int>(exchanges.size())), 0);
    } else {
      std::vector<CQuarnQbncSpecificInstrumentField> instruments;
      for (const char* id : row.ids) instruments.push_back(Instrument(id));
      ASSERT_EQ(client.api->SubscribeMarketData(instruments.data(), static_cast<int>(instruments.size())), 0);
    }
    // Whatever the subscription brings comes before the answer to a query
    // after it.
    CQuarnQbncQryInstrumentField query;
    memset(&query, 0, sizeof(query));
    ASSERT_EQ(client.api->ReqQryInstrument(&query, ++queryId), 0);
    ASSERT_TRUE(client.spi.WaitForCall(QbncCallbackSlot("OnRspQryInstrument"), queryId));
    std::vector<TSpiCall> calls = client.spi.Calls();
    ASSERT_EQ(CallsOf(calls, callback), before + row.ids.size());
    size_t listed = 0;
    for (size_t i = 0; i < row.ids.size(); i++) {
      const TSpiCall& answer = *Find(calls, callback, before + i);
      std::string id = row.byExchange ? RecordOf<CQuarnQbncExchangeField>(answer).ExchangeID
                                      : RecordOf<CQuarnQbncSpecificInstrumentField>(answer).InstrumentID;
      EXPECT_EQ(id, row.ids[i]);
      EXPECT_EQ(answer.errorId, row.errors[i]) << id << ": " << answer.errorMsg;
      if (row.errors[i] == 0) listed += row.byExchange ? 2 : 1;  // the exchange lists two instruments
    }
    EXPECT_EQ(CallsOf(calls, kDepthSlot), depthBefore + listed * CDemoFront::DEPTH_PACKAGES_PER_INSTRUMENT);
  }
  ExpectConnected(client, "the client");
}

// The records of the order query with that request id, once its last has
// come.
std::vector<CQuarnQbncOrderField> QueryOrders(TClient& client, int requestId, const char* instrument = "qb2701",
                                              const char* orderSysId = "") {
  CQuarnQbncQryOrderField query;
  memset(&query, 0, sizeof(query));
  demosession::Text(query.InstrumentID, instrument);
  demosession::Text(query.OrderSysID, orderSysId);
  std::vector<CQuarnQbncOrderField> orders;
  EXPECT_EQ(client.api->ReqQryOrder(&query, requestId), 0);
  bool ended = client.spi.WaitFor([requestId](const std::vector<TSpiCall>& calls) {
    for (const TSpiCall& call : calls) {
      if (call.slot == QbncCallbackSlot("OnRspQryOrder") && call.requestId == requestId && call.isLast) return true;
    }
    return false;
  });
  EXPECT_TRUE(ended) << "the order query " << requestId << " did not end";
  for (const TSpiCall& call : client.spi.Calls()) {
    if (call.slot != QbncCallbackSlot("OnRspQryOrder") || call.requestId != requestId) continue;
    EXPECT_EQ(call.errorId, 0) << call.errorMsg;
    if (call.hasRecord) orders.push_back(RecordOf<CQuarnQbncOrderField>(call));
  }
  return orders;
}

// The order action that names an order of the client's session by its
// reference, with the front and session ids of the login.
CQuarnQbncInputOrderActionField ActionOn(const CQuarnQbncRspUserLoginField& login, const char* ref, char flag) {
  CQuarnQbncInputOrderActionField action;
  memset(&action, 0, sizeof(action));
  demosession::Text(action.BrokerID, "9999");
  demosession::Text(action.InvestorID, "demo");
  demosession::Text(action.OrderRef, ref);
  action.FrontID = login.FrontID;
  action.SessionID = login.SessionID;
  action.ActionFlag = flag;
  return action;
}

CQuarnQbncRspUserLoginField LoginOf(TClient& client) {
  std::vector<TSpiCall> calls = client.spi.Calls();
  const TSpiCall* login = Find(calls, "OnRspUserLogin");
  EXPECT_NE(login, nullptr);
  return login != nullptr ? RecordOf<CQuarnQbncRspUserLoginField>(*login) : CQuarnQbncRspUserLoginField();
}

// The order query shows the session's orders as a front knows them (front,
// session, reference, system id), more than one package of them; a cancel
// gives its response and a notice of the cancelled order, and a second
// cancel of it is refused.
TEST(DemoFrontThreaded, OrdersAreQueriedAndCancelled) {
  CDemoFront front;
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  TClient client(dir.Prefix(), front.Location());
  ASSERT_NO_FATAL_FAILURE(LogInClient(client, 2));
  std::vector<TSpiCall> calls = client.spi.Calls();
  CQuarnQbncRspUserLoginField login = RecordOf<CQuarnQbncRspUserLoginField>(*Find(calls, "OnRspUserLogin"));
  const int kOrders = 12;
  for (int i = 1; i <= kOrders; i++) ASSERT_NO_FATAL_FAILURE(PlaceOrder(client, std::to_string(i).c_str(), 10 + i));

  std::vector<CQuarnQbncOrderField> orders = QueryOrders(client, 30);
  ASSERT_EQ(orders.size(), static_cast<size_t>(kOrders));
  for (int i = 0; i < kOrders; i++) {
    EXPECT_EQ(std::string(orders[i].OrderRef), std::to_string(i + 1));
    EXPECT_EQ(orders[i].FrontID, login.FrontID);
    EXPECT_EQ(orders[i].SessionID, login.SessionID);
    EXPECT_EQ(orders[i].OrderStatus, '3');
  }
  std::string sysId = orders[1].OrderSysID;

  // A modify is not served: the order stands, and the cancel after it
  // finds it live.
  CQuarnQbncInputOrderActionField modify = ActionOn(login, "1", '3');
  ASSERT_EQ(client.api->ReqOrderAction(&modify, 39), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectAnswer(client, "OnRspOrderAction", 39, CDemoFront::ERROR_NOT_SERVED));
  calls = client.spi.Calls();
  EXPECT_EQ(Reply(calls, "OnRspOrderAction", 39)->errorMsg, "the test front only cancels orders");

  CQuarnQbncInputOrderActionField action = ActionOn(login, "1", '0');
  ASSERT_EQ(client.api->ReqOrderAction(&action, 40), 0);
  ASSERT_TRUE(client.spi.WaitFor([](const std::vector<TSpiCall>& calls) {
    for (const TSpiCall& call : calls) {
      if (call.slot == QbncCallbackSlot("OnRtnOrder") && RecordOf<CQuarnQbncOrderField>(call).OrderStatus == '5') {
        return true;
      }
    }
    return false;
  })) << "no notice of the cancelled order";
  calls = client.spi.Calls();
  ASSERT_NE(Reply(calls, "OnRspOrderAction", 40), nullptr);
  EXPECT_EQ(Reply(calls, "OnRspOrderAction", 40)->errorId, 0);
  CQuarnQbncOrderField cancelled = RecordOf<CQuarnQbncOrderField>(*Find(calls, "OnRtnOrder", kOrders));
  EXPECT_STREQ(cancelled.OrderRef, "1");
  EXPECT_EQ(cancelled.OrderStatus, '5');

  ASSERT_EQ(client.api->ReqOrderAction(&action, 41), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectAnswer(client, "OnRspOrderAction", 41, 26));

  // By its system id: the other orders stand.
  orders = QueryOrders(client, 42, "qb2701", sysId.c_str());
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_STREQ(orders[0].OrderRef, "2");
  EXPECT_EQ(orders[0].OrderStatus, '3');
  orders = QueryOrders(client, 43);
  ASSERT_EQ(orders.size(), static_cast<size_t>(kOrders));
  EXPECT_EQ(orders[0].OrderStatus, '5');
  ExpectConnected(client, "the client");
}


// Orders on both instruments, and queries that each name some of them: each
// finds the orders it names, and only those.
TEST(DemoFrontThreaded, TheOrderQueryFindsWhatItNames) {
  CDemoFront front;
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  TClient client(dir.Prefix(), front.Location());
  ASSERT_NO_FATAL_FAILURE(LogInClient(client, 2));
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(client, "1", 3, "qb2701"));
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(client, "2", 4, "qb2703"));
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(client, "3", 5, "qb2701"));
  std::vector<CQuarnQbncOrderField> all = QueryOrders(client, 6, "");
  ASSERT_EQ(all.size(), 3u);
  std::string second = all[1].OrderSysID;
  struct TQuery {
    const char* instrument;
    const char* orderSysId;
    std::vector<std::string> refs;
  };
  const TQuery kQueries[] = {
      {"", "", {"1", "2", "3"}},
      {"qb2701", "", {"1", "3"}},
      {"qb2703", "", {"2"}},
      {"qb9999", "", {}},
      {"", second.c_str(), {"2"}},
      {"qb2701", second.c_str(), {}},
  };
  int id = 10;
  for (const TQuery& query : kQueries) {
    SCOPED_TRACE(std::string("instrument \"") + query.instrument + "\", system id \"" + query.orderSysId + "\"");
    std::vector<std::string> refs;
    for (const CQuarnQbncOrderField& order : QueryOrders(client, ++id, query.instrument, query.orderSysId)) {
      refs.push_back(order.OrderRef);
    }
    EXPECT_EQ(refs, query.refs);
  }
}

// A user is a broker and a user id, whatever their texts hold: an order's
// notice reaches every session of its user that has the private topic, the
// placing one and the others, and no session of another user; another
// user's query does not find the order, nor its cancel, even where the
// broker and user ids joined by a slash would make the two users one.
TEST(DemoFrontThreaded, AnOrderIsHeardOfAndFoundByItsOwnUserAlone) {
  CDemoFront front;
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  struct TUserCase {
    const char* broker;
    const char* user;
    bool owner;  // the user that places the order
  };
  const TUserCase kUsers[] = {
      {"x/y", "z", true},  // places the order
      {"x/y", "z", true},  // the same user in a session of its own
      {"x", "y/z", false},
      {"xy", "z", false},
      {"9999", "demo", false},
  };
  std::vector<std::unique_ptr<TClient>> clients;
  for (const TUserCase& row : kUsers) {
    SCOPED_TRACE(std::string("broker ") + row.broker + ", user " + row.user);
    std::string path = dir.Path(std::to_string(clients.size()));
    ASSERT_TRUE(std::filesystem::create_directory(path));
    clients.emplace_back(new TClient(path + "/", front.Location()));
    clients.back()->api->SubscribePrivateTopic(QUARN_RESUME_FROM_NOW);
    ASSERT_NO_FATAL_FAILURE(LogInClientAs(*clients.back(), 2, row.broker, row.user));
  }
  TClient& placer = *clients[0];
  CQuarnQbncRspUserLoginField login = LoginOf(placer);
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(placer, "1", 3));
  std::string sysId = QueryOrders(placer, 4).at(0).OrderSysID;

  for (size_t i = 0; i < clients.size(); i++) {
    const TUserCase& row = kUsers[i];
    TClient& client = *clients[i];
    SCOPED_TRACE(std::string("session ") + std::to_string(i) + ": broker " + row.broker + ", user " + row.user);
    if (row.owner) {
      ASSERT_NO_FATAL_FAILURE(ExpectNotices(client, {"1"}));
    }
    // The notice, had it been sent to this session, came before the
    // answer to the query.
    std::vector<CQuarnQbncOrderField> orders = QueryOrders(client, 10, "");
    EXPECT_EQ(orders.size(), row.owner ? 1u : 0u);
    EXPECT_EQ(NoticeRefs(client), row.owner ? std::vector<std::string>{"1"} : std::vector<std::string>{});
    if (row.owner) continue;
    CQuarnQbncInputOrderActionField byRef = ActionOn(login, "1", '0');
    ASSERT_EQ(client.api->ReqOrderAction(&byRef, 11), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(client, "OnRspOrderAction", 11, CDemoFront::ERROR_ORDER_NOT_FOUND));
    CQuarnQbncInputOrderActionField bySysId = ActionOn(login, "", '0');
    demosession::Text(bySysId.OrderSysID, sysId.c_str());
    ASSERT_EQ(client.api->ReqOrderAction(&bySysId, 12), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(client, "OnRspOrderAction", 12, CDemoFront::ERROR_ORDER_NOT_FOUND));
    ExpectConnected(client, "the other user's client");
  }
  std::vector<CQuarnQbncOrderField> orders = QueryOrders(placer, 20, "");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].OrderStatus, '3') << "another user cancelled the order";
  EXPECT_EQ(NoticeRefs(placer), std::vector<std::string>{"1"});
}

// Sends the order of that reference; its response must carry errorId.
void InsertExpecting(TClient& client, const char* ref, int requestId, int errorId, const char* message) {
  CQuarnQbncInputOrderField order = OrderWithRef(ref);
  ASSERT_EQ(client.api->ReqOrderInsert(&order, requestId), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectAnswer(client, "OnRspOrderInsert", requestId, errorId));
  std::vector<TSpiCall> calls = client.spi.Calls();
  EXPECT_EQ(Reply(calls, "OnRspOrderInsert", requestId)->errorMsg, message);
}

// A reference names one order of a session: an order under a reference
// the session has used is refused, with no order and no notice, and a
// cancel by the reference finds the order it named; another session of the
// same user has references of its own.
TEST(DemoFrontThreaded, AReferenceNamesOneOrderOfItsSession) {
  CDemoFront front;
  CTempDir dirA, dirB;
  ASSERT_TRUE(dirA.Valid() && dirB.Valid());
  TClient a(dirA.Prefix(), front.Location());
  TClient b(dirB.Prefix(), front.Location());
  ASSERT_NO_FATAL_FAILURE(LogInClient(a, 2));
  ASSERT_NO_FATAL_FAILURE(LogInClient(b, 2));
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(a, "1", 3));
  int accepted = front.OrdersAnswered();
  ASSERT_NO_FATAL_FAILURE(
      InsertExpecting(a, "1", 4, CDemoFront::ERROR_DUPLICATE_ORDER_REF, "duplicate order reference"));
  EXPECT_EQ(front.OrdersAnswered(), accepted);
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(b, "1", 3));
  ASSERT_NO_FATAL_FAILURE(PlaceOrder(a, "2", 5));

  // A notice of the refused order would have come before these answers.
  std::vector<CQuarnQbncOrderField> orders = QueryOrders(a, 6, "");
  std::vector<std::string> refs;
  for (const CQuarnQbncOrderField& order : orders) refs.push_back(order.OrderRef);
  EXPECT_EQ(refs, (std::vector<std::string>{"1", "1", "2"}));
  EXPECT_EQ(NoticeRefs(a), (std::vector<std::string>{"1", "2"}));

  CQuarnQbncInputOrderActionField cancel = ActionOn(LoginOf(a), "1", '0');
  ASSERT_EQ(a.api->ReqOrderAction(&cancel, 7), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectAnswer(a, "OnRspOrderAction", 7, 0));
  ASSERT_EQ(a.api->ReqOrderAction(&cancel, 8), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectAnswer(a, "OnRspOrderAction", 8, CDemoFront::ERROR_ORDER_NOT_CANCELLABLE));
  orders = QueryOrders(a, 9, "");
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[0].OrderStatus, '5');
  EXPECT_EQ(orders[1].OrderStatus, '3') << "the other session's order of the same reference";
  EXPECT_EQ(orders[2].OrderStatus, '3');
  ExpectConnected(a, "the first client");
  ExpectConnected(b, "the second client");
}

// A second order of a session under the reference of its first, then a
// cancel by that reference: a reference names one order, an empty one none.
TEST(DemoFrontThreaded, ASecondOrderAndACancelUnderOneReference) {
  struct TRow {
    const char* ref;
    int second;         // the second order's ErrorID
    const char* message;
    int cancel;         // the cancel's ErrorID
    const char* after;  // the orders' statuses after the cancel
  };
  const TRow kRows[] = {
      {"1", CDemoFront::ERROR_DUPLICATE_ORDER_REF, "duplicate order reference", 0, "5"},
      {"", 0, "", CDemoFront::ERROR_ORDER_NOT_FOUND, "33"},
  };
  for (const TRow& row : kRows) {
    SCOPED_TRACE(std::string("reference \"") + row.ref + "\"");
    CDemoFront front;
    CTempDir dir;
    ASSERT_TRUE(dir.Valid());
    TClient client(dir.Prefix(), front.Location());
    ASSERT_NO_FATAL_FAILURE(LogInClient(client, 2));
    ASSERT_NO_FATAL_FAILURE(PlaceOrder(client, row.ref, 3));
    ASSERT_NO_FATAL_FAILURE(InsertExpecting(client, row.ref, 4, row.second, row.message));
    size_t placed = row.second == 0 ? 2 : 1;
    EXPECT_EQ(front.OrdersAnswered(), static_cast<int>(placed));
    // The second order's notice, had it one, came before these answers.
    EXPECT_EQ(QueryOrders(client, 5, "").size(), placed);
    EXPECT_EQ(NoticeRefs(client), std::vector<std::string>(placed, row.ref));

    CQuarnQbncInputOrderActionField cancel = ActionOn(LoginOf(client), row.ref, '0');
    ASSERT_EQ(client.api->ReqOrderAction(&cancel, 6), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(client, "OnRspOrderAction", 6, row.cancel));
    std::string statuses;
    for (const CQuarnQbncOrderField& order : QueryOrders(client, 7, "")) statuses += order.OrderStatus;
    EXPECT_EQ(statuses, row.after);
    ExpectConnected(client, "the client");
  }
}

// A connection that speaks to the front package by package, as no library
// would: for requests that lack their records.
class CRawSession {
 public:
  explicit CRawSession(int port) : m_fd(ConnectLoopback(port)) {}
  // With a receive buffer of that size: what it does not read waits in the
  // front rather than in the kernel.
  CRawSession(int port, int receiveBuffer) : m_fd(ConnectLoopbackReceiving(port, receiveBuffer)) {}
  ~CRawSession() {
    if (m_fd >= 0) close(m_fd);
  }
  CRawSession(const CRawSession&) = delete;
  CRawSession& operator=(const CRawSession&) = delete;

  bool Valid() const { return m_fd >= 0; }

  bool Send(uint32_t tid, uint32_t requestId, const std::string& body) {
    front::TPackage package;
    package.tid = tid;
    package.requestId = requestId;
    package.body = body;
    std::string bytes = front::DataFrame(package);
    return WriteAll(m_fd, bytes.data(), bytes.size());
  }

  // Reads until a package of the TID comes, which goes to *package; false
  // when none came within the wait.
  bool Next(uint32_t tid, front::TPackage* package) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      while (m_unread < m_read.size()) {
        const front::TPackage& read = m_read[m_unread++];
        if (read.tid != tid) continue;
        *package = read;
        return true;
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      struct pollfd ready = {m_fd, POLLIN, 0};
      if (left <= 0 || poll(&ready, 1, left) <= 0) return false;
      char buffer[4096];
      ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
      if (n <= 0) return false;
      m_reader.Append(buffer, static_cast<size_t>(n));
      front::TFrame frame;
      while (m_reader.Next(frame)) {
        front::TPackage read;
        if (frame.type == 2 && front::ParseDataContent(frame.content, read)) m_read.push_back(read);
      }
    }
  }

  // The answer to the request, with its information record.
  bool Answer(uint32_t tid, CQBNRspInfoField* info, front::TPackage* package = nullptr) {
    front::TPackage answer;
    if (!Next(tid, &answer)) return false;
    if (package != nullptr) *package = answer;
    return front::Decode(answer.body, info);
  }

  // Every package read so far.
  const std::vector<front::TPackage>& Read() const { return m_read; }

 private:
  int m_fd;
  front::CFrameReader m_reader;
  std::vector<front::TPackage> m_read;
  size_t m_unread = 0;
};

size_t PackagesOf(const CRawSession& session, uint32_t tid) {
  size_t count = 0;
  for (const front::TPackage& package : session.Read()) count += package.tid == tid;
  return count;
}

std::string LoginRecord() {
  CQBNReqUserLoginField login;
  memset(&login, 0, sizeof(login));
  demosession::Text(login.BrokerID, "9999");
  demosession::Text(login.UserID, "demo");
  return front::Record(login);
}

std::string OrderRecord(const char* ref) {
  CQBNInputOrderField order;
  memset(&order, 0, sizeof(order));
  demosession::Text(order.BrokerID, "9999");
  demosession::Text(order.InvestorID, "demo");
  demosession::Text(order.InstrumentID, "qb2701");
  demosession::Text(order.OrderRef, ref);
  order.Direction = '0';
  order.LimitPrice = 4321.5;
  order.VolumeTotalOriginal = 2;
  return front::Record(order);
}

// The challenge's answer and the login, on a raw session; the login's
// record goes to *login. privateTopic: the login asks for the user's
// private topic from now on.
void RawLogIn(CRawSession& session, CQBNRspUserLoginField* login, bool privateTopic = false) {
  CQBNAuthenticationInfoField auth;
  memset(&auth, 0, sizeof(auth));
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_AUTHENTICATE, 1, front::Record(auth)));
  front::TPackage challenge;
  CQBNRspInfoField info;
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_AUTHENTICATE, &info, &challenge));
  ASSERT_TRUE(front::Decode(challenge.body, &auth));
  std::string answer = ExpectedAuthAnswer("QBNCDEMOAUTHCODE", std::string(auth.AuthInfo, strnlen(auth.AuthInfo, sizeof(auth.AuthInfo))));
  demosession::Text(auth.AuthInfo, answer.c_str());
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_AUTHENTICATE, 2, front::Record(auth)));
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_AUTHENTICATE, &info));
  ASSERT_EQ(info.ErrorID, 0) << info.ErrorMsg;
  std::string request = LoginRecord();
  if (privateTopic) {
    CQBNDisseminationField point;
    memset(&point, 0, sizeof(point));
    point.SequenceSeries = 2;
    point.SequenceNo = -1;
    request += front::Record(point);
  }
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_USER_LOGIN, 3, request));
  front::TPackage response;
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_USER_LOGIN, &info, &response));
  ASSERT_EQ(info.ErrorID, 0) << info.ErrorMsg;
  ASSERT_TRUE(front::Decode(response.body, login));
}

// A served request without its record, the TID of its answer and what the
// answer says it lacks.
struct TUnreadableCase {
  uint32_t request;
  uint32_t response;
  const char* missing;
};

const TUnreadableCase kUnreadable[] = {
    {CDemoFront::TID_REQ_AUTHENTICATE, CDemoFront::TID_RSP_AUTHENTICATE, "no authentication record"},
    {CDemoFront::TID_REQ_USER_LOGIN, CDemoFront::TID_RSP_USER_LOGIN, "no login record"},
    {CDemoFront::TID_REQ_ORDER_INSERT, CDemoFront::TID_RSP_ORDER_INSERT, "no order record"},
    {CDemoFront::TID_REQ_ORDER_ACTION, CDemoFront::TID_RSP_ORDER_ACTION, "no order action record"},
    {CDemoFront::TID_REQ_QRY_ORDER, CDemoFront::TID_RSP_QRY_ORDER, "no order query record"},
    {CDemoFront::TID_REQ_QRY_INSTRUMENT, CDemoFront::TID_RSP_QRY_INSTRUMENT, "no instrument query record"},
    {0x4401, 0x4402, "no instrument record"},  // market data
    {0x4403, 0x4404, "no instrument record"},
    {0x4405, 0x4406, "no exchange record"},  // market data by exchange
    {0x4407, 0x4408, "no exchange record"},
    {0x4409, 0x440A, "no instrument record"},  // requests for quote
    {0x440B, 0x440C, "no instrument record"},
    // Last: the session is still logged in after it.
    {CDemoFront::TID_REQ_USER_LOGOUT, CDemoFront::TID_RSP_USER_LOGOUT, "no logout record"},
};

// Logged in, each request the front serves, sent without its record (a
// body of another record, then an empty one), is answered with an error
// that says what it lacks, and changes nothing: no order, no market data,
// the same session logged in.
TEST(DemoFrontThreaded, AServedRequestWithoutItsRecordIsAnsweredWithAnError) {
  CDemoFront front;
  CRawSession session(front.GetPort());
  ASSERT_TRUE(session.Valid());
  CQBNRspUserLoginField login;
  ASSERT_NO_FATAL_FAILURE(RawLogIn(session, &login));
  uint32_t id = 10;
  for (const TUnreadableCase& row : kUnreadable) {
    SCOPED_TRACE(row.missing + std::string(", request TID ") + std::to_string(row.request));
    for (const std::string& body : {front::RspInfo(0, ""), std::string()}) {
      ASSERT_TRUE(session.Send(row.request, ++id, body));
      front::TPackage answer;
      CQBNRspInfoField info;
      ASSERT_TRUE(session.Answer(row.response, &info, &answer)) << "no answer";
      EXPECT_EQ(answer.requestId, id);
      EXPECT_EQ(info.ErrorID, CDemoFront::ERROR_RECORD_MISSING);
      EXPECT_STREQ(info.ErrorMsg, row.missing);
    }
  }
  EXPECT_EQ(front.OrdersAnswered(), 0);
  EXPECT_EQ(front.DepthPackagesSent(), 0);
  // The login's session is still there: its order is taken, under its
  // session id.
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_ORDER_INSERT, 99, OrderRecord("1")));
  CQBNRspInfoField info;
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_ORDER_INSERT, &info));
  EXPECT_EQ(info.ErrorID, 0) << info.ErrorMsg;
  front::TPackage notice;
  ASSERT_TRUE(session.Next(CDemoFront::TID_RTN_ORDER, &notice));
  CQBNOrderField order;
  ASSERT_TRUE(front::Decode(notice.body, &order));
  EXPECT_EQ(order.SessionID, login.SessionID);
  EXPECT_EQ(PackagesOf(session, CDemoFront::TID_RTN_ORDER), 1u);
  EXPECT_EQ(PackagesOf(session, CDemoFront::TID_RTN_DEPTH_MARKET_DATA), 0u);
}

// Before a login, an authentication without its record leaves the
// challenge standing, and a login without its record logs nobody in.
TEST(DemoFrontThreaded, ALoginOrAuthenticationWithoutItsRecordChangesNothing) {
  CDemoFront front;
  CRawSession session(front.GetPort());
  ASSERT_TRUE(session.Valid());
  CQBNRspInfoField info;
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_USER_LOGIN, 1, ""));
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_USER_LOGIN, &info));
  EXPECT_EQ(info.ErrorID, CDemoFront::ERROR_RECORD_MISSING);
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_ORDER_INSERT, 2, OrderRecord("1")));
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_ORDER_INSERT, &info));
  EXPECT_EQ(info.ErrorID, CDemoFront::ERROR_NOT_LOGGED_IN) << "a login without its record logged in";

  // The challenge, a request without its record, then the answer.
  CQBNAuthenticationInfoField auth;
  memset(&auth, 0, sizeof(auth));
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_AUTHENTICATE, 3, front::Record(auth)));
  front::TPackage challenge;
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_AUTHENTICATE, &info, &challenge));
  ASSERT_TRUE(front::Decode(challenge.body, &auth));
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_AUTHENTICATE, 4, ""));
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_AUTHENTICATE, &info));
  EXPECT_EQ(info.ErrorID, CDemoFront::ERROR_RECORD_MISSING);
  std::string answer =
      ExpectedAuthAnswer("QBNCDEMOAUTHCODE", std::string(auth.AuthInfo, strnlen(auth.AuthInfo, sizeof(auth.AuthInfo))));
  demosession::Text(auth.AuthInfo, answer.c_str());
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_AUTHENTICATE, 5, front::Record(auth)));
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_AUTHENTICATE, &info));
  EXPECT_EQ(info.ErrorID, 0) << "the challenge did not stand: " << info.ErrorMsg;
  ASSERT_TRUE(session.Send(CDemoFront::TID_REQ_USER_LOGIN, 6, LoginRecord()));
  ASSERT_TRUE(session.Answer(CDemoFront::TID_RSP_USER_LOGIN, &info));
  EXPECT_EQ(info.ErrorID, 0) << info.ErrorMsg;
}

// An order notice as a raw session read it: the order's reference and the
// package's series and number.
struct TNoticeSeen {
  std::string ref;
  uint16_t series;
  uint32_t number;
  bool operator==(const TNoticeSeen& other) const {
    return ref == other.ref && series == other.series && number == other.number;
  }
};

std::ostream& operator<<(std::ostream& out, const TNoticeSeen& notice) {
  return out << "{" << notice.ref << ", series " << notice.series << ", number " << notice.number << "}";
}

std::vector<TNoticeSeen> NoticesSeen(const CRawSession& session) {
  std::vector<TNoticeSeen> seen;
  for (const front::TPackage& package : session.Read()) {
    if (package.tid != CDemoFront::TID_RTN_ORDER) continue;
    CQBNOrderField order;
    EXPECT_TRUE(front::Decode(package.body, &order));
    seen.push_back({std::string(order.OrderRef, strnlen(order.OrderRef, sizeof(order.OrderRef))), package.series,
                    package.number});
  }
  return seen;
}

// Two sessions of one user, one logged in without the private topic and
// one with it from now: the first gets the notices of its own orders
// outside any series (series 0, number 0) and none of the other's; the
// second gets every order's notice on the topic (series 2), numbered on
// from the count its login's dissemination notice set. An order placed
// before the second logged in counts in the topic all the same.
TEST(DemoFrontThreaded, ASessionWithoutThePrivateTopicGetsItsOwnNoticesOutsideAnySeries) {
  CDemoFront front;
  CRawSession plain(front.GetPort()), subscriber(front.GetPort());
  ASSERT_TRUE(plain.Valid() && subscriber.Valid());
  CQBNRspUserLoginField login;
  ASSERT_NO_FATAL_FAILURE(RawLogIn(plain, &login));
  struct TOrderCase {
    CRawSession* placer;
    const char* ref;
  };
  const TOrderCase kFirst = {&plain, "1"};
  const TOrderCase kOrders[] = {{&plain, "2"}, {&subscriber, "3"}, {&plain, "4"}};
  uint32_t id = 10;
  auto place = [&id](const TOrderCase& row) {
    SCOPED_TRACE(std::string("order ") + row.ref);
    ASSERT_TRUE(row.placer->Send(CDemoFront::TID_REQ_ORDER_INSERT, ++id, OrderRecord(row.ref)));
    front::TPackage response;
    CQBNRspInfoField info;
    ASSERT_TRUE(row.placer->Answer(CDemoFront::TID_RSP_ORDER_INSERT, &info, &response));
    EXPECT_EQ(response.requestId, id);
    EXPECT_EQ(info.ErrorID, 0) << info.ErrorMsg;
  };
  ASSERT_NO_FATAL_FAILURE(place(kFirst));

  // From now: the topic holds one notice, so the count is set to 1.
  ASSERT_NO_FATAL_FAILURE(RawLogIn(subscriber, &login, true));
  front::TPackage point;
  ASSERT_TRUE(subscriber.Next(CDemoFront::TID_INTL_RTN_DISSEMINATION, &point));
  CQBNDisseminationField dissemination;
  ASSERT_TRUE(front::Decode(point.body, &dissemination));
  EXPECT_EQ(dissemination.SequenceSeries, 2);
  EXPECT_EQ(dissemination.SequenceNo, 1);

  for (const TOrderCase& row : kOrders) ASSERT_NO_FATAL_FAILURE(place(row));
  // Each answer comes after every notice the session was sent before it.
  for (CRawSession* session : {&plain, &subscriber}) {
    CQBNQryInstrumentField query;
    memset(&query, 0, sizeof(query));
    ASSERT_TRUE(session->Send(CDemoFront::TID_REQ_QRY_INSTRUMENT, 99, front::Record(query)));
    front::TPackage answer;
    ASSERT_TRUE(session->Next(CDemoFront::TID_RSP_QRY_INSTRUMENT, &answer));
  }
  EXPECT_EQ(NoticesSeen(plain), (std::vector<TNoticeSeen>{{"1", 0, 0}, {"2", 0, 0}, {"4", 0, 0}}));
  EXPECT_EQ(NoticesSeen(subscriber), (std::vector<TNoticeSeen>{{"2", 2, 2}, {"3", 2, 3}, {"4", 2, 4}}));
}

// Sessions of a user that subscribed its private topic and do not read:
// the notices of the orders another session places wait for each of them,
// as the bytes the user's book keeps, not copies, so what the front holds
// for them is far below what waits; once they have gone it holds nothing.
TEST(DemoFrontThreaded, NoticesWaitingForSessionsThatDoNotReadAreNotCopies) {
  CDemoFront front("QBNCDEMOAUTHCODE", "20261215", 0, false);
  const int kSilent = 8, kBatch = 100, kMostOrders = 20000;
  // Past what the kernel takes, within the front's bounds.
  const size_t kWaiting = kSilent * (2u << 20);
  std::vector<std::unique_ptr<CRawSession>> silent;
  CQBNRspUserLoginField login;
  for (int i = 0; i < kSilent; i++) {
    silent.emplace_back(new CRawSession(front.GetPort(), 8192));
    ASSERT_TRUE(silent.back()->Valid());
    ASSERT_NO_FATAL_FAILURE(RawLogIn(*silent.back(), &login, true));
  }
  CRawSession placer(front.GetPort());
  ASSERT_TRUE(placer.Valid());
  ASSERT_NO_FATAL_FAILURE(RawLogIn(placer, &login, true));
  CQBNQryInstrumentField query;
  memset(&query, 0, sizeof(query));
  int placed = 0;
  while (front.Front().Queued() < kWaiting) {
    ASSERT_LT(placed, kMostOrders) << "only " << front.Front().Queued() << " bytes wait";
    for (int i = 0; i < kBatch; i++) {
      placed++;
      ASSERT_TRUE(placer.Send(CDemoFront::TID_REQ_ORDER_INSERT, static_cast<uint32_t>(placed),
                              OrderRecord(std::to_string(placed).c_str())));
    }
    // Answered after the notices of every order before it were sent.
    ASSERT_TRUE(placer.Send(CDemoFront::TID_REQ_QRY_INSTRUMENT, static_cast<uint32_t>(placed), front::Record(query)));
    front::TPackage answer;
    do {
      ASSERT_TRUE(placer.Next(CDemoFront::TID_RSP_QRY_INSTRUMENT, &answer));
    } while (answer.requestId != static_cast<uint32_t>(placed));
  }
  size_t queued = front.Front().Queued(), held = front.Front().Held();
  EXPECT_LT(held, queued / 16) << held << " bytes held for " << queued << " waiting";

  silent.clear();
  EXPECT_TRUE(PollUntil([&] { return front.Front().Open() == 1; }, kWaitMs));
  EXPECT_EQ(front.Front().Queued(), 0u);
  EXPECT_EQ(front.Front().Held(), 0u);
}

// A session that sends nothing else still hears from the front at the
// interval it asked for: a client ends a session that stays silent past
// its read time-out.
TEST(DemoFrontThreaded, AnIdleConnectionGetsHeartbeatsAtTheIntervalItAsks) {
  CDemoFront front;
  int fd = ConnectLoopback(front.GetPort());
  ASSERT_GE(fd, 0);
  std::string ask = front::WriteTimeout(1);
  ASSERT_TRUE(WriteAll(fd, ask.data(), ask.size()));
  front::CFrameReader reader;
  int heartbeats = 0;
  char buffer[256];
  auto start = std::chrono::steady_clock::now();
  while (heartbeats < 2) {
    struct pollfd ready = {fd, POLLIN, 0};
    ASSERT_GT(poll(&ready, 1, kWaitMs), 0) << "no heartbeat";
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    ASSERT_GT(n, 0);
    reader.Append(buffer, static_cast<size_t>(n));
    front::TFrame frame;
    while (reader.Next(frame)) {
      EXPECT_EQ(frame.type, 0);
      EXPECT_EQ(frame.ext, std::string("\x05\x00", 2));
      heartbeats++;
    }
  }
  // Two at one a second, not at the five seconds it sends without being
  // asked.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  close(fd);
}

}  // namespace
