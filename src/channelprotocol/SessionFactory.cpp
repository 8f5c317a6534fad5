/*
 * Keeps a factory's sessions up to a maximum. Connecters sit in groups visited by ascending key,
 * and the manager posts them one at a time to its own reactor, m_connectThread. Each connect
 * result is sent back as EVENT_SF_CONNECT_RESULT, where a session is made and the next candidate
 * is requested, or the cycle is dropped. A finished cycle or a lost session arms the retry timer,
 * which runs the trigger again. Listener channels arrive as EVENT_SF_LISTENER_CONNECTED, and every
 * session is counted in m_mapSession under m_lockSession. Stop aborts through CConnectAborter,
 * joins the connect thread, then disconnects every session.
 */
#include "channelprotocol/SessionFactory.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "channelprotocol/SessionSweep.h"
#include "network/Channel.h"
#include "network/ConnectWait.h"
#include "network/NetworkFactory.h"
#include "network/ResolveHost.h"
#include "network/SocketMode.h"
#include "network/ServerBase.h"
#include "utility/Error.h"
#include "utility/Logger.h"
#include "utility/monitorIndex.h"

namespace {

// Source name passed with each fatal error raised in this file.
const char* const kSource = "channelprotocol/SessionFactory";
// Bounds only the wait for the socket to become writable; the address look-up inside Try_Connect
// comes before it and is not counted.
const int kConnectTimeoutMs = 5000;

// Reports errno with the text, closes the socket and yields -1, so callers can return its result
// directly.
int FailConnect(int fd, const char* text) {
  perror(text);
  close(fd);
  return -1;
}

// Transports whose channel sits on a TCP connection to the server or its
// proxy; only these can be connected without blocking here.
bool IsStreamScheme(CServiceName* name) {
  // Exact, case-sensitive match; any other scheme takes the network factory's own path, with no
  // abort hook.
  static const char* const kSchemes[] = {"tcp", "ssl", "socks4", "socks4a", "socks5"};
  const char* scheme = name->GetChannelName();
  for (const char* stream : kSchemes) {
    if (strcmp(scheme, stream) == 0) return true;
  }
  return false;
}

// Carries a synchronous connect's channel to the factory's thread and the session back; it lives
// on the caller's stack, and session is read as soon as SendEvent returns.
struct TSyncChannel {
  CChannel* channel;
  CSession* session;
};

// Null means the network factory singleton.
CNetworkFactory* OrChain(CNetworkFactory* factory) {
  return factory != nullptr ? factory : CNetworkFactory::GetInstance();
}

}  // namespace

// ---------------------------------------------------------------------------

CConnectAborter::CConnectAborter()
    : m_bAborted(false), m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_nSocket(-1) {
  // Without the wake descriptor, WaitWritable polls the socket alone, so an abort is seen only
  // between polls or when the time runs out.
  if (m_nWakeFd < 0) perror("eventfd");
}

CConnectAborter::~CConnectAborter() {
  if (m_nWakeFd >= 0) close(m_nWakeFd);
}

// The flag is set first so a woken wait sees it, then the eventfd wakes a poll in progress, then a
// handshake socket is shut down. The eventfd is never read back, so it stays readable and every
// later wait returns at once.
void CConnectAborter::Abort() {
  m_bAborted.store(true);
  if (m_nWakeFd >= 0) {
    uint64_t one = 1;
    if (write(m_nWakeFd, &one, sizeof(one)) < 0) perror("eventfd write");
  }
  std::lock_guard<std::mutex> guard(m_lock);
  // A handshake blocked on the socket fails at once; the socket itself
  // stays open for its owner to close.
  if (m_nSocket >= 0) shutdown(m_nSocket, SHUT_RDWR);
}

// Takes the same lock as Abort, so either Abort sees the socket or this sees the flag; an abort
// that came before the handshake shuts the socket at once.
void CConnectAborter::SetSocket(int fd) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_nSocket = fd;
  if (fd >= 0 && m_bAborted.load()) shutdown(fd, SHUT_RDWR);
}

bool CConnectAborter::WaitWritable(int fd, int milliseconds) {
  // fds[0] is the socket and fds[1] the eventfd; a count of 1 keeps poll to the socket when the
  // eventfd could not be made.
  struct pollfd fds[2] = {{fd, POLLOUT, 0}, {m_nWakeFd, POLLIN, 0}};
  nfds_t count = m_nWakeFd >= 0 ? 2 : 1;
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int remaining = milliseconds;
  for (;;) {
    if (IsAborted()) return false;
    int rc = poll(fds, count, remaining);
    // POLLERR and POLLHUP also return true, because a failed connect reports that way; the
    // caller's getpeername then tells failure from success.
    if (rc > 0) return !IsAborted() && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
    // Zero is the time-out. Only EINTR loops again; any other error fails.
    if (rc == 0 || errno != EINTR) return false;
    // After a signal the time left is recomputed from the monotonic start: 5000 ms asked and 1200
    // elapsed polls again with 3800.
    remaining = milliseconds - ElapsedMs(start);
    if (remaining <= 0) return false;
  }
}

// ---------------------------------------------------------------------------

CSessionConnecter::CSessionConnecter(const char* location, unsigned int mark)
    : CServiceName(location), m_pChannel(nullptr), m_nMark(mark) {}

// A compare-exchange clears the stored channel only while it is still the given one, so a
// connecter that has since taken a new channel keeps it.
void CSessionConnecter::CheckChannel(CChannel* channel) {
  CChannel* expected = channel;
  m_pChannel.compare_exchange_strong(expected, nullptr);
}

CChannel* CSessionConnecter::Connect(CConnectAborter* aborter, CNetworkFactory* factory) {
  CChannel* channel = nullptr;
  // Without an aborter, or for a non-stream scheme, the network factory makes the channel itself
  // and Abort cannot cut it short.
  if (aborter == nullptr || !IsStreamScheme(this)) {
    channel = OrChain(factory)->CreateChannel(this);
  } else if (!aborter->IsAborted()) {
    // Starts the non-blocking TCP connect to the server, or to its proxy.
    int fd = CConnecterManager::Try_Connect(this);
    if (fd >= 0) {
      struct sockaddr_in peer;
      socklen_t length = sizeof(peer);
      // Writable alone does not mean connected; getpeername succeeds only on a connected socket,
      // so a refused connect stops here.
      if (aborter->WaitWritable(fd, kConnectTimeoutMs) &&
          getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &length) == 0) {
        // Registered while the factory builds the channel on fd, which for these schemes can run a
        // handshake, so Abort can shut it. It is cleared afterwards so a later Abort never touches
        // an fd that belongs to the channel or is closed.
        aborter->SetSocket(fd);
        channel = OrChain(factory)->CreateChannel(this, fd);
        aborter->SetSocket(-1);
      }
      // Every failure after the socket was made closes it here; on success the fd is left to the
      // channel.
      if (channel == nullptr) close(fd);
    }
  }
  // Logged on every path, aborted attempts included, with the server's host and port even when a
  // proxy was used.
  stdEventMonitor.report(5, "Connect", channel != nullptr ? "Connect to %s:%d" : "Connect to %s:%d Error",
                         GetServerHost(), GetServerPort());
  return channel;
}

// ---------------------------------------------------------------------------

CConnecterManager::CConnecterManager(CReactor* reactor, CEventHandler* reportTo)
    : CEventHandler(reactor), m_pReportTo(reportTo), m_currentGroup(m_groups.end()), m_nIndex(-1),
      m_pNetworkFactory(nullptr) {}

// Deletes every registered connecter.
CConnecterManager::~CConnecterManager() { Clear(); }

void CConnecterManager::AppendConnecter(CSessionConnecter* connecter, unsigned int group) {
  // operator[] creates the group on first use.
  m_groups[group].push_back(connecter);
}

std::vector<CSessionConnecter*> CConnecterManager::GetConnecters() const {
  std::vector<CSessionConnecter*> all;
  for (const auto& group : m_groups) all.insert(all.end(), group.second.begin(), group.second.end());
  return all;
}

// The iterator is reset because clearing the map invalidates it, and m_nIndex -1 marks the manager
// idle.
void CConnecterManager::Clear() {
  for (auto& group : m_groups) {
    for (CSessionConnecter* connecter : group.second) delete connecter;
  }
  m_groups.clear();
  m_candidates.clear();
  m_currentGroup = m_groups.end();
  m_nIndex = -1;
}

void CConnecterManager::RandomConnecters() {
  for (auto& group : m_groups) {
    std::vector<CSessionConnecter*>& connecters = group.second;
    if (connecters.empty()) continue;
    // Rotates the group right by a random count below its size, so the start moves and the cyclic
    // order stays: [A,B,C] turned twice gives [B,C,A].
    int turns = m_random.Below(static_cast<int>(connecters.size()));
    for (int i = 0; i < turns; i++) std::rotate(connecters.rbegin(), connecters.rbegin() + 1, connecters.rend());
  }
}

// A snapshot of the current group's connecters that hold no channel.
void CConnecterManager::PrepareConnecter() {
  m_candidates.clear();
  if (m_currentGroup == m_groups.end()) return;
  for (CSessionConnecter* connecter : m_currentGroup->second) {
    if (connecter->GetChannel() == nullptr) m_candidates.push_back(connecter);
  }
}

// A cycle starts at the lowest group; m_nIndex -1 makes ConnectNext's pre-increment begin at 0.
// With no groups it ends at once.
void CConnecterManager::Connect(bool random) {
  if (random) RandomConnecters();
  m_currentGroup = m_groups.begin();
  PrepareConnecter();
  m_nIndex = -1;
  ConnectNext();
}

void CConnecterManager::ConnectNext() {
  for (;;) {
    // The pre-increment steps past the candidate tried last.
    for (m_nIndex++; m_nIndex < static_cast<int>(m_candidates.size()); m_nIndex++) {
      CSessionConnecter* connecter = m_candidates[m_nIndex];
      // Checked again, because a connecter can gain a channel after the snapshot.
      if (connecter->GetChannel() == nullptr) {
        // Posted, so the connect runs on the connect thread. m_nIndex stays on this candidate,
        // which IsConnecting reports and OnConnected uses.
        PostEvent(EVENT_SF_CONNECT, 0, connecter);
        return;
      }
    }
    // The guard keeps a cycle over an empty map from incrementing end().
    if (m_currentGroup != m_groups.end()) ++m_currentGroup;
    if (m_currentGroup == m_groups.end()) {
      m_nIndex = -1;
      m_candidates.clear();
      // Every group was tried, so the factory is told to arm its retry timer.
      m_pReportTo->SendEvent(EVENT_SF_CONNECT_ENDED, 0, this);
      return;
    }
    PrepareConnecter();
    m_nIndex = -1;
  }
}

// Records the channel on the candidate being tried; the factory calls it again with null when the
// session is refused, so that connecter is tried again.
void CConnecterManager::OnConnected(CChannel* channel) {
  if (m_nIndex >= 0 && m_nIndex < static_cast<int>(m_candidates.size())) m_candidates[m_nIndex]->OnConnected(channel);
}

// Each connecter holding this channel forgets it, and the posted EVENT_SF_CONNECT_ENDED makes the
// factory arm a retry.
void CConnecterManager::OnDiscconnected(CChannel* channel) {
  for (auto& group : m_groups) {
    for (CSessionConnecter* connecter : group.second) connecter->CheckChannel(channel);
  }
  m_pReportTo->PostEvent(EVENT_SF_CONNECT_ENDED, 0, this);
}

int CConnecterManager::HandleEvent(int eventId, unsigned int, void* data) {
  // Only connect requests that carry a connecter are handled.
  if (eventId != EVENT_SF_CONNECT || data == nullptr) return 0;
  // A connect starts with a look-up that may take the resolver's whole
  // time-out: none starts once stopped.
  if (m_aborter.IsAborted()) return 0;
  CSessionConnecter* connecter = static_cast<CSessionConnecter*>(data);
  CChannel* channel = connecter->Connect(&m_aborter, m_pNetworkFactory);
  // Checked again because Stop can fire during the connect; a channel made meanwhile is closed
  // here, not handed over.
  if (m_aborter.IsAborted()) {
    // Stopping: nothing more is handed over.
    if (channel != nullptr) {
      channel->Disconnect();
      delete channel;
    }
    return 0;
  }
  // A null channel is reported too, so the factory moves on to the next candidate.
  m_pReportTo->SendEvent(EVENT_SF_CONNECT_RESULT, connecter->GetMark(), channel);
  return 0;
}

int CConnecterManager::Try_Connect(CServiceName* name) {
  int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) {
    perror("GGGGG");
    FatalDesignError("Can not create socket for tcp CClient", 176, kSource);
  }
  int on = 1;
  // Disables Nagle's algorithm on the connection.
  if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) < 0) {
    return FailConnect(fd, "setsockopt of TCP_NODELAY error");
  }
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0) {
    return FailConnect(fd, "setsockopt of SO_REUSEADDR error");
  }
  // Non-blocking before connect, so the connect returns at once and the wait goes through the
  // aborter.
  if (SetNonBlockingMode(fd) < 0) FatalRuntimeError("Can not set FIONBIO for socket", 220, kSource);

  // A non-empty proxy type sends the TCP connection to the proxy's host and port.
  bool proxied = name->GetProxyType()[0] != '\0';
  const char* host = proxied ? name->GetProxyHost() : name->GetServerHost();
  int port = proxied ? name->GetProxyPort() : name->GetServerPort();
  // A port outside 1..65535 would be cut to another port by htons.
  if (!IsValidPort(port)) FatalDesignError("Invalid port", 233, kSource);

  struct sockaddr_in address;
  // A failed address look-up closes the socket and returns -1 without a fatal error.
  if (!ServerAddress(host, port, &address)) {
    close(fd);
    return -1;
  }
  // Still in progress: the caller waits for it.
  connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
  return fd;
}

// ---------------------------------------------------------------------------

CSessionListener::CSessionListener(CReactor* reactor, CServerBase* server, CEventHandler* reportTo, unsigned int mark)
    : CListenCtrl(reactor, server), m_pReportTo(reportTo), m_nMark(mark) {}

int CSessionListener::OnConnected(CChannel* channel) {
  // The factory's answer is returned: -1 when it refused the channel.
  return m_pReportTo->SendEvent(EVENT_SF_LISTENER_CONNECTED, m_nMark, channel);
}

// ---------------------------------------------------------------------------

CSessionFactory::CSessionFactory(CReactor* reactor, int maxSession)
    : CEventHandler(reactor),
      m_pConnecterManager(nullptr),
      m_nMaxSession(maxSession),
      m_bConnectEnabled(true),
      m_bListenEnabled(true),
      m_bRandomMode(true),
      m_pNetworkFactory(nullptr),
      m_nRetryMs(SF_CONNECT_RETRY_MS),
      m_bThreadStarted(false),
      m_bThreadStopped(false) {
  // The manager lives on m_connectThread, a separate reactor, and reports to this factory.
  m_pConnecterManager = new CConnecterManager(&m_connectThread, this);
}

// Stop runs first, so the manager is idle when deleted. The names are deleted after the listeners
// because their servers read them.
CSessionFactory::~CSessionFactory() {
  Stop();
  for (CSessionListener* listener : m_listeners) delete listener;
  m_listeners.clear();
  for (CServiceName* name : m_listenNames) delete name;
  m_listenNames.clear();
  delete m_pConnecterManager;
}

void CSessionFactory::SetNetworkFactory(CNetworkFactory* factory) {
  m_pNetworkFactory = factory;
  m_pConnecterManager->SetNetworkFactory(factory);
}

void CSessionFactory::RegisterConnecter(const char* location, unsigned int group, unsigned int mark) {
  m_pConnecterManager->AppendConnecter(new CSessionConnecter(location, mark), group);
}

void CSessionFactory::RegisterListener(const char* location, unsigned int mark) {
  // The listener keeps reading the name through its server.
  CServiceName* name = new CServiceName(location);
  // When no server can be made, the name is dropped and nothing is registered.
  CServerBase* server = OrChain(m_pNetworkFactory)->CreateServer(name);
  if (server == nullptr) {
    delete name;
    return;
  }
  m_listenNames.push_back(name);
  CSessionListener* listener = new CSessionListener(m_pReactor, server, this, mark);
  // The IO list belongs to the factory's thread once its reactor runs.
  SendEvent(EVENT_SF_ADD_LISTENER, 0, listener);
  m_listeners.push_back(listener);
}

CSession* CSessionFactory::SyncSession(CServiceName* name, CChannel* channel) {
  // Logged before the null check, so a failed synchronous connect is logged too.
  if (UseNetConnectLog) {
    CLogger::GetInstance()->output(7, channel != nullptr ? "Connect to %s:%d\n" : "Connect to %s:%d Error\n",
                                   name->GetServerHost(), name->GetServerPort());
  }
  if (channel == nullptr) return nullptr;
  // Sessions are made and registered on the factory's thread.
  TSyncChannel sync = {channel, nullptr};
  // Sent, not posted: sync lives on this stack and its session is read right after.
  SendEvent(EVENT_SF_SYNC_CHANNEL, 0, &sync);
  return sync.session;
}

CSession* CSessionFactory::RegisterSyncConnecter(const char* location) {
  // The names live only for this call; the channel is made while they exist.
  CServiceName name(location);
  return SyncSession(&name, OrChain(m_pNetworkFactory)->CreateChannel(&name));
}

CSession* CSessionFactory::RegisterSyncConnecter(const char* location, const char* location2) {
  CServiceName name(location);
  CServiceName name2(location2);
  return SyncSession(&name, OrChain(m_pNetworkFactory)->CreateChannel(&name, &name2));
}

void CSessionFactory::Start() {
  {
    std::lock_guard<std::mutex> guard(m_lockThread);
    // A second Start, or a Start after Stop, does nothing.
    if (m_bThreadStarted || m_bThreadStopped) return;
    m_bThreadStarted = true;
    // Created under the lock, so StopConnectThread either joins a started thread or runs first and
    // makes this Start return.
    m_connectThread.Create();
  }
  // The trigger touches this reactor's timers, which only its own thread
  // may do while it runs.
  PostEvent(EVENT_SF_CONNECT_TRIGGER, 0, nullptr);
}

void CSessionFactory::StopConnectThread() {
  std::lock_guard<std::mutex> guard(m_lockThread);
  // Runs once, and aborts even when the thread never started, so no later connect begins.
  if (m_bThreadStopped) return;
  m_bThreadStopped = true;
  m_pConnecterManager->Abort();
  if (!m_bThreadStarted) return;
  // The abort has already cut short a connect under way, so the join does not wait out a slow
  // peer.
  m_connectThread.Stop(0);
  m_connectThread.Join();
}

void CSessionFactory::Stop() {
  StopConnectThread();
  // The connect thread is gone first, so no connect result can add a session during the sweep.
  DisconnectAll(0);
}

void CSessionFactory::DisconnectAll(int reason) {
  // Sessions belong to the factory's thread; without it running, the
  // event is handled here.
  SendEvent(EVENT_SF_DISCONNECT_ALL, static_cast<unsigned int>(reason), nullptr);
}

void CSessionFactory::DoDisconnectAll(int reason) {
  // The lock is dropped around each Disconnect because OnSessionDisconnected takes it to uncount
  // the session.
  DisconnectEachSession(m_mapSession, m_lockSession, reason);
}

void CSessionFactory::EnableConnecter(bool enable) {
  // Posted so the trigger runs on the factory's thread; disabling is seen at the next trigger or
  // connect result.
  m_bConnectEnabled.store(enable);
  PostEvent(EVENT_SF_CONNECT_TRIGGER, 0, nullptr);
}

CSession* CSessionFactory::GetSession(unsigned int sessionId) {
  CLockGuard<CMutex> guard(m_lockSession);
  CHashMap<unsigned int, CSession*>::TNode* node = m_mapSession.Find(sessionId);
  return node != nullptr ? node->value : nullptr;
}

int CSessionFactory::GetSessionCount() {
  CLockGuard<CMutex> guard(m_lockSession);
  return m_mapSession.GetCount();
}

bool CSessionFactory::OnFactoryThread() {
  // Requires the reactor to be running as well as this being its thread.
  return m_pReactor != nullptr && m_pReactor->IsRunning() && m_pReactor->IsCurrentThread();
}

void CSessionFactory::RefuseChannel(CChannel* channel) {
  channel->Disconnect();
  delete channel;
}

CSession* CSessionFactory::MakeSession(CChannel* channel, unsigned int mark) {
  // CreateSession takes the channel over; when it returns null, the channel is closed and deleted
  // here.
  CSession* session = CreateSession(channel, mark);
  if (session == nullptr) {
    RefuseChannel(channel);
    return nullptr;
  }
  // Registered for IO and given this factory as its callback, then counted in the map by
  // OnSessionConnected.
  m_pReactor->RegisterIO(session);
  session->SetSessionCallback(this);
  OnSessionConnected(session);
  return session;
}

void CSessionFactory::OnChannelCreated(CChannel* channel, unsigned int mark) { MakeSession(channel, mark); }

void CSessionFactory::ConnectTrigger() {
  // Drops a pending retry, so an explicit trigger and the timer never both start a cycle.
  KillTimer(TIMER_SF_CONNECT);
  // No cycle while full, disabled or already connecting. Full or disabled arms no timer here: the
  // next lost session or EnableConnecter brings the trigger back.
  if (GetSessionCount() >= m_nMaxSession || !m_bConnectEnabled.load() || m_pConnecterManager->IsConnecting()) return;
  if (!m_pConnecterManager->HasConnecters()) {
    // With no connecters the timer is still armed, so the trigger repeats every retry interval.
    SendEvent(EVENT_SF_CONNECT_ENDED, 0, m_pConnecterManager);
    return;
  }
  m_pConnecterManager->Connect(m_bRandomMode.load());
}

void CSessionFactory::OnTimer(int timerId) {
  if (timerId == TIMER_SF_CONNECT) ConnectTrigger();
}

int CSessionFactory::HandleEvent(int eventId, unsigned int param, void* data) {
  switch (eventId) {
    case EVENT_SF_CONNECT_RESULT: {
      CChannel* channel = static_cast<CChannel*>(data);
      // Once this reactor has stopped the event runs on the connect
      // thread, where no session may be built.
      if (!OnFactoryThread()) {
        if (channel != nullptr) RefuseChannel(channel);
        return 0;
      }
      if (channel != nullptr) {
        // The channel is recorded before the session is made; a refused session clears the record,
        // so that connecter stays a candidate.
        m_pConnecterManager->OnConnected(channel);
        if (MakeSession(channel, param) == nullptr) m_pConnecterManager->OnConnected(nullptr);
      }
      // The next candidate only while below the maximum and enabled; otherwise the cycle is
      // dropped and no timer is armed.
      if (GetSessionCount() < m_nMaxSession && m_bConnectEnabled.load()) {
        m_pConnecterManager->ConnectNext();
      } else {
        m_pConnecterManager->CancelConnect();
      }
      return 0;
    }
    case EVENT_SF_CONNECT_ENDED:
      // Each ended cycle or lost session arms one retry after m_nRetryMs, and its expiry runs
      // ConnectTrigger.
      SetTimer(TIMER_SF_CONNECT, m_nRetryMs);
      return 0;
    case EVENT_SF_LISTENER_CONNECTED: {
      CChannel* channel = static_cast<CChannel*>(data);
      if (channel == nullptr) return -1;
      // Counted before the new one: at the maximum one more is still
      // taken, the next is refused.
      if (GetSessionCount() <= m_nMaxSession && m_bListenEnabled.load()) {
        return MakeSession(channel, param) != nullptr ? 0 : -1;
      }
      RefuseChannel(channel);
      return -1;
    }
    case EVENT_SF_CONNECT_TRIGGER:
      // Routed through OnTimer so a trigger and the timer take the same path.
      OnTimer(TIMER_SF_CONNECT);
      return 0;
    case EVENT_SF_SYNC_CHANNEL: {
      TSyncChannel* sync = static_cast<TSyncChannel*>(data);
      // Synchronous sessions get mark 0.
      sync->session = MakeSession(sync->channel, 0);
      return sync->session != nullptr ? 0 : -1;
    }
    case EVENT_SF_ADD_LISTENER:
      m_pReactor->RegisterIO(static_cast<CSessionListener*>(data));
      return 0;
    case EVENT_SF_DISCONNECT_ALL:
      DoDisconnectAll(static_cast<int>(param));
      return 0;
    default:
      return 0;
  }
}

void CSessionFactory::OnSessionConnected(CSession* session) {
  stdEventMonitor.report(5, "Connect", "Session 0x%08x Connected, IP=%s", session->GetSessionID(),
                         session->GetChannel()->GetRemoteName());
  CLockGuard<CMutex> guard(m_lockSession);
  // Counted under the session lock; GetSessionCount includes it from here.
  m_mapSession.Insert(session->GetSessionID(), session);
}

void CSessionFactory::OnSessionDisconnected(CSession* session, int reason) {
  stdEventMonitor.report(5, "Connect", "Session 0x%08x Disconnected, reason = [0x%08x], IP=%s",
                         session->GetSessionID(), static_cast<unsigned int>(reason),
                         session->GetChannel()->GetRemoteName());
  {
    CLockGuard<CMutex> guard(m_lockSession);
    // Uncounted before the connecters are told, so the retry cycle sees the lower count.
    m_mapSession.Erase(session->GetSessionID());
  }
  m_pConnecterManager->OnDiscconnected(session->GetChannel());
}

void CSessionFactory::OnSessionWarning(CSession*, int, int) {}
