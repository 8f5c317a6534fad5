// Depth and for-quote records that the UDP and multicast receivers read
// from text records.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "qbndata/QbnData.h"
#include "userapi/QuarnQbncUserApiImplBase.h"

namespace ZVKGlobal {

namespace {

// Values within this distance of zero count as zero.
const double kZero = 1e-9;

// A price the text left without value (or at zero) takes the cached one;
// a value it brings becomes the cached one.
void MergePrice(double& received, double& cached) {
  // DBL_MAX or zero means the text gave no value. With received DBL_MAX and cached 3500.0,
  // received becomes 3500.0; with received 3510.0, the cache becomes 3510.0.
  if (received == DBL_MAX || std::fabs(received) <= kZero) {
    received = std::fabs(cached) < kZero ? 0.0 : cached;
  } else {
    cached = received;
  }
}

// Avoids handing on a near-zero residue as a price.
double CachedPrice(double cached) { return std::fabs(cached) < kZero ? 0.0 : cached; }

}  // namespace

// Called under m_lockMarketData. It fills gaps in the received record from the instrument's cached
// record and writes back any of six prices the text brought. The first record of an instrument
// becomes the cache with series 0 and is left unchanged itself.
void CQuarnQbncUserApiImplBase::MergeTextDepthMarketData(CQBNDepthMarketDataField* received) {
  CLockGuard<CMutex> guard(m_lockMarketData);
  CQuarnTopicDepthMarketDataField* cached = m_DepthMarketDataStorage.Find(received->InstrumentID);
  if (cached == nullptr) {
    CQuarnTopicDepthMarketDataField record;
    CopyRecord(&record, received);
    record.SequenceSeries = 0;
    m_DepthMarketDataStorage.AppendData(record);
    return;
  }
  // The trading day always comes from the cache, even if the text carried one.
  memcpy(received->TradingDay, cached->TradingDay, sizeof(received->TradingDay));
  // Ids are taken from the cache only when the text left them empty.
  if (received->ExchangeID[0] == '\0') memcpy(received->ExchangeID, cached->ExchangeID, sizeof(received->ExchangeID));
  if (received->ExchangeInstID[0] == '\0') {
    memcpy(received->ExchangeInstID, cached->ExchangeInstID, sizeof(received->ExchangeInstID));
  }
  // These six prices are the only members written back to the cache here; every other cached
  // member stays as it was.
  MergePrice(received->PreSettlementPrice, cached->PreSettlementPrice);
  MergePrice(received->PreClosePrice, cached->PreClosePrice);
  MergePrice(received->UpperLimitPrice, cached->UpperLimitPrice);
  MergePrice(received->LowerLimitPrice, cached->LowerLimitPrice);
  MergePrice(received->PreDelta, cached->PreDelta);
  MergePrice(received->CurrDelta, cached->CurrDelta);
  // The text carries level 1 only: levels 2 to 5 come from the cache.
  received->BidPrice2 = CachedPrice(cached->BidPrice2);
  // Volumes are copied as they are; only prices are normalised.
  received->BidVolume2 = cached->BidVolume2;
  received->AskPrice2 = CachedPrice(cached->AskPrice2);
  received->AskVolume2 = cached->AskVolume2;
  received->BidPrice3 = CachedPrice(cached->BidPrice3);
  received->BidVolume3 = cached->BidVolume3;
  received->AskPrice3 = CachedPrice(cached->AskPrice3);
  received->AskVolume3 = cached->AskVolume3;
  received->BidPrice4 = CachedPrice(cached->BidPrice4);
  received->BidVolume4 = cached->BidVolume4;
  received->AskPrice4 = CachedPrice(cached->AskPrice4);
  received->AskVolume4 = cached->AskVolume4;
  received->BidPrice5 = CachedPrice(cached->BidPrice5);
  received->BidVolume5 = cached->BidVolume5;
  received->AskPrice5 = CachedPrice(cached->AskPrice5);
  received->AskVolume5 = cached->AskVolume5;
}

void CQuarnQbncUserApiImplBase::DeliverTextDepthMarketData(CQBNDepthMarketDataField* record) {
  // The byte copy below relies on both records having the same layout.
  static_assert(sizeof(CQuarnQbncDepthMarketDataField) == sizeof(CQBNDepthMarketDataField), "depth records differ");
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  // Without a registered spi the record is dropped.
  if (spi == nullptr) return;
  CQuarnQbncDepthMarketDataField delivered;
  // The callback gets its own copy, not the receiver's buffer.
  memcpy(&delivered, record, sizeof(delivered));
  spi->OnRtnDepthMarketData(&delivered);
}

void CQuarnQbncUserApiImplBase::DeliverTextForQuoteRsp(CQBNForQuoteRspField* record) {
  // As for depth records: the copy below relies on equal layouts.
  static_assert(sizeof(CQuarnQbncForQuoteRspField) == sizeof(CQBNForQuoteRspField), "for-quote records differ");
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi == nullptr) return;
  CQuarnQbncForQuoteRspField delivered;
  memcpy(&delivered, record, sizeof(delivered));
  spi->OnRtnForQuoteRsp(&delivered);
}

}  // namespace ZVKGlobal
