#include "channelprotocol/APISessionFactory.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channelprotocol/SessionSweep.h"
#include "network/Channel.h"
#include "network/ConnectWait.h"
#include "network/NetworkFactory.h"
#include "network/ResolveHost.h"
#include "network/SocketMode.h"
#include "utility/Logger.h"

namespace {

const int kReceiveBufferSize = 1048576;

// What select() counts as writable.
constexpr short kWritable = POLLOUT | POLLWRNORM | POLLWRBAND | POLLERR;

// A socket whose non-blocking connect has failed (refused, unreachable).
bool ConnectFailed(const struct pollfd& fd) {
  if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return true;
  int error = 0;
  socklen_t length = sizeof(error);
  return getsockopt(fd.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0;
}

int FailConnect(int fd, const char* text) {
  perror(text);
  close(fd);
  return -1;
}

struct TPending {
  int fd;
  CAPISessionConnecter* connecter;
};

bool BySocket(const TPending& a, const TPending& b) { return a.fd < b.fd; }

}  // namespace

// ---------------------------------------------------------------------------

CAPISessionConnecter::CAPISessionConnecter(const char* location) : CServiceName(location), m_pChannel(nullptr) {}

CAPISessionConnecter::~CAPISessionConnecter() {}

CChannel* CAPISessionConnecter::ConnectChannel(int fd, CNetworkFactory* factory) {
  CChannel* channel = m_pChannel.load();
  if (channel != nullptr) return channel;
  if (factory == nullptr) factory = CNetworkFactory::GetInstance();
  channel = factory->CreateChannel(this, fd);
  if (UseNetConnectLog) {
    if (channel != nullptr) {
      CLogger::GetInstance()->output(7, "Connect to %s:%d\n", GetServerHost(), GetServerPort());
    } else {
      CLogger::GetInstance()->output(7, "Connect to %s:%d Error\n", GetServerHost(), GetServerPort());
    }
  }
  m_pChannel.store(channel);
  return channel;
}

void CAPISessionConnecter::ResetChannel(CChannel* channel) {
  CChannel* expected = channel;
  m_pChannel.compare_exchange_strong(expected, nullptr);
}

// ---------------------------------------------------------------------------

CAPIConnecterManager::CAPIConnecterManager(CReactor* reactor, CEventHandler* reportTo)
    : CEventHandler(reactor),
      m_pReportTo(reportTo),
      m_bAborted(false),
      m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_nWaitMs(DEFAULT_CONNECT_WAIT_MS),
      m_nStartIndex(-1),
      m_pChannelFactory(nullptr) {
  if (m_nWakeFd < 0) perror("eventfd");
}

CAPIConnecterManager::~CAPIConnecterManager() {
  Clear_Connecters();
  if (m_nWakeFd >= 0) close(m_nWakeFd);
}

void CAPIConnecterManager::AppendConnecter(CAPISessionConnecter* connecter) { m_connecters.push_back(connecter); }

void CAPIConnecterManager::Connect(int count) { PostEvent(EVENT_CONNECT_REQUEST, static_cast<unsigned int>(count), nullptr); }

void CAPIConnecterManager::OnDisconnect(CChannel* channel) {
  for (CAPISessionConnecter* connecter : m_connecters) connecter->ResetChannel(channel);
  m_pReportTo->PostEvent(EVENT_CONNECT_FAILED, 1, nullptr);
}

CServiceName* CAPIConnecterManager::GetConnectedServiceName() {
  for (CAPISessionConnecter* connecter : m_connecters) {
    if (connecter->IsConnected()) return connecter;
  }
  return nullptr;
}

void CAPIConnecterManager::Clear_Connecters() {
  for (CAPISessionConnecter* connecter : m_connecters) delete connecter;
  m_connecters.clear();
}

void CAPIConnecterManager::Abort() {
  m_bAborted.store(true);
  if (m_nWakeFd >= 0) {
    uint64_t one = 1;
    if (write(m_nWakeFd, &one, sizeof(one)) < 0) perror("eventfd write");
  }
}

int CAPIConnecterManager::HandleEvent(int eventId, unsigned int param, void*) {
  if (eventId != EVENT_CONNECT_REQUEST || IsAborted()) return 0;
  if (m_connecters.empty()) {
    m_pReportTo->SendEvent(EVENT_CONNECT_FAILED, 0, nullptr);
    return 0;
  }
  unsigned int wanted = param;
  if (!Connect_Server(wanted, false) && !Connect_Server(wanted, true) && !IsAborted()) {
    m_pReportTo->SendEvent(EVENT_CONNECT_FAILED, 0, nullptr);
  }
  return 0;
}

bool CAPIConnecterManager::Connect_Server(unsigned int wanted) {
  if (Connect_Server(wanted, false)) return true;
  return Connect_Server(wanted, true);
}

int CAPIConnecterManager::Try_Connect(CServiceName* name) {
  int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) {
    perror("Crate Socket Failed\n");
    return -1;
  }
  int on = 1;
  if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) < 0) {
    return FailConnect(fd, "setsockopt of TCP_NODELAY error");
  }
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0) {
    return FailConnect(fd, "setsockopt of SO_REUSEADDR error");
  }
  int receiveBuffer = kReceiveBufferSize;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)) < 0) {
    return FailConnect(fd, "setsockopt of SO_RCVBUF error");
  }
  if (SetNonBlockingMode(fd) < 0) return FailConnect(fd, "Can not set FIONBIO for socket");

  bool proxied = name->GetProxyType()[0] != '\0';
  const char* host = proxied ? name->GetProxyHost() : name->GetServerHost();
  int port = proxied ? name->GetProxyPort() : name->GetServerPort();
  // A port outside 1..65535 would be cut to another port by htons, and
  // the front's, sent to a proxy, to another port of its request.
  if (!IsValidPort(port) || (proxied && !IsValidPort(name->GetServerPort()))) {
    errno = EINVAL;
    return FailConnect(fd, "Invalid port");
  }
  if (host[0] == '\0') host = "127.0.0.1";

  struct sockaddr_in address;
  if (!ServerAddress(host, port, &address)) {
    // Said on standard error already, with the resolver's reason.
    close(fd);
    return -1;
  }
  // Still in progress: the pass waits for it.
  connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
  return fd;
}

bool CAPIConnecterManager::WaitForConnects(std::vector<struct pollfd>& fds, int64_t deadline) {
  // A signal ends poll early, and so does a front that refuses at once:
  // wait again only for what is left and only until the pass's deadline,
  // so that a slower front that does answer still has the whole time and
  // no failure gives the pass more of it. poll skips the negative
  // descriptors of the connects that are over.
  size_t connects = m_nWakeFd >= 0 ? fds.size() - 1 : fds.size();
  for (struct pollfd& fd : fds) fd.revents = 0;
  for (;;) {
    bool waiting = false;
    for (size_t i = 0; i < connects; i++) waiting = waiting || fds[i].fd >= 0;
    if (!waiting) return false;
    // A TLS or SOCKS step may have run past the deadline: the connects
    // are still looked at once, without waiting, so one that completed
    // meanwhile is taken; only those still under way are given up.
    int64_t remaining = std::max<int64_t>(deadline - MonotonicMs(), 0);
    int rc = poll(fds.data(), fds.size(), static_cast<int>(remaining));
    if (rc < 0) {
      if (errno == EINTR) continue;
      for (struct pollfd& fd : fds) fd.revents = 0;
      return false;
    }
    if (rc > 0) {
      bool connected = false;
      for (size_t i = 0; i < connects; i++) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        if (!ConnectFailed(fds[i])) {
          connected = true;
          continue;
        }
        fds[i].fd = -1;
        fds[i].revents = 0;
      }
      if (connects < fds.size() && fds[connects].revents != 0) return false;
      if (connected) return true;
    }
    if (remaining == 0) return false;
  }
}

bool CAPIConnecterManager::Connect_Server(unsigned int& wanted, bool proxied) {
  int count = static_cast<int>(m_connecters.size());
  if (count == 0 || IsAborted()) return false;
  int start = m_nStartIndex >= 0 ? m_nStartIndex % count : m_random.Below(count);

  std::vector<TPending> pending;
  for (int k = 0; k < count; k++) {
    CAPISessionConnecter* connecter = m_connecters[(start + k) % count];
    if (connecter->IsConnected() || connecter->IsProxy() != proxied) continue;
    // Each look-up may take the resolver's whole time-out: once stopped, no
    // further one starts, so Release waits at most for the one under way.
    if (IsAborted()) break;
    int fd = Try_Connect(connecter);
    if (fd >= 0) pending.push_back(TPending{fd, connecter});
  }
  if (pending.empty()) return false;
  std::sort(pending.begin(), pending.end(), BySocket);

  // poll, not select: a process may well hold descriptors of 1024 and
  // above. The wake descriptor ends the wait when the manager is aborted.
  std::vector<struct pollfd> fds;
  for (const TPending& entry : pending) fds.push_back(pollfd{entry.fd, POLLOUT, 0});
  if (m_nWakeFd >= 0) fds.push_back(pollfd{m_nWakeFd, POLLIN, 0});

  // One deadline for the whole pass, whatever fails within it.
  int64_t deadline = MonotonicMs() + m_nWaitMs;
  bool stepDone = false;  // a TLS or SOCKS step succeeded
  bool more = WaitForConnects(fds, deadline);
  while (more) {
    for (size_t i = 0; i < pending.size(); i++) {
      if (fds[i].fd < 0 || (fds[i].revents & kWritable) == 0) continue;
      // Taken now: not waited for again, whatever becomes of it.
      fds[i].fd = -1;
      if (wanted == 0 || IsAborted()) continue;
      int fd = pending[i].fd;
      CAPISessionConnecter* connecter = pending[i].connecter;
      struct sockaddr_in peer;
      socklen_t length = sizeof(peer);
      if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &length) != 0) continue;
      CChannel* channel;
      {
        // A TLS or SOCKS handshake waiting on its peer ends once aborted.
        CConnectAbortScope abortScope(m_nWakeFd);
        channel = connecter->ConnectChannel(fd, m_pChannelFactory);
      }
      if (channel == nullptr) {
        close(fd);
        pending[i].fd = -1;
        continue;
      }
      // The channel owns the socket from here on.
      pending[i].fd = -1;
      stepDone = true;
      if (IsAborted()) {
        // Stopped during the handshake: nothing more is handed over.
        connecter->ResetChannel(channel);
        channel->Disconnect();
        delete channel;
        continue;
      }
      // Waits until the factory's thread has built and registered the
      // session, or refused the channel (already closed and deleted then).
      if (m_pReportTo->SendEvent(EVENT_CHANNEL_CONNECTED, 0, channel) != 0) {
        connecter->ResetChannel(channel);
        continue;
      }
      wanted--;
    }
    // Every connected front's step failed: the connects still under way,
    // or completed during the step, may yet give a session, so a nearer
    // bad front never hides them.
    if (stepDone || wanted == 0 || IsAborted()) break;
    more = WaitForConnects(fds, deadline);
  }
  // The others, connected or not, are closed without a byte.
  for (const TPending& entry : pending) {
    if (entry.fd >= 0) close(entry.fd);
  }
  return wanted == 0;
}

// ---------------------------------------------------------------------------

CAPISessionFactory::CAPISessionFactory(CReactor* reactor, int maxSession)
    : CEventHandler(reactor),
      m_pFrontManager(nullptr),
      m_nMaxSession(maxSession),
      m_bConnectEnabled(true),
      m_nRetryMs(DEFAULT_CONNECT_RETRY_MS),
      m_nPassIntervalMs(DEFAULT_CONNECT_PASS_INTERVAL_MS),
      m_nFrontPassBegin(NO_PASS_YET),
      m_bThreadStarted(false),
      m_bThreadStopped(false) {
  m_pFrontManager = new CAPIConnecterManager(&m_connectThread, this);
}

CAPISessionFactory::~CAPISessionFactory() {
  Stop();
  delete m_pFrontManager;
}

void CAPISessionFactory::RegisterConnecter(const char* location) {
  m_pFrontManager->AppendConnecter(new CAPISessionConnecter(location));
}

void CAPISessionFactory::Start() {
  {
    std::lock_guard<std::mutex> guard(m_lockThread);
    if (m_bThreadStarted || m_bThreadStopped) return;
    m_bThreadStarted = true;
    m_connectThread.Create();
  }
  // The trigger touches this reactor's timers, which only its own thread
  // may do while it runs.
  PostEvent(EVENT_CONNECT_TRIGGER, 0, nullptr);
}

void CAPISessionFactory::AbortConnects() { m_pFrontManager->Abort(); }

void CAPISessionFactory::StopConnectThread() {
  std::lock_guard<std::mutex> guard(m_lockThread);
  if (m_bThreadStopped) return;
  m_bThreadStopped = true;
  AbortConnects();
  if (!m_bThreadStarted) return;
  m_connectThread.Stop(0);
  m_connectThread.Join();
}

void CAPISessionFactory::Stop() {
  StopConnectThread();
  DisconnectAll(0);
}

void CAPISessionFactory::DisconnectAll(int reason) {
  // Sessions belong to the factory's thread; without it running, the
  // event is handled here.
  SendEvent(EVENT_DISCONNECT_ALL, static_cast<unsigned int>(reason), nullptr);
}

void CAPISessionFactory::DoDisconnectAll(int reason) {
  DisconnectEachSession(m_mapSession, m_lockSession, reason);
}

void CAPISessionFactory::DeleteSessions() {
  for (;;) {
    CSession* session = nullptr;
    {
      CLockGuard<CMutex> guard(m_lockSession);
      CHashMap<unsigned int, CSession*>::TNode* node = m_mapSession.Begin();
      if (node == nullptr) return;
      session = node->value;
      m_mapSession.Erase(node->key);
    }
    delete session;
  }
}

void CAPISessionFactory::EnableConnecter(bool enable) {
  m_bConnectEnabled.store(enable);
  PostEvent(EVENT_CONNECT_TRIGGER, 0, nullptr);
}

CSession* CAPISessionFactory::GetSession(unsigned int sessionId) {
  CLockGuard<CMutex> guard(m_lockSession);
  CHashMap<unsigned int, CSession*>::TNode* node = m_mapSession.Find(sessionId);
  return node != nullptr ? node->value : nullptr;
}

int CAPISessionFactory::GetSessionCount() {
  CLockGuard<CMutex> guard(m_lockSession);
  return m_mapSession.GetCount();
}

bool CAPISessionFactory::OnFactoryThread() {
  // Running first: a joined thread's id may well be given to the next
  // thread created, the connect thread among them.
  return m_pReactor != nullptr && m_pReactor->IsRunning() && m_pReactor->IsCurrentThread();
}

void CAPISessionFactory::ConnectTrigger() {
  KillTimer(TIMER_CONNECT);
  int missing = m_nMaxSession - GetSessionCount();
  if (missing > 0 && m_bConnectEnabled.load() && PassMayBegin(m_nFrontPassBegin)) m_pFrontManager->Connect(missing);
}

bool CAPISessionFactory::PassMayBegin(int64_t& lastBegin) {
  int64_t now = MonotonicMs();
  if (lastBegin != NO_PASS_YET) {
    // A session that stayed up longer than the interval is followed by a
    // pass at once; one lost sooner waits for the rest of it.
    int64_t wait = lastBegin + m_nPassIntervalMs - now;
    if (wait > 0) {
      SetTimer(TIMER_CONNECT, static_cast<int>(wait));
      return false;
    }
  }
  lastBegin = now;
  return true;
}

void CAPISessionFactory::OnTimer(int timerId) {
  if (timerId == TIMER_CONNECT) ConnectTrigger();
}

int CAPISessionFactory::RefuseChannel(CChannel* channel) {
  channel->Disconnect();
  delete channel;
  return -1;
}

int CAPISessionFactory::HandleEvent(int eventId, unsigned int param, void* data) {
  switch (eventId) {
    case EVENT_CONNECT_FAILED:
      // From the connect thread while this reactor does not run: its
      // timers are not ours to touch now.
      if (!OnFactoryThread()) return 0;
      if (param == 1) {
        OnTimer(TIMER_CONNECT);
      } else if (param == 0) {
        SetTimer(TIMER_CONNECT, m_nRetryMs);
      }
      return 0;
    case EVENT_CHANNEL_CONNECTED: {
      CChannel* channel = static_cast<CChannel*>(data);
      if (channel == nullptr) return -1;
      // Never build a session on the connect thread, which is where this
      // runs once the factory's reactor has stopped.
      if (!OnFactoryThread()) return RefuseChannel(channel);
      if (GetSessionCount() >= m_nMaxSession) return RefuseChannel(channel);
      CSession* session = CreateSession(channel, false);
      if (session == nullptr) return RefuseChannel(channel);
      m_pReactor->RegisterIO(session);
      session->SetSessionCallback(this);
      OnSessionConnected(session);
      return 0;
    }
    case EVENT_CONNECT_TRIGGER:
      OnTimer(TIMER_CONNECT);
      return 0;
    case EVENT_DISCONNECT_ALL:
      DoDisconnectAll(static_cast<int>(param));
      return 0;
    default:
      return 0;
  }
}

void CAPISessionFactory::OnSessionConnected(CSession* session) {
  if (UseNetConnectLog) CLogger::GetInstance()->output(7, "Session %d Connected\n", session->GetSessionID());
  CLockGuard<CMutex> guard(m_lockSession);
  m_mapSession.Insert(session->GetSessionID(), session);
}

void CAPISessionFactory::OnSessionDisconnected(CSession* session, int reason) {
  if (UseNetConnectLog) {
    CLogger::GetInstance()->output(7, "Session %d Disconnected, reason = [%08x]\n", session->GetSessionID(), reason);
  }
  {
    CLockGuard<CMutex> guard(m_lockSession);
    m_mapSession.Erase(session->GetSessionID());
  }
  CChannel* channel = session->GetChannel();
  for (int i = 0; i < m_pFrontManager->GetConnecterCount(); i++) {
    m_pFrontManager->GetConnecter(i)->ResetChannel(channel);
  }
  PostEvent(EVENT_CONNECT_FAILED, 1, nullptr);
}

void CAPISessionFactory::OnSessionWarning(CSession*, int, int) {}
