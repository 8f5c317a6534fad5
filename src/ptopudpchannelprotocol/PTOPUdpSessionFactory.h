// Keeps a set of "udpp" locations connected. A connect thread of its own
// (the connecter manager) makes the channels; the factory's reactor builds
// a session on each new one through the subclass, and a lost session makes
// its location connect again within a second.
#ifndef QBNC_PTOPUDPCHANNELPROTOCOL_PTOPUDPSESSIONFACTORY_H
#define QBNC_PTOPUDPCHANNELPROTOCOL_PTOPUDPSESSIONFACTORY_H

#include <atomic>
#include <mutex>
#include <vector>

#include "datastruct/HashMap.h"
#include "event/EventHandler.h"
#include "event/SelectReactor.h"
#include "network/ListenCtrl.h"
#include "network/ServiceName.h"
#include "ptopudpchannelprotocol/PTOPUdpSession.h"
#include "utility/RandomOrder.h"

class CChannel;
class CServerBase;
class CPTOPUdpSessionFactory;

// Connecter or listener → factory, sent: param 0 from a connecter, 1 from
// a listener; data the new channel. 0 when a session was made of it.
const int EVENT_UDP_CHANNEL_READY = 0x41906;
// To the connecter manager, posted: data the channel of a lost session, or
// null.
const int EVENT_UDP_CHECK_CONNECTERS = 0x41907;
const int EVENT_UDP_ADD_CONNECTER = 0x41908;
const int EVENT_UDP_ADD_LISTENER = 0x41909;

const int TIMER_UDP_CONNECT = 0;
const int UDP_CONNECT_INTERVAL_MS = 1000;

// One location; retries every second on the manager's thread until its
// channel has become a session.
class CPTOPUdpSessionConnecter : public CEventHandler {
 public:
  CPTOPUdpSessionConnecter(CReactor* reactor, CPTOPUdpSessionFactory* factory, const char* location);
  ~CPTOPUdpSessionConnecter() override;

  void OnTimer(int timerId) override;
  // Re-arms the retry; connects at once without a channel, forgets the
  // channel when it is the lost one.
  void CheckChannel(CChannel* lost);
  void Connect();

  CServiceName* GetServiceName() { return &m_location; }
  CChannel* GetChannel() const { return m_pChannel; }

 private:
  CPTOPUdpSessionFactory* m_pFactory;
  CServiceName m_location;
  // Compared, never used: the session owns it and may be gone.
  CChannel* m_pChannel;
};

class CPTOPUdpSessionListener : public CListenCtrl {
 public:
  CPTOPUdpSessionListener(CReactor* reactor, CPTOPUdpSessionFactory* factory, CServerBase* server);
  int OnConnected(CChannel* channel) override;

 private:
  CPTOPUdpSessionFactory* m_pFactory;
};

class CPTOPUdpConnecterManager : public CSelectReactor {
 public:
  explicit CPTOPUdpConnecterManager(CPTOPUdpSessionFactory* factory);
  // Deletes the listeners; the thread has ended. The connecters are the
  // factory's.
  ~CPTOPUdpConnecterManager() override;

  int HandleEvent(int eventId, unsigned int param, void* data) override;

  int GetConnecterCount() const { return static_cast<int>(m_connecters.size()); }
  CPTOPUdpSessionFactory* GetFactory() const { return m_pFactory; }

 private:
  std::vector<CPTOPUdpSessionConnecter*> m_connecters;  // not owned
  std::vector<CPTOPUdpSessionListener*> m_listeners;
  CPTOPUdpSessionFactory* m_pFactory;
  CRandomOrder m_random;
};

class CPTOPUdpSessionFactory : public CEventHandler, public CPTOPUdpSessionCallback {
 public:
  CPTOPUdpSessionFactory(CReactor* reactor, int maxSessions);
  // Stops as Stop does. A subclass that overrides the session callbacks
  // calls Stop in its own destructor.
  ~CPTOPUdpSessionFactory() override;

  int HandleEvent(int eventId, unsigned int param, void* data) override;
  // On the factory's thread: a session for the new channel, not yet
  // registered with the reactor; null leaves the channel to the subclass.
  virtual CPTOPUdpSession* CreateSession(CChannel* channel, bool fromListener) = 0;

  void OnSessionConnected(CPTOPUdpSession* session) override;
  void OnSessionDisconnected(CPTOPUdpSession* session, int reason) override;
  void OnSessionWarning(CPTOPUdpSession* session, int event, int param) override;

  void Start();
  // Ends the connect thread and deletes the connecters, then disconnects
  // every session with reason 0. Not on the manager's thread.
  void Stop();
  // Any thread: no location connects from here on, so no look-up starts
  // (one may take the resolver's whole time-out); the thread runs on until
  // Stop.
  void AbortConnects() { m_bStopping.store(true); }
  // Any thread.
  void RegisterConnecter(const char* location);
  void RegisterListener(const char* location);
  void EnableConnecter(bool enable);
  void EnableListener(bool enable) { m_bListenerEnabled.store(enable); }
  CPTOPUdpSession* GetSession(unsigned int sessionId);
  void DisconnectAll(int reason);

  // Read by the connecters on the manager's thread.
  int GetSessionCount() const { return m_nSessionCount.load(); }
  int GetMaxSessions() const { return m_nMaxSessions; }
  bool IsConnecterEnabled() const { return m_bConnecterEnabled.load(); }
  bool IsListenerEnabled() const { return m_bListenerEnabled.load(); }
  // Set by AbortConnects (Stop begins with it), before the manager's
  // thread has taken the stop.
  bool IsStopping() const { return m_bStopping.load(); }
  CPTOPUdpConnecterManager* GetConnecterManager() const { return m_pConnecterManager; }

 private:
  // Closes and deletes a channel nobody can take.
  static int RefuseChannel(CChannel* channel);

  CPTOPUdpConnecterManager* m_pConnecterManager;  // owned; null after Stop
  int m_nMaxSessions;
  std::atomic<bool> m_bConnecterEnabled;
  std::atomic<bool> m_bListenerEnabled;
  std::atomic<bool> m_bStopping;
  CHashMap<unsigned int, CPTOPUdpSession*, HashInt> m_mapSession;
  std::atomic<int> m_nSessionCount;
  bool m_bStarted;
  // Every connecter made, also those whose event the manager never took.
  std::mutex m_lockConnecters;
  std::vector<CPTOPUdpSessionConnecter*> m_connecters;
};

#endif
