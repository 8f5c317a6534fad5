// The engine of every user API object: lifecycle and registration, the
// session factory of its fronts, the request flows and the shared request
// package, the topic subscribers and counting files, and the routing of the
// packages no subscriber claims. The concrete class adds the request
// operations and the response dispatch.
#ifndef QBNC_USERAPI_QUARNQBNCUSERAPIIMPLBASE_H
#define QBNC_USERAPI_QUARNQBNCUSERAPIIMPLBASE_H

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "QuarnQbncUserApi.h"
#include "event/Mutex.h"
#include "event/SelectReactor.h"
#include "nsprotocol/NsSessionFactory.h"
#include "qbncprotocol/QBNCPackage.h"
#include "qbncprotocol/QBNCSession.h"
#include "userapi/QuarnMarketDataFlowManager.h"
#include "userapi/QuarnQbncUserDialogFlow.h"
#include "userapi/QuarnQbncUserSubscriber.h"
#include "userapi/QuarnTopicMarketDataStorage.h"
#include "userapi/QuarnUserFlow.h"

struct CQBNMulticastGroupInfoField;
struct CQBNDepthMarketDataField;
struct CQBNForQuoteRspField;

namespace ZVKGlobal {

class CUdpMDUserApiImplBase;
class CMulticastMDUserApiImplBase;

// The read time-out of a front session, in seconds.
const unsigned int QBNC_SESSION_HEARTBEAT_TIMEOUT = 120;
const unsigned char QBNC_PACKAGE_VERSION = 20;
// Room for a request package: the whole body area behind every header.
const int QBNC_REQUEST_HEAD_ROOM = 1000;
// Delivery modes of complete depth records (RegisterChannel): converted
// into depth records, or as they are; any other mode delivers none.
const int QBNC_CHANNEL_DEPTH = 0;
const int QBNC_CHANNEL_CMPL = 1000;
// The conflation flush.
const int TIMER_MARKET_DATA = 9999;

class CQuarnQbncUserApiImplBase : public CQuarnQbncUserApi, public CNsSessionFactory, public CQBNCSessionCallback {
 public:
  CQuarnQbncUserApiImplBase(const char* flowPath, CSelectReactor* reactor, bool useUdp, bool useMulticast);

  // User API operations of the engine.
  void Release() override;
  void Init() override;
  int Join() override;
  const char* GetTradingDay() override;
  void RegisterFront(char* location) override;
  void RegisterNameServer(char* location) override;
  void RegisterLumoUserInfo(CQuarnQbncLumoUserInfoField* record) override;
  using CNsSessionFactory::RegisterLumoUserInfo;
  void RegisterSpi(CQuarnQbncUserSpi* spi) override;
  int SubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count) override;
  int UnSubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count) override;
  int SubscribeForQuoteRsp(CQuarnQbncSpecificInstrumentField* instruments, int count) override;
  int UnSubscribeForQuoteRsp(CQuarnQbncSpecificInstrumentField* instruments, int count) override;
  int SubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count) override;
  int UnSubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count) override;
  void SubscribePrivateTopic(QUARN_TE_RESUME_TYPE resumeType) override;
  void SubscribePublicTopic(QUARN_TE_RESUME_TYPE resumeType) override;
  int ReqAuthenticate(CQuarnQbncReqAuthenticateField* record, int requestId) override;
  int ReqUserLogin(CQuarnQbncReqUserLoginField* record, int requestId) override;
  void RegisterChannel(int channel) override;

  // Engine operations, after the interface's.
  virtual ~CQuarnQbncUserApiImplBase();
  virtual void OnRspAuthenticate(CQBNCPackage* package, unsigned short series);
  // Hands a received package to its callback; implemented by the concrete
  // class. Runs on the API reactor thread with no engine lock held.
  virtual void HandleResponse(CQBNCPackage* package, unsigned short series) = 0;
  int HandlePackage(CQBNCPackage* package, CQBNCSession* session) override;
  using CNsSessionFactory::HandlePackage;
  // A complete depth record as a depth record: the implied levels merged
  // into the book (into a scratch copy; in is not changed), then converted.
  virtual void HandleDepthMarketData(CQuarnQbncDepthMarketDataField* out, CQBNCmplDepthMarketDataField* in);
  virtual void TransformDepthMarketData(CQuarnQbncDepthMarketDataField* out, CQBNCmplDepthMarketDataField* in);
  virtual void MergeDepthMarketData(CQBNCmplDepthMarketDataField* out, CQBNCmplDepthMarketDataField* in);
  CSession* CreateSession(CChannel* channel, bool isPassive) override;
  void OnSessionConnected(CSession* session) override;
  void OnSessionDisconnected(CSession* session, int reason) override;
  void OnSessionWarning(CSession* session, int event, int param) override;
  // The hardware address of the interface carrying the current session,
  // as text, into a buffer of at least 18 characters: 0 when an interface
  // matched, -1 when none did or there is no session. Called with
  // m_lockRequest held, which keeps the session alive.
  virtual int GetEthernetMAC(char* mac);

  // Request flows, on the API reactor thread.
  void CreateDialogFlow();
  void CreateQueryFlow();
  void RemoveDialogFlow();
  void RemoveQueryFlow();
  // Submission of m_ReqPackage, prepared completely by the caller, who
  // holds m_lockRequest. 0, or -1 without a session; a full flow gives
  // QUARN_REQUEST_FLOW_FULL; a query refused by flow control -2 or -3.
  // Queuing wakes no thread: an application thread calls PublishQueued
  // once it has released the lock; on the reactor thread the next pass
  // publishes.
  int RequestToDialogFlow();
  int RequestToQueryFlow();
  // Sends m_ReqPackage at once on the current session from the calling
  // thread: 0, or -1 without a session.
  int RequestDirectly();
  // After a request was queued, once the request lock is released:
  // publishes it on the calling thread when the session's send buffer is
  // empty (else the reactor does, as soon as the buffer has drained). The
  // session is never used once its loss has been handled.
  void PublishQueued();
  // PublishQueued in two steps, for a caller that queued under the request
  // lock: with the lock held, the session to publish on (NULL: none), which
  // stays alive until PublishTaken, called once the lock is released.
  CQBNCSession* TakeForPublishing();
  void PublishTaken(CQBNCSession* session);

  // Conflation maps: a record replaces its instrument's entry, which is
  // marked updated. Each takes m_lockConflation.
  void UpsertConflated(const CQBNDepthMarketDataField* record);
  void UpsertConflated(const CQBNCmplDepthMarketDataField* record);
  void ClearConflation();

  // Topic subscribers.
  void CreateSubscriber(unsigned short series, CFlow* flow, QUARN_TE_RESUME_TYPE resumeType);
  void OnIntlRtnDissemination(CQBNCPackage* package, unsigned short series);
  // A successful login's trading day: when it differs from the one held,
  // it is taken, every topic series restarts its count in the new day's
  // phase, and the day is stored. True when the day changed.
  bool TakeTradingDay(const char* tradingDay);
  // Takes one package of a login response, on the API reactor thread. On
  // the response's last package the UDP receiver, if any, logs in with the
  // session id of the response's first login record, provided some package
  // reported success and none a refusal, whichever packages carried the
  // record and the information; the record's trading day is taken then
  // too. So a response asks for one UDP login
  // however it is chained: each is sent and waits for a reply of its own.
  void FollowLoginResponse(CQBNCPackage* package);

  // Tells the front that the announced multicast group delivers.
  void NotifyMulticastChannelReady(CQBNMulticastGroupInfoField* groupInfo);

  // Depth market data, on the API reactor thread. The whole records go
  // into the caches (a complete one also ends a resynchronisation); the
  // updates are applied to the cached records and delivered, at once or
  // into the conflation maps.
  void OnRtnDepthMarketData(CQBNDepthMarketDataField* record, unsigned short series);
  void OnRtnCmplDepthMarketData(CQBNCmplDepthMarketDataField* record, unsigned short series);
  void OnIntlRtnDepthMarketData(CQBNCPackage* package, unsigned short series);
  void OnIntlRtnCmplDepthMarketData(CQBNCPackage* package, unsigned short series);
  // The same update shape without the sequence check, from double-valued
  // pieces; no TID is bound to it.
  void OnIntlRtnCmplCacheDepthMarketData(CQBNCPackage* package);
  // An unsubscribe answer for the instrument: true when it answers the
  // engine's own gap unsubscribe of a resynchronising instrument, with the
  // subscription to send in its place.
  bool TakeResyncAnswer(const char* instrumentId, CQBNSpecificInstrumentField* resubscribe);

  // The market-data caches, for the receivers that merge into the depth
  // cache: every use of a cache, reading a cached record included, holds
  // the market-data lock, and no callback is made under it.
  CMutex& GetMarketDataLock() { return m_lockMarketData; }
  CQuarnTopicDepthMarketDataStorage& GetDepthMarketDataStorage() { return m_DepthMarketDataStorage; }
  CQuarnTopicCmplDepthMarketDataStorage& GetCmplDepthMarketDataStorage() { return m_CmplDepthMarketDataStorage; }
  // The registered callback object, read afresh for each callback.
  CQuarnQbncUserSpi* GetSpi() const { return m_pSpi.load(); }

  // Depth and for-quote records that came as text, from a receiver's
  // thread. The merge takes the market-data cache lock and leaves in
  // *received the record to deliver; the deliveries take no lock.
  void MergeTextDepthMarketData(CQBNDepthMarketDataField* received);
  void DeliverTextDepthMarketData(CQBNDepthMarketDataField* record);
  void DeliverTextForQuoteRsp(CQBNForQuoteRspField* record);

  // Test seams.
  CUdpMDUserApiImplBase* GetUdpMDUserApi() const { return m_pUdpMDUserApi; }
  CMulticastMDUserApiImplBase* GetMulticastMDUserApi() const { return m_pMulticastMDUserApi.load(); }
  CQuarnQbncUserSubscriber* GetSubscriber(unsigned short series);
  CSelectReactor* GetApiReactor() const { return m_pReactor; }
  CQBNCSession* GetCurrentSession();
  // How many threads wait in Join.
  int GetJoinWaiters();

 protected:
  // The reactor is stopped and the sessions deleted by Release, before this.
  CQuarnQbncUserApiImplBase(const CQuarnQbncUserApiImplBase&) = delete;
  CQuarnQbncUserApiImplBase& operator=(const CQuarnQbncUserApiImplBase&) = delete;

  // Read afresh, once, before every callback: the application may change
  // it from any thread.
  std::atomic<CQuarnQbncUserSpi*> m_pSpi;
  CQBNCPackage m_ReqPackage;
  CMutex m_lockRequest;
  bool m_bUseUdp;
  bool m_bUseMulticast;
  CUdpMDUserApiImplBase* m_pUdpMDUserApi;
  // Read by the subscription operations on application threads.
  std::atomic<CMulticastMDUserApiImplBase*> m_pMulticastMDUserApi;
  CSelectReactor* m_pReactor;
  CQuarnQbncUserDialogFlow* m_pDialogFlow;
  CQuarnUserFlow* m_pDialogRspFlow;
  CQuarnQbncUserDialogFlow* m_pQueryFlow;
  CQuarnUserFlow* m_pQueryRspFlow;
  CQuarnUserFlow* m_pPrivateFlow;
  CQuarnUserFlow* m_pPublicFlow;
  CQuarnMarketDataFlowManager* m_pMarketDataFlowManager;
  unsigned int m_nSessionID;
  CQBNCSession* m_pCurrentSession;  // the session of m_nSessionID, set and read under m_lockRequest
  std::string m_strFlowPath;
  CMutex m_lockMarketData;
  CQuarnTopicDepthMarketDataStorage m_DepthMarketDataStorage;
  char m_szAuthCode[17];
  CQuarnUserFlow* m_pTradingDayFlow;
  char m_szTradingDay[9];
  std::map<unsigned short, CQuarnQbncUserSubscriber*> m_mapSubscriber;
  CQuarnTopicCmplDepthMarketDataStorage m_CmplDepthMarketDataStorage;
  // Written by application threads, read on the API thread.
  std::atomic<bool> m_bMarketDataTime;
  std::map<CUFStringType<30>, CInterQBNDepthMarketDataField> m_mapDepthMarketData;
  std::map<CUFStringType<30>, CInterQBNCmplDepthMarketDataField> m_mapCmplDepthMarketData;
  CMutex m_lockConflation;
  std::atomic<int> m_nChannel;
  // Application threads publishing on the current session, which they
  // took under the request lock; its loss waits for them.
  std::atomic<int> m_nPublishers;
  // Guards the creation of the UDP receiver against Init: fronts from a
  // name server are registered on the API thread.
  std::mutex m_lockReceiver;
  bool m_bInitDone;  // guarded by m_lockReceiver

  // A complete record by the channel mode: converted, as it is, or not;
  // with no lock held.
  void DeliverCmpl(CQBNCmplDepthMarketDataField* record, int channel);

 private:
  // Set by the first Init.
  std::atomic<bool> m_bInitCalled{false};
  // What Join waits for. Release is the one that waits for the API thread;
  // Join waits here until the release has ended. The gate outlives the
  // object, so a woken Join touches nothing that has been freed.
  struct TJoinGate {
    std::mutex lock;
    std::condition_variable changed;
    bool threadStarted = false;
    bool released = false;
    int waiters = 0;
  };
  std::shared_ptr<TJoinGate> m_pJoinGate;
  // The six subscription operations: each record as one field, as many
  // packages as the records need, all sent at once.
  template <typename TRecord, typename TPublic>
  int SendSubscription(unsigned int tid, TPublic* list, int count);
  // Deletes a request flow and, when fresh, puts a new one in its place.
  void ReplaceFlow(CQuarnQbncUserDialogFlow*& flow, bool fresh);
  // Release's work: connect thread, API thread, sessions, object, reactor.
  void Teardown();
  // Whether the caller is a thread the teardown waits for: the API thread
  // or a market-data receiver's.
  bool OnOwnThread();
  CQuarnUserFlow* OpenCountingFlow(const char* name, bool readStored);
  void SubscribeTopic(unsigned short series, const char* name, CQuarnUserFlow*& flow,
                      QUARN_TE_RESUME_TYPE resumeType);
  // What the login response under way has shown so far; on the API
  // reactor thread only. Cleared by its last package and by the loss of
  // its session, so a response cut off starts no UDP login and leaves
  // nothing to the next one.
  struct TLoginResponse {
    bool hasRecord = false;
    bool accepted = false;
    bool refused = false;
    int sessionID = 0;
    char tradingDay[sizeof(CQBNRspUserLoginField::TradingDay)] = {};
  };
  TLoginResponse m_LoginResponse;
  // Market data.
  bool SendResyncUnsubscribe(CQuarnTopicCmplDepthMarketDataField* cached);
  void ResetMarketDataOnSessionLoss();
};

}  // namespace ZVKGlobal

#endif
