#include "nsprotocol/NsSessionFactory.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "network/Channel.h"
#include "utility/Logger.h"

namespace {

const int kHeaderLength = 2;
const int kEntryLength = 6;

const int kTransportUdp = 0;
const int kTransportSsl = 2;

int CloseChannel(CChannel* channel) {
  channel->Disconnect();
  delete channel;
  return -1;
}

}  // namespace

CNsSessionFactory::CNsSessionFactory(CReactor* reactor, int maxSession)
    : CAPISessionFactory(reactor, maxSession),
      m_pNameServerManager(new CAPIConnecterManager(&m_connectThread, this)),
      m_pNsSession(nullptr),
      m_pNsChannel(nullptr),
      m_bNameServerMode(false),
      m_bNameServerRegistered(false),
      m_nFrontFailures(0),
      m_bHeaderAwaited(true),
      m_nTransportType(1),
      m_nKept(0),
      m_nEntriesExpected(0),
      m_pNameServerLocation(nullptr),
      m_nUserInfoLength(0),
      m_nNameServerPassBegin(NO_PASS_YET) {
  memset(m_szReply, 0, sizeof(m_szReply));
  memset(m_szUserInfo, 0, sizeof(m_szUserInfo));
}

CNsSessionFactory::~CNsSessionFactory() {
  // The connect thread uses the manager: it ends first.
  StopConnectThread();
  // An exchange still open: its session would call back into a factory
  // that is gone.
  SendEvent(EVENT_NS_SESSION_DROP, 0, nullptr);
  delete m_pNameServerManager;
}

void CNsSessionFactory::RegisterNameServer(const char* location) {
  m_bNameServerRegistered = true;
  m_bNameServerMode = true;
  m_pNameServerManager->AppendConnecter(new CAPISessionConnecter(location));
}

void CNsSessionFactory::RegisterLumoUserInfo(const char* data, int length) {
  if (data == nullptr || length < 0 || length > NS_USER_INFO_SIZE) {
    CLogger::GetInstance()->output(7, "User information of %d bytes refused: at most %d\n", length, NS_USER_INFO_SIZE);
    return;
  }
  memcpy(m_szUserInfo, data, static_cast<size_t>(length));
  m_nUserInfoLength = length;
}

void CNsSessionFactory::AbortConnects() {
  CAPISessionFactory::AbortConnects();
  m_pNameServerManager->Abort();
}

void CNsSessionFactory::NameServerConnectTrigger() {
  KillTimer(TIMER_CONNECT);
  if (m_pNsSession == nullptr && m_bConnectEnabled.load() && PassMayBegin(m_nNameServerPassBegin)) {
    m_pNameServerManager->Connect(1);
  }
}

bool CNsSessionFactory::IsNameServerChannel(CChannel* channel) {
  for (int i = 0; i < m_pNameServerManager->GetConnecterCount(); i++) {
    if (m_pNameServerManager->GetConnecter(i)->GetChannel() == channel) return true;
  }
  return false;
}

void CNsSessionFactory::OnTimer(int timerId) {
  if (timerId == TIMER_CONNECT && m_bNameServerMode) {
    NameServerConnectTrigger();
    return;
  }
  if (timerId != TIMER_NS_REPLY) {
    CAPISessionFactory::OnTimer(timerId);
    return;
  }
  // The name server did not answer in time.
  DropExchange();
  // Without a header the front list is untouched: ask again. With one,
  // the fronts read so far are tried.
  if (!m_bHeaderAwaited) m_bNameServerMode = false;
}

int CNsSessionFactory::OnNameServerChannel(CChannel* channel) {
  // Only one exchange at a time; and a pass that ends after the exchange
  // does not reopen it.
  if (!m_bNameServerMode || m_pNsSession != nullptr) return CloseChannel(channel);
  if (m_pNsChannel != nullptr && m_pNsChannel != channel) {
    // The channel of a session lost before its time-out: its connecter may
    // be tried again.
    for (int i = 0; i < m_pNameServerManager->GetConnecterCount(); i++) {
      m_pNameServerManager->GetConnecter(i)->ResetChannel(m_pNsChannel);
    }
  }
  m_pNsChannel = channel;
  m_pNsSession = new CNsSession(m_pReactor, channel);
  m_pReactor->RegisterIO(m_pNsSession);
  m_pNsSession->RegisterHandler(this);
  if (m_nUserInfoLength > 0) {
    CNsPackage request;
    request.ConstructAllocate(NS_REPLY_BUFFER_SIZE, 0);
    memcpy(request.Allocate(m_nUserInfoLength), m_szUserInfo, static_cast<size_t>(m_nUserInfoLength));
    m_pNsSession->Send(&request);
  }
  SetTimer(TIMER_NS_REPLY, NS_REPLY_TIMEOUT_MS);
  m_bHeaderAwaited = true;
  m_nKept = 0;
  m_nEntriesExpected = 0;
  m_pNameServerLocation = nullptr;
  return 0;
}

int CNsSessionFactory::HandleEvent(int eventId, unsigned int param, void* data) {
  switch (eventId) {
    case EVENT_CHANNEL_CONNECTED: {
      CChannel* channel = static_cast<CChannel*>(data);
      if (channel == nullptr || !IsNameServerChannel(channel)) break;
      // Never build a session on the connect thread.
      if (!OnFactoryThread()) return CloseChannel(channel);
      return OnNameServerChannel(channel);
    }
    case EVENT_CONNECT_FAILED:
      if (!m_bNameServerRegistered) break;
      if (!OnFactoryThread()) return 0;
      if (m_bNameServerMode) {
        m_nFrontFailures = 0;
        if (param == 0) {
          // No name server could be reached. Retrying at once would spin
          // on a name server that refuses connections.
          SetTimer(TIMER_CONNECT, GetRetryInterval());
        } else {
          NameServerConnectTrigger();
        }
        return 0;
      }
      m_nFrontFailures++;
      if (m_nFrontFailures % 3 == 0) {
        m_bNameServerMode = true;
        NameServerConnectTrigger();
        return 0;
      }
      break;
    case EVENT_NS_SESSION_DROP:
      if (m_pNsSession != nullptr) {
        CNsSession* session = m_pNsSession;
        m_pNsSession = nullptr;
        session->RegisterHandler(nullptr);
        delete session;
      }
      return 0;
    default:
      break;
  }
  return CAPISessionFactory::HandleEvent(eventId, param, data);
}

void CNsSessionFactory::OnNsSessionDisconnected(int) { m_pNsSession = nullptr; }

int CNsSessionFactory::HandlePackage(CNsPackage* package, CNsSession* session) {
  if (session != m_pNsSession || session == nullptr) return 0;
  KillTimer(TIMER_NS_REPLY);
  const char* data = package->Address();
  int left = package->Length();
  // A piece larger than the room behind the kept bytes is taken in parts.
  for (;;) {
    int room = NS_REPLY_BUFFER_SIZE - m_nKept;
    int taken = left < room ? left : room;
    if (taken > 0) memcpy(m_szReply + m_nKept, data, static_cast<size_t>(taken));
    data += taken;
    left -= taken;
    if (ParseReply(m_nKept + taken)) return 0;  // the rest is ignored
    if (left <= 0) break;
  }
  SetTimer(TIMER_NS_REPLY, NS_REPLY_TIMEOUT_MS);
  return 0;
}

bool CNsSessionFactory::ParseReply(int length) {
  const unsigned char* reply = reinterpret_cast<const unsigned char*>(m_szReply);
  int position = 0;
  if (m_bHeaderAwaited) {
    if (length < kHeaderLength) {
      m_nKept = length;
      return false;
    }
    m_pFrontManager->Clear_Connecters();
    m_nTransportType = static_cast<signed char>(reply[0]);
    m_nEntriesExpected = static_cast<signed char>(reply[1]);
    if (m_nEntriesExpected < 0) {
      CLogger::GetInstance()->output(7, "Name server reply: entry count %d ignored\n", m_nEntriesExpected);
      m_nEntriesExpected = 0;
    }
    m_bHeaderAwaited = false;
    // The connecter of this exchange's channel, whose proxy the fronts
    // are reached through.
    m_pNameServerLocation = nullptr;
    for (int i = 0; i < m_pNameServerManager->GetConnecterCount(); i++) {
      CAPISessionConnecter* connecter = m_pNameServerManager->GetConnecter(i);
      if (m_pNsChannel != nullptr && connecter->GetChannel() == m_pNsChannel) m_pNameServerLocation = connecter;
    }
    position = kHeaderLength;
  }
  // Entries beyond the count are not the name server's answer.
  while (m_nEntriesExpected > 0 && length - position >= kEntryLength) {
    AddFront(reply + position);
    position += kEntryLength;
    m_nEntriesExpected--;
  }
  if (m_nEntriesExpected > 0) {
    m_nKept = length - position;
    if (m_nKept > 0) memmove(m_szReply, m_szReply + position, static_cast<size_t>(m_nKept));
    return false;
  }
  m_nKept = 0;
  EndExchange();
  return true;
}

void CNsSessionFactory::AddFront(const unsigned char* entry) {
  struct in_addr address;
  memcpy(&address, entry, sizeof(address));
  char host[INET_ADDRSTRLEN];
  if (inet_ntop(AF_INET, &address, host, sizeof(host)) == nullptr) return;
  int port = entry[4] | (entry[5] << 8);

  bool proxied = m_pNameServerLocation != nullptr && m_pNameServerLocation->GetProxyType()[0] != '\0';
  const char* skipped = nullptr;
  if (port == 0) {
    skipped = "port 0";
  } else if (m_nTransportType == kTransportUdp) {
    // Neither the transport chain nor a proxy connects a udp front.
    skipped = "udp fronts cannot be connected";
  } else if (proxied && m_nTransportType == kTransportSsl) {
    // A proxied location has no room for TLS: the front would be
    // reached in plain text.
    skipped = "ssl cannot pass the name server's proxy";
  }
  if (skipped != nullptr) {
    CLogger::GetInstance()->output(7, "Name server front %s:%d skipped: %s\n", host, port, skipped);
    return;
  }

  char location[NS_LOCATION_SIZE];
  int formed;
  if (proxied) {
    const CServiceName* proxy = m_pNameServerLocation;
    formed = snprintf(location, sizeof(location), "%s://%s:%d/%s:%s@%s:%d", proxy->GetProxyType(), host, port,
                      proxy->GetUserName(), proxy->GetPassword(), proxy->GetProxyHost(), proxy->GetProxyPort());
  } else {
    formed = snprintf(location, sizeof(location), m_nTransportType == kTransportSsl ? "ssl://%s:%d" : "tcp://%s:%d",
                      host, port);
  }
  if (formed < 0 || formed >= NS_LOCATION_SIZE) {
    // A cut location would name another proxy or another host. Only the
    // front is named: the proxy's password stays out of the log.
    CLogger::GetInstance()->output(7, "Name server front %s:%d skipped: its location does not fit %d bytes\n", host,
                                   port, NS_LOCATION_SIZE);
    return;
  }
  RegisterFront(location);
}

void CNsSessionFactory::DropExchange() {
  KillTimer(TIMER_NS_REPLY);
  m_pNameServerManager->OnDisconnect(m_pNsChannel);
  m_pNsChannel = nullptr;
  if (m_pNsSession != nullptr) {
    CNsSession* session = m_pNsSession;
    m_pNsSession = nullptr;
    session->Disconnect(0);
  }
}

void CNsSessionFactory::EndExchange() {
  DropExchange();
  m_bNameServerMode = false;
}
