// The demo's session through a real API object against the demo front:
// authentication with the challenge, login, the instrument query and an
// order insert, each answer reaching its callback; a wrong authentication
// code is refused, and so is the login after it; a front without a code
// takes any authentication, and a login without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/DemoFront.h"
#include "userapi/DemoSession.h"
#include "userapi/QbncResponseTable.h"
#include "userapi/SlotSpi.h"

using namespace ZVKGlobal;

namespace {

using demosession::Find;
using demosession::RecordOf;

// Fixture in which each test gets its own temporary directory, its own demo front and an API
// object that is already connected to that front. Tests only need to issue requests and wait on
// m_spi.
class SampleSessionThreaded : public ::testing::Test {
 protected:
  // The front is built before the API so its location can be registered. The callback object is
  // registered before Init so OnFrontConnected is recorded, and the wait makes every test start
  // connected. FrontCode is called here rather than in the constructor, so a derived fixture's
  // override takes effect.
  void SetUp() override {
    char pattern[] = "/tmp/qbnc-sample-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created path afterwards. A failed
    // ASSERT returns from SetUp early, leaving m_pApi null.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_strDirectory = pattern;
    m_pFront.reset(new CDemoFront(FrontCode()));
    // The trailing slash puts the files the API writes under this prefix inside the directory.
    std::string prefix = m_strDirectory + "/";
    m_pApi = CQuarnQbncUserApi::CreateQbncUserApi(prefix.c_str(), false, false);
    m_pApi->RegisterSpi(&m_spi);
    std::string location = m_pFront->Location();
    m_pApi->RegisterFront(&location[0]);
    m_pApi->Init();
    ASSERT_TRUE(m_spi.WaitForCall(QbncCallbackSlot("OnFrontConnected")));
  }

  void TearDown() override {
    // The null check covers a SetUp that stopped before the API was created. The API is released
    // before the front is destroyed.
    if (m_pApi != nullptr) m_pApi->Release();
    m_pFront.reset();
    std::string command = "rm -rf '" + m_strDirectory + "'";
    // A directory that cannot be removed is a non-fatal failure, so the test's own result still
    // stands.
    if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << m_strDirectory;
  }

  // The result of the request: 0 queued, -1 the session is gone.
  int Authenticate(const char* code) {
    // Request id 1 is fixed, and ExpectAuthenticated and the tests wait on that same id.
    CQuarnQbncReqAuthenticateField request = demosession::AuthenticateRequest("sample", code);
    return m_pApi->ReqAuthenticate(&request, 1);
  }

  // Authenticates with the code; the front's answer must be a success and
  // the last of its response.
  void ExpectAuthenticated(const char* code) {
    ASSERT_EQ(Authenticate(code), 0);
    // WaitForCall matches both the slot and request id 1, so earlier callbacks of other requests
    // do not satisfy it.
    ASSERT_TRUE(m_spi.WaitForCall(QbncCallbackSlot("OnRspAuthenticate"), 1));
    std::vector<TSpiCall> calls = m_spi.Calls();
    const TSpiCall* authenticated = Find(calls, "OnRspAuthenticate");
    ASSERT_NE(authenticated, nullptr);
    ASSERT_TRUE(authenticated->hasRspInfo);
    EXPECT_EQ(authenticated->errorId, 0) << authenticated->errorMsg;
    EXPECT_TRUE(authenticated->isLast);
  }

  // Login always uses request id 2, which the login waits match.
  int Login() {
    CQuarnQbncReqUserLoginField request = demosession::LoginRequest();
    return m_pApi->ReqUserLogin(&request, 2);
  }

  // The authentication code the front asks for.
  virtual std::string FrontCode() const { return "QBNCDEMOAUTHCODE"; }

  std::string m_strDirectory;
  std::unique_ptr<CDemoFront> m_pFront;
  CSlotSpi m_spi;
  CQuarnQbncUserApi* m_pApi = nullptr;
};

// Runs the whole session in order: authentication, login, the instrument query with id 3, then the
// order insert with id 4.
TEST_F(SampleSessionThreaded, AuthenticatesLogsInQueriesAndInsertsAnOrder) {
  ASSERT_NO_FATAL_FAILURE(ExpectAuthenticated("QBNCDEMOAUTHCODE"));

  ASSERT_EQ(Login(), 0);
  ASSERT_TRUE(m_spi.WaitForCall(QbncCallbackSlot("OnRspUserLogin"), 2));
  std::vector<TSpiCall> calls = m_spi.Calls();
  const TSpiCall* login = Find(calls, "OnRspUserLogin");
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(login->hasRecord);
  EXPECT_EQ(login->errorId, 0) << login->errorMsg;
  EXPECT_STREQ(RecordOf<CQuarnQbncRspUserLoginField>(*login).TradingDay, "20261215");
  // The API keeps the trading day from the login answer, so GetTradingDay returns the same text.
  EXPECT_STREQ(m_pApi->GetTradingDay(), "20261215");

  CQuarnQbncQryInstrumentField query;
  memset(&query, 0, sizeof(query));
  ASSERT_EQ(m_pApi->ReqQryInstrument(&query, 3), 0);
  // The instrument query is answered with two records. Only the second is flagged last, and only
  // its request id is checked.
  ASSERT_TRUE(demosession::WaitForNth(m_spi, "OnRspQryInstrument", 1));
  calls = m_spi.Calls();
  const TSpiCall* first = Find(calls, "OnRspQryInstrument", 0);
  const TSpiCall* second = Find(calls, "OnRspQryInstrument", 1);
  EXPECT_STREQ(RecordOf<CQuarnQbncInstrumentField>(*first).InstrumentID, "qb2701");
  EXPECT_STREQ(RecordOf<CQuarnQbncInstrumentField>(*second).InstrumentID, "qb2703");
  EXPECT_FALSE(first->isLast);
  EXPECT_TRUE(second->isLast);
  EXPECT_EQ(second->requestId, 3);

  CQuarnQbncInputOrderField order = demosession::OrderRequest();
  ASSERT_EQ(m_pApi->ReqOrderInsert(&order, 4), 0);
  // Only the order notice is waited for. The insert response is then expected to be recorded
  // already.
  ASSERT_TRUE(demosession::WaitForNth(m_spi, "OnRtnOrder"));
  calls = m_spi.Calls();
  const TSpiCall* response = Find(calls, "OnRspOrderInsert");
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->requestId, 4);
  CQuarnQbncInputOrderField echoed = RecordOf<CQuarnQbncInputOrderField>(*response);
  EXPECT_STREQ(echoed.OrderRef, "7");
  EXPECT_EQ(echoed.LimitPrice, 4321.5);
  CQuarnQbncOrderField notice = RecordOf<CQuarnQbncOrderField>(*Find(calls, "OnRtnOrder"));
  EXPECT_STREQ(notice.InstrumentID, "qb2701");
  EXPECT_STREQ(notice.OrderRef, "7");
  EXPECT_EQ(notice.VolumeTotalOriginal, 2);
  // The front itself counts exactly one answered order.
  EXPECT_EQ(m_pFront->OrdersAnswered(), 1);
}

TEST_F(SampleSessionThreaded, AWrongAuthenticationCodeIsRefused) {
  ASSERT_EQ(Authenticate("WRONGCODE"), 0);
  ASSERT_TRUE(m_spi.WaitForCall(QbncCallbackSlot("OnRspAuthenticate"), 1));
  // A refused authentication arrives as an answer with a nonzero error id, not as a failed request
  // call.
  EXPECT_EQ(Find(m_spi.Calls(), "OnRspAuthenticate")->errorId, 63);
  // The login is still queued and answered after the refused authentication, but with its own
  // error id.
  ASSERT_EQ(Login(), 0);
  ASSERT_TRUE(m_spi.WaitForCall(QbncCallbackSlot("OnRspUserLogin"), 2));
  EXPECT_EQ(Find(m_spi.Calls(), "OnRspUserLogin")->errorId, 3);
}

// A front started without a code (`--auth-code ""`).
class SampleSessionWithoutCodeThreaded : public SampleSessionThreaded {
 protected:
  // An empty code starts the demo front without an authentication code.
  std::string FrontCode() const override { return ""; }
};

// The login comes first, without any authentication. Then three codes, including the empty one,
// must each succeed.
TEST_F(SampleSessionWithoutCodeThreaded, AnyAuthenticationSucceedsAndSoDoesALoginWithoutOne) {
  ASSERT_EQ(Login(), 0);
  ASSERT_TRUE(m_spi.WaitForCall(QbncCallbackSlot("OnRspUserLogin"), 2));
  EXPECT_EQ(Find(m_spi.Calls(), "OnRspUserLogin")->errorId, 0);
  for (const char* code : {"ANYCODE", "", "QBNCDEMOAUTHCODE"}) {
    SCOPED_TRACE(code);
    // Each round reuses request id 1, so without Clear the wait would return at once on the
    // previous round's answer.
    m_spi.Clear();
    ASSERT_NO_FATAL_FAILURE(ExpectAuthenticated(code));
  }
}

}  // namespace
