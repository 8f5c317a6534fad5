/*
 * Threaded tests that drive a CSessionFactory over real loopback sockets on a select reactor. CRig
 * wires one factory, one CTestNetworkFactory and one shared TRecord together. The factory's hooks
 * append marks, connected session ids, disconnect reasons and ended connect cycles to that record
 * under its lock and then notify its condition, and the tests block on the record with WaitFor
 * instead of sleeping. Log lines reported under "event" to the installed sink are compared as
 * text. The rig's teardown order lets sessions, which are built over the same record, finish
 * deleting themselves before the reactor goes away.
 */
#include "channelprotocol/SessionFactory.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "event/SelectReactor.h"
#include "network/Channel.h"
#include "network/NetworkFactory.h"
#include "network/ServerBase.h"
#include "socksnetwork/Socks.h"
#include "support/AppRand.h"
#include "support/CountedSession.h"
#include "support/Deadline.h"
#include "support/Loopback.h"
#include "support/RecordingSink.h"
#include "support/ScriptedSocksProxy.h"
#include "tcpnetwork/TcpChannel.h"

namespace {

using ::testing::ElementsAre;

// Written from the factory's threads and read by the test thread; the lock, the condition and the
// live count used by WaitFor come from TWaitableRecord.
struct TRecord : TWaitableRecord<TRecord> {
  std::vector<unsigned int> marks;  // of the sessions made, in order
  std::vector<unsigned int> connected;
  std::vector<int> reasons;
  // Incremented once per EVENT_SF_CONNECT_ENDED that HandleEvent sees.
  int cyclesEnded = 0;
  // Set by a stalled handshake before its blocking recv and after it returns; tests use the pair
  // to tell whether Stop released the blocked call.
  bool handshakeStarted = false;
  bool handshakeEnded = false;
};

typedef CCountedSession<TRecord> CPlainSession;

class CTestSessionFactory : public CSessionFactory {
 public:
  CTestSessionFactory(CReactor* reactor, int maxSession, TRecord* record)
      : CSessionFactory(reactor, maxSession), m_pRecord(record) {}
  ~CTestSessionFactory() override { Stop(); }

  // The mark is recorded before the session exists, and the lock covers only the push, so
  // constructing the session never holds the record's lock.
  CSession* CreateSession(CChannel* channel, unsigned int mark) override {
    {
      std::lock_guard<std::mutex> guard(m_pRecord->lock);
      m_pRecord->marks.push_back(mark);
    }
    return new CPlainSession(m_pReactor, channel, m_pRecord);
  }
  void OnSessionConnected(CSession* session) override {
    // The base runs first, so the factory's own bookkeeping for the session is done by the time a
    // waiter on connected wakes and queries GetSession or GetSessionCount.
    CSessionFactory::OnSessionConnected(session);
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->connected.push_back(session->GetSessionID());
    m_pRecord->changed.notify_all();
  }
  void OnSessionDisconnected(CSession* session, int reason) override {
    CSessionFactory::OnSessionDisconnected(session, reason);
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->reasons.push_back(reason);
    m_pRecord->changed.notify_all();
  }
  int HandleEvent(int eventId, unsigned int param, void* data) override {
    // The base handles every event and its result is passed back unchanged; only the end of a
    // connect cycle is counted.
    int result = CSessionFactory::HandleEvent(eventId, param, data);
    if (eventId == EVENT_SF_CONNECT_ENDED) {
      std::lock_guard<std::mutex> guard(m_pRecord->lock);
      m_pRecord->cyclesEnded++;
      m_pRecord->changed.notify_all();
    }
    return result;
  }

 private:
  TRecord* m_pRecord;
};

// A listening server on 127.0.0.1; port 0 takes a free one.
class CLoopbackServer : public CServerBase {
 public:
  explicit CLoopbackServer(CServiceName* name) : CServerBase(name) {
    m_nSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int on = 1;
    setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    struct sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(name->GetServerPort()));
    bind(m_nSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(m_nSocket, reinterpret_cast<struct sockaddr*>(&address), &length);
    m_nPort = ntohs(address.sin_port);
    listen(m_nSocket, 16);
  }
  ~CLoopbackServer() override { close(m_nSocket); }
  // The socket is non-blocking, so with nothing pending accept returns -1 and the call yields
  // nullptr rather than waiting.
  CChannel* Accept(int) override {
    int fd = accept(m_nSocket, nullptr, nullptr);
    return fd < 0 ? nullptr : new CTcpChannel(fd);
  }
  // The listening descriptor serves as the server's id.
  int GetId() override { return m_nSocket; }
  int GetPort() const { return m_nPort; }

 private:
  int m_nSocket;
  int m_nPort;
};

// Servers that really listen, plain TCP channels on connected sockets, and
// on demand a handshake that waits for a peer who never speaks.
class CTestNetworkFactory : public CNetworkFactory {
 public:
  explicit CTestNetworkFactory(TRecord* record) : m_pRecord(record) {}
  CServerBase* CreateServer(CServiceName* name) override {
    CLoopbackServer* server = new CLoopbackServer(name);
    servers.push_back(server);
    return server;
  }
  // Outgoing channels by name come from the instance returned by GetInstance(); only the
  // descriptor variant below is replaced.
  CChannel* CreateChannel(CServiceName* name) override { return GetInstance()->CreateChannel(name); }
  CChannel* CreateChannel(CServiceName* name, CServiceName* name2) override {
    return GetInstance()->CreateChannel(name, name2);
  }
  CChannel* CreateChannel(CServiceName*, int fd) override {
    // When stallHandshake is false, the descriptor is wrapped as is.
    if (!stallHandshake) return new CTcpChannel(fd);
    {
      std::lock_guard<std::mutex> guard(m_pRecord->lock);
      m_pRecord->handshakeStarted = true;
      m_pRecord->changed.notify_all();
    }
    // Blocks until the peer speaks, which it never does, or the socket is
    // shut down under it.
    int flags = fcntl(fd, F_GETFL);
    // Clearing O_NONBLOCK is what makes recv wait; on a non-blocking socket it would fail at once
    // and nothing would stall.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    char byte;
    ssize_t got = recv(fd, &byte, 1, 0);
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->handshakeEnded = true;
    m_pRecord->changed.notify_all();
    // Only a received byte yields a channel; recv returning 0 on peer close or -1 on shutdown
    // yields nullptr.
    return got == 1 ? new CTcpChannel(fd) : nullptr;
  }

  std::vector<CLoopbackServer*> servers;  // owned by the listeners
  // Atomic because the test thread sets it while the factory's thread reads it.
  std::atomic<bool> stallHandshake{false};

 private:
  TRecord* m_pRecord;
};

struct CRig {
  // Members are built in declaration order, so the sink and the record exist before the network
  // factory and the session factory use them.
  explicit CRig(int maxSession) : network(&record) {
    EXPECT_TRUE(reactor.Create());
    factory = new CTestSessionFactory(&reactor, maxSession, &record);
    factory->SetNetworkFactory(&network);
  }
  ~CRig() {
    // The factory is stopped first and sessions are awaited while the reactor still runs, since
    // they delete themselves on its thread; the reactor is joined before the factory is deleted,
    // so its thread cannot reach a deleted factory.
    factory->Stop();
    // Sessions delete themselves on the reactor thread.
    EXPECT_TRUE(record.WaitFor([](TRecord& r) { return r.live == 0; }));
    reactor.Stop(0);
    reactor.Join();
    delete factory;
  }
  std::vector<std::string> Events() {
    // The values of all "event" messages, in the order they were reported.
    std::vector<std::string> events;
    for (const TProbeMessage& m : sink.MessagesFor("event")) events.push_back(m.value);
    return events;
  }

  CInstalledSink sink;  // outlives the threads that report to it
  CSelectReactor reactor;
  TRecord record;
  CTestNetworkFactory network;
  CTestSessionFactory* factory = nullptr;
};

// Formats an id the way the event text prints session ids, e.g. 26 becomes "0x0000001a".
std::string Hex(unsigned int id) {
  char text[16];
  snprintf(text, sizeof(text), "0x%08x", id);
  return text;
}

// True when the peer of fd closes within the time.
bool ClosedByPeer(int fd, int milliseconds = 5000) {
  // Waits for readability; a timeout gives false, and a recv of 0 means an orderly close, while
  // data or an error also gives false.
  struct pollfd wait = {fd, POLLIN, 0};
  if (poll(&wait, 1, milliseconds) != 1) return false;
  char byte;
  return recv(fd, &byte, 1, 0) == 0;
}

TEST(SessionFactoryThreaded, ConnectsGroupsInKeyOrderOneAtATime) {
  CRig rig(3);
  CLoopbackListener second, firstA, firstB;
  // Group 2 is registered before group 1, yet the marks must come out as 11, 12, 21: with
  // SetConnectMode(false), groups are taken in key order and members in registration order. A
  // maximum of 3 leaves room for all three.
  rig.factory->RegisterConnecter(second.Location().c_str(), 2, 21);
  rig.factory->RegisterConnecter(firstA.Location().c_str(), 1, 11);
  rig.factory->RegisterConnecter(firstB.Location().c_str(), 1, 12);
  rig.factory->SetConnectMode(false);
  rig.factory->Start();
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.connected.size() == 3; }));
  {
    std::lock_guard<std::mutex> guard(rig.record.lock);
    EXPECT_THAT(rig.record.marks, ElementsAre(11u, 12u, 21u));
    EXPECT_EQ(rig.factory->GetSession(rig.record.connected[0])->GetSessionID(), rig.record.connected[0]);
  }
  EXPECT_EQ(rig.factory->GetSessionCount(), 3);
  for (CSessionConnecter* connecter : rig.factory->GetConnecterManager()->GetConnecters()) {
    EXPECT_NE(connecter->GetChannel(), nullptr);
  }
  std::vector<std::string> events = rig.Events();
  // Six events mean a "Connect to" line followed by a "Connected" line for each of the three
  // connecters.
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0], "Connect 5 Connect to 127.0.0.1:" + std::to_string(firstA.GetPort()));
  EXPECT_EQ(events[1], "Connect 5 Session " + Hex(rig.record.connected[0]) + " Connected, IP=127.0.0.1");
  EXPECT_EQ(events[4], "Connect 5 Connect to 127.0.0.1:" + std::to_string(second.GetPort()));
}

TEST(SessionFactoryThreaded, CycleThatConnectsNothingRetriesAfterTheDelay) {
  CRig rig(1);
  // Nothing listens on this port, so every attempt fails and every cycle ends without a session.
  int port = UnusedLoopbackPort();
  rig.factory->RegisterConnecter(("tcp://127.0.0.1:" + std::to_string(port)).c_str(), 1, 1);
  rig.factory->SetRetryInterval(20);
  rig.factory->Start();
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.cyclesEnded >= 3; }));
  rig.factory->Stop();
  std::string error = "Connect 5 Connect to 127.0.0.1:" + std::to_string(port) + " Error";
  std::vector<std::string> events = rig.Events();
  int ended = 0;
  {
    std::lock_guard<std::mutex> guard(rig.record.lock);
    ended = rig.record.cyclesEnded;
    EXPECT_TRUE(rig.record.connected.empty());
  }
  // One attempt per cycle; Stop may cut one more short.
  for (const std::string& event : events) EXPECT_EQ(event, error);
  EXPECT_GE(static_cast<int>(events.size()), ended);
  // With one attempt per cycle and cyclesEnded read after Stop, the error lines number either the
  // cycles ended or one more.
  EXPECT_LE(static_cast<int>(events.size()), ended + 1);
}

TEST(SessionFactoryThreaded, LostSessionIsForgottenAndConnectedAgain) {
  CRig rig(1);
  CLoopbackListener front;
  rig.factory->RegisterConnecter(front.Location().c_str(), 1, 7);
  rig.factory->SetRetryInterval(20);
  rig.factory->Start();
  int peer = front.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.connected.size() == 1; }));
  // Reading without the lock is fine here because no other session can connect until this one is
  // lost.
  unsigned int first = rig.record.connected[0];
  close(peer);
  // Closing the peer must produce a disconnect followed by a second connect through the same
  // connecter, so mark 7 is recorded twice.
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.connected.size() == 2; }));
  std::lock_guard<std::mutex> guard(rig.record.lock);
  ASSERT_EQ(rig.record.reasons.size(), 1u);
  EXPECT_NE(rig.record.reasons[0], 0);
  EXPECT_THAT(rig.record.marks, ElementsAre(7u, 7u));
  char reason[16];
  snprintf(reason, sizeof(reason), "0x%08x", static_cast<unsigned int>(rig.record.reasons[0]));
  // The channel is closed by then, so it names no peer any more.
  std::string disconnected = "Connect 5 Session " + Hex(first) + " Disconnected, reason = [" + reason + "], IP=";
  std::vector<std::string> events = rig.Events();
  // Exactly one disconnect line with this prefix must appear; on failure, all events are printed.
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [&](const std::string& e) { return e.compare(0, disconnected.size(), disconnected) == 0; }),
            1)
      << ::testing::PrintToString(events);
}

// The count is checked before the new session: with maximum 1 and one
// session counted, an accepted channel still becomes a session; the next
// one is refused.
TEST(SessionFactoryThreaded, ListenerTakesSessionsWhileTheCountDoesNotExceedTheMaximum) {
  CRig rig(1);
  // The listener's id, 5, is passed as the mark of every session it creates.
  rig.factory->RegisterListener("tcp://127.0.0.1:0", 5);
  ASSERT_EQ(rig.factory->GetListenerCount(), 1);
  // RegisterListener has already created the server through the test network factory, so its
  // chosen port is known before Start.
  int port = rig.network.servers[0]->GetPort();
  rig.factory->Start();

  int first = ConnectLoopback(port);
  ASSERT_GE(first, 0);
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.connected.size() == 1; }));
  int second = ConnectLoopback(port);
  ASSERT_GE(second, 0);
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.connected.size() == 2; }));
  int third = ConnectLoopback(port);
  ASSERT_GE(third, 0);
  // The third connection is closed from the server side; the first two stay open for at least 100
  // ms.
  EXPECT_TRUE(ClosedByPeer(third));
  EXPECT_FALSE(ClosedByPeer(first, 100));
  EXPECT_FALSE(ClosedByPeer(second, 100));
  EXPECT_EQ(rig.factory->GetSessionCount(), 2);
  {
    std::lock_guard<std::mutex> guard(rig.record.lock);
    EXPECT_THAT(rig.record.marks, ElementsAre(5u, 5u));
    EXPECT_EQ(rig.Events().at(0), "Connect 5 Session " + Hex(rig.record.connected[0]) + " Connected, IP=127.0.0.1");
  }

  // Places free again, but listening is off.
  close(first);
  close(second);
  // Both disconnects must be recorded and no session left alive before listening is switched off,
  // so the refusal that follows cannot be due to the count.
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.reasons.size() == 2 && r.live == 0; }));
  rig.factory->EnableListener(false);
  int fourth = ConnectLoopback(port);
  // The connection is closed from the server side rather than becoming a session.
  EXPECT_TRUE(ClosedByPeer(fourth));
  rig.factory->EnableListener(true);
  int fifth = ConnectLoopback(port);
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.connected.size() == 3; }));
  EXPECT_FALSE(ClosedByPeer(fifth, 100));
  close(third);
  close(fourth);
  close(fifth);
}

TEST(SessionFactoryThreaded, SyncConnecterConnectsOnTheCallersThread) {
  CRig rig(2);
  CLoopbackListener front;
  int refusing = UnusedLoopbackPort();
  testing::internal::CaptureStdout();
  // The sync connecter connects before returning; its "Connect to" lines go to stdout, which is
  // captured for comparison.
  CSession* session = rig.factory->RegisterSyncConnecter(front.Location().c_str());
  CSession* none = rig.factory->RegisterSyncConnecter(("tcp://127.0.0.1:" + std::to_string(refusing)).c_str());
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(rig.factory->GetSession(session->GetSessionID()), session);
  EXPECT_EQ(out, "Connect to 127.0.0.1:" + std::to_string(front.GetPort()) + "\nConnect to 127.0.0.1:" +
                     std::to_string(refusing) + " Error\n");
  std::lock_guard<std::mutex> guard(rig.record.lock);
  // Only the successful connect creates a session, and a sync connecter passes mark 0.
  EXPECT_THAT(rig.record.marks, ElementsAre(0u));
}

// A handshake with a peer that never answers must not hold Stop up.
TEST(SessionFactoryThreaded, StopCutsAConnectUnderWayShort) {
  CRig rig(1);
  CLoopbackListener silent;
  // Channel creation now blocks in recv on the connect thread, because the listener never writes.
  rig.network.stallHandshake = true;
  rig.factory->RegisterConnecter(silent.Location().c_str(), 1, 1);
  rig.factory->Start();
  ASSERT_TRUE(rig.record.WaitFor([](TRecord& r) { return r.handshakeStarted; }));
  rig.factory->Stop();
  std::lock_guard<std::mutex> guard(rig.record.lock);
  // handshakeEnded being set once Stop has returned shows that Stop released the blocked recv
  // rather than leaving it behind.
  EXPECT_TRUE(rig.record.handshakeEnded);
  EXPECT_TRUE(rig.record.connected.empty());
}

// A SOCKS connect waits on its proxy on the connect thread; a proxy that
// never answers must not hold Stop up, whatever the SOCKS version.
TEST(SessionFactoryThreaded, StopEndsASocksConnectWhoseProxyNeverAnswers) {
  // A wait of a minute keeps the SOCKS wait itself from ending within kWaitMs, so only Stop can
  // end the connect in time; the default is restored after the loop.
  SetSocksWaitTime(60000);
  for (const char* type : {"socks4", "socks4a", "socks5"}) {
    SCOPED_TRACE(type);
    CScriptedSocksProxy proxy({TSocksStep{0, "", true, false}});
    CRig rig(1);
    rig.factory->SetNetworkFactory(nullptr);  // the library's own transports
    std::string location = std::string(type) + "://127.0.0.1:8080/127.0.0.1:" + std::to_string(proxy.GetPort());
    rig.factory->RegisterConnecter(location.c_str(), 1, 1);
    rig.factory->Start();
    ASSERT_TRUE(proxy.WaitForReceived(1, kWaitMs));
    // The proxy holds the request unanswered for a minute; Stop must not.
    std::future<void> stopped = std::async(std::launch::async, [&] { rig.factory->Stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    // This wait is needed even after a timeout, because the task refers to rig, which must outlive
    // the call.
    stopped.wait();
    // The connect thread's socket to the proxy must be closed by then.
    EXPECT_TRUE(proxy.WaitForClosed(kWaitMs));
    std::lock_guard<std::mutex> guard(rig.record.lock);
    EXPECT_TRUE(rig.record.connected.empty());
  }
  SetSocksWaitTime(DEFAULT_SOCKS_WAIT_MS);
}

// The order is the factory's own: the application's rand() is untouched.
TEST(SessionFactory, RandomOrderRotatesEachGroup) {
  CAppRand appRand(42);
  CSelectReactor reactor;
  CTestSessionFactory* factory = nullptr;
  TRecord record;
  factory = new CTestSessionFactory(&reactor, 1, &record);
  // Four connecters in group 1, marked 1 to 4, plus one in group 0, marked 9. The reactor is never
  // created or started; only the connecter manager is exercised.
  for (unsigned int mark = 1; mark <= 4; mark++) {
    factory->RegisterConnecter(("tcp://127.0.0.1:" + std::to_string(1000 + mark)).c_str(), 1, mark);
  }
  factory->RegisterConnecter("tcp://127.0.0.1:2000", 0, 9);
  CConnecterManager* manager = factory->GetConnecterManager();
  std::vector<std::vector<unsigned int>> seen;
  for (int round = 0; round < 40; round++) {
    manager->RandomConnecters();
    std::vector<unsigned int> order;
    for (CSessionConnecter* connecter : manager->GetConnecters()) order.push_back(connecter->GetMark());
    ASSERT_EQ(order.size(), 5u);
    // Group 0 comes first, and its single member has nowhere else to go.
    EXPECT_EQ(order[0], 9u);
    // Still the registration order, turned.
    for (int i = 1; i < 4; i++) EXPECT_EQ(order[1 + i], order[i] % 4 + 1);
    if (std::find(seen.begin(), seen.end(), order) == seen.end()) seen.push_back(order);
  }
  // Forty rounds must produce at least two distinct rotations, so the order really varies.
  EXPECT_GT(seen.size(), 1u);
  delete factory;
  EXPECT_TRUE(appRand.GoesOn());
}

}  // namespace
