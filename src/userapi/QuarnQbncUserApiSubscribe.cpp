// Market-data subscriptions: sent at once on the current session from the
// calling thread, outside the request flows.
#include "qbndata/QbnCodec.h"
#include "qbndata/QbnData.h"
#include "userapi/MulticastMDUserApiImplBase.h"
#include "userapi/QuarnQbncUserApiImplBase.h"

namespace ZVKGlobal {

namespace {
const unsigned int TID_REQ_SUB_MARKET_DATA = 0x4401;
const unsigned int TID_REQ_UNSUB_MARKET_DATA = 0x4403;
const unsigned int TID_REQ_SUB_MARKET_DATA_BY_EXCHANGE = 0x4405;
const unsigned int TID_REQ_UNSUB_MARKET_DATA_BY_EXCHANGE = 0x4407;
const unsigned int TID_REQ_SUB_FOR_QUOTE_RSP = 0x4409;
const unsigned int TID_REQ_UNSUB_FOR_QUOTE_RSP = 0x440b;
// The notice NotifyMulticastChannelReady sends.
const unsigned int TID_NTF_MULTICAST_CHANNEL_READY = 0x3013;
}  // namespace

// If a package holds three records and count is 7, the package fills at records 4 and 7, so three
// packages go out: 1–3, 4–6 and 7. With a null list or count <= 0, one empty package is still
// sent. The result is that of the last send, or -1 once an earlier send fails; packages already
// sent stay sent.
template <typename TRecord, typename TPublic>
int CQuarnQbncUserApiImplBase::SendSubscription(unsigned int tid, TPublic* list, int count) {
  // m_ReqPackage is shared with every sender here and with NotifyMulticastChannelReady, so the
  // lock spans building and sending to keep their fields apart.
  CLockGuard<CMutex> guard(m_lockRequest);
  m_ReqPackage.PreparePackage(tid, 'L', QBNC_PACKAGE_VERSION);
  // Every record takes the same fixed-width field.
  const unsigned short streamSize = static_cast<unsigned short>(TQbnCodec<TRecord>::kStreamSize);
  for (int i = 0; list != nullptr && i < count; i++) {
    // Texts cut to their capacity less one and terminated.
    TRecord record;
    // The public record is turned into the internal record type before encoding.
    CopyRecord(&record, &list[i]);
    char* field = m_ReqPackage.AllocField(TRecord::FIELD_ID, streamSize);
    if (field == nullptr) {
      // Full: this package goes now, a fresh one takes the rest.
      if (RequestDirectly() != 0) return -1;
      m_ReqPackage.PreparePackage(tid, 'L', QBNC_PACKAGE_VERSION);
      field = m_ReqPackage.AllocField(TRecord::FIELD_ID, streamSize);
    }
    // Writes the record's stream form into the field just allocated.
    TQbnCodec<TRecord>::Encode(reinterpret_cast<const char*>(&record), field);
  }
  // Also sends the last, partly filled package.
  return RequestDirectly();
}

// The multicast receiver filters its stream by the subscriptions itself: it
// learns them first, outside the request lock, whether or not the request
// can be sent.
int CQuarnQbncUserApiImplBase::SubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count) {
  // The multicast receiver's own result is ignored; only the request's result is returned.
  CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
  if (multicast != nullptr) multicast->SubscribeMarketData(instruments, count);
  return SendSubscription<CQBNSpecificInstrumentField>(TID_REQ_SUB_MARKET_DATA, instruments, count);
}

int CQuarnQbncUserApiImplBase::UnSubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count) {
  CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
  if (multicast != nullptr) multicast->UnSubscribeMarketData(instruments, count);
  return SendSubscription<CQBNSpecificInstrumentField>(TID_REQ_UNSUB_MARKET_DATA, instruments, count);
}

// For-quote subscriptions go only to the server; the multicast receiver is not told.
int CQuarnQbncUserApiImplBase::SubscribeForQuoteRsp(CQuarnQbncSpecificInstrumentField* instruments, int count) {
  return SendSubscription<CQBNSpecificInstrumentField>(TID_REQ_SUB_FOR_QUOTE_RSP, instruments, count);
}

int CQuarnQbncUserApiImplBase::UnSubscribeForQuoteRsp(CQuarnQbncSpecificInstrumentField* instruments, int count) {
  return SendSubscription<CQBNSpecificInstrumentField>(TID_REQ_UNSUB_FOR_QUOTE_RSP, instruments, count);
}

// The same flow as for instruments, with exchange records.
int CQuarnQbncUserApiImplBase::SubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count) {
  CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
  if (multicast != nullptr) multicast->SubscribeMarketDataByExchange(exchanges, count);
  return SendSubscription<CQBNExchangeField>(TID_REQ_SUB_MARKET_DATA_BY_EXCHANGE, exchanges, count);
}

int CQuarnQbncUserApiImplBase::UnSubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count) {
  CMulticastMDUserApiImplBase* multicast = m_pMulticastMDUserApi.load();
  if (multicast != nullptr) multicast->UnSubscribeMarketDataByExchange(exchanges, count);
  return SendSubscription<CQBNExchangeField>(TID_REQ_UNSUB_MARKET_DATA_BY_EXCHANGE, exchanges, count);
}

void CQuarnQbncUserApiImplBase::NotifyMulticastChannelReady(CQBNMulticastGroupInfoField* groupInfo) {
  CLockGuard<CMutex> guard(m_lockRequest);
  m_ReqPackage.PreparePackage(TID_NTF_MULTICAST_CHANNEL_READY, 'L', QBNC_PACKAGE_VERSION);
  // Only one field, the group info, goes into the notice.
  m_ReqPackage.AddField(&CQBNMulticastGroupInfoField::m_Describe, groupInfo);
  // The send result is dropped; the caller gets nothing back.
  RequestDirectly();
}

}  // namespace ZVKGlobal
