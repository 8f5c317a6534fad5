/*
 * Tests two conversions of a complete depth record. The first merges up to two implied price
 * levels into the ten-level book. The second turns the record's scaled integer prices into
 * floating-point prices. The level helpers copy one side's ten levels in and out of TLevels, so
 * each merge case can build a book, set implied levels on one side, run MergeCmplDepthMarketData
 * and compare the result level by level. The transform tests build their input with Factored and
 * check price scaling, how deep the converted levels reach, extreme prices and zero factors.
 * Output buffers are often pre-filled with 0xAB, so any field left unwritten shows up as a
 * mismatch.
 */
#include "userapi/QuarnDepthMarketDataMerge.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <vector>

using ZVKGlobal::ConvertScaledPrice;
using ZVKGlobal::CQuarnQbncDepthMarketDataField;
using ZVKGlobal::MergeCmplDepthMarketData;
using ZVKGlobal::TransformCmplDepthMarketData;

namespace {

// One side of a book in level order, index 0 being level 1, with prices kept in the record's
// scaled integer form.
struct TLevels {
  long long price[10];
  int volume[10];
};

// The record has one named field per level rather than an array, so the macro pastes each level
// number into the field names; BidLevels does the same for the bid side.
TLevels AskLevels(const CQBNCmplDepthMarketDataField& r) {
  TLevels l;
#define QBNC_GET(n)                      \
  l.price[n - 1] = r.AskPrice##n;        \
  l.volume[n - 1] = r.AskVolume##n;
  QBNC_GET(1) QBNC_GET(2) QBNC_GET(3) QBNC_GET(4) QBNC_GET(5) QBNC_GET(6) QBNC_GET(7) QBNC_GET(8) QBNC_GET(9)
  QBNC_GET(10)
#undef QBNC_GET
  return l;
}

TLevels BidLevels(const CQBNCmplDepthMarketDataField& r) {
  TLevels l;
#define QBNC_GET(n)                      \
  l.price[n - 1] = r.BidPrice##n;        \
  l.volume[n - 1] = r.BidVolume##n;
  QBNC_GET(1) QBNC_GET(2) QBNC_GET(3) QBNC_GET(4) QBNC_GET(5) QBNC_GET(6) QBNC_GET(7) QBNC_GET(8) QBNC_GET(9)
  QBNC_GET(10)
#undef QBNC_GET
  return l;
}

// Writes the ten levels back into the ask fields; SetBids below is its bid-side twin.
void SetAsks(CQBNCmplDepthMarketDataField* r, const TLevels& l) {
#define QBNC_SET(n)                      \
  r->AskPrice##n = l.price[n - 1];       \
  r->AskVolume##n = l.volume[n - 1];
  QBNC_SET(1) QBNC_SET(2) QBNC_SET(3) QBNC_SET(4) QBNC_SET(5) QBNC_SET(6) QBNC_SET(7) QBNC_SET(8) QBNC_SET(9)
  QBNC_SET(10)
#undef QBNC_SET
}

void SetBids(CQBNCmplDepthMarketDataField* r, const TLevels& l) {
#define QBNC_SET(n)                      \
  r->BidPrice##n = l.price[n - 1];       \
  r->BidVolume##n = l.volume[n - 1];
  QBNC_SET(1) QBNC_SET(2) QBNC_SET(3) QBNC_SET(4) QBNC_SET(5) QBNC_SET(6) QBNC_SET(7) QBNC_SET(8) QBNC_SET(9)
  QBNC_SET(10)
#undef QBNC_SET
}

// One side of a book: the prices given, every level i with volume
// 10 * (i + 1), the deeper levels at 9000 + i so that a touch shows.
struct TMergeCase {
  const char* name;
  bool ask;
  std::vector<long long> book;
  int bookDepth;
  int impliedDepth;
  // First implied level, then the second as p2 and v2; a first price of 0 leaves the book
  // untouched even with ImpliedDepth 2, as the "no first implied price" case expects.
  long long p1;
  int v1;
  long long p2;
  int v2;
  // The merged levels from level 1; the levels behind stay as they were.
  std::vector<long long> prices;
  std::vector<int> volumes;
};

// For the book {100, 101, 102, 0, 0}, prices come out as 100, 101, 102, 0, 0, 9005 … 9009 and
// volumes as 10 … 100, so any shift of the tail breaks the untouched-level check.
TLevels BookOf(const TMergeCase& c) {
  TLevels l;
  for (int i = 0; i < 10; i++) {
    l.price[i] = i < static_cast<int>(c.book.size()) ? c.book[i] : 9000 + i;
    l.volume[i] = 10 * (i + 1);
  }
  return l;
}

TEST(QuarnDepthMarketDataMerge, MergesImpliedLevelsIntoTheBook) {
  // Asks ascend and bids descend, and zero prices count as empty levels that a new level goes in
  // front of. Example "both inserted": asks 100, 102, 104, 106, 108 with 101×5 and 103×6 become
  // 100, 101, 102, 103, 104 with volumes 10, 5, 20, 6, 30, pushing the two worst levels out of the
  // five-level book. The cases also show the limits: an ImpliedDepth of 0 merges nothing, a
  // negative one acts as 1 and one above 2 acts as 2; a BookDepth above 10 acts as 10, and a
  // negative one leaves the side alone.
  const TMergeCase cases[] = {
      {"implied at a level adds its volume", true, {100, 101, 102, 0, 0}, 5, 1, 101, 7, 0, 0,
       {100, 101, 102, 0, 0}, {10, 27, 30, 40, 50}},
      {"better than all goes first, the last level drops", true, {100, 101, 102, 0, 0}, 5, 1, 99, 4, 0, 0,
       {99, 100, 101, 102, 0}, {4, 10, 20, 30, 40}},
      {"goes before the empty levels", true, {100, 101, 102, 0, 0}, 5, 1, 103, 5, 0, 0,
       {100, 101, 102, 103, 0}, {10, 20, 30, 5, 40}},
      {"worse than all: nothing, the second not looked at", true, {100, 101, 102, 103, 104}, 5, 2, 105, 5, 99, 6,
       {100, 101, 102, 103, 104}, {10, 20, 30, 40, 50}},
      {"both inserted", true, {100, 102, 104, 106, 108}, 5, 2, 101, 5, 103, 6,
       {100, 101, 102, 103, 104}, {10, 5, 20, 6, 30}},
      {"the second would fall beyond the book", true, {100, 102, 104, 106, 108}, 5, 2, 107, 5, 109, 6,
       {100, 102, 104, 106, 107}, {10, 20, 30, 40, 5}},
      {"first found, second inserted", true, {100, 102, 104, 106, 108}, 5, 2, 102, 5, 103, 6,
       {100, 102, 103, 104, 106}, {10, 25, 6, 30, 40}},
      {"no implied depth", true, {100, 102, 104, 106, 108}, 5, 0, 101, 5, 103, 6,
       {100, 102, 104, 106, 108}, {10, 20, 30, 40, 50}},
      {"no first implied price", true, {100, 102, 104, 106, 108}, 5, 2, 0, 5, 103, 6,
       {100, 102, 104, 106, 108}, {10, 20, 30, 40, 50}},
      {"bid inserted in descending order", false, {500, 490, 480, 0, 0}, 5, 1, 485, 5, 0, 0,
       {500, 490, 485, 480, 0}, {10, 20, 5, 30, 40}},
      {"bid below the empty levels", false, {500, 490, 0, 0, 0}, 5, 1, -5, 5, 0, 0,
       {500, 490, 0, 0, 0}, {10, 20, 30, 40, 50}},
      {"bids both inserted", false, {500, 490, 480, 470, 460}, 5, 2, 495, 5, 485, 6,
       {500, 495, 490, 485, 480}, {10, 5, 20, 6, 30}},
      {"bid first found, second inserted", false, {500, 490, 480, 470, 460}, 5, 2, 490, 5, 475, 6,
       {500, 490, 480, 475, 470}, {10, 25, 30, 6, 40}},
      {"bid first inserted, second found", false, {500, 490, 480, 470, 460}, 5, 2, 495, 5, 480, 6,
       {500, 495, 490, 480, 470}, {10, 5, 20, 36, 40}},
      {"a negative ImpliedDepth merges the first level", true, {100, 102, 104, 106, 108}, 5, -1, 101, 5, 103, 6,
       {100, 101, 102, 104, 106}, {10, 5, 20, 30, 40}},
      {"the most negative ImpliedDepth too", false, {500, 490, 480, 470, 460}, 5, INT_MIN, 495, 5, 485, 6,
       {500, 495, 490, 480, 470}, {10, 5, 20, 30, 40}},
      {"only BookDepth levels take part", true, {100, 102, 104, 106, 108}, 3, 1, 101, 5, 0, 0,
       {100, 101, 102, 106, 108}, {10, 5, 20, 40, 50}},
      {"a BookDepth above 10 counts as 10", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 25, 1, 11, 5, 0, 0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {"the tenth level drops at full depth", true, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 10, 1, 1, 5, 0, 0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {5, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {"a negative BookDepth leaves the side", true, {100, 102}, -3, 1, 101, 5, 0, 0, {100, 102}, {10, 20}},
      {"an ImpliedDepth above 2 counts as 2", true, {100, 102, 104, 106, 108}, 5, 9, 101, 5, 103, 6,
       {100, 101, 102, 103, 104}, {10, 5, 20, 6, 30}},
      {"volumes saturate", true, {100, 102}, 2, 2, 100, INT_MAX, 102, INT_MIN, {100, 102}, {INT_MAX, INT_MIN}},
  };
  for (const TMergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CQBNCmplDepthMarketDataField in;
    memset(&in, 0, sizeof(in));
    strcpy(in.InstrumentID, "IF2409");
    in.BookDepth = c.bookDepth;
    in.ImpliedDepth = c.impliedDepth;
    TLevels book = BookOf(c);
    // BookOf cannot give these volumes, so they are set here. 10 + INT_MAX must stop at INT_MAX,
    // and −10 + INT_MIN must stop at INT_MIN.
    if (c.name == std::string("volumes saturate")) {
      book.volume[0] = 10;
      book.volume[1] = -10;
    }
    // The other side holds the same book and no implied levels: unchanged.
    if (c.ask) {
      // Both sides get the same book, so the side without implied levels can be checked against it
      // afterwards.
      SetAsks(&in, book);
      SetBids(&in, book);
      in.ImplAskPrice1 = c.p1;
      in.ImplAskVolume1 = c.v1;
      in.ImplAskPrice2 = c.p2;
      in.ImplAskVolume2 = c.v2;
    } else {
      SetBids(&in, book);
      SetAsks(&in, book);
      in.ImplBidPrice1 = c.p1;
      in.ImplBidVolume1 = c.v1;
      in.ImplBidPrice2 = c.p2;
      in.ImplBidVolume2 = c.v2;
    }
    // The copy lets the test prove afterwards that the merge only reads its input.
    CQBNCmplDepthMarketDataField before = in;
    CQBNCmplDepthMarketDataField out;
    // Garbage in the output shows up in any field the merge fails to write.
    memset(&out, 0xAB, sizeof(out));
    MergeCmplDepthMarketData(&out, &in);

    EXPECT_EQ(memcmp(&in, &before, sizeof(in)), 0) << "the input is not changed";
    TLevels merged = c.ask ? AskLevels(out) : BidLevels(out);
    TLevels other = c.ask ? BidLevels(out) : AskLevels(out);
    for (int i = 0; i < 10; i++) {
      SCOPED_TRACE(i + 1);
      if (i < static_cast<int>(c.prices.size())) {
        EXPECT_EQ(merged.price[i], c.prices[i]);
        EXPECT_EQ(merged.volume[i], c.volumes[i]);
      } else {
        EXPECT_EQ(merged.price[i], book.price[i]);
        EXPECT_EQ(merged.volume[i], book.volume[i]);
      }
      EXPECT_EQ(other.price[i], book.price[i]);
      EXPECT_EQ(other.volume[i], book.volume[i]);
    }
    // Everything but the book comes over as it was.
    EXPECT_STREQ(out.InstrumentID, "IF2409");
    EXPECT_EQ(out.BookDepth, c.bookDepth);
    EXPECT_EQ(out.ImpliedDepth, c.impliedDepth);
    // Only the first implied price is checked, as a sample of the implied fields being copied
    // through.
    EXPECT_EQ(c.ask ? out.ImplAskPrice1 : out.ImplBidPrice1, c.p1);
  }
}

TEST(QuarnDepthMarketDataMerge, MergeCopiesUnderTheCopyRule) {
  CQBNCmplDepthMarketDataField in;
  memset(&in, 0, sizeof(in));
  // The id fills its whole array with no terminator. The copy is expected to end it after 30
  // characters, to turn a turnover as small as 5e-10 into 0, and to pass DBL_MAX and 7 through
  // unchanged.
  memset(in.InstrumentID, 'A', sizeof(in.InstrumentID));
  in.Turnover = 5e-10;
  in.OpenInterest = DBL_MAX;
  in.LastPrice = 7;
  CQBNCmplDepthMarketDataField out;
  MergeCmplDepthMarketData(&out, &in);
  EXPECT_EQ(strlen(out.InstrumentID), 30u);
  EXPECT_EQ(out.Turnover, 0.0);
  EXPECT_EQ(out.OpenInterest, DBL_MAX);
  EXPECT_EQ(out.LastPrice, 7);
}

// A zeroed record with its text fields, both factors and BookDepth set, so each test only adds the
// prices it checks.
CQBNCmplDepthMarketDataField Factored(double display, double switching, int bookDepth) {
  CQBNCmplDepthMarketDataField in;
  memset(&in, 0, sizeof(in));
  strcpy(in.TradingDay, "20240902");
  strcpy(in.InstrumentID, "IF2409");
  strcpy(in.ExchangeID, "CFFEX");
  strcpy(in.UpdateTime, "09:30:00");
  in.DisplayFactor = display;
  in.SwitchFactor = switching;
  in.BookDepth = bookDepth;
  return in;
}

TEST(QuarnDepthMarketDataMerge, TransformConvertsScaledPrices) {
  // With display 0.5 and switch 200, every price is expected at 1e-5 of its scaled value: 250 →
  // 0.0025, −50 → −0.0005, and 4000 at level 10 → 0.04. Volumes, turnover, sequence number and
  // strings pass through as they were.
  CQBNCmplDepthMarketDataField in = Factored(0.5, 200, 10);
  in.LastPrice = 250;
  in.LowerLimitPrice = -50;
  in.AveragePrice = 1000;
  in.BidPrice1 = 250;
  in.BidVolume1 = 3;
  in.AskPrice10 = 4000;
  in.AskVolume10 = 9;
  in.Volume = 12;
  in.Turnover = 1.5;
  in.MDSequenceNum = 77;
  CQuarnQbncDepthMarketDataField out;
  TransformCmplDepthMarketData(&out, &in);
  EXPECT_DOUBLE_EQ(out.LastPrice, 0.0025);
  EXPECT_DOUBLE_EQ(out.LowerLimitPrice, -0.0005);
  EXPECT_DOUBLE_EQ(out.AveragePrice, 0.01);
  EXPECT_DOUBLE_EQ(out.BidPrice1, 0.0025);
  EXPECT_EQ(out.BidVolume1, 3);
  EXPECT_DOUBLE_EQ(out.AskPrice10, 0.04);
  EXPECT_EQ(out.AskVolume10, 9);
  EXPECT_EQ(out.Volume, 12);
  EXPECT_EQ(out.Turnover, 1.5);
  EXPECT_EQ(out.MDSequenceNum, 77);
  EXPECT_STREQ(out.InstrumentID, "IF2409");
  EXPECT_STREQ(out.ExchangeID, "CFFEX");
  EXPECT_STREQ(out.UpdateTime, "09:30:00");
}

TEST(QuarnDepthMarketDataMerge, TransformFillsTheDeepLevelsAsFarAsTheBookReaches) {
  const struct {
    int bookDepth;
    int lastConverted;
  } cases[] = {{10, 10}, {5, 5}, {7, 7}, {3, 5}, {0, 5}, {40, 10}, {-1, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bookDepth);
    CQBNCmplDepthMarketDataField in = Factored(1, 10000000, c.bookDepth);
    in.BidPrice5 = 5;
    in.BidPrice6 = 6;
    in.BidVolume7 = 7;
    in.AskPrice8 = 8;
    in.AskVolume10 = 10;
    CQuarnQbncDepthMarketDataField out;
    // Whatever the buffer held before does not show through.
    memset(&out, 0xAB, sizeof(out));
    TransformCmplDepthMarketData(&out, &in);
    EXPECT_EQ(out.BidPrice5, 5.0);
    EXPECT_EQ(out.BidPrice6, c.lastConverted >= 6 ? 6.0 : 0.0);
    EXPECT_EQ(out.BidVolume7, c.lastConverted >= 7 ? 7 : 0);
    EXPECT_EQ(out.AskPrice8, c.lastConverted >= 8 ? 8.0 : 0.0);
    EXPECT_EQ(out.AskVolume10, c.lastConverted >= 10 ? 10 : 0);
  }
}

TEST(QuarnDepthMarketDataMerge, ExtremePricesAndMissingFactors) {
  // The largest negative price converts without overflow.
  EXPECT_EQ(ConvertScaledPrice(LLONG_MIN, 1.0), -9223372036854775808.0);
  // The expected literal rounds to 2^63 as a double, so only the nearest double is required.
  EXPECT_EQ(ConvertScaledPrice(LLONG_MAX, 1.0), 9223372036854775807.0);
  // 2^53 + 1 has no exact double, so the conversion must round just as a direct cast does.
  EXPECT_EQ(ConvertScaledPrice((1LL << 53) + 1, 1.0), static_cast<double>((1LL << 53) + 1));

  // Unknown factors give the no-value mark, not a price of 0.
  for (double display : {0.0, 1.0}) {
    // One pass has display 0 with switch 100, the other display 1 with switch 0; in both, volumes
    // still copy, and level 6 stays 0 because BookDepth is 5.
    CQBNCmplDepthMarketDataField in = Factored(display, display == 0.0 ? 100 : 0.0, 5);
    in.LastPrice = 250;
    in.BidVolume1 = 4;
    CQuarnQbncDepthMarketDataField out;
    TransformCmplDepthMarketData(&out, &in);
    EXPECT_EQ(out.LastPrice, DBL_MAX);
    EXPECT_EQ(out.BidPrice1, DBL_MAX);
    EXPECT_EQ(out.BidVolume1, 4);
    EXPECT_EQ(out.BidPrice6, 0.0);
  }
}

}  // namespace
