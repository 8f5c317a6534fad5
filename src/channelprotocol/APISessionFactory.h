// The session factory that keeps an API object connected to its fronts.
// A connect thread of its own opens non-blocking connects to every front
// without a channel, waits for them until one completes and passes its
// TLS or SOCKS step (within the pass's wait, past those that fail, and
// still taking one that completed while a step ran past it), and hands
// each such connection to the factory's reactor thread, where the
// derived class builds the session. A failed pass is repeated after a delay; a lost
// session starts a new pass at once, but passes are paced: one never
// begins sooner than the pass interval after the one before, so a front
// that accepts and drops at once is not connected thousands of times a
// second.
#ifndef QBNC_CHANNELPROTOCOL_APISESSIONFACTORY_H
#define QBNC_CHANNELPROTOCOL_APISESSIONFACTORY_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "channelprotocol/Session.h"
#include "datastruct/HashMap.h"
#include "event/EventHandler.h"
#include "event/Mutex.h"
#include "event/SelectReactor.h"
#include "network/ServiceName.h"
#include "utility/RandomOrder.h"

class CChannel;
class CNetworkFactory;

// Factory → connecter manager, posted: param is the number of sessions
// wanted.
const int EVENT_CONNECT_REQUEST = 0x2001;
// Manager → factory, sent: param 0, a pass connected too few. Factory →
// itself, posted: param 1, a session was lost.
const int EVENT_CONNECT_FAILED = 0x2002;
// Manager → factory, sent: data is the new channel. The result is 0 when
// a session was made of it; otherwise the channel has been closed and
// deleted.
const int EVENT_CHANNEL_CONNECTED = 0x2003;
// Factory → itself, posted: runs the connect trigger on the factory's own
// thread.
const int EVENT_CONNECT_TRIGGER = 0x2004;
// Factory → itself, sent: disconnects every counted session, param the
// reason.
const int EVENT_DISCONNECT_ALL = 0x2005;

// The connect trigger; also the retry after a failed pass.
const int TIMER_CONNECT = 100;
const int DEFAULT_CONNECT_RETRY_MS = 5000;
const int DEFAULT_CONNECT_WAIT_MS = 5000;
// The shortest time from the beginning of one pass to the next.
const int DEFAULT_CONNECT_PASS_INTERVAL_MS = 5000;

// One front location and the channel currently connected for it, if any.
// The channel is owned by the session built on it.
class CAPISessionConnecter : public CServiceName {
 public:
  explicit CAPISessionConnecter(const char* location);
  ~CAPISessionConnecter() override;

  // The channel for a socket the connect thread has connected: the one
  // already held, or a new one from the transport factory (the chain's
  // head when factory is null), which runs the transport's handshake here.
  // Null when the transport refuses; the socket then stays the caller's.
  CChannel* ConnectChannel(int fd, CNetworkFactory* factory = nullptr);
  // Forgets the channel when it is the given one.
  void ResetChannel(CChannel* channel);
  bool IsConnected() const { return m_pChannel.load() != nullptr; }
  bool IsProxy() const { return GetProxyType()[0] != '\0'; }
  CServiceName* GetServiceName() { return this; }
  CChannel* GetChannel() const { return m_pChannel.load(); }

 private:
  // Set on the connect thread, cleared on the factory's thread.
  std::atomic<CChannel*> m_pChannel;
};

// The handler on the connect thread: runs the connect passes.
class CAPIConnecterManager : public CEventHandler {
 public:
  CAPIConnecterManager(CReactor* reactor, CEventHandler* reportTo);
  ~CAPIConnecterManager() override;

  int HandleEvent(int eventId, unsigned int param, void* data) override;

  // Owned from here on. Before the connect thread runs.
  void AppendConnecter(CAPISessionConnecter* connecter);
  // Asks the connect thread for a pass; any thread.
  void Connect(int count);
  // Every connecter holding the channel forgets it; then the reported-to
  // handler is told, posted, that a session was lost.
  void OnDisconnect(CChannel* channel);
  // The first connecter, in registration order, that holds a channel.
  CServiceName* GetConnectedServiceName();
  void Clear_Connecters();

  // Starts a non-blocking connect to the location (its proxy when it names
  // one). The socket, or -1 with the failure reported on standard error.
  int Try_Connect(CServiceName* name);
  // One pass over the direct or the proxied fronts. wanted goes down by
  // one for every channel handed over; true when it reached 0.
  bool Connect_Server(unsigned int& wanted, bool proxied);
  // Both passes, direct first.
  bool Connect_Server(unsigned int wanted);

  // Makes every later wait end at once and every pass hand nothing more
  // over; requests are ignored from then on. Any thread.
  void Abort();
  bool IsAborted() const { return m_bAborted.load(); }

  int GetConnecterCount() const { return static_cast<int>(m_connecters.size()); }
  CAPISessionConnecter* GetConnecter(int index) const { return m_connecters[index]; }

  // Seams, set before the connect thread runs. The longest wait of a pass
  // for its connects; the index a pass starts from (negative: random);
  // the transport factory that makes the channels (null: the chain).
  void SetConnectWait(int milliseconds) { m_nWaitMs = milliseconds; }
  void SetStartIndex(int index) { m_nStartIndex = index; }
  void SetChannelFactory(CNetworkFactory* factory) { m_pChannelFactory = factory; }

 private:
  // Waits until one connect has completed, every one is over, the
  // deadline (a MonotonicMs reading) has passed or the manager is aborted.
  // Called once the deadline has passed, it still looks, without waiting,
  // for connects that completed meanwhile. A connect that fails is marked
  // over (a negative descriptor) and left without events, as those still
  // in progress are. True when a connect completed: those have their
  // events.
  bool WaitForConnects(std::vector<struct pollfd>& fds, int64_t deadline);

  CEventHandler* m_pReportTo;
  std::vector<CAPISessionConnecter*> m_connecters;  // owned
  std::atomic<bool> m_bAborted;
  int m_nWakeFd;  // readable once aborted
  int m_nWaitMs;
  int m_nStartIndex;
  CRandomOrder m_random;
  CNetworkFactory* m_pChannelFactory;
};

class CAPISessionFactory : public CEventHandler, public CSessionCallback {
 public:
  // The connect thread is built but not started.
  CAPISessionFactory(CReactor* reactor, int maxSession);
  // Stops as Stop does. A derived class that overrides the session
  // callbacks calls Stop in its own destructor.
  ~CAPISessionFactory() override;

  void OnTimer(int timerId) override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;

  // On the factory's thread: a session on the connected channel, taking
  // it over, not yet registered with any reactor; null to refuse it (the
  // channel is then closed and deleted).
  virtual CSession* CreateSession(CChannel* channel, bool isPassive) = 0;

  void OnSessionConnected(CSession* session) override;
  void OnSessionDisconnected(CSession* session, int reason) override;
  void OnSessionWarning(CSession* session, int event, int param) override;

  // A front location; before Start.
  void RegisterConnecter(const char* location);
  // Starts the connect thread and has the first pass requested at once.
  // Once only: a stopped factory does not start again.
  void Start();
  // Stops the connect thread, then disconnects every counted session with
  // reason 0.
  void Stop();
  // Ends the connect thread and waits for it; a pass under way hands
  // nothing more over. Called before the sessions are torn down, so that
  // no connection arrives meanwhile. Not on the factory's thread while
  // the connect thread runs. Later calls do nothing.
  void StopConnectThread();
  // Disconnects every counted session with the reason, on the factory's
  // thread when it runs.
  void DisconnectAll(int reason);
  // Deletes every counted session without a disconnect callback and
  // empties the map. Only once the factory's reactor has stopped.
  void DeleteSessions();
  void EnableConnecter(bool enable);
  CSession* GetSession(unsigned int sessionId);
  int GetSessionCount();

  CAPIConnecterManager* GetFrontManager() const { return m_pFrontManager; }
  CSelectReactor* GetConnectReactor() { return &m_connectThread; }
  // Seam: the delay after a failed pass, before Start.
  void SetRetryInterval(int milliseconds) { m_nRetryMs = milliseconds; }
  int GetRetryInterval() const { return m_nRetryMs; }
  // Seam: the pass interval, before Start.
  void SetPassInterval(int milliseconds) { m_nPassIntervalMs = milliseconds; }

 protected:
  // Aborts the passes of every connecter manager on the connect thread.
  virtual void AbortConnects();
  // Whether the caller runs on the factory's reactor thread. Events from
  // the connect thread reach the handler on the connect thread itself when
  // the factory's reactor does not run (before it starts, or once stopped
  // for teardown); those are refused.
  bool OnFactoryThread();
  // The connect trigger: a pass for the missing sessions.
  void ConnectTrigger();
  // Whether a pass may begin now, given when the last one began (a
  // MonotonicMs reading, or NO_PASS_YET); records now when it may.
  // Otherwise the connect trigger is armed for when it may. Factory's
  // thread only.
  bool PassMayBegin(int64_t& lastBegin);
  static const int64_t NO_PASS_YET = INT64_MIN;

  CSelectReactor m_connectThread;
  CAPIConnecterManager* m_pFrontManager;  // owned
  int m_nMaxSession;
  std::atomic<bool> m_bConnectEnabled;

 private:
  void DoDisconnectAll(int reason);
  // Refuses a handed-over channel: closes and deletes it.
  static int RefuseChannel(CChannel* channel);

  // Changed on the factory's thread, read by application threads.
  CHashMap<unsigned int, CSession*> m_mapSession;
  CMutex m_lockSession;
  int m_nRetryMs;
  int m_nPassIntervalMs;
  int64_t m_nFrontPassBegin;  // factory's thread
  std::mutex m_lockThread;
  bool m_bThreadStarted;  // guarded by m_lockThread
  bool m_bThreadStopped;  // guarded by m_lockThread
};

#endif
