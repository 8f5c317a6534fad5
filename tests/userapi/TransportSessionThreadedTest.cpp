// Whole sessions over the TLS and SOCKS transports against real peers:
// authentication, login and an order round trip over TLS (an in-process
// SSL_accept relay in front of the demo front) and through microsocks and
// danted; direct sends from application threads on a TLS session while its
// reactor reads; Release ending a handshake that waits on a silent peer;
// and a refused proxy password kept out of the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "qbndata/QbnData.h"
#include "socksnetwork/Socks.h"
#include "sslnetwork/SslClient.h"
#include "sslnetwork/SslNetworkFactory.h"
#include "support/ApiFixture.h"
#include "support/DemoFront.h"
#include "support/ScriptedSocksProxy.h"
#include "support/SocksPeers.h"
#include "support/TestCertificates.h"
#include "support/TlsPeer.h"
#include "userapi/DemoSession.h"
#include "userapi/QbncResponseTable.h"
#include "userapi/SlotSpi.h"

using namespace ZVKGlobal;

namespace {

using demosession::Find;

std::string ProxiedLocation(const char* type, int frontPort, int proxyPort, const std::string& credentials = "") {
  return std::string(type) + "://127.0.0.1:" + std::to_string(frontPort) + "/" +
         (credentials.empty() ? "" : credentials + "@") + "127.0.0.1:" + std::to_string(proxyPort);
}

// Each test gets its own certificates, demo front and temporary directory. The CA file is
// installed on the factory's single shared instance, so TearDown must clear it again.
class TransportSessionThreaded : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_certs.Ok());
    ASSERT_TRUE(CSslNetworkFactory::m_instance.SetTrustFile(m_certs.CaFile().c_str()));
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/qbnc-transport-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_strDirectory = pattern;
  }
  void TearDown() override {
    // The API object is released while the directory it was given and the trust file still exist.
    Release();
    CSslNetworkFactory::m_instance.SetTrustFile(nullptr);
    // The mkdtemp name is single-quoted for the shell. A failing rm is reported but does not stop
    // the run.
    std::string command = "rm -rf '" + m_strDirectory + "'";
    if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << m_strDirectory;
  }

  // Clearing the pointer makes repeated calls harmless, so RunSession and TearDown never release
  // one object twice.
  void Release() {
    if (m_pApi != nullptr) m_pApi->Release();
    m_pApi = nullptr;
  }

  // Authentication, login and an order insert with its response and
  // notice, each reaching its callback, over whatever carries the front.
  void RunSession(const std::string& location) {
    SCOPED_TRACE(location);
    // Releasing first means each loop iteration in a test starts a fresh API object against the
    // same front.
    Release();
    CSlotSpi spi;
    // The front outlives iterations, so its order count is compared against this baseline plus
    // one, not against 1.
    int orders = m_front.OrdersAnswered();
    std::string prefix = m_strDirectory + "/";
    m_pApi = CQuarnQbncUserApi::CreateQbncUserApi(prefix.c_str(), false, false);
    m_pApi->RegisterSpi(&spi);
    // RegisterFront takes a non-const char*, so a writable copy of the location is passed.
    std::string text = location;
    m_pApi->RegisterFront(&text[0]);
    m_pApi->Init();
    ASSERT_TRUE(spi.WaitForCall(QbncCallbackSlot("OnFrontConnected")));

    CQuarnQbncReqAuthenticateField authenticate = demosession::AuthenticateRequest("transport", "QBNCDEMOAUTHCODE");
    ASSERT_EQ(m_pApi->ReqAuthenticate(&authenticate, 1), 0);
    ASSERT_TRUE(spi.WaitForCall(QbncCallbackSlot("OnRspAuthenticate"), 1));
    std::vector<TSpiCall> calls = spi.Calls();
    const TSpiCall* answered = Find(calls, "OnRspAuthenticate");
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered->errorId, 0) << answered->errorMsg;

    CQuarnQbncReqUserLoginField login = demosession::LoginRequest();
    ASSERT_EQ(m_pApi->ReqUserLogin(&login, 2), 0);
    ASSERT_TRUE(spi.WaitForCall(QbncCallbackSlot("OnRspUserLogin"), 2));
    EXPECT_STREQ(m_pApi->GetTradingDay(), "20261215");

    CQuarnQbncInputOrderField order = demosession::OrderRequest();
    ASSERT_EQ(m_pApi->ReqOrderInsert(&order, 4), 0);
    // The session waits for the order notice, then checks that the insert response with request id
    // 4 was also recorded.
    ASSERT_TRUE(demosession::WaitForNth(spi, "OnRtnOrder"));
    calls = spi.Calls();
    const TSpiCall* response = Find(calls, "OnRspOrderInsert");
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->requestId, 4);
    EXPECT_EQ(m_front.OrdersAnswered(), orders + 1);
    Release();
  }

  CTestCertificates m_certs;
  CDemoFront m_front;
  std::string m_strDirectory;
  CQuarnQbncUserApi* m_pApi = nullptr;
};

TEST_F(TransportSessionThreaded, ASessionRunsOverTls) {
  // The relay performs the TLS accept with the trusted certificate and forwards to the plain demo
  // front. Location("localhost") makes the client name "localhost", which LastServerName then
  // shows.
  CTlsRelay relay(m_certs.Trusted(), m_front.GetPort());
  RunSession(relay.Location("localhost"));
  EXPECT_EQ(relay.Handshakes(), 1);
  EXPECT_EQ(relay.LastServerName(), "localhost");
}

TEST_F(TransportSessionThreaded, ASessionRunsThroughMicrosocksWithAndWithoutAPassword) {
  // The empty entry runs without authentication. The other entry's text goes into the location
  // while its parts start microsocks.
  for (const char* credentials : {"", "trader:s3cret"}) {
    CPeerProcess proxy;
    std::string why;
    std::string user = *credentials == '\0' ? "" : "trader";
    int port = StartMicrosocks(proxy, user, user.empty() ? "" : "s3cret", &why);
    // A port of 0 means the proxy is unavailable, so the test is skipped. Any other failure is
    // caught by ASSERT_GT with the reason.
    if (port == 0) GTEST_SKIP() << why;
    ASSERT_GT(port, 0) << why;
    RunSession(ProxiedLocation("socks5", m_front.GetPort(), port, credentials));
  }
}

TEST_F(TransportSessionThreaded, ASessionRunsThroughDantedBySocks4AndSocks5) {
  for (const char* type : {"socks4", "socks5"}) {
    CPeerProcess proxy;
    std::string why;
    int port = StartDanted(proxy, m_strDirectory + "/danted.conf", &why);
    if (port == 0) GTEST_SKIP() << why;
    ASSERT_GT(port, 0) << why;
    RunSession(ProxiedLocation(type, m_front.GetPort(), port));
  }
}

TEST_F(TransportSessionThreaded, ReleaseEndsAHandshakeThatWaitsOnASilentPeer) {
  // Both waits are raised to a minute, so within the 30-second check below only Release can end
  // the handshake.
  CSslClient::SetHandshakeTimeout(60000);
  SetSocksWaitTime(60000);
  CTlsRelay silentTls(m_certs.Trusted(), 0, 0, true);
  CScriptedSocksProxy silentSocks({TSocksStep{3, "", false, false}, TSocksStep{0, "", true, false}});
  // Each case's predicate turns true once the client is stuck in its handshake. For TLS, that is
  // after the relay accepted one connection; for socks5, after the proxy received 3 bytes.
  const struct {
    const char* what;
    std::string location;
    std::function<bool()> waiting;
  } cases[] = {
      {"tls", silentTls.Location(), [&] { return silentTls.WaitForAccepted(1); }},
      {"socks5", ProxiedLocation("socks5", m_front.GetPort(), silentSocks.GetPort()),
       [&] { return silentSocks.WaitForReceived(3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingSpi spi;
    std::string prefix = m_strDirectory + "/";
    m_pApi = CQuarnQbncUserApi::CreateQbncUserApi(prefix.c_str(), false, false);
    m_pApi->RegisterSpi(&spi);
    std::string text = c.location;
    m_pApi->RegisterFront(&text[0]);
    m_pApi->Init();
    ASSERT_TRUE(c.waiting());
    // The handshake now waits on its peer for a minute; Release must not.
    CQuarnQbncUserApi* api = m_pApi;
    // The fixture pointer is cleared first so TearDown cannot release the object a second time.
    m_pApi = nullptr;
    std::future<void> released = std::async(std::launch::async, [api] { api->Release(); });
    // The check is bounded at 30 seconds. The wait() after it still blocks until Release returns
    // before the next case starts.
    EXPECT_EQ(released.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    released.wait();
    // The handshake never finished, so no connection may be reported.
    EXPECT_EQ(spi.Count("OnFrontConnected"), 0u);
  }
  CSslClient::SetHandshakeTimeout(DEFAULT_SSL_HANDSHAKE_MS);
  SetSocksWaitTime(DEFAULT_SOCKS_WAIT_MS);
}

TEST_F(TransportSessionThreaded, ARefusedProxyPasswordAppearsInNoLogLine) {
  // 05 02 00 02, then 01 05 "alice" 0F "never-log-this!", refused.
  CScriptedSocksProxy proxy({TSocksStep{4, std::string("\x05\x02", 2), false, false},
                             TSocksStep{3 + 5 + 15, std::string("\x01\x01", 2), false, false}});
  // Capturing starts before Init so every log line of the connection attempt is caught.
  testing::internal::CaptureStdout();
  CRecordingSpi spi;
  std::string prefix = m_strDirectory + "/";
  m_pApi = CQuarnQbncUserApi::CreateQbncUserApi(prefix.c_str(), false, false);
  m_pApi->RegisterSpi(&spi);
  std::string text = ProxiedLocation("socks5", m_front.GetPort(), proxy.GetPort(), "alice:never-log-this!");
  m_pApi->RegisterFront(&text[0]);
  m_pApi->Init();
  // The pass logs its failure before it closes the socket.
  bool closed = proxy.WaitForClosed();
  Release();
  // Buffered stdout lines must reach the capture before it is read.
  fflush(stdout);
  std::string log = testing::internal::GetCapturedStdout();
  // Asserting only after capture has ended keeps a failure from leaving stdout captured.
  ASSERT_TRUE(closed);
  // The password really went to the proxy, so its absence from the log below is meaningful.
  EXPECT_NE(proxy.Received().find("never-log-this!"), std::string::npos);
  EXPECT_NE(log.find("Connect to 127.0.0.1:" + std::to_string(m_front.GetPort()) + " Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("never-log-this!"), std::string::npos) << log;
}

// Application threads send directly (market-data subscriptions) under the
// session's send lock while the reactor thread reads what the front sends:
// one TLS object serves both, and neither side's bytes may suffer.
class CCountingSpi : public CRecordingSpi {
 public:
  // The reactor thread counts here while the main thread polls the count, hence the atomic.
  void OnRtnOrder(CQuarnQbncOrderField*) override { orders.fetch_add(1); }
  std::atomic<int> orders{0};
};

TEST(TlsSessionThreaded, DirectSendsFromApplicationThreadsWhileTheReactorReads) {
  CTestCertificates certs;
  ASSERT_TRUE(certs.Ok());
  ASSERT_TRUE(CSslNetworkFactory::m_instance.SetTrustFile(certs.CaFile().c_str()));
  // With 4 threads of 300 sends, the front must see 1200 subscriptions. The SPI must then see 1200
  // × 20 = 24000 order notices.
  const int kThreads = 4;
  const int kSendsEach = 300;
  const int kInstruments = 90;
  const int kNoticesPerPackage = 20;
  CApiFixture f;
  CTlsRelay relay(certs.Trusted(), f.front.GetPort());
  f.location = relay.Location("localhost");
  // Each key update the relay asks for makes a read of the reactor write.
  relay.SetKeyUpdates(true);
  // Every subscription the front receives is answered by a burst of
  // order notices.
  CQBNOrderField order;
  // One zeroed order record is encoded once into a notice that is resent for every burst.
  memset(&order, 0, sizeof(order));
  snprintf(order.InstrumentID, sizeof(order.InstrumentID), "qb2701");
  front::TPackage notice;
  notice.series = 0;
  notice.tid = 0xF001;
  notice.body = front::RecordField(CQBNOrderField::m_Describe, &order);
  f.front.SetPackageHandler([&](CTestFront& front, const front::TPackage& package) {
    // Only subscription packages, which carry the tid every package is later checked for, trigger
    // a burst.
    if (package.tid != 0x4401) return;
    for (int i = 0; i < kNoticesPerPackage; i++) front.SendPackage(notice);
  });
  CCountingSpi spi;
  f.Create(&spi);
  f.api->Init();
  ASSERT_TRUE(spi.WaitFor("OnFrontConnected"));
  // Senders start only once the session is connected and the front has accepted it.
  ASSERT_TRUE(f.front.WaitForAccepted(1));

  std::vector<std::thread> senders;
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; t++) {
    senders.emplace_back([&, t] {
      // Large packages keep each write long enough to meet the reads.
      std::vector<CQuarnQbncSpecificInstrumentField> instruments(kInstruments);
      memset(instruments.data(), 0, instruments.size() * sizeof(instruments[0]));
      for (int i = 0; i < kSendsEach; i++) {
        // Only the first instrument varies, as "t<thread>i<send>", for example "t3i299". This
        // makes every send distinct, so losses and duplicates show.
        snprintf(instruments[0].InstrumentID, sizeof(instruments[0].InstrumentID), "t%di%d", t, i);
        if (f.api->SubscribeMarketData(instruments.data(), kInstruments) != 0) refused.fetch_add(1);
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(refused.load(), 0);
  ASSERT_TRUE(f.front.WaitForPackages(kThreads * kSendsEach, 20000)) << f.front.Packages().size();
  EXPECT_FALSE(f.front.SawError());
  std::vector<std::string> names;
  for (const front::TPackage& package : f.front.Packages()) {
    EXPECT_EQ(package.tid, 0x4401u);
    // The 8 bytes from offset 4 are taken as the first instrument's id. The longest id, "t3i299",
    // is 6 characters, so the zero padding is included and "t1i1" still differs from "t1i10".
    names.push_back(package.body.substr(4, 8));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kSendsEach));
  std::sort(names.begin(), names.end());
  // After sorting, std::unique returns end() only when no two neighbours are equal.
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "a subscription arrived twice";
  EXPECT_TRUE(spi.WaitUntil([&] { return spi.orders.load() == kThreads * kSendsEach * kNoticesPerPackage; }, 20000))
      << spi.orders.load();
  // One connection and one handshake show the session never reconnected under the concurrent reads
  // and writes.
  EXPECT_EQ(spi.Count("OnFrontConnected"), 1u);
  EXPECT_EQ(relay.Handshakes(), 1);
  f.Release();
  // This test has no fixture, so it clears the shared trust file itself.
  CSslNetworkFactory::m_instance.SetTrustFile(nullptr);
}

}  // namespace
