#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "channelprotocol/APISessionFactory.h"
#include "event/SelectReactor.h"
#include "network/Channel.h"
#include "network/NetworkFactory.h"
#include "socksnetwork/Socks.h"
#include "sslnetwork/SslClient.h"
#include "support/CountedSession.h"
#include "support/Deadline.h"
#include "support/DroppingFront.h"
#include "support/LockedCaptureLogger.h"
#include "support/Loopback.h"
#include "support/PollUntil.h"
#include "tcpnetwork/TcpChannel.h"

namespace {

using Clock = std::chrono::steady_clock;

long MsBetween(Clock::time_point a, Clock::time_point b) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
}

int PeerPort(int fd) {
  struct sockaddr_in peer;
  socklen_t length = sizeof(peer);
  if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &length) != 0) return -1;
  return ntohs(peer.sin_port);
}

// A loopback listener with a chosen backlog. A full backlog drops new
// connects until Open accepts the filler: a front that answers late.
class CTestListener {
 public:
  explicit CTestListener(bool late = false) : m_nFiller(-1) {
    m_nSocket = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_nSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(m_nSocket, reinterpret_cast<struct sockaddr*>(&address), &length);
    m_nPort = ntohs(address.sin_port);
    listen(m_nSocket, late ? 0 : 16);
    if (late) {
      m_nFiller = socket(AF_INET, SOCK_STREAM, 0);
      connect(m_nFiller, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
    }
  }
  ~CTestListener() {
    if (m_nFiller >= 0) close(m_nFiller);
    close(m_nSocket);
  }
  int GetPort() const { return m_nPort; }
  std::string Location() const { return "tcp://127.0.0.1:" + std::to_string(m_nPort); }
  bool HasPending(int milliseconds) {
    struct pollfd wait = {m_nSocket, POLLIN, 0};
    return poll(&wait, 1, milliseconds) == 1;
  }
  int Accept(int milliseconds = 10000) {
    if (!HasPending(milliseconds)) return -1;
    return accept(m_nSocket, nullptr, nullptr);
  }
  // Makes room in the backlog: the late front starts answering.
  void Open() {
    int filler = Accept(1000);
    if (filler >= 0) close(filler);
  }

 private:
  int m_nSocket;
  int m_nPort;
  int m_nFiller;
};

// The inodes of the sockets this process holds open.
std::set<std::string> OwnSockets() {
  std::set<std::string> inodes;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return inodes;
  while (struct dirent* entry = readdir(fds)) {
    char target[64];
    std::string path = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t length = readlink(path.c_str(), target, sizeof(target) - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    unsigned long inode;
    if (sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(std::to_string(inode));
  }
  closedir(fds);
  return inodes;
}

// This process's sockets in SYN-SENT towards 127.0.0.1:port (connects
// still in flight, as the kernel lists them): for each, the milliseconds
// until it sends its SYN again. Other processes of the namespace are left
// out: one still retrying a port that a listener of ours has since taken
// would count as ours.
std::vector<int> SynSentTo(int port) {
  char remote[32];
  snprintf(remote, sizeof(remote), "0100007F:%04X", port);
  std::set<std::string> own = OwnSockets();
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  std::vector<int> sockets;
  long ticks = sysconf(_SC_CLK_TCK);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, peer, state, queues, timer, retransmits, uid, timeout, inode;
    if (fields >> slot >> local >> peer >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode &&
        peer == remote && state == "02" && own.count(inode) != 0) {
      // The timer is "kind:clock ticks left".
      size_t colon = timer.find(':');
      long left = colon == std::string::npos ? 0 : strtol(timer.c_str() + colon + 1, nullptr, 16);
      sockets.push_back(static_cast<int>(left * 1000 / (ticks > 0 ? ticks : 100)));
    }
  }
  return sockets;
}

int ConnectsInFlightTo(int port) { return static_cast<int>(SynSentTo(port).size()); }

// Until a connect to 127.0.0.1:port is in flight; false when the time ran
// out first.
bool WaitForConnectInFlight(int port, int milliseconds = kWaitMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (ConnectsInFlightTo(port) == 0) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Holds a reactor inside an event until let go, so that what is posted
// meanwhile is handled in one run once it is.
class CReactorHold : public CEventHandler {
 public:
  explicit CReactorHold(CReactor* reactor) : CEventHandler(reactor) {}
  int HandleEvent(int, unsigned int, void*) override {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait_for(guard, std::chrono::milliseconds(kWaitMs), [this] { return m_bLetGo; });
    return 0;
  }
  void LetGo() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bLetGo = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_bLetGo = false;
};

// True when the peer of fd closes within the time.
bool ClosedByPeer(int fd, int milliseconds = kWaitMs) {
  struct pollfd wait = {fd, POLLIN, 0};
  if (poll(&wait, 1, milliseconds) != 1) return false;
  char byte;
  return recv(fd, &byte, 1, 0) == 0;
}

// Plays a SOCKS5 proxy on an accepted connection: no authentication, then
// the request for the front, by address or by name; granted.
void GrantSocks5Connect(int proxy) {
  struct timeval limit = {kWaitMs / 1000, 0};
  setsockopt(proxy, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  unsigned char greeting[3];
  ASSERT_TRUE(ReadExactly(proxy, greeting, sizeof(greeting)));
  EXPECT_EQ(greeting[0], 5);
  ASSERT_TRUE(WriteAll(proxy, "\x05\x00", 2));
  unsigned char head[5];
  ASSERT_TRUE(ReadExactly(proxy, head, sizeof(head)));
  ASSERT_TRUE(head[3] == 1 || head[3] == 3);
  // The head ends with the address's first byte, or the name's length.
  std::string rest(head[3] == 1 ? 3u + 2u : head[4] + 2u, '\0');
  ASSERT_TRUE(ReadExactly(proxy, &rest[0], rest.size()));
  ASSERT_TRUE(WriteAll(proxy, "\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
}

struct TRecord : TWaitableRecord<TRecord> {
  std::vector<unsigned int> connected;
  std::vector<int> peerPorts;
  std::vector<int> reasons;
  std::vector<Clock::time_point> failedPasses;
  std::vector<int> offered;  // the factory's answer to each channel the connect thread handed over
  int triggers = 0;          // connect triggers handled
  int created = 0;
  int createdOffThread = 0;
};

typedef CCountedSession<TRecord> CPlainSession;

// Makes plain sessions and records what the factory does.
class CTestFactory : public CAPISessionFactory {
 public:
  CTestFactory(CReactor* reactor, TRecord* record) : CAPISessionFactory(reactor, 1), m_pRecord(record) {}
  ~CTestFactory() override { Stop(); }

  CSession* CreateSession(CChannel* channel, bool) override {
    {
      std::lock_guard<std::mutex> guard(m_pRecord->lock);
      m_pRecord->created++;
      if (!m_pReactor->IsCurrentThread()) m_pRecord->createdOffThread++;
    }
    return new CPlainSession(m_pReactor, channel, m_pRecord);
  }
  void OnSessionConnected(CSession* session) override {
    CAPISessionFactory::OnSessionConnected(session);
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->connected.push_back(session->GetSessionID());
    m_pRecord->peerPorts.push_back(PeerPort(session->GetChannel()->GetSelectId()));
    m_pRecord->changed.notify_all();
  }
  void OnSessionDisconnected(CSession* session, int reason) override {
    CAPISessionFactory::OnSessionDisconnected(session, reason);
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->reasons.push_back(reason);
    m_pRecord->changed.notify_all();
  }
  int HandleEvent(int eventId, unsigned int param, void* data) override {
    if (eventId == EVENT_CONNECT_FAILED && param == 0) {
      std::lock_guard<std::mutex> guard(m_pRecord->lock);
      m_pRecord->failedPasses.push_back(Clock::now());
      m_pRecord->changed.notify_all();
    }
    int result = CAPISessionFactory::HandleEvent(eventId, param, data);
    if (eventId == EVENT_CHANNEL_CONNECTED) {
      std::lock_guard<std::mutex> guard(m_pRecord->lock);
      m_pRecord->offered.push_back(result);
      m_pRecord->changed.notify_all();
    } else if (eventId == EVENT_CONNECT_TRIGGER) {
      std::lock_guard<std::mutex> guard(m_pRecord->lock);
      m_pRecord->triggers++;
      m_pRecord->changed.notify_all();
    }
    return result;
  }

 private:
  TRecord* m_pRecord;
};

// Plain TCP channels for any scheme, so proxied locations can be tested
// without a proxy handshake.
class CPlainChannelFactory : public CNetworkFactory {
 public:
  using CNetworkFactory::CreateChannel;
  CChannel* CreateChannel(CServiceName*, int fd) override { return new CTcpChannel(fd); }
};

// The factory's reactor running, a factory on it, and what it did.
struct CRig {
  CRig() {
    EXPECT_TRUE(api.Create());
    factory = new CTestFactory(&api, &record);
  }
  ~CRig() {
    if (hold != nullptr) hold->LetGo();
    if (connectHold != nullptr) connectHold->LetGo();
    factory->Stop();
    // Sessions delete themselves on the reactor thread.
    EXPECT_TRUE(record.WaitFor([](TRecord& r) { return r.live == 0; }));
    if (api.IsRunning()) {
      api.Stop(0);
      api.Join();
    }
    // Handlers go before their reactor; their timers are freed only once
    // it has stopped.
    delete connectHold;
    delete factory;
    delete hold;
  }
  void Register(const std::string& location) { factory->RegisterConnecter(location.c_str()); }

  CSelectReactor api;
  TRecord record;
  CTestFactory* factory = nullptr;
  CReactorHold* hold = nullptr;         // on the factory's reactor
  CReactorHold* connectHold = nullptr;  // on the connect thread
};

std::string Refusing() { return "tcp://127.0.0.1:" + std::to_string(UnusedLoopbackPort()); }

// Fronts: refusing, late, A, B. The pass starts at the given index; the
// first connected front in visiting order (the lowest socket) becomes the
// session, the other connected one is closed.
TEST(APISessionFactoryThreaded, SessionGoesToTheFirstConnectedFrontFromTheStart) {
  struct TCase {
    int start;
    bool toA;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.start);
    CRig rig;
    TRecord& record = rig.record;
    CTestFactory* factory = rig.factory;
    CTestListener late(true);
    CTestListener a;
    CTestListener b;
    rig.Register(Refusing());
    rig.Register(late.Location());
    rig.Register(a.Location());
    rig.Register(b.Location());
    factory->GetFrontManager()->SetStartIndex(c.start);
    factory->Start();
    ASSERT_TRUE(record.WaitFor([](TRecord& r) { return !r.connected.empty(); }));
    CTestListener& chosen = c.toA ? a : b;
    CTestListener& other = c.toA ? b : a;
    EXPECT_EQ(record.peerPorts[0], chosen.GetPort());
    int kept = chosen.Accept();
    int closed = other.Accept();
    ASSERT_GE(kept, 0);
    ASSERT_GE(closed, 0);
    EXPECT_TRUE(ClosedByPeer(closed));
    EXPECT_FALSE(ClosedByPeer(kept, 100));
    EXPECT_EQ(factory->GetSessionCount(), 1);
    EXPECT_NE(factory->GetSession(record.connected[0]), nullptr);
    close(kept);
    close(closed);
    factory->Stop();
  }
}

// A front that refuses at once does not end the pass for one that answers
// later: the pass waits on for it, and no retry is needed.
TEST(APISessionFactoryThreaded, AFrontThatRefusesDoesNotEndThePassForOneThatAnswersLater) {
  CRig rig;
  CTestListener late(true);
  rig.Register(Refusing());
  rig.Register(late.Location());
  rig.factory->GetFrontManager()->SetStartIndex(0);
  rig.factory->SetRetryInterval(60000);
  rig.factory->Start();
  ASSERT_TRUE(WaitForConnectInFlight(late.GetPort()));
  late.Open();
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return !r.connected.empty(); }));
  std::lock_guard<std::mutex> guard(rig.record.lock);
  EXPECT_EQ(rig.record.peerPorts[0], late.GetPort());
}

// A TLS front that drops the connection at once, or answers as a web
// server, fails its handshake; that does not end the pass for a plain
// front whose connect completes a second later: the session comes in the
// first pass, with no retry.
TEST(APISessionFactoryThreaded, AFailedTlsStepDoesNotEndThePassForAFrontThatAnswersLater) {
  for (const char* answer : {"", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"}) {
    SCOPED_TRACE(answer);
    CLockedCaptureLogger log;
    CRig rig;
    CDroppingFront tls(answer);
    CTestListener late(true);
    std::string tlsFront = "127.0.0.1:" + std::to_string(tls.GetPort());
    rig.Register("ssl://" + tlsFront);
    rig.Register(late.Location());
    rig.factory->GetFrontManager()->SetStartIndex(0);
    rig.factory->SetRetryInterval(60000);
    Clock::time_point start = Clock::now();
    rig.factory->Start();
    // The late front answers only once the TLS front has had its try; its
    // connect began before the wait and must still be under way.
    ASSERT_TRUE(log.WaitFor("Connect to " + tlsFront + " Error\n"));
    EXPECT_EQ(ConnectsInFlightTo(late.GetPort()), 1) << "the pass closed the connect still under way";
    late.Open();
    ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return !r.connected.empty() || !r.failedPasses.empty(); }));
    std::lock_guard<std::mutex> guard(rig.record.lock);
    EXPECT_TRUE(rig.record.failedPasses.empty());
    ASSERT_EQ(rig.record.peerPorts.size(), 1u);
    EXPECT_EQ(rig.record.peerPorts[0], late.GetPort());
    EXPECT_LT(MsBetween(start, Clock::now()), 4000);
    EXPECT_EQ(tls.Accepted().size(), 1u);
  }
}

// The same in the pass over proxied fronts: a SOCKS proxy that drops the
// connection at once does not end the pass for one whose connect
// completes a second later and that grants the request.
TEST(APISessionFactoryThreaded, AFailedSocksStepDoesNotEndThePassForAProxyThatAnswersLater) {
  CLockedCaptureLogger log;
  CRig rig;
  CDroppingFront dropping;
  CTestListener late(true);
  rig.Register("socks5://127.0.0.1:7001/127.0.0.1:" + std::to_string(dropping.GetPort()));
  rig.Register("socks5://127.0.0.1:7002/127.0.0.1:" + std::to_string(late.GetPort()));
  rig.factory->GetFrontManager()->SetStartIndex(0);
  rig.factory->SetRetryInterval(60000);
  Clock::time_point start = Clock::now();
  rig.factory->Start();
  // Every connect began before the wait: the late one is in flight while
  // the other proxy's step fails, and must stay so.
  ASSERT_TRUE(log.WaitFor("Connect to 127.0.0.1:7001 Error\n"));
  ASSERT_EQ(ConnectsInFlightTo(late.GetPort()), 1) << "the pass closed the connect still under way";
  late.Open();
  int proxy = late.Accept(kWaitMs);
  ASSERT_GE(proxy, 0);
  ASSERT_NO_FATAL_FAILURE(GrantSocks5Connect(proxy));
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return !r.connected.empty() || !r.failedPasses.empty(); }));
  {
    std::lock_guard<std::mutex> guard(rig.record.lock);
    EXPECT_TRUE(rig.record.failedPasses.empty());
    ASSERT_EQ(rig.record.peerPorts.size(), 1u);
    EXPECT_EQ(rig.record.peerPorts[0], late.GetPort());
    EXPECT_LT(MsBetween(start, Clock::now()), 4000);
  }
  EXPECT_EQ(dropping.Accepted().size(), 1u);
  rig.factory->Stop();
  close(proxy);
}

// A TLS front that accepts and never answers holds the pass in its
// handshake until the handshake gives up, when the pass's five seconds are
// over; a plain front whose connect completed a second in, meanwhile, is
// still taken then: the session comes in the first pass, as the handshake
// gives up, and the pass never fails.
TEST(APISessionFactoryThreaded, AFrontThatConnectedDuringASilentTlsStepIsTaken) {
  CLockedCaptureLogger log;
  CRig rig;
  CTestListener silent;  // accepts into its backlog, reads nothing
  CTestListener late(true);
  std::string tlsFront = "127.0.0.1:" + std::to_string(silent.GetPort());
  rig.Register("ssl://" + tlsFront);
  rig.Register(late.Location());
  rig.factory->GetFrontManager()->SetStartIndex(0);
  rig.factory->SetRetryInterval(60000);
  Clock::time_point start = Clock::now();
  rig.factory->Start();
  ASSERT_TRUE(silent.HasPending(kWaitMs));
  ASSERT_TRUE(WaitForConnectInFlight(late.GetPort()));
  late.Open();
  // The late connect completes at its next SYN, while the handshake waits.
  ASSERT_TRUE(PollUntil([&] { return ConnectsInFlightTo(late.GetPort()) == 0; }, kWaitMs));
  EXPECT_FALSE(log.Contains("Connect to " + tlsFront + " Error\n")) << "the handshake ended before the late connect";
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return !r.connected.empty() || !r.failedPasses.empty(); }));
  long took = MsBetween(start, Clock::now());
  EXPECT_TRUE(log.Contains("Connect to " + tlsFront + " Error\n"));
  std::lock_guard<std::mutex> guard(rig.record.lock);
  EXPECT_TRUE(rig.record.failedPasses.empty());
  ASSERT_EQ(rig.record.peerPorts.size(), 1u);
  EXPECT_EQ(rig.record.peerPorts[0], late.GetPort());
  // As the handshake gave up, not a pass later.
  EXPECT_LT(took, 2 * CSslClient::GetHandshakeTimeout());
}

// A silent TLS front's handshake outlasts the pass's five seconds; a
// front still connecting then is given up as the handshake gives up, not
// waited for any longer: the pass fails at once, its connect closed.
TEST(APISessionFactoryThreaded, AStepThatOutlastsThePassEndsItWhenTheStepGivesUp) {
  CRig rig;
  CTestListener silent;
  CTestListener never(true);
  rig.Register("ssl://127.0.0.1:" + std::to_string(silent.GetPort()));
  rig.Register(never.Location());
  rig.factory->SetRetryInterval(60000);
  Clock::time_point start = Clock::now();
  rig.factory->Start();
  ASSERT_TRUE(silent.HasPending(kWaitMs));
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return !r.failedPasses.empty(); }));
  EXPECT_EQ(ConnectsInFlightTo(never.GetPort()), 0) << "the connect under way was left open";
  std::lock_guard<std::mutex> guard(rig.record.lock);
  EXPECT_TRUE(rig.record.connected.empty());
  EXPECT_LT(MsBetween(start, rig.record.failedPasses[0]), CSslClient::GetHandshakeTimeout() + 2500);
}

// The SOCKS step's wait for the test below: longer than the pass's five
// seconds, far shorter than the real one.
class CSocksWaitLongerThanThePass {
 public:
  CSocksWaitLongerThanThePass() { SetSocksWaitTime(DEFAULT_CONNECT_WAIT_MS + 1000); }
  ~CSocksWaitLongerThanThePass() { SetSocksWaitTime(DEFAULT_SOCKS_WAIT_MS); }
};

// The same in the pass over proxied fronts: a proxy that accepts and never
// answers holds the pass past its five seconds; a proxy whose connect
// completed a second in is still taken once that step gives up, and grants
// the request.
TEST(APISessionFactoryThreaded, AProxyThatConnectedDuringASilentSocksStepIsTaken) {
  CSocksWaitLongerThanThePass socksWait;
  CLockedCaptureLogger log;
  CRig rig;
  CTestListener silent;
  CTestListener late(true);
  rig.Register("socks5://127.0.0.1:7001/127.0.0.1:" + std::to_string(silent.GetPort()));
  rig.Register("socks5://127.0.0.1:7002/127.0.0.1:" + std::to_string(late.GetPort()));
  rig.factory->GetFrontManager()->SetStartIndex(0);
  rig.factory->SetRetryInterval(60000);
  Clock::time_point start = Clock::now();
  rig.factory->Start();
  ASSERT_TRUE(silent.HasPending(kWaitMs));
  ASSERT_TRUE(WaitForConnectInFlight(late.GetPort()));
  late.Open();
  int proxy = late.Accept(kWaitMs);
  ASSERT_GE(proxy, 0);
  EXPECT_FALSE(log.Contains("Connect to 127.0.0.1:7001 Error\n")) << "the silent step ended before the late connect";
  // The greeting comes only once the silent proxy's step has given up.
  ASSERT_NO_FATAL_FAILURE(GrantSocks5Connect(proxy));
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return !r.connected.empty() || !r.failedPasses.empty(); }));
  long took = MsBetween(start, Clock::now());
  EXPECT_TRUE(log.Contains("Connect to 127.0.0.1:7001 Error\n"));
  {
    std::lock_guard<std::mutex> guard(rig.record.lock);
    EXPECT_TRUE(rig.record.failedPasses.empty());
    ASSERT_EQ(rig.record.peerPorts.size(), 1u);
    EXPECT_EQ(rig.record.peerPorts[0], late.GetPort());
    EXPECT_LT(took, 2 * GetSocksWaitTime());
  }
  rig.factory->Stop();
  close(proxy);
}

// The rig's first pass failed at the end of its five seconds from start,
// well after the failure seen within it.
void ExpectPassEndedAtItsTime(CRig& rig, Clock::time_point start, Clock::time_point failure) {
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return !r.failedPasses.empty(); }));
  std::lock_guard<std::mutex> guard(rig.record.lock);
  Clock::time_point ended = rig.record.failedPasses[0];
  EXPECT_GE(MsBetween(failure, ended), 1000);
  EXPECT_GE(MsBetween(start, ended), 4800);
  EXPECT_LT(MsBetween(start, ended), 6500);
}

// The pass's five seconds count from its beginning, whatever fails within
// them: connects refused at once and three seconds in (a SYN sent again to
// a port that has closed meanwhile), beside a front that never
// answers, end the pass five seconds after it began, not five seconds
// after the last refusal.
TEST(APISessionFactoryThreaded, ConnectsRefusedDuringTheWaitDoNotLengthenThePass) {
  CRig rig;
  CTestListener silent(true);
  std::unique_ptr<CTestListener> closing(new CTestListener(true));
  int closingPort = closing->GetPort();
  rig.Register(Refusing());
  rig.Register(closing->Location());
  rig.Register(silent.Location());
  rig.factory->SetRetryInterval(60000);
  Clock::time_point start = Clock::now();
  rig.factory->Start();
  ASSERT_TRUE(WaitForConnectInFlight(silent.GetPort()));
  // The port closes once the connect's next SYN is due three seconds or
  // so into the pass (the kernel sends it again after one, two, three
  // seconds, or after one and three): that SYN is refused.
  ASSERT_TRUE(PollUntil(
      [&] {
        std::vector<int> sockets = SynSentTo(closingPort);
        return !sockets.empty() && Clock::now() + std::chrono::milliseconds(sockets[0]) >=
                                       start + std::chrono::milliseconds(2500);
      },
      kWaitMs));
  closing.reset();
  ASSERT_TRUE(PollUntil([&] { return ConnectsInFlightTo(closingPort) == 0; }, kWaitMs));
  Clock::time_point refused = Clock::now();
  // The refusal came within the wait, well after it began and well
  // before it ended.
  EXPECT_GE(MsBetween(start, refused), 2000);
  ExpectPassEndedAtItsTime(rig, start, refused);
}

// Likewise a TLS handshake that fails three seconds in: the pass waits on
// for the front that never answers, but only to the end of its five
// seconds.
TEST(APISessionFactoryThreaded, AHandshakeThatFailsLateDoesNotLengthenThePass) {
  CLockedCaptureLogger log;
  CRig rig;
  CTestListener tls;
  CTestListener silent(true);
  std::string tlsFront = "127.0.0.1:" + std::to_string(tls.GetPort());
  rig.Register("ssl://" + tlsFront);
  rig.Register(silent.Location());
  rig.factory->SetRetryInterval(60000);
  Clock::time_point start = Clock::now();
  rig.factory->Start();
  int accepted = tls.Accept(kWaitMs);
  ASSERT_GE(accepted, 0);
  ASSERT_TRUE(WaitForConnectInFlight(silent.GetPort()));
  // The handshake waits for an answer that never comes; the peer closes
  // three seconds into the pass.
  std::this_thread::sleep_until(start + std::chrono::milliseconds(3000));
  close(accepted);
  ASSERT_TRUE(log.WaitFor("Connect to " + tlsFront + " Error\n"));
  ExpectPassEndedAtItsTime(rig, start, Clock::now());
}

// Two triggers in a row request two passes for the one missing session;
// the second must not add a session beyond the maximum.
TEST(APISessionFactoryThreaded, NeverMoreSessionsThanTheMaximum) {
  CRig rig;
  CTestListener a;
  CTestListener b;
  rig.Register(a.Location());
  rig.Register(b.Location());
  rig.factory->GetFrontManager()->SetStartIndex(0);
  rig.factory->SetRetryInterval(60000);
  // Two passes back to back, as a loaded machine could order them.
  rig.factory->SetPassInterval(0);
  // The factory's reactor holds both triggers until the connect thread is
  // held too; the connect thread is let go only once both triggers have
  // found the session missing and asked for a pass.
  rig.hold = new CReactorHold(&rig.api);
  rig.hold->PostEvent(1, 0, nullptr);
  rig.factory->Start();
  rig.connectHold = new CReactorHold(rig.factory->GetConnectReactor());
  rig.connectHold->PostEvent(1, 0, nullptr);
  rig.factory->EnableConnecter(true);
  rig.hold->LetGo();
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.triggers >= 2; }));
  EXPECT_EQ(rig.factory->GetSessionCount(), 0);
  rig.connectHold->LetGo();
  // The first pass hands over a; the second finds a taken and hands over
  // b, which the factory refuses.
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.offered.size() >= 2; }));
  EXPECT_EQ(rig.factory->GetSessionCount(), 1);
  std::lock_guard<std::mutex> guard(rig.record.lock);
  EXPECT_EQ(rig.record.triggers, 2);
  EXPECT_EQ(rig.record.connected.size(), 1u);
  EXPECT_EQ(rig.record.peerPorts[0], a.GetPort());
  EXPECT_EQ(rig.record.offered, (std::vector<int>{0, -1}));
}

// Proxied fronts are tried only in a pass of their own, after the direct
// fronts connected too few.
TEST(APISessionFactoryThreaded, ProxiedFrontsOnlyWhenNoDirectFrontConnects) {
  for (bool directUp : {true, false}) {
    SCOPED_TRACE(directUp);
    CRig rig;
    TRecord& record = rig.record;
    CTestFactory* factory = rig.factory;
    CPlainChannelFactory channels;
    CTestListener direct;
    CTestListener proxy;
    rig.Register("socks5://127.0.0.1:1/127.0.0.1:" + std::to_string(proxy.GetPort()));
    rig.Register(directUp ? direct.Location() : Refusing());
    factory->GetFrontManager()->SetChannelFactory(&channels);
    factory->Start();
    ASSERT_TRUE(record.WaitFor([](TRecord& r) { return !r.connected.empty(); }));
    if (directUp) {
      EXPECT_EQ(record.peerPorts[0], direct.GetPort());
      EXPECT_FALSE(proxy.HasPending(200));
    } else {
      EXPECT_EQ(record.peerPorts[0], proxy.GetPort());
    }
    factory->Stop();
  }
}

// A session that was up longer than the pass interval is replaced at once
// from the same front, long before the retry delay of a failed pass.
TEST(APISessionFactoryThreaded, SessionLostAfterThePassIntervalReconnectsAtOnce) {
  CRig rig;
  TRecord& record = rig.record;
  CTestFactory* factory = rig.factory;
  CTestListener front;
  rig.Register(front.Location());
  factory->SetRetryInterval(60000);
  factory->SetPassInterval(2000);
  factory->Start();
  ASSERT_TRUE(record.WaitFor([](TRecord& r) { return r.connected.size() == 1; }));
  // Read under the lock: the reconnect that follows the close appends to
  // the same vector, and nothing the sanitizer sees orders the two.
  unsigned int first;
  {
    std::lock_guard<std::mutex> guard(record.lock);
    first = record.connected[0];
  }
  int accepted = front.Accept();
  ASSERT_GE(accepted, 0);
  // Up for longer than the interval: the loss must not wait for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  Clock::time_point lost = Clock::now();
  close(accepted);
  ASSERT_TRUE(record.WaitFor([](TRecord& r) { return r.connected.size() == 2; }));
  EXPECT_LT(MsBetween(lost, Clock::now()), 1000);
  EXPECT_EQ(record.reasons, std::vector<int>{EVENT_CHANNEL_READ_ERROR});
  EXPECT_EQ(factory->GetSession(first), nullptr);
  EXPECT_NE(factory->GetSession(record.connected[1]), nullptr);
  EXPECT_EQ(factory->GetSessionCount(), 1);
  int second = front.Accept();
  EXPECT_GE(second, 0);
  close(second);
}

// A front that accepts and drops at once is connected once every pass
// interval (five seconds), not again and again as fast as it drops.
TEST(APISessionFactoryThreaded, FrontThatDropsAtOnceIsConnectedOnceAPassInterval) {
  CRig rig;
  CDroppingFront front;
  rig.Register(front.Location());
  rig.factory->Start();
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return !r.reasons.empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(6000));
  EXPECT_GE(front.Accepted().size(), 1u);
  EXPECT_TRUE(front.ConnectedOnceAPassInterval());
  rig.factory->Stop();
}

// With nothing reachable (or nothing registered) every pass reports its
// failure at once and the next pass follows after the retry delay.
TEST(APISessionFactoryThreaded, FailedPassRetriesAfterTheDelay) {
  for (bool withFront : {false, true}) {
    SCOPED_TRACE(withFront);
    CRig rig;
    TRecord& record = rig.record;
    CTestFactory* factory = rig.factory;
    if (withFront) rig.Register(Refusing());
    factory->SetRetryInterval(300);
    factory->SetPassInterval(0);
    factory->Start();
    ASSERT_TRUE(record.WaitFor([](TRecord& r) { return r.failedPasses.size() >= 3; }));
    std::lock_guard<std::mutex> guard(record.lock);
    for (size_t i = 1; i < 3; i++) {
      long gap = MsBetween(record.failedPasses[i - 1], record.failedPasses[i]);
      // A timer counts from its reactor pass's clock, which a loaded
      // machine may have read some time before the failure was recorded.
      EXPECT_GE(gap, 200);
      EXPECT_LT(gap, 3000);
    }
    EXPECT_EQ(record.created, 0);
  }
}

// The real delay: five seconds between failed passes.
TEST(APISessionFactoryThreaded, FailedPassRetriesAfterFiveSeconds) {
  CRig rig;
  TRecord& record = rig.record;
  CTestFactory* factory = rig.factory;
  rig.Register(Refusing());
  factory->Start();
  ASSERT_TRUE(record.WaitFor([](TRecord& r) { return r.failedPasses.size() >= 2; }, 12000));
  std::lock_guard<std::mutex> guard(record.lock);
  long gap = MsBetween(record.failedPasses[0], record.failedPasses[1]);
  // As above: the pass's clock may lag the recorded failure a little.
  EXPECT_GE(gap, 4800);
  EXPECT_LT(gap, 8000);
}

// Stop ends a pass that is still waiting for its connect, and the
// connect is dropped: the front, once it answers, sees nothing.
TEST(APISessionFactoryThreaded, StopWhileAConnectIsInFlight) {
  CRig rig;
  TRecord& record = rig.record;
  CTestFactory* factory = rig.factory;
  CTestListener late(true);
  rig.Register(late.Location());
  factory->Start();
  ASSERT_TRUE(WaitForConnectInFlight(late.GetPort()));
  Clock::time_point before = Clock::now();
  factory->Stop();
  EXPECT_LT(MsBetween(before, Clock::now()), 4000);
  // The connect was closed, not left to complete once the front answers.
  EXPECT_EQ(ConnectsInFlightTo(late.GetPort()), 0);
  std::lock_guard<std::mutex> guard(record.lock);
  EXPECT_EQ(record.created, 0);
}

// Once the factory's reactor has stopped (as it is during teardown), a
// connection the connect thread completes is closed on the connect thread,
// never made into a session there.
TEST(APISessionFactoryThreaded, NoSessionOnTheConnectThreadOnceTheReactorStopped) {
  CRig rig;
  TRecord& record = rig.record;
  CTestFactory* factory = rig.factory;
  rig.api.Stop(0);
  rig.api.Join();
  CTestListener front;
  rig.Register(front.Location());
  factory->Start();
  factory->GetFrontManager()->Connect(1);
  int accepted = front.Accept();
  ASSERT_GE(accepted, 0);
  EXPECT_TRUE(ClosedByPeer(accepted));
  close(accepted);
  factory->Stop();
  std::lock_guard<std::mutex> guard(record.lock);
  EXPECT_EQ(record.created, 0);
  EXPECT_EQ(record.createdOffThread, 0);
  EXPECT_EQ(factory->GetSessionCount(), 0);
}

TEST(APISessionFactoryThreaded, StopDisconnectsTheSessionWithReasonZero) {
  CRig rig;
  TRecord& record = rig.record;
  CTestFactory* factory = rig.factory;
  CTestListener front;
  rig.Register(front.Location());
  factory->Start();
  ASSERT_TRUE(record.WaitFor([](TRecord& r) { return r.connected.size() == 1; }));
  int accepted = front.Accept();
  factory->Stop();
  {
    std::lock_guard<std::mutex> guard(record.lock);
    EXPECT_EQ(record.reasons, std::vector<int>{0});
    EXPECT_EQ(record.createdOffThread, 0);
  }
  EXPECT_EQ(factory->GetSessionCount(), 0);
  EXPECT_EQ(factory->GetSession(record.connected[0]), nullptr);
  EXPECT_TRUE(ClosedByPeer(accepted));
  close(accepted);
}

}  // namespace
