// Depth and for-quote records that the UDP and multicast receivers read
// from text records.
#include <cstring>

#include "qbndata/QbnData.h"
#include "userapi/QuarnQbncUserApiImplBase.h"

namespace ZVKGlobal {

void CQuarnQbncUserApiImplBase::MergeTextDepthMarketData(CQBNDepthMarketDataField*) {
  CLockGuard<CMutex> guard(m_lockMarketData);
}

void CQuarnQbncUserApiImplBase::DeliverTextDepthMarketData(CQBNDepthMarketDataField* record) {
  static_assert(sizeof(CQuarnQbncDepthMarketDataField) == sizeof(CQBNDepthMarketDataField), "depth records differ");
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi == nullptr) return;
  CQuarnQbncDepthMarketDataField delivered;
  memcpy(&delivered, record, sizeof(delivered));
  spi->OnRtnDepthMarketData(&delivered);
}

void CQuarnQbncUserApiImplBase::DeliverTextForQuoteRsp(CQBNForQuoteRspField* record) {
  static_assert(sizeof(CQuarnQbncForQuoteRspField) == sizeof(CQBNForQuoteRspField), "for-quote records differ");
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi == nullptr) return;
  CQuarnQbncForQuoteRspField delivered;
  memcpy(&delivered, record, sizeof(delivered));
  spi->OnRtnForQuoteRsp(&delivered);
}

}  // namespace ZVKGlobal
