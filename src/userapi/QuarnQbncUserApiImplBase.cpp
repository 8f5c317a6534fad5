#include "userapi/QuarnQbncUserApiImplBase.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "datastruct/Date.h"
#include "network/NetworkFactory.h"
#include "network/ServiceName.h"
#include "qbndata/QbnCodec.h"
#include "qbndata/QbnData.h"
#include "userapi/MulticastMDUserApiImplBase.h"
#include "userapi/UdpMDUserApiImplBase.h"

namespace ZVKGlobal {

namespace {
const unsigned short kDialogSeries = 1;
const unsigned short kPrivateSeries = 2;
const unsigned short kPublicSeries = 3;
const unsigned short kQuerySeries = 4;

const unsigned int TID_RSP_USER_LOGIN = 0x3001;
const unsigned int TID_MULTICAST_GROUP_INFO = 0x3012;
const unsigned int TID_RTN_DEPTH_MARKET_DATA = 0xF101;

// A scheme that no transport takes would stop the process only at its
// first connect, which may come hours later: it stops it at registration,
// with the same line. A malformed location still stops in the parse.
void RefuseUnknownChannel(const char* location) {
  CServiceName name(location);
  CNetworkFactory::GetInstance()->RefuseUnknownChannel(&name);
}
}  // namespace

CQuarnQbncUserApiImplBase::CQuarnQbncUserApiImplBase(const char* flowPath, CSelectReactor* reactor, bool useUdp,
                                                     bool useMulticast)
    : CNsSessionFactory(reactor, 1),
      m_pSpi(nullptr),
      m_bUseUdp(false),
      m_bUseMulticast(false),
      m_pUdpMDUserApi(nullptr),
      m_pMulticastMDUserApi(nullptr),
      m_pReactor(reactor),
      m_pDialogFlow(nullptr),
      m_pDialogRspFlow(nullptr),
      m_pQueryFlow(nullptr),
      m_pQueryRspFlow(nullptr),
      m_pPrivateFlow(nullptr),
      m_pPublicFlow(nullptr),
      m_pMarketDataFlowManager(nullptr),
      m_nSessionID(0),
      m_pCurrentSession(nullptr),
      m_pTradingDayFlow(nullptr),
      m_bMarketDataTime(false),
      m_nChannel(0),
      m_nPublishers(0),
      m_bInitDone(false),
      m_pJoinGate(std::make_shared<TJoinGate>()) {
  memset(m_szAuthCode, 0, sizeof(m_szAuthCode));
  memset(m_szTradingDay, 0, sizeof(m_szTradingDay));
  if (flowPath == nullptr) flowPath = "";
  m_ReqPackage.ConstructAllocate(QBNC_PACKAGE_BUFFER_SIZE, QBNC_REQUEST_HEAD_ROOM);
  // The response counts restart with every API object; the trading day
  // survives it.
  m_strFlowPath = flowPath;
  m_pDialogRspFlow = OpenCountingFlow("DialogRsp", false);
  m_pQueryRspFlow = OpenCountingFlow("QueryRsp", false);
  m_pTradingDayFlow = OpenCountingFlow("TradingDay", true);
  m_mapSubscriber[kDialogSeries] = new CQuarnQbncUserSubscriber(this, m_pDialogRspFlow, kDialogSeries);
  m_mapSubscriber[kQuerySeries] = new CQuarnQbncUserSubscriber(this, m_pQueryRspFlow, kQuerySeries);
  m_pMarketDataFlowManager = new CQuarnMarketDataFlowManager(flowPath);
  const char* day = CDate::LongToDate(static_cast<unsigned short>(m_pTradingDayFlow->GetCommPhaseNo()));
  if (day != nullptr) memcpy(m_szTradingDay, day, strnlen(day, 8));
  m_szTradingDay[8] = '\0';
  m_bUseUdp = useUdp;
  m_bUseMulticast = useMulticast;
}

CQuarnQbncUserApiImplBase::~CQuarnQbncUserApiImplBase() {
  // The connect thread first, then any session left (none after Release).
  Stop();
  for (auto& entry : m_mapSubscriber) delete entry.second;
  m_mapSubscriber.clear();
  delete m_pDialogFlow;
  m_pDialogFlow = nullptr;
  delete m_pQueryFlow;
  m_pQueryFlow = nullptr;
  delete m_pDialogRspFlow;
  m_pDialogRspFlow = nullptr;
  delete m_pQueryRspFlow;
  m_pQueryRspFlow = nullptr;
  delete m_pPrivateFlow;
  m_pPrivateFlow = nullptr;
  delete m_pPublicFlow;
  m_pPublicFlow = nullptr;
  delete m_pTradingDayFlow;
  m_pTradingDayFlow = nullptr;
  delete m_pMarketDataFlowManager;
  m_pMarketDataFlowManager = nullptr;
  // Before the caches it writes into are destroyed.
  if (m_pUdpMDUserApi != nullptr) {
    m_pUdpMDUserApi->Release();
    m_pUdpMDUserApi = nullptr;
  }
  CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.exchange(nullptr);
  if (multicast != nullptr) multicast->Release();
}

CQuarnUserFlow* CQuarnQbncUserApiImplBase::OpenCountingFlow(const char* name, bool readStored) {
  CQuarnUserFlow* flow = new CQuarnUserFlow;
  flow->OpenFile(name, m_strFlowPath.c_str(), readStored);
  return flow;
}

void CQuarnQbncUserApiImplBase::Release() {
  // No callback starts from here on, on any thread: each reads the pointer
  // afresh. One already running finishes.
  m_pSpi.store(nullptr);
  // Called from a callback, on the API thread itself or a market-data
  // receiver's, Release cannot wait for that thread: the teardown runs on a
  // thread of its own and finishes once the callback has returned.
  if (OnOwnThread()) {
    std::thread([this] { Teardown(); }).detach();
    return;
  }
  Teardown();
}

bool CQuarnQbncUserApiImplBase::OnOwnThread() {
  if (m_pReactor->IsRunning() && m_pReactor->IsCurrentThread()) return true;
  // The receivers' callbacks come on their own threads.
  std::lock_guard<std::mutex> guard(m_lockReceiver);
  // An object has one receiver at most: UDP or multicast.
  CSelectReactor* receiver = nullptr;
  CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
  if (m_pUdpMDUserApi != nullptr) {
    receiver = m_pUdpMDUserApi->GetReceiverReactor();
  } else if (multicast != nullptr) {
    receiver = multicast->GetReceiverReactor();
  }
  return receiver != nullptr && receiver->IsRunning() && receiver->IsCurrentThread();
}

void CQuarnQbncUserApiImplBase::Teardown() {
  std::shared_ptr<TJoinGate> gate = m_pJoinGate;
  {
    // Taken once before anything is freed: every Join already counted has
    // then finished reading the object.
    std::lock_guard<std::mutex> guard(gate->lock);
  }
  // The UDP peers' look-ups stop now, not once the connect thread is
  // over: that thread may wait for a look-up of its own meanwhile.
  {
    std::lock_guard<std::mutex> guard(m_lockReceiver);
    if (m_pUdpMDUserApi != nullptr) m_pUdpMDUserApi->AbortConnects();
  }
  // No connection may be handed over while the object is torn down: the
  // connect thread ends before anything else.
  StopConnectThread();
  CSelectReactor* reactor = m_pReactor;
  reactor->Stop(0);
  reactor->Join();
  // The multicast receiver sends on the current session from its own
  // thread: that thread ends before the sessions go.
  CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
  if (multicast != nullptr) multicast->StopThread();
  // Deleted without a disconnect callback: no request finds one from here on.
  {
    CLockGuard<CMutex> guard(m_lockRequest);
    m_nSessionID = 0;
    m_pCurrentSession = nullptr;
  }
  DeleteSessions();
  delete this;
  delete reactor;
  // Join returns only now: a main thread that then ends the process finds
  // nothing of the object still being torn down.
  {
    std::lock_guard<std::mutex> guard(gate->lock);
    gate->released = true;
  }
  gate->changed.notify_all();
}

void CQuarnQbncUserApiImplBase::Init() {
  // A second API thread on the same reactor would race the first for its
  // timers and events.
  if (m_bInitCalled.exchange(true)) {
    printf("Init has been called already: this call does nothing\n");
    fflush(stdout);
    return;
  }
  // Before the API thread exists, so that no flush or record sees a half
  // reset.
  m_bMarketDataTime = false;
  ClearConflation();
  m_nChannel = 0;
  bool started = m_pReactor->Create();
  {
    std::lock_guard<std::mutex> guard(m_pJoinGate->lock);
    m_pJoinGate->threadStarted = started;
  }
  Start();
  {
    std::lock_guard<std::mutex> guard(m_lockReceiver);
    m_bInitDone = true;
    if (m_pUdpMDUserApi != nullptr) m_pUdpMDUserApi->Init();
    CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
    if (multicast != nullptr) multicast->Init();
  }
}

int CQuarnQbncUserApiImplBase::Join() {
  // The API thread ends only by Release, which waits for it: a thread can
  // be waited for only once, so Join waits for the release instead. The
  // object may be gone once it has: only the gate is used.
  std::shared_ptr<TJoinGate> gate = m_pJoinGate;
  {
    std::lock_guard<std::mutex> guard(gate->lock);
    if (!gate->threadStarted) return 0;
  }
  // On a thread the release waits for (a callback's) the wait could never
  // end.
  if (OnOwnThread()) return 0;
  std::unique_lock<std::mutex> guard(gate->lock);
  gate->waiters++;
  gate->changed.wait(guard, [&] { return gate->released; });
  gate->waiters--;
  return 1;
}

int CQuarnQbncUserApiImplBase::GetJoinWaiters() {
  std::lock_guard<std::mutex> guard(m_pJoinGate->lock);
  return m_pJoinGate->waiters;
}

const char* CQuarnQbncUserApiImplBase::GetTradingDay() { return m_szTradingDay; }

void CQuarnQbncUserApiImplBase::RegisterFront(char* location) {
  if (location == nullptr) return;
  RefuseUnknownChannel(location);
  RegisterConnecter(location);
  if (!m_bUseUdp) return;
  if (m_bUseMulticast) {
    // The multicast receiver needs no location: the front announces its
    // group on the session.
    std::lock_guard<std::mutex> guard(m_lockReceiver);
    CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
    if (multicast == nullptr) {
      multicast = new CMulticastMDUserApiImplBase(new CSelectReactor, this);
      m_pMulticastMDUserApi.store(multicast);
      if (m_bInitDone) multicast->Init();
    }
    return;
  }
  char udpLocation[UDP_MD_LOCATION_SIZE];
  std::lock_guard<std::mutex> guard(m_lockReceiver);
  if (m_pUdpMDUserApi == nullptr) m_pUdpMDUserApi = new CUdpMDUserApiImplBase(new CSelectReactor);
  if (CUdpMDUserApiImplBase::FormLocation(location, udpLocation, sizeof(udpLocation))) {
    m_pUdpMDUserApi->RegisterFront(udpLocation);
  }
  m_pUdpMDUserApi->RegQbncTcpUserApiImpl(this);
  // Fronts from a name server arrive after Init: such a receiver would
  // otherwise never run.
  if (m_bInitDone) m_pUdpMDUserApi->Init();
}

void CQuarnQbncUserApiImplBase::RegisterNameServer(char* location) {
  if (location == nullptr) return;
  RefuseUnknownChannel(location);
  CNsSessionFactory::RegisterNameServer(location);
}

void CQuarnQbncUserApiImplBase::RegisterLumoUserInfo(CQuarnQbncLumoUserInfoField* record) {
  if (record == nullptr) return;
  // BrokerID 11, UserID 16, LoginMode 1, each text terminated.
  char info[28];
  memset(info, 0, sizeof(info));
  memcpy(info, record->BrokerID, strnlen(record->BrokerID, 10));
  memcpy(info + 11, record->UserID, strnlen(record->UserID, 15));
  info[27] = record->LoginMode;
  CNsSessionFactory::RegisterLumoUserInfo(info, static_cast<int>(sizeof(info)));
}

void CQuarnQbncUserApiImplBase::RegisterSpi(CQuarnQbncUserSpi* spi) { m_pSpi.store(spi); }

void CQuarnQbncUserApiImplBase::RegisterChannel(int channel) { m_nChannel = channel; }

// Topics.

void CQuarnQbncUserApiImplBase::SubscribeTopic(unsigned short series, const char* name, CQuarnUserFlow*& flow,
                                               QUARN_TE_RESUME_TYPE resumeType) {
  if (resumeType < QUARN_RESUME_FROM_START || resumeType > QUARN_RESUME_FROM_NOW) {
    printf("Invalid resume type %d for series %d\n", static_cast<int>(resumeType), series);
    fflush(stdout);
    return;
  }
  if (flow == nullptr) flow = OpenCountingFlow(name, true);
  CreateSubscriber(series, flow, resumeType);
}

void CQuarnQbncUserApiImplBase::SubscribePrivateTopic(QUARN_TE_RESUME_TYPE resumeType) {
  SubscribeTopic(kPrivateSeries, "Private", m_pPrivateFlow, resumeType);
}

void CQuarnQbncUserApiImplBase::SubscribePublicTopic(QUARN_TE_RESUME_TYPE resumeType) {
  SubscribeTopic(kPublicSeries, "Public", m_pPublicFlow, resumeType);
}

void CQuarnQbncUserApiImplBase::CreateSubscriber(unsigned short series, CFlow* flow,
                                                 QUARN_TE_RESUME_TYPE resumeType) {
  // The map is read on the API thread too; changes take the request lock,
  // as do the readers.
  CLockGuard<CMutex> guard(m_lockRequest);
  auto found = m_mapSubscriber.find(series);
  if (found != m_mapSubscriber.end()) {
    found->second->SetResumeType(resumeType);
    return;
  }
  CQuarnQbncUserSubscriber* subscriber = new CQuarnQbncUserSubscriber(this, flow, series);
  subscriber->SetResumeType(resumeType);
  m_mapSubscriber[series] = subscriber;
}

CQuarnQbncUserSubscriber* CQuarnQbncUserApiImplBase::GetSubscriber(unsigned short series) {
  CLockGuard<CMutex> guard(m_lockRequest);
  auto found = m_mapSubscriber.find(series);
  return found != m_mapSubscriber.end() ? found->second : nullptr;
}

void CQuarnQbncUserApiImplBase::OnIntlRtnDissemination(CQBNCPackage* package, unsigned short) {
  CQBNDisseminationField record;
  CNamedFieldIterator it(package->Address(), package->Address() + package->Length(),
                         &CQBNDisseminationField::m_Describe);
  for (; !it.IsEnd(); it.Next()) {
    it.Retrieve(&record);
    CLockGuard<CMutex> guard(m_lockRequest);
    auto found = m_mapSubscriber.find(static_cast<unsigned short>(record.SequenceSeries));
    if (found == m_mapSubscriber.end()) continue;
    CFlow* flow = found->second->GetFlow();
    if (flow != nullptr) flow->Truncate(record.SequenceNo);
  }
}

bool CQuarnQbncUserApiImplBase::TakeTradingDay(const char* tradingDay) {
  // The day is its first eight characters, whatever follows them.
  char day[9];
  memset(day, 0, sizeof(day));
  memcpy(day, tradingDay, strnlen(tradingDay, 8));
  CLockGuard<CMutex> guard(m_lockRequest);
  if (strcmp(day, m_szTradingDay) == 0) return false;
  memcpy(m_szTradingDay, day, sizeof(day));
  unsigned short phase = static_cast<unsigned short>(CDate::DateToLong(m_szTradingDay));
  for (auto& entry : m_mapSubscriber) {
    if (entry.first != kDialogSeries && entry.first != kQuerySeries) entry.second->SetCommPhaseNo(phase);
  }
  m_pTradingDayFlow->SetCommPhaseNo(phase);
  return true;
}

void CQuarnQbncUserApiImplBase::FollowLoginResponse(CQBNCPackage* package) {
  // A chained response may carry the record in one package and the
  // information in another, or either in every package; a refusal in any
  // of them refuses the whole login.
  CQBNRspUserLoginField login;
  if (!m_LoginResponse.hasRecord && GetSingleRecordField<CQBNRspUserLoginField>(package, &login) > 0) {
    m_LoginResponse.hasRecord = true;
    m_LoginResponse.sessionID = login.SessionID;
    memcpy(m_LoginResponse.tradingDay, login.TradingDay, sizeof(login.TradingDay));
  }
  CQBNRspInfoField info;
  if (GetSingleRecordField<CQBNRspInfoField>(package, &info) > 0) {
    if (info.ErrorID == 0) {
      m_LoginResponse.accepted = true;
    } else {
      m_LoginResponse.refused = true;
    }
  }
  if (package->m_QBNCHeader.Chain != 'L') return;
  TLoginResponse response = m_LoginResponse;
  m_LoginResponse = TLoginResponse();
  if (!response.hasRecord || !response.accepted || response.refused) return;
  // A record without the information beside it has not given its day yet.
  TakeTradingDay(response.tradingDay);
  if (m_pUdpMDUserApi != nullptr) m_pUdpMDUserApi->ReqUdpUserLogin(static_cast<unsigned int>(response.sessionID));
}

// Request flows.

void CQuarnQbncUserApiImplBase::ReplaceFlow(CQuarnQbncUserDialogFlow*& flow, bool fresh) {
  // No notify thread: the request's own thread publishes it, or wakes
  // the reactor when that cannot (PublishQueued).
  CQuarnQbncUserDialogFlow* made = fresh ? new CQuarnQbncUserDialogFlow : nullptr;
  CLockGuard<CMutex> guard(m_lockRequest);
  delete flow;
  flow = made;
}

void CQuarnQbncUserApiImplBase::CreateDialogFlow() { ReplaceFlow(m_pDialogFlow, true); }

void CQuarnQbncUserApiImplBase::CreateQueryFlow() { ReplaceFlow(m_pQueryFlow, true); }

void CQuarnQbncUserApiImplBase::RemoveDialogFlow() { ReplaceFlow(m_pDialogFlow, false); }

void CQuarnQbncUserApiImplBase::RemoveQueryFlow() { ReplaceFlow(m_pQueryFlow, false); }

namespace {
int AppendPackage(CQuarnQbncUserDialogFlow* flow, CQBNCPackage* package) {
  if (package->MakePackage() < 0) return -1;
  if (flow->Append(package->Address(), package->Length()) < 0) return QUARN_REQUEST_FLOW_FULL;
  return 0;
}
}  // namespace

int CQuarnQbncUserApiImplBase::RequestToDialogFlow() {
  if (m_pDialogFlow == nullptr) return -1;
  return AppendPackage(m_pDialogFlow, &m_ReqPackage);
}

int CQuarnQbncUserApiImplBase::RequestToQueryFlow() {
  if (m_pQueryFlow == nullptr) return -1;
  auto found = m_mapSubscriber.find(kQuerySeries);
  if (found != m_mapSubscriber.end()) {
    int admitted = found->second->AddOneToFlow();
    if (admitted != 0) return admitted;
  }
  return AppendPackage(m_pQueryFlow, &m_ReqPackage);
}

CQBNCSession* CQuarnQbncUserApiImplBase::GetCurrentSession() {
  // Kept beside the id rather than looked up in the factory's map: the
  // factory removes the session from it under the request lock, in the
  // same disconnect handling that clears the id.
  if (m_nSessionID == 0) return nullptr;
  return m_pCurrentSession;
}

int CQuarnQbncUserApiImplBase::RequestDirectly() {
  // The caller holds the request lock, which the disconnect handling takes
  // before the session goes: the session found here outlives the send.
  CQBNCSession* session = GetCurrentSession();
  if (session == nullptr) return -1;
  session->SendRequestPackage(&m_ReqPackage);
  return 0;
}

void CQuarnQbncUserApiImplBase::PublishQueued() {
  CQBNCSession* session;
  {
    CLockGuard<CMutex> guard(m_lockRequest);
    session = TakeForPublishing();
  }
  if (session != nullptr) PublishTaken(session);
}

CQBNCSession* CQuarnQbncUserApiImplBase::TakeForPublishing() {
  CQBNCSession* session = GetCurrentSession();
  if (session != nullptr) m_nPublishers.fetch_add(1, std::memory_order_acq_rel);
  return session;
}

void CQuarnQbncUserApiImplBase::PublishTaken(CQBNCSession* session) {
  // The request lock is not held across the send: other threads keep
  // queueing meanwhile, and what they queue goes out with this batch.
  if (session->PublishIfIdle()) m_pReactor->Notify();
  m_nPublishers.fetch_sub(1, std::memory_order_acq_rel);
}

// Sessions.

CSession* CQuarnQbncUserApiImplBase::CreateSession(CChannel* channel, bool) {
  CQBNCSession* session = new CQBNCSession(m_pReactor, channel);
  session->SetHeartbeatTimeout(QBNC_SESSION_HEARTBEAT_TIMEOUT);
  CreateDialogFlow();
  m_pDialogRspFlow->Truncate(0);
  session->Publish(m_pDialogFlow, kDialogSeries, 0);
  CreateQueryFlow();
  m_pQueryRspFlow->Truncate(0);
  session->Publish(m_pQueryFlow, kQuerySeries, 0);
  {
    CLockGuard<CMutex> guard(m_lockRequest);
    for (auto& entry : m_mapSubscriber) session->RegisterSubscriber(entry.second);
  }
  session->RegisterPackageHandler(this);
  return session;
}

void CQuarnQbncUserApiImplBase::OnSessionConnected(CSession* session) {
  CQuarnQbncUserSubscriber* dialog = GetSubscriber(kDialogSeries);
  CQuarnQbncUserSubscriber* query = GetSubscriber(kQuerySeries);
  if (dialog != nullptr) dialog->CleanControl();
  if (query != nullptr) query->CleanControl();
  CNsSessionFactory::OnSessionConnected(session);
  {
    CLockGuard<CMutex> guard(m_lockRequest);
    m_nSessionID = session->GetSessionID();
    m_pCurrentSession = static_cast<CQBNCSession*>(session);
  }
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi != nullptr) spi->OnFrontConnected();
}

void CQuarnQbncUserApiImplBase::OnSessionDisconnected(CSession* session, int reason) {
  {
    CLockGuard<CMutex> guard(m_lockRequest);
    printf("CQuarnQbncUserApiImplBase::OnSessionDisconnected[%p][%5d][%5d]\n", static_cast<void*>(session),
           static_cast<int>(session->GetSessionID()), reason);
    fflush(stdout);
    CNsSessionFactory::OnSessionDisconnected(session, reason);
    m_nSessionID = 0;
    m_pCurrentSession = nullptr;
    delete m_pDialogFlow;
    m_pDialogFlow = nullptr;
    delete m_pQueryFlow;
    m_pQueryFlow = nullptr;
  }
  // No thread takes the session from here on; those that took it before
  // finish their publishing (a few non-blocking writes, with the end
  // points already gone) before it may be deleted.
  while (m_nPublishers.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  ResetMarketDataOnSessionLoss();
  m_LoginResponse = TLoginResponse();
  // On every loss, so that the receiver never logs in with a stale id.
  if (m_pUdpMDUserApi != nullptr) m_pUdpMDUserApi->forceSessionDisconnected();
  CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
  if (multicast != nullptr) multicast->NotifyGroupStatus(nullptr, nullptr);
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi != nullptr) spi->OnFrontDisconnected(reason);
}

void CQuarnQbncUserApiImplBase::OnSessionWarning(CSession*, int event, int param) {
  if (event != EVENT_HEARTBEAT_WARNING) return;
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi != nullptr) spi->OnHeartBeatWarning(param);
}

int CQuarnQbncUserApiImplBase::HandlePackage(CQBNCPackage* package, CQBNCSession* session) {
  switch (package->m_QBNCHeader.TransactionId) {
    case TID_RSP_USER_LOGIN: {
      // Followed before the drop below: the response's last package may
      // carry only its information, yet it ends the response.
      FollowLoginResponse(package);
      CQBNRspUserLoginField login;
      CQBNRspInfoField info;
      if (GetSingleRecordField<CQBNRspUserLoginField>(package, &login) <= 0) return 0;
      if (GetSingleRecordField<CQBNRspInfoField>(package, &info) <= 0) return 0;
      if (info.ErrorID == 0) TakeTradingDay(login.TradingDay);
      HandleResponse(package, 0);
      return 0;
    }
    case TID_MULTICAST_GROUP_INFO: {
      CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
      CQBNMulticastGroupInfoField group;
      if (multicast == nullptr || GetSingleRecordField<CQBNMulticastGroupInfoField>(package, &group) <= 0) return 0;
      multicast->NotifyGroupStatus(&group, session != nullptr ? session->GetChannel() : nullptr);
      return 0;
    }
    case TID_RTN_DEPTH_MARKET_DATA:
      HandleResponse(package, static_cast<unsigned short>(package->m_QBNCHeader.RequestId & 0xFFFF));
      return 0;
    default:
      HandleResponse(package, 0);
      return 0;
  }
}

}  // namespace ZVKGlobal
