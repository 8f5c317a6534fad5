#include "userapi/QuarnDepthMarketDataMerge.h"

#include <cfloat>
#include <climits>
#include <cstring>

namespace ZVKGlobal {

namespace {

const int kLevels = 10;

int SaturatedAdd(int a, int b) {
  long long sum = static_cast<long long>(a) + b;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

struct TSide {
  long long price[kLevels];
  int volume[kLevels];
  bool isAsk;

  // An ask of 0 is an empty level, worse than any price.
  bool Before(long long x, long long y) const { return isAsk ? (x != 0 && x < y) : x > y; }

  // Probes positions lo..last as a binary search; the position found, or -1
  // with *insertAt where the price belongs.
  int Search(long long target, int lo, int last, int* insertAt) const {
    int hi = last;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (price[mid] == target) return mid;
      if (Before(price[mid], target))
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    *insertAt = lo;
    return -1;
  }

  // Entry (p, v) goes in at pos; pos..last-1 move one down, last drops out.
  void Insert(int pos, int last, long long p, int v) {
    for (int i = last; i > pos; i--) {
      price[i] = price[i - 1];
      volume[i] = volume[i - 1];
    }
    price[pos] = p;
    volume[pos] = v;
  }

  void Merge(int depth, int implied, long long p1, int v1, long long p2, int v2) {
    if (p1 == 0 || implied == 0 || depth <= 0) return;
    const int last = depth - 1;
    int pos = 0;
    bool insertFirst = false;
    int found = Search(p1, 0, last, &pos);
    if (found >= 0) {
      volume[found] = SaturatedAdd(volume[found], v1);
      pos = 0;
    } else {
      insertFirst = true;
    }
    // Worse than every level in use: nothing goes in, the second is not
    // looked at.
    if (pos >= depth) return;
    if (implied >= 2 && p2 != 0) {
      int pos2 = pos;
      int found2 = Search(p2, pos, last, &pos2);
      if (found2 >= 0) {
        volume[found2] = SaturatedAdd(volume[found2], v2);
      } else if (insertFirst && pos2 <= last - 1) {
        // Both go in, the second behind the first: shift from the back.
        Insert(pos2, last, p2, v2);
        Insert(pos, last, p1, v1);
        return;
      } else if (!insertFirst && pos2 <= last) {
        Insert(pos2, last, p2, v2);
        return;
      }
    }
    if (insertFirst) Insert(pos, last, p1, v1);
  }
};

#define QBNC_BOOK_LEVELS(X) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10)

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

template <size_t N, size_t M>
void CopyText(char (&target)[N], const char (&source)[M]) {
  static_assert(N == M, "texts of one capacity");
  size_t i = 0;
  for (; i + 1 < N && source[i] != '\0'; i++) target[i] = source[i];
  for (; i < N; i++) target[i] = '\0';
}

}  // namespace

void MergeCmplDepthMarketData(CQBNCmplDepthMarketDataField* out, const CQBNCmplDepthMarketDataField* in) {
  CQBNCmplDepthMarketDataField source;
  // in may be out itself.
  memcpy(&source, in, sizeof(source));
  memset(out, 0, sizeof(*out));
  CopyRecord(out, &source);

  TSide ask;
  TSide bid;
  ask.isAsk = true;
  bid.isAsk = false;
#define QBNC_TAKE_LEVEL(n)                       \
  ask.price[n - 1] = source.AskPrice##n;         \
  ask.volume[n - 1] = source.AskVolume##n;       \
  bid.price[n - 1] = source.BidPrice##n;         \
  bid.volume[n - 1] = source.BidVolume##n;
  QBNC_BOOK_LEVELS(QBNC_TAKE_LEVEL)
#undef QBNC_TAKE_LEVEL

  // Nothing outside the ten levels is ever addressed, whatever the front
  // says the depths are.
  int depth = Clamp(source.BookDepth, 0, kLevels);
  // Only 0 means no implied level: any other depth below 2 merges the
  // first one.
  int implied = source.ImpliedDepth;
  ask.Merge(depth, implied, source.ImplAskPrice1, source.ImplAskVolume1, source.ImplAskPrice2,
            source.ImplAskVolume2);
  bid.Merge(depth, implied, source.ImplBidPrice1, source.ImplBidVolume1, source.ImplBidPrice2,
            source.ImplBidVolume2);

#define QBNC_PUT_LEVEL(n)                     \
  out->AskPrice##n = ask.price[n - 1];        \
  out->AskVolume##n = ask.volume[n - 1];      \
  out->BidPrice##n = bid.price[n - 1];        \
  out->BidVolume##n = bid.volume[n - 1];
  QBNC_BOOK_LEVELS(QBNC_PUT_LEVEL)
#undef QBNC_PUT_LEVEL
}

double PriceFactorOf(const CQBNCmplDepthMarketDataField* in) {
  return in->DisplayFactor * in->SwitchFactor / 10000000;
}

double ConvertScaledPrice(long long price, double factor) {
  // Without factors there is no price yet; 0.0 would look like one.
  if (factor == 0.0) return DBL_MAX;
  // The magnitude in unsigned arithmetic: the most negative price has no
  // signed opposite.
  unsigned long long magnitude =
      price < 0 ? 0ULL - static_cast<unsigned long long>(price) : static_cast<unsigned long long>(price);
  double high = static_cast<double>(magnitude >> 32);
  double low = static_cast<double>(magnitude & 0xFFFFFFFFULL);
  double value = high * 65536.0 * 65536.0 + low;
  if (price < 0) value = -value;
  return value * factor;
}

void TransformCmplDepthMarketData(CQuarnQbncDepthMarketDataField* out, const CQBNCmplDepthMarketDataField* in) {
  memset(out, 0, sizeof(*out));
  const double g = PriceFactorOf(in);
  CopyText(out->TradingDay, in->TradingDay);
  CopyText(out->InstrumentID, in->InstrumentID);
  CopyText(out->ExchangeID, in->ExchangeID);
  CopyText(out->ExchangeInstID, in->ExchangeInstID);
  CopyText(out->UpdateTime, in->UpdateTime);
  CopyText(out->ActionDay, in->ActionDay);
#define QBNC_CONVERT(m) out->m = ConvertScaledPrice(in->m, g);
#define QBNC_COPY(m) out->m = in->m;
  QBNC_CONVERT(LastPrice)
  QBNC_CONVERT(PreSettlementPrice)
  QBNC_CONVERT(PreClosePrice)
  QBNC_CONVERT(OpenPrice)
  QBNC_CONVERT(HighestPrice)
  QBNC_CONVERT(LowestPrice)
  QBNC_CONVERT(ClosePrice)
  QBNC_CONVERT(SettlementPrice)
  QBNC_CONVERT(UpperLimitPrice)
  QBNC_CONVERT(LowerLimitPrice)
  QBNC_CONVERT(AveragePrice)
  QBNC_COPY(PreOpenInterest)
  QBNC_COPY(Turnover)
  QBNC_COPY(OpenInterest)
  QBNC_COPY(PreDelta)
  QBNC_COPY(CurrDelta)
  QBNC_COPY(Volume)
  QBNC_COPY(UpdateMillisec)
  QBNC_COPY(MDSequenceNum)
  QBNC_COPY(RptSeq)
  const int depth = Clamp(in->BookDepth, 0, kLevels);
  // Levels 1 to 5 always; the deeper ones as far as the book reaches, the
  // rest stay 0 from the clearing above.
#define QBNC_LEVEL(n)                              \
  if (n <= 5 || n <= depth) {                      \
    QBNC_CONVERT(BidPrice##n)                      \
    QBNC_COPY(BidVolume##n)                        \
    QBNC_CONVERT(AskPrice##n)                      \
    QBNC_COPY(AskVolume##n)                        \
  }
  QBNC_BOOK_LEVELS(QBNC_LEVEL)
#undef QBNC_LEVEL
#undef QBNC_CONVERT
#undef QBNC_COPY
}

}  // namespace ZVKGlobal
