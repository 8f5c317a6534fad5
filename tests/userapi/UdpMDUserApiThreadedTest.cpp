#include "userapi/UdpMDUserApiImplBase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cfloat>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "event/EventHandler.h"
#include "qbndata/QbnData.h"
#include "support/ApiFixture.h"
#include "support/JoinRelease.h"
#include "support/LockedCaptureLogger.h"
#include "support/Loopback.h"
#include "support/MulticastSender.h"
#include "support/PollUntil.h"
#include "support/ReconnectAtOnce.h"
#include "support/StdoutRedirect.h"
#include "support/UdpPeer.h"
#include "userapi/QuarnQbncUserApiImplBase.h"
#include "utility/Logger.h"

using namespace ZVKGlobal;

namespace {

std::string Login(int sessionId) { return "`0x00003000" + std::to_string(sessionId) + "~"; }
const char* const kLoginReply = "`0x00003001~";

// What a package of a login response carries: the login record, the
// response information, or both.
enum class TCarries { kBoth, kRecord, kInfo };

// Outside any series, or numbered in a series (the dialog series, 1, as
// fronts commonly answer a login); a package before the last of a chained
// response when chain is 'C'.
front::TPackage LoginResponse(int sessionId, uint16_t series = 0, uint32_t number = 1, char chain = 'L',
                              int errorId = 0, TCarries carries = TCarries::kBoth) {
  CQBNRspUserLoginField login;
  memset(&login, 0, sizeof(login));
  strcpy(login.TradingDay, "20200102");
  login.SessionID = sessionId;
  CQBNRspInfoField info;
  memset(&info, 0, sizeof(info));
  info.ErrorID = errorId;
  front::TPackage p;
  p.tid = 0x3001;
  p.chain = static_cast<uint8_t>(chain);
  p.series = series;
  p.number = series == 0 ? 0 : number;
  if (carries != TCarries::kInfo) p.body += front::RecordField(CQBNRspUserLoginField::m_Describe, &login);
  if (carries != TCarries::kRecord) p.body += front::RecordField(CQBNRspInfoField::m_Describe, &info);
  return p;
}

CQBNDepthMarketDataField Depth(const char* instrument) {
  CQBNDepthMarketDataField r;
  memset(&r, 0, sizeof(r));
  strcpy(r.InstrumentID, instrument);
  r.LastPrice = 5210;
  r.PreSettlementPrice = 5200;
  r.PreClosePrice = DBL_MAX;
  r.UpperLimitPrice = DBL_MAX;
  r.LowerLimitPrice = 4940;
  r.PreDelta = DBL_MAX;
  r.CurrDelta = DBL_MAX;
  r.Volume = 9;
  r.BidPrice1 = 5209;
  r.BidVolume1 = 2;
  strcpy(r.UpdateTime, "09:30:01");
  strcpy(r.ActionDay, "20200102");
  return r;
}

// Records what reaches the market-data callbacks, the record first, then
// the event the test waits for.
class CMarketDataSpi : public CRecordingSpi {
 public:
  // Run on the receiver's thread after a depth record is recorded; set
  // before the object starts.
  std::function<void()> onDepth;

  void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* record) override {
    {
      std::lock_guard<std::mutex> guard(m_lockRecords);
      depth.push_back(*record);
    }
    Record(std::string("Depth ") + record->InstrumentID);
    if (onDepth) onDepth();
  }
  // "Login 7 C": a package of a login response, with its record's session
  // id, 'L' for the last.
  void OnRspUserLogin(CQuarnQbncRspUserLoginField* record, CQuarnQbncRspInfoField*, int, bool isLast) override {
    Record("Login " + std::to_string(record != nullptr ? record->SessionID : 0) + (isLast ? " L" : " C"));
  }
  // "Marker 5": an error response with request id 5, sent behind
  // packages whose handling the test waits for.
  void OnRspError(CQuarnQbncRspInfoField*, int requestId, bool) override {
    Record("Marker " + std::to_string(requestId));
  }
  void OnRtnForQuoteRsp(CQuarnQbncForQuoteRspField* record) override {
    {
      std::lock_guard<std::mutex> guard(m_lockRecords);
      quotes.push_back(*record);
    }
    Record(std::string("ForQuote ") + record->ForQuoteSysID);
  }
  std::vector<CQuarnQbncDepthMarketDataField> Depths() {
    std::lock_guard<std::mutex> guard(m_lockRecords);
    return depth;
  }
  std::vector<CQuarnQbncForQuoteRspField> Quotes() {
    std::lock_guard<std::mutex> guard(m_lockRecords);
    return quotes;
  }

 private:
  std::mutex m_lockRecords;
  std::vector<CQuarnQbncDepthMarketDataField> depth;
  std::vector<CQuarnQbncForQuoteRspField> quotes;
};

// Asks the receiver's own thread whether the UDP login reply has arrived,
// or whether its UDP session is up.
class CLoginProbe : public CEventHandler {
 public:
  CLoginProbe(CUdpMDUserApiImplBase* receiver)
      : CEventHandler(receiver->GetReceiverReactor()), m_pReceiver(receiver) {}
  // The probe holds no timer, IO or queued event (its events are synchronous),
  // so the base need not touch the reactor's unlocked timer heap from this
  // thread while the reactor expires its timers.
  ~CLoginProbe() override { m_pReactor = nullptr; }
  int HandleEvent(int, unsigned int question, void*) override {
    if (question == kAskSessionId) {
      CPTOPUdpSession* session = m_pReceiver->GetCurrentSession();
      return session != nullptr ? static_cast<int>(session->GetSessionID()) : 0;
    }
    bool yes = question == kAskSession ? m_pReceiver->GetCurrentSession() != nullptr : m_pReceiver->IsUdpLoggedIn();
    return yes ? 1 : 0;
  }
  bool LoggedIn() { return SendEvent(1000, kAskLogin, nullptr) == 1; }
  bool HasSession() { return SendEvent(1000, kAskSession, nullptr) == 1; }
  // The id of the UDP session, 0 without one.
  int SessionId() { return SendEvent(1000, kAskSessionId, nullptr); }

 private:
  static const unsigned int kAskLogin = 0;
  static const unsigned int kAskSession = 1;
  static const unsigned int kAskSessionId = 2;
  CUdpMDUserApiImplBase* m_pReceiver;
};

// An API object with the UDP receiver, on a test front, with a scripted UDP
// peer on the front's port number.
class UdpMDUserApiThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.IsBound()) << "UDP port " << f.front.GetPort() << " is taken";
    f.Create(&spi, true);
    receiver = static_cast<CQuarnQbncUserApiImplBase*>(f.api)->GetUdpMDUserApi();
    ASSERT_NE(receiver, nullptr);
    receiver->SetLoginInterval(50);
  }
  void TearDown() override { f.Release(); }
  bool Start() {
    f.api->Init();
    return spi.WaitFor("OnFrontConnected") && f.front.WaitForAccepted(1);
  }
  bool WaitForReconnect() { return spi.WaitFor("OnFrontConnected", 2) && f.front.WaitForAccepted(2); }
  // A TCP login answered with the session id, then the UDP login seen.
  void LogIn(int sessionId, size_t logins = 1, uint16_t series = 0) {
    ASSERT_TRUE(f.front.SendPackage(LoginResponse(sessionId, series)));
    ASSERT_TRUE(peer.WaitUntil([&] { return peer.Count(Login(sessionId)) >= logins; }));
  }
  bool WaitLoggedIn(bool wanted) {
    CLoginProbe probe(receiver);
    return spi.WaitUntil([&] { return probe.LoggedIn() == wanted; });
  }

  CLockedCaptureLogger log;
  CApiFixture f;
  CUdpPeer peer{f.front.GetPort()};
  CMarketDataSpi spi;
  CUdpMDUserApiImplBase* receiver = nullptr;
};

TEST_F(UdpMDUserApiThreaded, LoginRepeatsUntilTheReplyBindsTheSession) {
  ASSERT_TRUE(Start());
  LogIn(3, 3);
  EXPECT_TRUE(WaitLoggedIn(false));
  int source = peer.LastSourcePort();
  EXPECT_EQ(peer.CountFrom(source, Login(3)), peer.Count(Login(3)));
  ASSERT_TRUE(peer.Reply(kLoginReply));
  EXPECT_TRUE(WaitLoggedIn(true));
}

// A login answered in the dialog series starts the UDP login as one
// outside any series does.
TEST_F(UdpMDUserApiThreaded, ALoginInTheDialogSeriesStartsTheUdpLoginToo) {
  ASSERT_TRUE(Start());
  LogIn(5, 1, 1);
  ASSERT_TRUE(peer.Reply(kLoginReply));
  EXPECT_TRUE(WaitLoggedIn(true));
  EXPECT_FALSE(log.Contains("Disconnected, reason"));
}

// Counts the UDP logins that login responses ask for at the peer. The
// logins do not repeat here and the UDP session is up before the first
// response, so each login the engine asks for is sent at once, in the order
// asked.
class CUdpLoginsAsked : public UdpMDUserApiThreaded {
 protected:
  bool StartWithoutRepeats() {
    // Longer than any test runs: every datagram at the peer was asked for.
    receiver->SetLoginInterval(3600 * 1000);
    if (!Start()) return false;
    CLoginProbe probe(receiver);
    return spi.WaitUntil([&] { return probe.HasSession(); });
  }
  // Sends the response's packages and after them a successful login of one
  // package with the marker's id, numbered next in the same series. Once
  // the marker's UDP login has come, whatever the response asked for has
  // come too: the engine takes the packages in order. Returns every UDP
  // login the peer received.
  std::vector<std::string> UdpLoginsUpToMarker(const std::vector<front::TPackage>& response, int markerId) {
    for (const front::TPackage& p : response) EXPECT_TRUE(f.front.SendPackage(p));
    const front::TPackage& last = response.back();
    EXPECT_TRUE(f.front.SendPackage(LoginResponse(markerId, last.series, last.number + 1)));
    EXPECT_TRUE(peer.WaitUntil([&] { return peer.Count(Login(markerId)) >= 1; }, kWaitMs));
    std::vector<std::string> logins;
    for (const CUdpPeer::TDatagram& d : peer.Datagrams()) logins.push_back(d.bytes);
    return logins;
  }
};

struct TLoginResponseCase {
  const char* name;
  uint16_t series;
  int packages;  // 2: chained, 'C' then 'L', the login in both
};

void PrintTo(const TLoginResponseCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<TLoginResponseCase>& info) { return info.param.name; }

// The case's response, numbered from 1 in its series.
std::vector<front::TPackage> Response(const TLoginResponseCase& c, int sessionId, int errorId = 0) {
  std::vector<front::TPackage> packages;
  for (int i = 1; i <= c.packages; i++) {
    char chain = i < c.packages ? 'C' : 'L';
    packages.push_back(LoginResponse(sessionId, c.series, static_cast<uint32_t>(i), chain, errorId));
  }
  return packages;
}

class UdpMDLoginResponseThreaded : public CUdpLoginsAsked,
                                   public ::testing::WithParamInterface<TLoginResponseCase> {};

// A successful response asks for one UDP login however many packages carry
// it, in every series: a second one would ask the front for a reply anew.
TEST_P(UdpMDLoginResponseThreaded, SendsOneUdpLogin) {
  ASSERT_TRUE(StartWithoutRepeats());
  EXPECT_EQ(UdpLoginsUpToMarker(Response(GetParam(), 7), 9), (std::vector<std::string>{Login(7), Login(9)}));
}

INSTANTIATE_TEST_SUITE_P(Series, UdpMDLoginResponseThreaded,
                         ::testing::Values(TLoginResponseCase{"OutsideAnySeries", 0, 1},
                                           TLoginResponseCase{"OutsideAnySeriesChained", 0, 2},
                                           TLoginResponseCase{"Dialog", 1, 1},
                                           TLoginResponseCase{"DialogChained", 1, 2},
                                           TLoginResponseCase{"Query", 4, 1},
                                           TLoginResponseCase{"QueryChained", 4, 2}),
                         CaseName);

class UdpMDFailedLoginThreaded : public CUdpLoginsAsked,
                                 public ::testing::WithParamInterface<TLoginResponseCase> {};

// A refused login never hands its session id to the UDP side, whichever
// series brings it: only the successful login after it is seen.
TEST_P(UdpMDFailedLoginThreaded, SendsNoUdpLogin) {
  ASSERT_TRUE(StartWithoutRepeats());
  EXPECT_EQ(UdpLoginsUpToMarker(Response(GetParam(), 21, 3), 22), std::vector<std::string>{Login(22)});
}

INSTANTIATE_TEST_SUITE_P(Series, UdpMDFailedLoginThreaded,
                         ::testing::Values(TLoginResponseCase{"OutsideAnySeries", 0, 1},
                                           TLoginResponseCase{"Dialog", 1, 1},
                                           TLoginResponseCase{"Query", 4, 1}),
                         CaseName);

// A package of a chained login response: what it carries, with the
// ErrorID of its information.
struct TLoginPart {
  TCarries carries;
  int errorId;
};

// A login response whose packages carry its record and its information in
// their own ways; the last part is the 'L' package.
struct TChainedLogin {
  int sessionId;
  std::vector<TLoginPart> parts;
};

// The responses one after the other in the series, numbered from 1.
std::vector<front::TPackage> ChainedResponses(uint16_t series, const std::vector<TChainedLogin>& responses) {
  std::vector<front::TPackage> packages;
  for (const TChainedLogin& response : responses) {
    for (size_t i = 0; i < response.parts.size(); i++) {
      char chain = i + 1 < response.parts.size() ? 'C' : 'L';
      packages.push_back(LoginResponse(response.sessionId, series, static_cast<uint32_t>(packages.size() + 1), chain,
                                       response.parts[i].errorId, response.parts[i].carries));
    }
  }
  return packages;
}

std::string SeriesName(const ::testing::TestParamInfo<uint16_t>& info) {
  switch (info.param) {
    case 0:
      return "OutsideAnySeries";
    case 1:
      return "Dialog";
    default:
      return "Query";
  }
}

class UdpMDChainedLoginThreaded : public CUdpLoginsAsked, public ::testing::WithParamInterface<uint16_t> {};

// Whichever package of a successful response carries the login record, the
// response asks for one UDP login, with that record's session id.
TEST_P(UdpMDChainedLoginThreaded, SendsOneUdpLoginWhereverTheRecordIs) {
  ASSERT_TRUE(StartWithoutRepeats());
  const std::vector<TChainedLogin> responses = {
      {7, {{TCarries::kRecord, 0}, {TCarries::kInfo, 0}}},
      {8, {{TCarries::kInfo, 0}, {TCarries::kRecord, 0}}},
      {10, {{TCarries::kBoth, 0}, {TCarries::kInfo, 0}}},
  };
  EXPECT_EQ(UdpLoginsUpToMarker(ChainedResponses(GetParam(), responses), 9),
            (std::vector<std::string>{Login(7), Login(8), Login(10), Login(9)}));
}

// A refusal in any package of the response refuses the login, whatever the
// other packages say.
TEST_P(UdpMDChainedLoginThreaded, SendsNoUdpLoginForARefusalInAnyPackage) {
  ASSERT_TRUE(StartWithoutRepeats());
  const std::vector<TChainedLogin> responses = {
      {21, {{TCarries::kRecord, 0}, {TCarries::kInfo, 3}}},
      {23, {{TCarries::kBoth, 0}, {TCarries::kInfo, 3}}},
      {25, {{TCarries::kBoth, 3}, {TCarries::kInfo, 0}}},
  };
  EXPECT_EQ(UdpLoginsUpToMarker(ChainedResponses(GetParam(), responses), 22), std::vector<std::string>{Login(22)});
}

// A response cut off with its session asks for no UDP login, and the next
// session's login does not inherit what it had shown.
TEST_P(UdpMDChainedLoginThreaded, SendsNoUdpLoginForAResponseCutOff) {
  ReconnectAtOnce(f.api);
  ASSERT_TRUE(StartWithoutRepeats());
  CLoginProbe probe(receiver);
  int lostSession = probe.SessionId();
  ASSERT_TRUE(f.front.SendPackage(LoginResponse(7, GetParam(), 1, 'C')));
  ASSERT_TRUE(spi.WaitFor("Login 7 C"));
  f.front.Close();
  ASSERT_TRUE(WaitForReconnect());
  // The next UDP session, for the marker's login to be sent at once.
  ASSERT_TRUE(spi.WaitUntil([&] {
    int session = probe.SessionId();
    return session != 0 && session != lostSession;
  }));
  // The new session numbers its series from 1 again.
  ASSERT_TRUE(f.front.SendPackage(LoginResponse(9, GetParam(), 1)));
  ASSERT_TRUE(peer.WaitUntil([&] { return !peer.Datagrams().empty(); }, kWaitMs));
  std::vector<std::string> logins;
  for (const CUdpPeer::TDatagram& d : peer.Datagrams()) logins.push_back(d.bytes);
  EXPECT_EQ(logins, std::vector<std::string>{Login(9)});
}

// The trading day comes with the login record, whichever package carries
// it: a record without the information beside it gives its day once the
// response has succeeded, and a refused response gives none.
TEST_P(UdpMDChainedLoginThreaded, TakesTheTradingDayWhereverTheRecordIs) {
  ASSERT_TRUE(StartWithoutRepeats());
  const std::string before = f.api->GetTradingDay();
  ASSERT_NE(before, "20200102");
  // Handled on the API thread before the error response behind it.
  auto handled = [&](int marker) {
    front::TPackage error;
    error.tid = 0x0001;
    error.requestId = static_cast<uint32_t>(marker);
    return f.front.SendPackage(error) && spi.WaitFor("Marker " + std::to_string(marker));
  };
  const uint16_t series = GetParam();
  ASSERT_TRUE(f.front.SendPackage(LoginResponse(31, series, 1, 'C', 0, TCarries::kRecord)));
  ASSERT_TRUE(f.front.SendPackage(LoginResponse(31, series, 2, 'L', 3, TCarries::kInfo)));
  ASSERT_TRUE(handled(1));
  EXPECT_EQ(f.api->GetTradingDay(), before) << "a refused login gave its day";
  ASSERT_TRUE(f.front.SendPackage(LoginResponse(32, series, 3, 'C', 0, TCarries::kRecord)));
  ASSERT_TRUE(f.front.SendPackage(LoginResponse(32, series, 4, 'L', 0, TCarries::kInfo)));
  ASSERT_TRUE(handled(2));
  EXPECT_STREQ(f.api->GetTradingDay(), "20200102");
}

INSTANTIATE_TEST_SUITE_P(Series, UdpMDChainedLoginThreaded, ::testing::Values(0, 1, 4), SeriesName);

TEST_F(UdpMDUserApiThreaded, RecordsReachTheCallbacksAndNothingElseDoes) {
  ASSERT_TRUE(Start());
  LogIn(3);
  // No login reply: records count all the same.
  ASSERT_TRUE(peer.SendFromForeign(mdtext::RecordText(Depth("FOREIGN"))));
  for (const std::string& odd : {std::string("`"), std::string("`~"), std::string("xyz"),
                                 "`1^BIG^" + std::string(1992, '9') + "~", std::string("`1^CUT^5210^")}) {
    ASSERT_TRUE(peer.Reply(odd));
  }
  ASSERT_TRUE(peer.Reply(mdtext::RecordText(Depth("X001"))));
  ASSERT_TRUE(peer.Reply("#20200102^X001^Q7^09:30:01^20200102^EX1^~"));
  ASSERT_TRUE(spi.WaitFor("ForQuote Q7"));

  std::vector<CQuarnQbncDepthMarketDataField> depth = spi.Depths();
  ASSERT_EQ(depth.size(), 1u);
  EXPECT_STREQ(depth[0].InstrumentID, "X001");
  EXPECT_DOUBLE_EQ(depth[0].LastPrice, 5210);
  EXPECT_EQ(depth[0].Volume, 9);
  std::vector<CQuarnQbncForQuoteRspField> quotes = spi.Quotes();
  ASSERT_EQ(quotes.size(), 1u);
  EXPECT_STREQ(quotes[0].InstrumentID, "X001");
  EXPECT_STREQ(quotes[0].ExchangeID, "EX1");
  // The session outlived all of it.
  EXPECT_FALSE(log.Contains("Disconnected, reason"));
}

// Released from a market-data callback on the receiver's own thread while
// the main thread waits in Join: the receiver's thread is not the API
// thread, yet it cannot wait for itself either. Join returns 1 once the
// object is gone.
TEST_F(UdpMDUserApiThreaded, ReleaseFromAReceiverCallbackEndsJoin) {
  CQuarnQbncUserApi* api = f.api;
  std::atomic<bool> released(false);
  std::atomic<int> joinedInCallback(-1);
  spi.onDepth = [&] {
    if (released.exchange(true)) return;
    // The release waits for this thread: Join here cannot wait.
    joinedInCallback = api->Join();
    api->Release();
  };
  ASSERT_TRUE(Start());
  LogIn(3);
  f.api = nullptr;
  CQuarnQbncUserApiImplBase* impl = static_cast<CQuarnQbncUserApiImplBase*>(api);
  std::vector<int> results;
  ASSERT_TRUE(JoinWhileReleased(
      1, [api] { return api->Join(); }, [impl] { return impl->GetJoinWaiters(); },
      [&] { EXPECT_TRUE(peer.Reply(mdtext::RecordText(Depth("X001")))); }, &results));
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_TRUE(released.load());
  EXPECT_EQ(joinedInCallback.load(), 0);
}

TEST_F(UdpMDUserApiThreaded, DepthRecordsMergeWithTheCache) {
  ASSERT_TRUE(Start());
  LogIn(3);
  // Not cached yet: delivered as read, and the cache record is made of it.
  CQBNDepthMarketDataField first = Depth("Y002");
  strcpy(first.ExchangeID, "EX2");
  first.UpperLimitPrice = 5460;
  ASSERT_TRUE(peer.Reply(mdtext::RecordText(first)));
  // No exchange and no upper limit: both come from the cache.
  CQBNDepthMarketDataField second = Depth("Y002");
  second.BidPrice1 = 5300;
  ASSERT_TRUE(peer.Reply(mdtext::RecordText(second)));
  // A new upper limit is delivered and replaces the cached one.
  CQBNDepthMarketDataField third = Depth("Y002");
  third.UpperLimitPrice = 5230;
  ASSERT_TRUE(peer.Reply(mdtext::RecordText(third)));
  ASSERT_TRUE(peer.Reply(mdtext::RecordText(Depth("Y002"))));
  ASSERT_TRUE(spi.WaitFor("Depth Y002", 4));

  std::vector<CQuarnQbncDepthMarketDataField> depth = spi.Depths();
  ASSERT_EQ(depth.size(), 4u);
  EXPECT_EQ(depth[0].UpperLimitPrice, 5460);
  EXPECT_EQ(depth[0].PreClosePrice, DBL_MAX);
  EXPECT_STREQ(depth[1].ExchangeID, "EX2");
  EXPECT_EQ(depth[1].UpperLimitPrice, 5460);
  EXPECT_EQ(depth[1].BidPrice1, 5300);
  EXPECT_EQ(depth[2].UpperLimitPrice, 5230);
  EXPECT_EQ(depth[3].UpperLimitPrice, 5230);
  EXPECT_EQ(depth[3].LowerLimitPrice, 4940);
}

TEST_F(UdpMDUserApiThreaded, TcpLossEndsTheUdpSessionAndTheNextLoginIsFresh) {
  ASSERT_TRUE(Start());
  LogIn(3);
  int first = peer.LastSourcePort();
  ASSERT_TRUE(peer.Reply(kLoginReply));
  ASSERT_TRUE(WaitLoggedIn(true));

  f.front.Close();
  ASSERT_TRUE(spi.WaitUntil([&] { return log.Contains("reason = [00001006]"); }));
  ASSERT_TRUE(WaitForReconnect());
  LogIn(4);
  int second = peer.LastSourcePort();
  EXPECT_NE(second, first);
  // The lost TCP session's id never reached the new UDP session.
  EXPECT_EQ(peer.CountFrom(second, Login(3)), 0u);
  EXPECT_TRUE(WaitLoggedIn(false));
}

TEST_F(UdpMDUserApiThreaded, EmptyDatagramEndsTheUdpSessionAndTheIdIsKept) {
  ASSERT_TRUE(Start());
  LogIn(3);
  int first = peer.LastSourcePort();
  ASSERT_TRUE(peer.Reply(kLoginReply));
  ASSERT_TRUE(WaitLoggedIn(true));
  ASSERT_TRUE(peer.Reply(""));
  ASSERT_TRUE(spi.WaitUntil([&] { return log.Contains("reason = [00001001]"); }));
  // The new session logs in again with the kept id, from a new socket.
  ASSERT_TRUE(peer.WaitUntil([&] {
    int source = peer.LastSourcePort();
    return source != first && peer.CountFrom(source, Login(3)) >= 1;
  }));
}

TEST_F(UdpMDUserApiThreaded, ANewSessionIdNeedsItsOwnReply) {
  ASSERT_TRUE(Start());
  LogIn(3);
  ASSERT_TRUE(peer.Reply(kLoginReply));
  ASSERT_TRUE(WaitLoggedIn(true));
  // A second TCP login on the same TCP session: the reply to the first
  // does not cover it, so it repeats until answered.
  LogIn(5, 2);
  EXPECT_TRUE(WaitLoggedIn(false));
  ASSERT_TRUE(peer.Reply(kLoginReply));
  EXPECT_TRUE(WaitLoggedIn(true));
}

TEST(UdpMDReceiverThreaded, ReceiverMadeForANameServersFrontStartsAtOnce) {
  CApiFixture f;
  CUdpPeer peer(f.front.GetPort());
  ASSERT_TRUE(peer.IsBound());
  CLoopbackListener nameServer;
  f.api = CQuarnQbncUserApi::CreateQbncUserApi(f.FlowPath().c_str(), true, false);
  f.api->RegisterSpi(&f.spi);
  std::string location = nameServer.Location();
  f.api->RegisterNameServer(&location[0]);
  f.api->Init();
  // The front arrives with the reply, after Init: its receiver is made then.
  int exchange = nameServer.Accept();
  ASSERT_GE(exchange, 0);
  ASSERT_TRUE(WriteLoopbackFrontReply(exchange, f.front.GetPort()));
  ASSERT_TRUE(f.spi.WaitFor("OnFrontConnected"));
  ASSERT_TRUE(f.front.WaitForAccepted(1));
  ASSERT_TRUE(f.front.SendPackage(LoginResponse(8)));
  EXPECT_TRUE(peer.WaitUntil([&] { return peer.Count(Login(8)) >= 1; }));
  close(exchange);
}

TEST(UdpMDReceiverTest, UdpLocationTakesOnlyTheFrontsHostAndPort) {
  struct {
    const char* front;
    const char* udp;  // null: refused
  } cases[] = {
      {"tcp://127.0.0.1:41205", "udpp://127.0.0.1:41205"},
      {"ssl://front.example:443", "udpp://front.example:443"},
      {"socks5://10.0.0.7:41205/user:secret@127.0.0.1:1080", "udpp://10.0.0.7:41205"},
      {"tcp://127.0.0.1", nullptr},
      {"tcp://127.0.0.1:0", nullptr},
      {"tcp://127.0.0.1:65535", "udpp://127.0.0.1:65535"},
      // No UDP port: htons would make these others.
      {"tcp://127.0.0.1:65536", nullptr},
      {"tcp://127.0.0.1:70000", nullptr},
      {"ssl://front.example:99999999999", nullptr},
  };
  for (const auto& c : cases) {
    char udp[UDP_MD_LOCATION_SIZE];
    bool formed = CUdpMDUserApiImplBase::FormLocation(c.front, udp, sizeof(udp));
    EXPECT_EQ(formed, c.udp != nullptr) << c.front;
    if (formed && c.udp != nullptr) {
      EXPECT_STREQ(udp, c.udp);
    }
  }
  // 61 host characters and the port no longer fit 72 bytes with the scheme.
  std::string longHost = "tcp://" + std::string(61, 'h') + ":41205";
  char udp[UDP_MD_LOCATION_SIZE];
  EXPECT_FALSE(CUdpMDUserApiImplBase::FormLocation(longHost.c_str(), udp, sizeof(udp)));
  std::string fits = "tcp://" + std::string(58, 'h') + ":41205";
  EXPECT_TRUE(CUdpMDUserApiImplBase::FormLocation(fits.c_str(), udp, sizeof(udp)));
}

TEST(UdpMDReceiverThreaded, EachFrontGivesOneUdpLocationHoweverOftenItIsRegistered) {
  CApiFixture f;
  f.api = CQuarnQbncUserApi::CreateQbncUserApi(f.FlowPath().c_str(), true, false);
  std::string a = "tcp://127.0.0.1:41205";
  std::string b = "tcp://127.0.0.1:41206";
  for (std::string* location : {&a, &b, &a, &b, &a}) f.api->RegisterFront(&(*location)[0]);
  CUdpMDUserApiImplBase* receiver = static_cast<CQuarnQbncUserApiImplBase*>(f.api)->GetUdpMDUserApi();
  ASSERT_NE(receiver, nullptr);
  EXPECT_EQ(receiver->GetFrontCount(), 2u);
}

// A mistyped front address is said on standard error, by the TCP pass and
// by the UDP receiver, and neither goes anywhere: the UDP session is not
// made towards 255.255.255.255, which inet_addr gives for the text.
TEST(UdpMDReceiverThreaded, AFrontWhoseHostDoesNotResolveGetsNoSessionAndIsSaid) {
  CLockedCaptureLogger log;
  int said = AnonymousFile();
  ASSERT_GE(said, 0);
  CApiFixture f;
  {
    CStreamTo to(STDERR_FILENO, said);
    f.location = "tcp://127.0.0.256:" + std::to_string(f.front.GetPort());
    f.Create(nullptr, true, false);
    f.api->Init();
    std::string udpFailed = "CPTOPUdpSessionConnecter::Connect to 127.0.0.256:" + std::to_string(f.front.GetPort()) +
                            " Error";
    EXPECT_TRUE(log.WaitFor(udpFailed));
    EXPECT_TRUE(PollUntil([&] {
      return FileContents(said).find("Can not find host by name: 127.0.0.256: Unknown host\n") != std::string::npos;
    }));
    f.Release();
  }
  EXPECT_FALSE(log.Contains("Connected")) << log.Text();
  EXPECT_EQ(f.spi.Count("OnFrontConnected"), 0u);
  close(said);
}

}  // namespace
