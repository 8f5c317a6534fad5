// Depth delivery of the user API object: the handlers of whole depth and
// complete-depth records, conflation on the API thread's timer 9999, and
// the re-subscription that ends a resynchronisation.
#include <cstring>

#include "qbndata/QbnCodec.h"
#include "qbndata/QbnData.h"
#include "userapi/QuarnQbncUserApiImpl.h"

namespace ZVKGlobal {

namespace {
const unsigned int TID_REQ_SUB_MARKET_DATA = 0x4401;
// param: the period in milliseconds, or 0 to remove the timer.
const int EVENT_MARKET_DATA_TIMER = 0x2020;
const int EVENT_MARKET_DATA_FLUSH = 0x2021;
}  // namespace

void CQuarnQbncUserApiImpl::SetMarketDataTime(int interval) {
  m_bMarketDataTime = true;
  // The timer table belongs to the API thread: the change is made there.
  PostEvent(EVENT_MARKET_DATA_TIMER, static_cast<unsigned int>(interval > 0 ? interval : 1), nullptr);
}

void CQuarnQbncUserApiImpl::UnSetMarketDataTime() {
  m_bMarketDataTime = false;
  PostEvent(EVENT_MARKET_DATA_TIMER, 0, nullptr);
}

int CQuarnQbncUserApiImpl::HandleEvent(int eventId, unsigned int param, void* data) {
  switch (eventId) {
    case EVENT_MARKET_DATA_TIMER:
      if (param == 0)
        KillTimer(TIMER_MARKET_DATA);
      else
        SetTimer(TIMER_MARKET_DATA, static_cast<int>(param));
      return 0;
    case EVENT_MARKET_DATA_FLUSH:
      OnTimer(TIMER_MARKET_DATA);
      return 0;
    default:
      return CQuarnQbncUserApiImplBase::HandleEvent(eventId, param, data);
  }
}

void CQuarnQbncUserApiImpl::TriggerMarketDataTimer() { SendEvent(EVENT_MARKET_DATA_FLUSH, 0, nullptr); }

void CQuarnQbncUserApiImpl::OnTimer(int timerId) {
  if (timerId == TIMER_MARKET_DATA) SendMarketData();
  CQuarnQbncUserApiImplBase::OnTimer(timerId);
}

void CQuarnQbncUserApiImpl::SendMarketData() {
  if (m_pSpi.load() == nullptr || !m_bMarketDataTime.load()) return;
  CLockGuard<CMutex> guard(m_lockConflation);
  for (auto& entry : m_mapDepthMarketData) {
    CInterQBNDepthMarketDataField& record = entry.second;
    if (!record.IsUpdated) continue;
    CQuarnQbncUserSpi* spi = m_pSpi.load();
    if (spi != nullptr) {
      spi->OnRtnDepthMarketData(
          reinterpret_cast<CQuarnQbncDepthMarketDataField*>(static_cast<CQBNDepthMarketDataField*>(&record)));
    }
    record.IsUpdated = 0;
  }
  for (auto& entry : m_mapCmplDepthMarketData) {
    CInterQBNCmplDepthMarketDataField& record = entry.second;
    if (!record.IsUpdated) continue;
    DeliverCmpl(&record, m_nChannel.load());
    record.IsUpdated = 0;
  }
}

void CQuarnQbncUserApiImpl::OnRtnDepthMarketData(CQBNCPackage* package, unsigned short series) {
  // Only this thread handles packages, and a callback starts no other.
  CQBNDepthMarketDataField& record = m_DepthRecord;
  for (CRecordFieldIterator<CQBNDepthMarketDataField> it(package->Address(), package->GetTail());
       !it.IsEnd(); it.Next()) {
    it.Retrieve(&record);
    CQuarnQbncUserApiImplBase::OnRtnDepthMarketData(&record, series);
    CQuarnQbncUserSpi* spi = m_pSpi.load();
    if (spi != nullptr && !m_bMarketDataTime.load()) {
      // As decoded: the immediate path does not normalise.
      spi->OnRtnDepthMarketData(reinterpret_cast<CQuarnQbncDepthMarketDataField*>(&record));
    } else {
      UpsertConflated(&record);
    }
  }
}

void CQuarnQbncUserApiImpl::OnRtnCmplDepthMarketData(CQBNCPackage* package, unsigned short series) {
  CQBNCmplDepthMarketDataField record;
  memset(&record, 0, sizeof(record));
  for (CRecordFieldIterator<CQBNCmplDepthMarketDataField> it(package->Address(), package->GetTail());
       !it.IsEnd(); it.Next()) {
    it.Retrieve(&record);
    CQuarnQbncUserApiImplBase::OnRtnCmplDepthMarketData(&record, series);
    if (m_pSpi.load() != nullptr && !m_bMarketDataTime.load()) {
      // Whole records received at once are always delivered converted.
      DeliverCmpl(&record, QBNC_CHANNEL_DEPTH);
    } else {
      UpsertConflated(&record);
    }
  }
}

bool CQuarnQbncUserApiImpl::ResubscribeResyncing(const CQuarnQbncSpecificInstrumentField& instrument) {
  char instrumentId[31];
  memset(instrumentId, 0, sizeof(instrumentId));
  memcpy(instrumentId, instrument.InstrumentID, strnlen(instrument.InstrumentID, 30));
  CQBNSpecificInstrumentField resubscribe;
  if (!TakeResyncAnswer(instrumentId, &resubscribe)) return false;
  // Queued with the dialog requests. Without a flow there is no session,
  // and the loss of the last one has cleared the mark already.
  int queued;
  {
    CLockGuard<CMutex> guard(m_lockRequest);
    m_ReqPackage.PreparePackage(TID_REQ_SUB_MARKET_DATA, 'L', QBNC_PACKAGE_VERSION);
    m_ReqPackage.AddField(&CQBNSpecificInstrumentField::m_Describe, &resubscribe);
    queued = RequestToDialogFlow();
  }
  if (queued == 0) PublishQueued();
  return true;
}

}  // namespace ZVKGlobal
