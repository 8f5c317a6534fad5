#include "userapi/UdpMDUserApiImplBase.h"

#include <cstdio>
#include <cstring>

#include "QuarnQbncUserApi.h"
#include "network/Channel.h"
#include "network/ServiceName.h"
#include "qbndata/QbnData.h"
#include "userapi/QuarnQbncUserApiImplBase.h"
#include "utility/Logger.h"

namespace ZVKGlobal {

CUdpMDUserApiImplBase::CUdpMDUserApiImplBase(CSelectReactor* reactor)
    : CPTOPUdpSessionFactory(reactor, 1),
      m_pReactor(reactor),
      m_pTcpUserApi(nullptr),
      m_pSession(nullptr),
      m_nTcpSessionID(0),
      m_bUdpLogin(false),
      m_bStarted(false) {
  m_UserLoginPackage.ConstructAllocate(UDP_MD_PACKAGE_SIZE, 0);
  SetTimer(TIMER_UDP_LOGIN, UDP_LOGIN_INTERVAL_MS);
}

CUdpMDUserApiImplBase::~CUdpMDUserApiImplBase() {
  // The overridden session callbacks are this class's: stop while it stands.
  Stop();
  KillTimer(TIMER_UDP_LOGIN);
}

void CUdpMDUserApiImplBase::SetLoginInterval(int milliseconds) { SetTimer(TIMER_UDP_LOGIN, milliseconds); }

bool CUdpMDUserApiImplBase::FormLocation(const char* frontLocation, char* buffer, int size) {
  // The front has been parsed (and would have stopped the process) when it
  // was registered for TCP; here only its host and port are taken, so that
  // a proxy's user and password never reach the UDP location or a log.
  CServiceName front(frontLocation);
  if (!IsValidPort(front.GetServerPort()) || front.GetServerHost()[0] == '\0') {
    CLogger::GetInstance()->output(7, "UDP market data: front without host or port refused\n");
    return false;
  }
  int formed = snprintf(buffer, static_cast<size_t>(size), "udpp://%s:%d", front.GetServerHost(), front.GetServerPort());
  if (formed < 0 || formed >= size) {
    // A cut location would name another host.
    CLogger::GetInstance()->output(7, "UDP market data: front location refused, it does not fit %d bytes\n", size);
    return false;
  }
  return true;
}

void CUdpMDUserApiImplBase::RegisterFront(char* location) {
  if (location == nullptr) return;
  {
    // Name-server passes report the same fronts again.
    std::lock_guard<std::mutex> guard(m_lockFronts);
    if (!m_fronts.insert(location).second) return;
  }
  RegisterConnecter(location);
}

size_t CUdpMDUserApiImplBase::GetFrontCount() {
  std::lock_guard<std::mutex> guard(m_lockFronts);
  return m_fronts.size();
}

void CUdpMDUserApiImplBase::RegQbncTcpUserApiImpl(CQuarnQbncUserApiImplBase* api) { m_pTcpUserApi.store(api); }

void CUdpMDUserApiImplBase::Init() {
  if (m_bStarted.exchange(true)) return;
  m_pReactor->Create();
  Start();
}

int CUdpMDUserApiImplBase::Join() { return m_pReactor->Join() ? 1 : 0; }

void CUdpMDUserApiImplBase::Release() {
  CSelectReactor* reactor = m_pReactor;
  if (m_bStarted.load()) {
    reactor->Stop(0);
    reactor->Join();
  }
  delete this;
  delete reactor;
}

int CUdpMDUserApiImplBase::ReqUdpUserLogin(unsigned int tcpSessionID) {
  return PostEvent(EVENT_UDP_MD_REQ_LOGIN, tcpSessionID, nullptr) ? 0 : -1;
}

void CUdpMDUserApiImplBase::forceSessionDisconnected() { PostEvent(EVENT_UDP_MD_FORCE_DISCONNECT, 0, nullptr); }

int CUdpMDUserApiImplBase::HandleEvent(int eventId, unsigned int param, void* data) {
  switch (eventId) {
    case EVENT_UDP_MD_REQ_LOGIN:
      m_nTcpSessionID = param;
      // A new SessionID needs its own reply: until then the login repeats.
      m_bUdpLogin = false;
      if (m_pSession != nullptr) SendLogin();
      return 0;
    case EVENT_UDP_MD_FORCE_DISCONNECT:
      // Cleared with or without a UDP session, so the stale id is never
      // sent once a new session exists.
      m_nTcpSessionID = 0;
      if (m_pSession != nullptr) m_pSession->Disconnect(UDP_MD_TCP_SESSION_LOST);
      return 0;
    default:
      return CPTOPUdpSessionFactory::HandleEvent(eventId, param, data);
  }
}

void CUdpMDUserApiImplBase::SendLogin() {
  int length = m_UserLoginPackage.makeUserLogin(m_nTcpSessionID);
  if (length <= 0) return;
  // A failed write is not reported: the next tick tries again.
  m_pSession->GetChannel()->Write(length, m_UserLoginPackage.Address());
}

void CUdpMDUserApiImplBase::OnTimer(int timerId) {
  if (timerId != TIMER_UDP_LOGIN) return;
  if (!m_bUdpLogin && m_pSession != nullptr && m_nTcpSessionID != 0) SendLogin();
}

CPTOPUdpSession* CUdpMDUserApiImplBase::CreateSession(CChannel* channel, bool) {
  CUdpMDSession* session = new CUdpMDSession(m_pReactor, channel);
  session->RegisterPackageHandler(this);
  session->EnableHeartbeat(false);
  return session;
}

void CUdpMDUserApiImplBase::OnSessionConnected(CPTOPUdpSession* session) {
  CPTOPUdpSessionFactory::OnSessionConnected(session);
  m_pSession = session;
}

void CUdpMDUserApiImplBase::OnSessionDisconnected(CPTOPUdpSession* session, int reason) {
  CPTOPUdpSessionFactory::OnSessionDisconnected(session, reason);
  m_bUdpLogin = false;
  if (session == m_pSession) m_pSession = nullptr;
}

int CUdpMDUserApiImplBase::HandlePackage(CUdpMDPackage* package, CUdpMDSession*) {
  if (m_pTcpUserApi.load() == nullptr) return 0;
  switch (package->GetTID()) {
    case UDP_MD_TID_DEPTH_MARKET_DATA:
      OnIntlRtnDepthMarketData(package, 0);
      break;
    case UDP_MD_TID_RSP_USER_LOGIN:
      m_bUdpLogin = true;
      break;
    case UDP_MD_TID_FOR_QUOTE_RSP:
      OnIntlRtnForQuoteRsp(package);
      break;
    default:
      break;
  }
  return 0;
}

void CUdpMDUserApiImplBase::OnIntlRtnDepthMarketData(CUdpMDPackage* package, unsigned short) {
  CQuarnQbncUserApiImplBase* api = m_pTcpUserApi.load();
  if (api == nullptr) return;
  CQBNDepthMarketDataField record;
  memset(&record, 0, sizeof(record));
  unsigned int number = 0;
  if (package->getMarketData(number, &record) != 0) return;
  api->MergeTextDepthMarketData(&record);
  api->DeliverTextDepthMarketData(&record);
}

void CUdpMDUserApiImplBase::OnIntlRtnForQuoteRsp(CUdpMDPackage* package) {
  CQuarnQbncUserApiImplBase* api = m_pTcpUserApi.load();
  if (api == nullptr) return;
  CQBNForQuoteRspField record;
  memset(&record, 0, sizeof(record));
  if (package->getForQuoteRsp(&record) != 0) return;
  api->DeliverTextForQuoteRsp(&record);
}

}  // namespace ZVKGlobal
