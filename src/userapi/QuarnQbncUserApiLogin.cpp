// Login and client authentication: the content the library fills into the
// login itself, the resume point of every subscribed series, and the
// challenge and answer of the authentication.
#include <cstdio>
#include <cstring>

#include "network/Channel.h"
#include "qbndata/QbnData.h"
#include "userapi/AuthAnswer.h"
#include "userapi/EthernetMAC.h"
#include "userapi/QuarnQbncUserApiImplBase.h"

namespace ZVKGlobal {

namespace {
const unsigned int TID_REQ_USER_LOGIN = 0x3000;
const unsigned int TID_REQ_AUTHENTICATE = 0x3010;
const unsigned char kRequestChain = 'L';
const unsigned char kLastChain = 'L';

// The characters of text up to a NUL, at most limit of them, into a
// member of size bytes (limit below size), the rest of it zeroed.
void CopyText(char* member, size_t size, const char* text, size_t limit) {
  memset(member, 0, size);
  const void* end = memchr(text, '\0', limit);
  size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
  memcpy(member, text, length);
}

void SetText(char* member, size_t size, const char* text) { CopyText(member, size, text, strnlen(text, size - 1)); }
}  // namespace

int CQuarnQbncUserApiImplBase::ReqUserLogin(CQuarnQbncReqUserLoginField* record, int requestId) {
  static_assert(sizeof(CQuarnQbncReqUserLoginField) == sizeof(CQBNReqUserLoginField), "login records differ");
  m_lockRequest.Lock();
  CQBNReqUserLoginField login;
  memcpy(static_cast<void*>(&login), record, sizeof(login));
  CopyText(login.TradingDay, sizeof(login.TradingDay), m_szTradingDay, 8);
  SetText(login.InterfaceProductInfo, sizeof(login.InterfaceProductInfo), "QUARN User");
  memset(login.ClientIPAddress, 0, sizeof(login.ClientIPAddress));
  char mac[64];
  memset(mac, 0, sizeof(mac));
  // When no interface matches, the buffer stays zeroed: the address goes
  // out empty.
  GetEthernetMAC(mac);
  SetText(login.MacAddress, sizeof(login.MacAddress), mac);
  char protocol[sizeof(login.ProtocolInfo)];
  snprintf(protocol, sizeof(protocol), "QBNC %d", static_cast<int>(QBNC_PACKAGE_VERSION));
  SetText(login.ProtocolInfo, sizeof(login.ProtocolInfo), protocol);

  m_ReqPackage.PreparePackage(TID_REQ_USER_LOGIN, kRequestChain, QBNC_PACKAGE_VERSION);
  m_ReqPackage.m_QBNCHeader.RequestId = static_cast<unsigned int>(requestId);
  m_ReqPackage.AddField(&CQBNReqUserLoginField::m_Describe, &login);
  // Where every subscribed series resumes, in ascending series order.
  for (auto& entry : m_mapSubscriber) {
    CQuarnQbncUserSubscriber* subscriber = entry.second;
    CQBNDisseminationField resume;
    memset(static_cast<void*>(&resume), 0, sizeof(resume));
    resume.SequenceSeries = static_cast<short>(subscriber->GetSequenceSeries());
    switch (subscriber->GetResumeType()) {
      case QUARN_RESUME_FROM_START:
        resume.SequenceNo = 0;
        break;
      case QUARN_RESUME_FROM_NOW:
        resume.SequenceNo = -1;
        break;
      case QUARN_RESUME_FROM_RECEIVED:
      default:
        resume.SequenceNo = subscriber->GetReceivedCount();
        break;
    }
    m_ReqPackage.AddField(&CQBNDisseminationField::m_Describe, &resume);
  }
  int result = RequestDirectly();
  // The password stays in the caller's record only.
  memset(static_cast<void*>(&login), 0, sizeof(login));
  m_lockRequest.UnLock();
  return result;
}

// Called with m_lockRequest held, which keeps the current session alive.
int CQuarnQbncUserApiImplBase::GetEthernetMAC(char* mac) {
  CQBNCSession* session = GetCurrentSession();
  if (session == nullptr) return -1;
  CChannel* channel = session->GetChannel();
  if (channel == nullptr || !channel->IsConnected()) return -1;
  return GetEthernetMACOfSocket(channel->GetId(), mac);
}

int CQuarnQbncUserApiImplBase::ReqAuthenticate(CQuarnQbncReqAuthenticateField* record, int requestId) {
  m_lockRequest.Lock();
  m_ReqPackage.PreparePackage(TID_REQ_AUTHENTICATE, kRequestChain, QBNC_PACKAGE_VERSION);
  m_ReqPackage.m_QBNCHeader.RequestId = static_cast<unsigned int>(requestId);
  CQBNAuthenticationInfoField info;
  memset(static_cast<void*>(&info), 0, sizeof(info));
  CopyText(info.BrokerID, sizeof(info.BrokerID), record->BrokerID, sizeof(info.BrokerID) - 1);
  CopyText(info.UserID, sizeof(info.UserID), record->UserID, sizeof(info.UserID) - 1);
  CopyText(info.UserProductInfo, sizeof(info.UserProductInfo), record->UserProductInfo,
           sizeof(info.UserProductInfo) - 1);
  // The code is the key of the answer to the challenge; it is never sent.
  CopyText(m_szAuthCode, sizeof(m_szAuthCode), record->AuthCode, sizeof(m_szAuthCode) - 1);
  m_ReqPackage.AddField(&CQBNAuthenticationInfoField::m_Describe, &info);
  int result = RequestToDialogFlow();
  m_lockRequest.UnLock();
  if (result == 0) PublishQueued();
  return result;
}

void CQuarnQbncUserApiImplBase::OnRspAuthenticate(CQBNCPackage* package, unsigned short) {
  static_assert(sizeof(CQuarnQbncRspInfoField) == sizeof(CQBNRspInfoField), "response information differs");
  CQBNRspInfoField info;
  memset(static_cast<void*>(&info), 0, sizeof(info));
  CQuarnQbncRspInfoField rspInfo;
  CQuarnQbncRspInfoField* pRspInfo = nullptr;
  if (package->GetSingleField(&CQBNRspInfoField::m_Describe, &info) > 0) {
    memcpy(static_cast<void*>(&rspInfo), &info, sizeof(rspInfo));
    pRspInfo = &rspInfo;
  }
  int requestId = static_cast<int>(package->m_QBNCHeader.RequestId);
  bool lastPackage = package->m_QBNCHeader.Chain == kLastChain;
  bool seen = false;
  CNamedFieldIterator it(package->Address(), package->Address() + package->Length(),
                         &CQBNAuthenticationInfoField::m_Describe);
  while (!it.IsEnd()) {
    CQBNAuthenticationInfoField record;
    memset(static_cast<void*>(&record), 0, sizeof(record));
    it.Retrieve(&record);
    it.Next();
    seen = true;
    if (record.IsResult != 0) {
      // The front's final result: the only thing the application hears.
      CQuarnQbncRspAuthenticateField result;
      memset(static_cast<void*>(&result), 0, sizeof(result));
      memcpy(result.BrokerID, record.BrokerID, sizeof(result.BrokerID));
      memcpy(result.UserID, record.UserID, sizeof(result.UserID));
      memcpy(result.UserProductInfo, record.UserProductInfo, sizeof(result.UserProductInfo));
      CQuarnQbncUserSpi* spi = m_pSpi.load();
      if (spi != nullptr) spi->OnRspAuthenticate(&result, pRspInfo, requestId, lastPackage && it.IsEnd());
      continue;
    }
    // A challenge: answered with the latest code as a second request with
    // the same request id. The code is read under the lock that guards it.
    m_lockRequest.Lock();
    MakeAuthAnswer(m_szAuthCode, record.AuthInfo, record.AuthInfo);
    m_ReqPackage.PreparePackage(TID_REQ_AUTHENTICATE, kRequestChain, QBNC_PACKAGE_VERSION);
    m_ReqPackage.m_QBNCHeader.RequestId = package->m_QBNCHeader.RequestId;
    m_ReqPackage.AddField(&CQBNAuthenticationInfoField::m_Describe, &record);
    RequestToDialogFlow();
    m_lockRequest.UnLock();
  }
  if (!seen) {
    CQuarnQbncUserSpi* spi = m_pSpi.load();
    if (spi != nullptr) spi->OnRspAuthenticate(nullptr, pRspInfo, requestId, true);
  }
}

}  // namespace ZVKGlobal
