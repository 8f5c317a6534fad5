// The general session factory: keeps up to a maximum number of sessions
// from connecters arranged in priority groups, connected one at a time on
// a connect thread of its own, takes sessions from listeners, and offers
// synchronous connects.
#ifndef QBNC_CHANNELPROTOCOL_SESSIONFACTORY_H
#define QBNC_CHANNELPROTOCOL_SESSIONFACTORY_H

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "channelprotocol/Session.h"
#include "datastruct/HashMap.h"
#include "event/EventHandler.h"
#include "event/Mutex.h"
#include "event/SelectReactor.h"
#include "network/ListenCtrl.h"
#include "network/ServiceName.h"
#include "utility/RandomOrder.h"

class CChannel;
class CNetworkFactory;

// Listener → factory, sent: param the listener's mark, data the channel.
const int EVENT_SF_LISTENER_CONNECTED = 0x41901;
// Connecter manager → factory, sent: param the connecter's mark, data the
// channel or null.
const int EVENT_SF_CONNECT_RESULT = 0x41902;
// Manager → itself, posted: data the connecter to connect.
const int EVENT_SF_CONNECT = 0x41903;
// To the factory: no connecter left to try, or a session was lost; the
// next cycle comes after the retry delay.
const int EVENT_SF_CONNECT_ENDED = 0x41904;
// Factory → itself, posted: the connect trigger on the factory's thread.
const int EVENT_SF_CONNECT_TRIGGER = 0x41905;
// A synchronous connect's channel to the factory's thread, sent: data a
// TSyncChannel.
const int EVENT_SF_SYNC_CHANNEL = 0x4190a;
// Factory → itself, sent: disconnects every counted session, param the
// reason.
const int EVENT_SF_DISCONNECT_ALL = 0x4190b;
// Factory → itself, sent: registers the listener in data for IO.
const int EVENT_SF_ADD_LISTENER = 0x4190c;

const int TIMER_SF_CONNECT = 100;
const int SF_CONNECT_RETRY_MS = 5000;

// Lets a connect on the connect thread be cut short from another thread:
// the wait for the socket ends and a handshake under way fails.
class CConnectAborter {
 public:
  CConnectAborter();
  ~CConnectAborter();
  CConnectAborter(const CConnectAborter&) = delete;
  CConnectAborter& operator=(const CConnectAborter&) = delete;

  void Abort();
  bool IsAborted() const { return m_bAborted.load(); }
  // Waits until fd is writable, the time has passed or the aborter fires;
  // true only in the first case.
  bool WaitWritable(int fd, int milliseconds);
  // The socket a handshake runs on, shut down by Abort; -1 for none.
  void SetSocket(int fd);

 private:
  std::atomic<bool> m_bAborted;
  int m_nWakeFd;
  std::mutex m_lock;
  int m_nSocket;  // guarded by m_lock
};

class CSessionConnecter : public CServiceName {
 public:
  CSessionConnecter(const char* location, unsigned int mark);

  CChannel* GetChannel() const { return m_pChannel.load(); }
  CServiceName* GetServiceName() { return this; }
  unsigned int GetMark() const { return m_nMark; }
  // Forgets the channel when it is the given one.
  void CheckChannel(CChannel* channel);
  void OnConnected(CChannel* channel) { m_pChannel.store(channel); }
  // A channel to the location, or null; "Connect to <host>:<port>" (with
  // " Error" on failure) goes to the event monitor. Stream transports
  // connect without blocking and wait through the aborter, so that Stop
  // is never held up by a slow or silent peer.
  CChannel* Connect(CConnectAborter* aborter = nullptr, CNetworkFactory* factory = nullptr);

 private:
  std::atomic<CChannel*> m_pChannel;
  unsigned int m_nMark;
};

// On the connect thread: one connect at a time, group by group.
class CConnecterManager : public CEventHandler {
 public:
  CConnecterManager(CReactor* reactor, CEventHandler* reportTo);
  ~CConnecterManager() override;

  int HandleEvent(int eventId, unsigned int param, void* data) override;

  // The rest runs on the factory's thread (or before it starts).
  void Connect(bool random);
  void ConnectNext();
  void RandomConnecters();
  void PrepareConnecter();
  void OnConnected(CChannel* channel);
  void OnDiscconnected(CChannel* channel);
  void CancelConnect() { m_nIndex = -1; }
  bool IsConnecting() const { return m_nIndex != -1; }
  void Clear();
  void AppendConnecter(CSessionConnecter* connecter, unsigned int group);
  bool HasConnecters() const { return !m_groups.empty(); }
  // Registration order within each group, groups by ascending key.
  std::vector<CSessionConnecter*> GetConnecters() const;

  // A non-blocking connect to the location (its proxy when it names one)
  // started; the socket, or -1.
  static int Try_Connect(CServiceName* name);

  // Any thread: a connect under way fails, later ones are not made.
  void Abort() { m_aborter.Abort(); }
  // Seam: the factory that makes the channels (null: the chain's head).
  void SetNetworkFactory(CNetworkFactory* factory) { m_pNetworkFactory = factory; }

 private:
  std::map<unsigned int, std::vector<CSessionConnecter*>> m_groups;  // owned connecters
  CEventHandler* m_pReportTo;
  std::map<unsigned int, std::vector<CSessionConnecter*>>::iterator m_currentGroup;
  std::vector<CSessionConnecter*> m_candidates;
  int m_nIndex;
  CConnectAborter m_aborter;
  CRandomOrder m_random;
  CNetworkFactory* m_pNetworkFactory;
};

class CSessionListener : public CListenCtrl {
 public:
  CSessionListener(CReactor* reactor, CServerBase* server, CEventHandler* reportTo, unsigned int mark);
  int OnConnected(CChannel* channel) override;
  unsigned int GetMark() const { return m_nMark; }

 private:
  CEventHandler* m_pReportTo;
  unsigned int m_nMark;
};

class CSessionFactory : public CEventHandler, public CSessionCallback {
 public:
  CSessionFactory(CReactor* reactor, int maxSession);
  // Stops as Stop does. A derived class that overrides the session
  // callbacks calls Stop in its own destructor.
  ~CSessionFactory() override;

  void OnTimer(int timerId) override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;
  // Starts the connect thread and runs the connect trigger. Once only.
  virtual void Start();
  // On the factory's thread: a session on the channel, taking it over, not
  // yet registered; null refuses it. mark is the connecter's or listener's,
  // 0 for a synchronous connect.
  virtual CSession* CreateSession(CChannel* channel, unsigned int mark) = 0;
  void OnSessionConnected(CSession* session) override;
  void OnSessionDisconnected(CSession* session, int reason) override;
  void OnSessionWarning(CSession* session, int event, int param) override;

  // Registration comes before Start.
  void RegisterConnecter(const char* location, unsigned int group, unsigned int mark);
  void RegisterListener(const char* location, unsigned int mark);
  // Connects at once on the calling thread; the new session, or null.
  CSession* RegisterSyncConnecter(const char* location);
  CSession* RegisterSyncConnecter(const char* location, const char* location2);

  // Ends the connect thread (a connect under way is cut short), then
  // disconnects every counted session with reason 0.
  void Stop();
  void DisconnectAll(int reason);
  void EnableConnecter(bool enable);
  void EnableListener(bool enable) { m_bListenEnabled.store(enable); }
  void SetConnectMode(bool random) { m_bRandomMode.store(random); }
  CSession* GetSession(unsigned int sessionId);
  int GetSessionCount();
  // Makes a session of the channel as the connect events do.
  void OnChannelCreated(CChannel* channel, unsigned int mark);

  CConnecterManager* GetConnecterManager() const { return m_pConnecterManager; }
  CSelectReactor* GetConnectReactor() { return &m_connectThread; }
  int GetListenerCount() const { return static_cast<int>(m_listeners.size()); }
  // Seams, before Start: the transport factory for connects and listeners
  // (null: the chain's head), and the delay before the next cycle.
  void SetNetworkFactory(CNetworkFactory* factory);
  void SetRetryInterval(int milliseconds) { m_nRetryMs = milliseconds; }

 protected:
  // Whether the caller runs on the factory's reactor thread.
  bool OnFactoryThread();

  CSelectReactor m_connectThread;
  std::vector<CSessionListener*> m_listeners;  // owned
  std::vector<CServiceName*> m_listenNames;    // owned, read by the listeners' servers
  CConnecterManager* m_pConnecterManager;      // owned
  int m_nMaxSession;
  std::atomic<bool> m_bConnectEnabled;
  std::atomic<bool> m_bListenEnabled;
  std::atomic<bool> m_bRandomMode;

 private:
  void ConnectTrigger();
  // A session of the channel, registered and counted; false when refused
  // (the channel is then closed and deleted).
  CSession* MakeSession(CChannel* channel, unsigned int mark);
  CSession* SyncSession(CServiceName* name, CChannel* channel);
  void DoDisconnectAll(int reason);
  void StopConnectThread();
  static void RefuseChannel(CChannel* channel);

  CHashMap<unsigned int, CSession*> m_mapSession;
  CMutex m_lockSession;
  CNetworkFactory* m_pNetworkFactory;
  int m_nRetryMs;
  std::mutex m_lockThread;
  bool m_bThreadStarted;  // guarded by m_lockThread
  bool m_bThreadStopped;  // guarded by m_lockThread
};

#endif
