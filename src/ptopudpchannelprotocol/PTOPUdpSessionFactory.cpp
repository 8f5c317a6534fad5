/*
 * Keeps UDP locations connected across two threads. Connecters and listeners run on the connecter
 * manager's thread. A connecter retries its location each second while under the session limit and
 * enabled, and hands each new channel to the factory by sending EVENT_UDP_CHANNEL_READY. On its
 * own reactor thread, the factory asks the subclass for a session, registers it and counts it in
 * the id map. A lost session posts its channel back to the manager, whose connecters re-arm so
 * that the one holding that channel connects again.
 */
#include "ptopudpchannelprotocol/PTOPUdpSessionFactory.h"

#include "network/Channel.h"
#include "network/NetworkFactory.h"
#include "network/ServerBase.h"
#include "utility/Logger.h"

// Connecter.

CPTOPUdpSessionConnecter::CPTOPUdpSessionConnecter(CReactor* reactor, CPTOPUdpSessionFactory* factory,
                                                   const char* location)
    : CEventHandler(reactor), m_pFactory(factory), m_location(location), m_pChannel(nullptr) {}

CPTOPUdpSessionConnecter::~CPTOPUdpSessionConnecter() {}

// The retry timer lands here.
void CPTOPUdpSessionConnecter::OnTimer(int) { Connect(); }

void CPTOPUdpSessionConnecter::Connect() {
  // A connect starts with a look-up that may take the resolver's whole
  // time-out, and the manager may have timers and events of several
  // locations to serve before it takes the stop: none starts once stopping.
  if (m_pFactory->IsStopping()) {
    KillTimer(0);
    return;
  }
  // At the limit, or when disabled, the retry stops; a later check of the connecters re-arms it.
  if (m_pFactory->GetSessionCount() >= m_pFactory->GetMaxSessions() || !m_pFactory->IsConnecterEnabled()) {
    KillTimer(0);
    return;
  }
  CChannel* channel = CNetworkFactory::GetInstance()->CreateChannel(&m_location);
  if (channel == nullptr) {
    if (UseNetConnectLog) {
      CLogger::GetInstance()->output(7, "CPTOPUdpSessionConnecter::Connect to %s:%d Error\n",
                                     m_location.GetServerHost(), m_location.GetServerPort());
    }
    // The timer stays armed, so the location is tried again in a second.
    return;
  }
  if (UseNetConnectLog) {
    CLogger::GetInstance()->output(7, "CPTOPUdpSessionConnecter::Connect to %s:%d\n", m_location.GetServerHost(),
                                   m_location.GetServerPort());
  }
  m_pChannel = channel;
  // A refused channel is gone already; the timer keeps trying.
  if (m_pFactory->SendEvent(EVENT_UDP_CHANNEL_READY, 0, channel) != 0) {
    m_pChannel = nullptr;
    return;
  }
  // Connected: no more retries until a check re-arms the timer.
  KillTimer(0);
}

// Example: when c1 is lost, the connecter holding c1 forgets it and connects again at its next
// tick, while a connecter with no channel connects at once; a null lost channel matches none.
void CPTOPUdpSessionConnecter::CheckChannel(CChannel* lost) {
  SetTimer(TIMER_UDP_CONNECT, UDP_CONNECT_INTERVAL_MS);
  if (m_pChannel == nullptr) {
    Connect();
  } else if (m_pChannel == lost) {
    m_pChannel = nullptr;
  }
}

// Listener.

CPTOPUdpSessionListener::CPTOPUdpSessionListener(CReactor* reactor, CPTOPUdpSessionFactory* factory,
                                                 CServerBase* server)
    : CListenCtrl(reactor, server), m_pFactory(factory) {}

int CPTOPUdpSessionListener::OnConnected(CChannel* channel) {
  // On refusal the listener closes and deletes the channel itself; param 1 tells CreateSession the
  // channel came from a listener.
  if (m_pFactory->GetSessionCount() < m_pFactory->GetMaxSessions() && m_pFactory->IsListenerEnabled()) {
    m_pFactory->SendEvent(EVENT_UDP_CHANNEL_READY, 1, channel);
    return 0;
  }
  channel->Disconnect();
  delete channel;
  return -1;
}

// Connecter manager.

CPTOPUdpConnecterManager::CPTOPUdpConnecterManager(CPTOPUdpSessionFactory* factory) : m_pFactory(factory) {}

CPTOPUdpConnecterManager::~CPTOPUdpConnecterManager() {
  for (CPTOPUdpSessionListener* listener : m_listeners) delete listener;
  m_listeners.clear();
}

int CPTOPUdpConnecterManager::HandleEvent(int eventId, unsigned int param, void* data) {
  switch (eventId) {
    case EVENT_UDP_ADD_CONNECTER: {
      CPTOPUdpSessionConnecter* connecter = static_cast<CPTOPUdpSessionConnecter*>(data);
      m_connecters.push_back(connecter);
      connecter->SetTimer(TIMER_UDP_CONNECT, UDP_CONNECT_INTERVAL_MS);
      if (connecter->GetChannel() == nullptr) connecter->Connect();
      break;
    }
    case EVENT_UDP_ADD_LISTENER: {
      CPTOPUdpSessionListener* listener = static_cast<CPTOPUdpSessionListener*>(data);
      RegisterIO(listener);
      m_listeners.push_back(listener);
      break;
    }
    case EVENT_UDP_CHECK_CONNECTERS: {
      int n = static_cast<int>(m_connecters.size());
      if (n > 0) {
        // A random start varies which location is checked first: with n 3 and start 2, the order
        // is 2, 0, 1.
        int start = m_random.Below(n);
        for (int i = 0; i < n; i++) m_connecters[(start + i) % n]->CheckChannel(static_cast<CChannel*>(data));
      }
      break;
    }
    default:
      break;
  }
  // Every event, handled or not, also goes on to the base reactor.
  return CSelectReactor::HandleEvent(eventId, param, data);
}

// Factory.

CPTOPUdpSessionFactory::CPTOPUdpSessionFactory(CReactor* reactor, int maxSessions)
    : CEventHandler(reactor),
      m_pConnecterManager(new CPTOPUdpConnecterManager(this)),
      m_nMaxSessions(maxSessions),
      m_bConnecterEnabled(true),
      m_bListenerEnabled(true),
      m_bStopping(false),
      m_nSessionCount(0),
      m_bStarted(false) {
  // Queued before the thread starts; with null data, it only makes connecters without a channel
  // connect.
  m_pConnecterManager->PostEvent(nullptr, EVENT_UDP_CHECK_CONNECTERS, 0, nullptr);
}

CPTOPUdpSessionFactory::~CPTOPUdpSessionFactory() { Stop(); }

void CPTOPUdpSessionFactory::Start() {
  // Runs once; after Stop the manager is null, so Start does nothing.
  if (m_bStarted || m_pConnecterManager == nullptr) return;
  m_bStarted = true;
  m_pConnecterManager->Create();
}

void CPTOPUdpSessionFactory::Stop() {
  // Done first, so no connect starts while the thread winds down.
  AbortConnects();
  if (m_pConnecterManager != nullptr) {
    // Stop and Join are called only when a thread was started.
    if (m_bStarted) {
      m_pConnecterManager->Stop(0);
      m_pConnecterManager->Join();
    }
    {
      // Before the manager: their destructors leave its timers.
      std::lock_guard<std::mutex> guard(m_lockConnecters);
      for (CPTOPUdpSessionConnecter* connecter : m_connecters) delete connecter;
      m_connecters.clear();
    }
    delete m_pConnecterManager;
    m_pConnecterManager = nullptr;
  }
  // A second Stop finds the manager null, so only this session pass remains.
  DisconnectAll(0);
}

int CPTOPUdpSessionFactory::RefuseChannel(CChannel* channel) {
  channel->Disconnect();
  delete channel;
  return -1;
}

int CPTOPUdpSessionFactory::HandleEvent(int eventId, unsigned int param, void* data) {
  if (eventId != EVENT_UDP_CHANNEL_READY) return 0;
  CChannel* channel = static_cast<CChannel*>(data);
  // A send reaches this handler on the sender's thread when the factory's
  // reactor does not run (before Init, or stopped for teardown): sessions
  // belong to that reactor's thread only.
  CReactor* reactor = GetReactor();
  if (reactor != nullptr && !reactor->IsCurrentThread()) return RefuseChannel(channel);
  // A nonzero param means the channel came from a listener.
  CPTOPUdpSession* session = CreateSession(channel, param != 0);
  if (session == nullptr) return 0;
  // Registered, given the callback and then counted, all on this thread.
  reactor->RegisterIO(session);
  session->SetSessionCallback(this);
  OnSessionConnected(session);
  return 0;
}

void CPTOPUdpSessionFactory::OnSessionConnected(CPTOPUdpSession* session) {
  if (UseNetConnectLog) CLogger::GetInstance()->output(7, "PTOPUdpSession %d Connected\n", session->GetSessionID());
  m_mapSession.Insert(session->GetSessionID(), session);
  m_nSessionCount++;
}

void CPTOPUdpSessionFactory::OnSessionDisconnected(CPTOPUdpSession* session, int reason) {
  if (UseNetConnectLog) {
    CLogger::GetInstance()->output(7, "PTOPUdpSession %d Disconnected, reason = [%08x]\n", session->GetSessionID(),
                                   reason);
  }
  // A second notice for the same id finds nothing and leaves the count alone.
  if (m_mapSession.Find(session->GetSessionID()) != nullptr) {
    m_mapSession.Erase(session->GetSessionID());
    m_nSessionCount--;
  }
  if (m_pConnecterManager != nullptr) {
    // The lost channel goes to the connecters for comparison only; the session may already be
    // freed when the manager reads it.
    m_pConnecterManager->PostEvent(nullptr, EVENT_UDP_CHECK_CONNECTERS, 0, session->GetChannel());
  }
}

void CPTOPUdpSessionFactory::OnSessionWarning(CPTOPUdpSession*, int, int) {}

void CPTOPUdpSessionFactory::RegisterConnecter(const char* location) {
  CPTOPUdpConnecterManager* manager = m_pConnecterManager;
  if (manager == nullptr) return;
  CPTOPUdpSessionConnecter* connecter = new CPTOPUdpSessionConnecter(manager, this, location);
  {
    std::lock_guard<std::mutex> guard(m_lockConnecters);
    // Listed before posting, so Stop deletes it even if the manager never takes the event.
    m_connecters.push_back(connecter);
  }
  manager->PostEvent(nullptr, EVENT_UDP_ADD_CONNECTER, 0, connecter);
}

void CPTOPUdpSessionFactory::RegisterListener(const char* location) {
  CPTOPUdpConnecterManager* manager = m_pConnecterManager;
  if (manager == nullptr) return;
  CServiceName name(location);
  CServerBase* server = CNetworkFactory::GetInstance()->CreateServer(&name);
  if (server == nullptr) return;
  CPTOPUdpSessionListener* listener = new CPTOPUdpSessionListener(manager, this, server);
  // If the post is refused, nobody holds the listener, so it is deleted here.
  if (!manager->PostEvent(nullptr, EVENT_UDP_ADD_LISTENER, 0, listener)) delete listener;
}

void CPTOPUdpSessionFactory::EnableConnecter(bool enable) {
  m_bConnecterEnabled.store(enable);
  // Connecters whose retry stopped while disabled re-arm, and those without a channel connect at
  // once.
  if (m_pConnecterManager != nullptr) m_pConnecterManager->PostEvent(nullptr, EVENT_UDP_CHECK_CONNECTERS, 0, nullptr);
}

CPTOPUdpSession* CPTOPUdpSessionFactory::GetSession(unsigned int sessionId) {
  auto* node = m_mapSession.Find(sessionId);
  return node != nullptr ? node->value : nullptr;
}

void CPTOPUdpSessionFactory::DisconnectAll(int reason) {
  // Once the reactor has stopped, the posted deletes would never run.
  CReactor* reactor = GetReactor();
  bool deleteNow = reactor == nullptr || !reactor->IsRunning();
  // Each pass takes the first session, so the loop ends only when the map is empty; Disconnect
  // normally erases the session through the callback.
  while (m_mapSession.GetCount() > 0) {
    CPTOPUdpSession* session = m_mapSession.Begin()->value;
    unsigned int id = session->GetSessionID();
    session->Disconnect(reason);
    // A subclass may not have passed the call on: never loop on it.
    if (m_mapSession.Find(id) != nullptr) {
      m_mapSession.Erase(id);
      m_nSessionCount--;
    }
    // With a running reactor, the session's own posted delete frees it instead.
    if (deleteNow) delete session;
  }
}
