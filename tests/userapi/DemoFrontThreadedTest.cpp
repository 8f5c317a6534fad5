// The demo front through a real API object where the README leans on it
// behaving like a front server: a flow path kept from one trading day to
// the next resumes the private topic without a gap; requests before a
// login, after a failed one, after a logout and on a new connection are
// refused as not logged in; and a logout is answered, so an application
// that releases from OnRspUserLogout while its main thread waits in Join
// comes to its end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <ios>
#include <string>
#include <vector>

#include "qbndata/QbnData.h"
#include "support/DemoFront.h"
#include "support/JoinRelease.h"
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

// An API object on a flow path against a demo front of its own; the object
// goes before the front.
struct TSession {
  TSession(const std::string& flowPath, const std::string& tradingDay) : front("QBNCDEMOAUTHCODE", tradingDay) {
    api = ReconnectAtOnce(CQuarnQbncUserApi::CreateQbncUserApi(flowPath.c_str(), false, false));
    api->RegisterSpi(&spi);
    std::string location = front.Location();
    api->RegisterFront(&location[0]);
  }
  ~TSession() { api->Release(); }

  CDemoFront front;
  CSlotSpi spi;
  CQuarnQbncUserApi* api = nullptr;
};

// The call of the callback with that request id; null when there is none.
const TSpiCall* Reply(const std::vector<TSpiCall>& calls, const char* callback, int requestId) {
  for (const TSpiCall& call : calls) {
    if (call.slot == QbncCallbackSlot(callback) && call.requestId == requestId) return &call;
  }
  return nullptr;
}

void Start(TSession& session) {
  session.api->Init();
  ASSERT_TRUE(session.spi.WaitForCall(QbncCallbackSlot("OnFrontConnected")));
}

// Waits for the callback's answer to the request, which must carry errorId.
void ExpectAnswer(TSession& session, const char* callback, int requestId, int errorId) {
  ASSERT_TRUE(session.spi.WaitForCall(QbncCallbackSlot(callback), requestId));
  std::vector<TSpiCall> calls = session.spi.Calls();
  const TSpiCall* result = Reply(calls, callback, requestId);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->errorId, errorId) << result->errorMsg;
}

// Authenticates with the code; the front's result must be errorId.
void Authenticate(TSession& session, const char* code, int requestId, int errorId) {
  CQuarnQbncReqAuthenticateField request = demosession::AuthenticateRequest("demofront", code);
  ASSERT_EQ(session.api->ReqAuthenticate(&request, requestId), 0);
  ExpectAnswer(session, "OnRspAuthenticate", requestId, errorId);
}

void LogIn(TSession& session, int requestId, int errorId) {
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
    ASSERT_TRUE(CDemoFront::Decode(package.body, &login));
    *tradingDay = std::string(login.TradingDay, strnlen(login.TradingDay, sizeof(login.TradingDay)));
    *resume = -2;
    for (const CQBNDisseminationField& point : CDemoFront::DecodeAll<CQBNDisseminationField>(package.body)) {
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
  EXPECT_EQ(Find(calls, "OnRtnDepthMarketData"), nullptr);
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

// The README's ending: the main thread calls Init and then Join; the
// callbacks authenticate, log in and log out, and OnRspUserLogout releases
// the object. Join returns 1, and the logout's answer names the broker and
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

}  // namespace
