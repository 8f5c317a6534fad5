// Complete depth records into plain depth records: the implied levels merged
// into the book, the scaled 64-bit prices turned into doubles.
#ifndef QBNC_USERAPI_QUARNDEPTHMARKETDATAMERGE_H
#define QBNC_USERAPI_QUARNDEPTHMARKETDATAMERGE_H

#include "QuarnQbncUserApiStruct.h"
#include "qbndata/QbnData.h"

namespace ZVKGlobal {

// out becomes a copy of in (copy rule) whose book levels 1 to 10 hold the
// book merged with the implied levels. BookDepth counts as 0 to 10 and
// ImpliedDepth as 0 to 2 whatever the record says; levels beyond BookDepth
// are not touched. Volumes that meet saturate at the 32-bit limits.
void MergeCmplDepthMarketData(CQBNCmplDepthMarketDataField* out, const CQBNCmplDepthMarketDataField* in);

// A scaled price as a double: p * DisplayFactor * SwitchFactor / 10000000,
// or DBL_MAX (no value) while either factor is 0.
double ConvertScaledPrice(long long price, double factor);
double PriceFactorOf(const CQBNCmplDepthMarketDataField* in);

// Fills out from in: texts, converted prices, copied volumes and doubles.
// Levels 6 to 10 are converted as far as BookDepth reaches and 0 beyond it.
void TransformCmplDepthMarketData(CQuarnQbncDepthMarketDataField* out, const CQBNCmplDepthMarketDataField* in);

}  // namespace ZVKGlobal

#endif
