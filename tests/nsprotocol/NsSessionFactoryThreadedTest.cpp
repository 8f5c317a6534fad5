#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "event/SelectReactor.h"
#include "network/Channel.h"
#include "nsprotocol/NsSessionFactory.h"
#include "support/CaptureLogger.h"
#include "support/Deadline.h"
#include "support/DroppingFront.h"
#include "support/Loopback.h"
#include "support/PollUntil.h"
#include "nsprotocol/NsTestFactory.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One reply entry: address a.b.c.d, port least significant byte first.
Bytes Entry(unsigned char a, unsigned char b, unsigned char c, unsigned char d, int port) {
  return Bytes{a, b, c, d, static_cast<unsigned char>(port & 0xff), static_cast<unsigned char>(port >> 8)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// True when the peer of fd closes within the time.
bool ClosedByPeer(int fd, int milliseconds = kWaitMs) {
  struct pollfd wait = {fd, POLLIN, 0};
  if (poll(&wait, 1, milliseconds) != 1) return false;
  char byte;
  return recv(fd, &byte, 1, 0) == 0;
}

// The factory on a running reactor, its connect thread not started: an
// exchange is opened by handing the factory a name server's channel as the
// connect thread would, and the reply is fed to it on its own thread.
class NsExchangeThreaded : public ::testing::Test {
 protected:
  NsExchangeThreaded() {
    EXPECT_TRUE(api.Create());
    factory = new CNsTestFactory(&api, &record);
    runner = new CReactorRunner(&api);
  }
  ~NsExchangeThreaded() override {
    factory->Stop();
    if (api.IsRunning()) {
      runner->Drain();
      api.Stop(0);
      api.Join();
    }
    delete factory;
    delete runner;
    for (int fd : servers) close(fd);
  }

  // A fresh factory in place of the one used. The old one goes on the
  // reactor's thread, whose timers it holds.
  void Renew() {
    runner->Run([&] { delete factory; });
    factory = new CNsTestFactory(&api, &record);
    std::lock_guard<std::mutex> guard(record.lock);
    record.fronts.clear();
  }
  // Hands the factory a connected channel of name server index, as the
  // connect thread does; the server end of the connection.
  int Connect(int index = 0, int* result = nullptr) {
    TLoopbackPair pair = MakeLoopbackPair();
    CAPISessionConnecter* connecter = factory->GetNameServerManager()->GetConnecter(index);
    CChannel* channel = connecter->ConnectChannel(pair.client, &plain);
    int rc = factory->SendEvent(EVENT_CHANNEL_CONNECTED, 0, channel);
    // A refused channel is gone; the connect thread forgets it.
    if (rc != 0) connecter->ResetChannel(channel);
    if (result != nullptr) *result = rc;
    servers.push_back(pair.server);
    return pair.server;
  }
  // One piece of the reply, delivered to the factory on its thread.
  void Deliver(const Bytes& piece) {
    runner->Run([&] {
      CNsPackage package;
      package.ConstructAllocate(static_cast<int>(piece.size()), 0);
      char* data = package.Allocate(static_cast<int>(piece.size()));
      if (!piece.empty()) memcpy(data, piece.data(), piece.size());
      factory->HandlePackage(&package, factory->GetNameServerSession());
    });
  }
  // Deliver, and what the logger was given meanwhile.
  std::string DeliverLogged(const Bytes& piece) {
    CCaptureLogger* logger = nullptr;
    runner->Run([&] { logger = new CInstalledCaptureLogger(); });
    Deliver(piece);
    std::string log;
    runner->Run([&] {
      log = logger->All();
      delete logger;
    });
    return log;
  }
  bool Mode() {
    bool mode = false;
    runner->Run([&] { mode = factory->IsNameServerMode(); });
    return mode;
  }
  int Failures() {
    int failures = -1;
    runner->Run([&] { failures = factory->GetFrontFailures(); });
    return failures;
  }
  bool HasSession() {
    bool has = false;
    runner->Run([&] { has = factory->GetNameServerSession() != nullptr; });
    return has;
  }
  std::vector<std::string> Fronts() {
    std::lock_guard<std::mutex> guard(record.lock);
    return record.fronts;
  }
  std::vector<std::string> FrontConnecters() {
    std::vector<std::string> locations;
    runner->Run([&] {
      CAPIConnecterManager* fronts = factory->GetFrontManager();
      for (int i = 0; i < fronts->GetConnecterCount(); i++) locations.push_back(fronts->GetConnecter(i)->GetLocation());
    });
    return locations;
  }
  void Fail(unsigned int param) { factory->SendEvent(EVENT_CONNECT_FAILED, param, nullptr); }

  CSelectReactor api;
  TNsRecord record;
  CNsTestFactory* factory = nullptr;
  CReactorRunner* runner = nullptr;
  CNsPlainChannelFactory plain;
  std::vector<int> servers;
};

// Replies in pieces as they may arrive; each yields the same fronts, ends
// the exchange and leaves the front list holding just those fronts.
TEST_F(NsExchangeThreaded, RepliesInPiecesRegisterTheirFronts) {
  const Bytes sslOne = {0x02, 0x01, 0x0A, 0x00, 0x00, 0x01, 0xB8, 0x0B};
  struct TCase {
    const char* name;
    std::vector<Bytes> pieces;
    std::vector<std::string> fronts;
  } cases[] = {
      {"ssl in one piece", {sslOne}, {"ssl://10.0.0.1:3000"}},
      {"ssl in two pieces", {{0x02, 0x01, 0x0A, 0x00}, {0x00, 0x01, 0xB8, 0x0B}}, {"ssl://10.0.0.1:3000"}},
      {"header split", {{0x02}, {0x01, 0x0A, 0x00, 0x00, 0x01, 0xB8, 0x0B}}, {"ssl://10.0.0.1:3000"}},
      {"tcp, two entries",
       {Join({{0x01, 0x02}, Entry(192, 168, 1, 20, 41205), Entry(10, 1, 2, 3, 1)})},
       {"tcp://192.168.1.20:41205", "tcp://10.1.2.3:1"}},
      {"other types are tcp", {Join({{0x7F, 0x01}, Entry(1, 2, 3, 4, 65535)})}, {"tcp://1.2.3.4:65535"}},
      {"negative type is tcp", {Join({{0x80, 0x01}, Entry(1, 2, 3, 4, 80)})}, {"tcp://1.2.3.4:80"}},
      {"bytes after the last entry", {Join({sslOne, Entry(9, 9, 9, 9, 9), {0x55}})}, {"ssl://10.0.0.1:3000"}},
      {"count 0", {{0x01, 0x00}}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    factory->RegisterNameServer("tcp://127.0.0.1:9");
    factory->RegisterConnecter("tcp://127.0.0.1:7");  // an earlier front
    int server = Connect();
    ASSERT_TRUE(HasSession());
    for (size_t i = 0; i < c.pieces.size(); i++) {
      EXPECT_TRUE(Mode());
      EXPECT_TRUE(HasSession());
      Deliver(c.pieces[i]);
    }
    EXPECT_EQ(Fronts(), c.fronts);
    EXPECT_EQ(FrontConnecters(), c.fronts);
    EXPECT_FALSE(Mode());
    EXPECT_FALSE(HasSession());
    // The name server's connection is closed and its connecter free again.
    EXPECT_TRUE(ClosedByPeer(server));
    EXPECT_FALSE(factory->GetNameServerManager()->GetConnecter(0)->IsConnected());
    // The end of the exchange counts as the first front failure.
    ASSERT_TRUE(runner->Drain());
    EXPECT_EQ(Failures(), 1);
  }
}

// The reply as it comes over the connection, after the request: the user
// information goes out as it was registered, nothing around it.
TEST_F(NsExchangeThreaded, RequestAndReplyOverTheConnection) {
  factory->RegisterNameServer("tcp://127.0.0.1:9");
  Bytes info(28);
  for (size_t i = 0; i < info.size(); i++) info[i] = static_cast<unsigned char>(0xF0 - i);
  factory->RegisterLumoUserInfo(reinterpret_cast<const char*>(info.data()), static_cast<int>(info.size()));
  int server = Connect();
  Bytes request(info.size());
  ASSERT_TRUE(ReadExactly(server, request.data(), request.size()));
  EXPECT_EQ(request, info);
  Bytes reply = Join({{0x01, 0x02}, Entry(127, 0, 0, 1, 4000), Entry(127, 0, 0, 2, 4001)});
  ASSERT_TRUE(WriteAll(server, reply.data(), reply.size()));
  ASSERT_TRUE(record.WaitFor([](TNsRecord& r) { return r.fronts.size() == 2; }));
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"tcp://127.0.0.1:4000", "tcp://127.0.0.2:4001"}));
  EXPECT_TRUE(ClosedByPeer(server));
  EXPECT_FALSE(Mode());
}

// Mends of what a name server may send: entries beyond the count, a
// negative count, entries the library cannot reach.
TEST_F(NsExchangeThreaded, RepliesThatAreNotTakenAsTheyStand) {
  struct TCase {
    const char* name;
    Bytes reply;
    std::vector<std::string> fronts;
    const char* log;
  } cases[] = {
      {"beyond the count", Join({{0x01, 0x01}, Entry(1, 1, 1, 1, 10), Entry(2, 2, 2, 2, 20)}), {"tcp://1.1.1.1:10"}, ""},
      {"negative count", Join({{0x01, 0xFF}, Entry(1, 1, 1, 1, 10)}), {}, "Name server reply: entry count -1 ignored\n"},
      {"udp", Join({{0x00, 0x01}, Entry(1, 1, 1, 1, 10)}), {},
       "Name server front 1.1.1.1:10 skipped: udp fronts cannot be connected\n"},
      {"port 0", Join({{0x01, 0x02}, Entry(1, 1, 1, 1, 0), Entry(1, 1, 1, 1, 256)}), {"tcp://1.1.1.1:256"},
       "Name server front 1.1.1.1:0 skipped: port 0\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    factory->RegisterNameServer("tcp://127.0.0.1:9");
    Connect();
    std::string log = DeliverLogged(c.reply);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(Fronts(), c.fronts);
    EXPECT_FALSE(Mode());
    EXPECT_FALSE(HasSession());
  }
}

// Behind a proxy the fronts are reached through that proxy, tcp fronts
// included; an ssl front is skipped, never reached in plain text; a
// location that does not fit is skipped. The password stays out of the log.
TEST_F(NsExchangeThreaded, FrontsOfAProxiedNameServerGoThroughItsProxy) {
  std::string longUser(221, 'u');
  struct TCase {
    const char* name;
    std::string nameServer;
    Bytes reply;
    std::vector<std::string> fronts;
    std::string log;
  } cases[] = {
      {"socks5, tcp fronts",
       "socks5://ns.example:9/user:secret@127.0.0.1:1080",
       Join({{0x01, 0x02}, Entry(10, 0, 0, 1, 3000), Entry(10, 0, 0, 2, 3001)}),
       {"socks5://10.0.0.1:3000/user:secret@127.0.0.1:1080", "socks5://10.0.0.2:3001/user:secret@127.0.0.1:1080"},
       ""},
      {"socks4 without a user", "socks4://ns.example:9/127.0.0.1:1080", Join({{0x05, 0x01}, Entry(10, 0, 0, 1, 3000)}),
       {"socks4://10.0.0.1:3000/:@127.0.0.1:1080"}, ""},
      {"ssl front", "socks5://ns.example:9/user:secret@127.0.0.1:1080",
       Join({{0x02, 0x01}, Entry(10, 0, 0, 1, 3000)}), {},
       "Name server front 10.0.0.1:3000 skipped: ssl cannot pass the name server's proxy\n"},
      {"too long", "socks5://ns.example:9/" + longUser + ":secret@127.0.0.1:1080",
       Join({{0x01, 0x02}, Entry(10, 0, 0, 1, 3000), Entry(10, 0, 0, 2, 3)}),
       // 263 characters and the terminator fit exactly; three more do not.
       {"socks5://10.0.0.2:3/" + longUser + ":secret@127.0.0.1:1080"},
       "Name server front 10.0.0.1:3000 skipped: its location does not fit 264 bytes\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    factory->RegisterNameServer(c.nameServer.c_str());
    Connect();
    std::string log = DeliverLogged(c.reply);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(log.find("secret"), std::string::npos);
    EXPECT_EQ(Fronts(), c.fronts);
    EXPECT_FALSE(Mode());
  }
}

// A piece that does not fit behind the kept bytes is taken in parts.
TEST_F(NsExchangeThreaded, PieceLargerThanTheRoomLeft) {
  factory->RegisterNameServer("tcp://127.0.0.1:9");
  Connect();
  Bytes first = Join({{0x01, 0x03}, Entry(1, 1, 1, 1, 11)});
  Bytes second = Join({Entry(2, 2, 2, 2, 22), Entry(3, 3, 3, 3, 33)});
  // Five bytes of the second entry stay behind...
  first.insert(first.end(), second.begin(), second.begin() + 5);
  Deliver(first);
  EXPECT_TRUE(Mode());
  // ...and a full buffer's worth follows them.
  Bytes rest(second.begin() + 5, second.end());
  rest.resize(NS_REPLY_BUFFER_SIZE, 0xEE);
  Deliver(rest);
  EXPECT_EQ(Fronts(), (std::vector<std::string>{"tcp://1.1.1.1:11", "tcp://2.2.2.2:22", "tcp://3.3.3.3:33"}));
  EXPECT_FALSE(Mode());
}

// The reply time-out: without the header the front list stays and the
// name servers are asked again; with it the fronts read so far are used.
TEST_F(NsExchangeThreaded, ReplyTimeOut) {
  for (bool headerRead : {false, true}) {
    SCOPED_TRACE(headerRead);
    Renew();
    factory->RegisterNameServer("tcp://127.0.0.1:9");
    factory->RegisterConnecter("tcp://127.0.0.1:7");
    int server = Connect();
    if (headerRead) Deliver(Join({{0x01, 0x02}, Entry(1, 1, 1, 1, 11), {0x02}}));
    runner->Run([&] { factory->OnTimer(TIMER_NS_REPLY); });
    EXPECT_TRUE(ClosedByPeer(server));
    EXPECT_FALSE(HasSession());
    EXPECT_FALSE(factory->GetNameServerManager()->GetConnecter(0)->IsConnected());
    EXPECT_EQ(Mode(), !headerRead);
    ASSERT_TRUE(runner->Drain());
    if (headerRead) {
      EXPECT_EQ(FrontConnecters(), std::vector<std::string>{"tcp://1.1.1.1:11"});
      EXPECT_EQ(Failures(), 1);
    } else {
      EXPECT_EQ(FrontConnecters(), std::vector<std::string>{"tcp://127.0.0.1:7"});
      EXPECT_EQ(Failures(), 0);
    }
  }
}

// Front failures: every third sends the factory back to a name server; in
// name-server mode they count from 0 again.
TEST_F(NsExchangeThreaded, EveryThirdFrontFailureReturnsToTheNameServer) {
  factory->RegisterNameServer("tcp://127.0.0.1:9");
  Connect();
  Deliver(Join({{0x01, 0x01}, Entry(1, 1, 1, 1, 11)}));
  ASSERT_TRUE(runner->Drain());
  EXPECT_EQ(Failures(), 1);
  EXPECT_FALSE(Mode());
  Fail(0);
  EXPECT_EQ(Failures(), 2);
  EXPECT_FALSE(Mode());
  Fail(1);
  EXPECT_EQ(Failures(), 3);
  EXPECT_TRUE(Mode());
  Fail(0);  // no name server reached
  EXPECT_EQ(Failures(), 0);
  EXPECT_TRUE(Mode());
  // The next exchange replaces the fronts.
  Connect();
  Deliver(Join({{0x01, 0x01}, Entry(2, 2, 2, 2, 22)}));
  EXPECT_EQ(FrontConnecters(), std::vector<std::string>{"tcp://2.2.2.2:22"});
  EXPECT_FALSE(Mode());
}

// Without a name server failures are not counted.
TEST_F(NsExchangeThreaded, WithoutNameServerFailuresAreNotCounted) {
  for (int i = 0; i < 3; i++) Fail(0);
  EXPECT_EQ(Failures(), 0);
  EXPECT_FALSE(Mode());
}

// One exchange at a time: a second name server's channel is closed, and so
// is one that arrives after the exchange has ended.
TEST_F(NsExchangeThreaded, OneExchangeAtATime) {
  factory->RegisterNameServer("tcp://127.0.0.1:9");
  factory->RegisterNameServer("tcp://127.0.0.1:10");
  int result = 0;
  int first = Connect(0, &result);
  EXPECT_EQ(result, 0);
  int second = Connect(1, &result);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(ClosedByPeer(second));
  Deliver({0x01, 0x00});
  EXPECT_TRUE(ClosedByPeer(first));
  int late = Connect(1, &result);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(ClosedByPeer(late));
  EXPECT_TRUE(record.WaitFor([](TNsRecord& r) { return r.live == 0; }));
  std::lock_guard<std::mutex> guard(record.lock);
  EXPECT_EQ(record.connected.size(), 0u);
}

// A name server that closes before its reply is complete: the session is
// forgotten at once, and the time-out frees its connecter.
TEST_F(NsExchangeThreaded, NameServerClosesEarly) {
  factory->RegisterNameServer("tcp://127.0.0.1:9");
  int server = Connect();
  close(server);
  servers.clear();
  for (int i = 0; i < kWaitMs && HasSession(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(HasSession());
  EXPECT_TRUE(Mode());
  EXPECT_TRUE(factory->GetNameServerManager()->GetConnecter(0)->IsConnected());
  runner->Run([&] { factory->OnTimer(TIMER_NS_REPLY); });
  EXPECT_FALSE(factory->GetNameServerManager()->GetConnecter(0)->IsConnected());
  EXPECT_TRUE(Mode());
}

// A factory destroyed while an exchange is open closes the name server's
// connection and leaves nothing behind that could call it back: on its
// running reactor, and once that has stopped, as at the API's release.
TEST_F(NsExchangeThreaded, DestroyedDuringAnExchange) {
  for (bool running : {true, false}) {
    SCOPED_TRACE(running);
    factory->RegisterNameServer("tcp://127.0.0.1:9");
    int server = Connect();
    Deliver({0x01, 0x02});
    if (running) {
      Renew();
    } else {
      api.Stop(0);
      api.Join();
      delete factory;
      factory = new CNsTestFactory(&api, &record);
    }
    EXPECT_TRUE(ClosedByPeer(server));
  }
}

}  // namespace

namespace {

// A name server on loopback: for each of its connections it reads the
// request, answers with the reply and waits for the client to close.
class CFakeNameServer {
 public:
  CFakeNameServer(size_t requestLength, Bytes reply, int connections)
      : m_nRequestLength(requestLength), m_reply(std::move(reply)) {
    m_thread = std::thread([this, connections] { Serve(connections); });
  }
  ~CFakeNameServer() { m_thread.join(); }
  std::string Location() const { return m_listener.Location(); }
  std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
  }
  bool WaitServed(size_t count) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(15), [&] { return m_nServed >= count; });
  }

 private:
  void Serve(int connections) {
    for (int i = 0; i < connections; i++) {
      int fd = m_listener.Accept();
      if (fd < 0) return;
      Bytes request(m_nRequestLength);
      bool read = ReadExactly(fd, request.data(), request.size());
      if (read) WriteAll(fd, m_reply.data(), m_reply.size());
      bool closed = ClosedByPeer(fd, 10000);
      close(fd);
      std::lock_guard<std::mutex> guard(m_lock);
      if (read) m_requests.push_back(request);
      if (closed) m_nServed++;
      m_changed.notify_all();
    }
  }

  CLoopbackListener m_listener;
  size_t m_nRequestLength;
  Bytes m_reply;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Bytes> m_requests;
  size_t m_nServed = 0;
  std::thread m_thread;
};

Bytes Port(int port) { return Bytes{static_cast<unsigned char>(port & 0xff), static_cast<unsigned char>(port >> 8)}; }

// The factory's reactor and connect thread both running.
struct CNsRig {
  CNsRig() {
    EXPECT_TRUE(api.Create());
    factory = new CNsTestFactory(&api, &record);
  }
  ~CNsRig() {
    factory->Stop();
    EXPECT_TRUE(record.WaitFor([](TNsRecord& r) { return r.live == 0; }));
    api.Stop(0);
    api.Join();
    delete factory;
  }
  CSelectReactor api;
  TNsRecord record;
  CNsTestFactory* factory = nullptr;
};

// Start asks the name server, which names the front; the front becomes
// the session.
TEST(NsSessionFactoryThreaded, NameServerHandsOutTheFront) {
  CLoopbackListener front;
  Bytes info(28, 0x5A);
  CFakeNameServer nameServer(info.size(), Join({{0x01, 0x01, 127, 0, 0, 1}, Port(front.GetPort())}), 1);
  CNsRig rig;
  rig.factory->RegisterNameServer(nameServer.Location().c_str());
  rig.factory->RegisterLumoUserInfo(reinterpret_cast<const char*>(info.data()), static_cast<int>(info.size()));
  rig.factory->Start();
  ASSERT_TRUE(rig.record.WaitFor([](TNsRecord& r) { return r.connected.size() == 1; }));
  int accepted = front.Accept();
  EXPECT_GE(accepted, 0);
  EXPECT_TRUE(nameServer.WaitServed(1));
  EXPECT_EQ(nameServer.Requests(), std::vector<Bytes>{info});
  {
    std::lock_guard<std::mutex> guard(rig.record.lock);
    EXPECT_EQ(rig.record.fronts, std::vector<std::string>{"tcp://127.0.0.1:" + std::to_string(front.GetPort())});
  }
  EXPECT_EQ(rig.factory->GetSessionCount(), 1);
  rig.factory->Stop();
  if (accepted >= 0) {
    EXPECT_TRUE(ClosedByPeer(accepted));
    close(accepted);
  }
}

// A front that never answers: the end of the exchange and two failed
// passes make three failures, and the name server is asked again.
TEST(NsSessionFactoryThreaded, ThirdFrontFailureAsksTheNameServerAgain) {
  int refusing = UnusedLoopbackPort();
  CFakeNameServer nameServer(1, Join({{0x01, 0x01, 127, 0, 0, 1}, Port(refusing)}), 2);
  CNsRig rig;
  rig.factory->SetRetryInterval(50);
  rig.factory->SetPassInterval(0);
  rig.factory->RegisterNameServer(nameServer.Location().c_str());
  rig.factory->RegisterLumoUserInfo("?", 1);
  rig.factory->Start();
  ASSERT_TRUE(nameServer.WaitServed(2));
  rig.factory->Stop();
  std::lock_guard<std::mutex> guard(rig.record.lock);
  std::string location = "tcp://127.0.0.1:" + std::to_string(refusing);
  ASSERT_GE(rig.record.fronts.size(), 2u);
  EXPECT_EQ(rig.record.fronts[0], location);
  EXPECT_EQ(rig.record.fronts[1], location);
  // Two failed front passes between the exchanges.
  ASSERT_GE(rig.record.nameServerConnects.size(), 2u);
  EXPECT_EQ(rig.record.nameServerConnects[0], 0);
  EXPECT_EQ(rig.record.nameServerConnects[1], 2);
  EXPECT_TRUE(rig.record.connected.empty());
}

// A name server that refuses connections is tried again after the retry
// delay, not in a loop without pause.
TEST(NsSessionFactoryThreaded, RefusingNameServerIsRetriedAfterTheDelay) {
  CNsRig rig;
  rig.factory->SetRetryInterval(300);
  rig.factory->SetPassInterval(0);
  rig.factory->RegisterNameServer(("tcp://127.0.0.1:" + std::to_string(UnusedLoopbackPort())).c_str());
  rig.factory->Start();
  ASSERT_TRUE(rig.record.WaitFor([](TNsRecord& r) { return r.failedPasses >= 3; }));
  std::lock_guard<std::mutex> guard(rig.record.lock);
  for (size_t i = 1; i < 3; i++) {
    long gap = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(rig.record.failedAt[i] - rig.record.failedAt[i - 1])
            .count());
    // A timer counts from its reactor pass's clock, which a loaded machine
    // may have read some time before the failure was recorded.
    EXPECT_GE(gap, 200);
    EXPECT_LT(gap, 3000);
  }
}

// A front from the name server that accepts and drops at once: neither
// the front passes nor the returns to the name server every third failure
// connect it more than once every pass interval.
TEST(NsSessionFactoryThreaded, FrontThatDropsAtOnceIsConnectedOnceAPassInterval) {
  CDroppingFront front;
  CFakeNameServer nameServer(1, Join({{0x01, 0x01, 127, 0, 0, 1}, Port(front.GetPort())}), 2);
  CNsRig rig;
  rig.factory->RegisterNameServer(nameServer.Location().c_str());
  rig.factory->RegisterLumoUserInfo("?", 1);
  rig.factory->Start();
  ASSERT_TRUE(rig.record.WaitFor([](TNsRecord& r) { return !r.connected.empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(6000));
  rig.factory->Stop();
  EXPECT_TRUE(front.ConnectedOnceAPassInterval());
}

// A name server that accepts and drops at once: its passes are paced on
// their own clock, as the front passes are.
TEST(NsSessionFactoryThreaded, NameServerThatDropsAtOnceIsConnectedOnceAPassInterval) {
  CDroppingFront nameServer;
  CNsRig rig;
  rig.factory->RegisterNameServer(nameServer.Location().c_str());
  rig.factory->RegisterLumoUserInfo("?", 1);
  rig.factory->Start();
  ASSERT_TRUE(PollUntil([&] { return !nameServer.Accepted().empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(6000));
  rig.factory->Stop();
  EXPECT_TRUE(nameServer.ConnectedOnceAPassInterval());
}

}  // namespace
