#include "userapi/QuarnTopicMarketDataStorage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using ZVKGlobal::CQuarnTopicCmplDepthMarketDataField;
using ZVKGlobal::CQuarnTopicCmplDepthMarketDataStorage;
using ZVKGlobal::CQuarnTopicDepthMarketDataField;
using ZVKGlobal::CQuarnTopicDepthMarketDataStorage;

namespace {

CQuarnTopicDepthMarketDataField Depth(const char* instrument) {
  CQuarnTopicDepthMarketDataField record;
  snprintf(record.InstrumentID, sizeof(record.InstrumentID), "%s", instrument);
  return record;
}

// Bit-equal, so that NaN compares with itself.
bool SameBits(double a, double b) { return memcmp(&a, &b, sizeof(a)) == 0; }

TEST(QuarnTopicMarketDataStorage, DoublesNearZeroBecomeZeroAndOthersAreKept) {
  const struct {
    double in;
    double stored;
  } cases[] = {
      {5e-10, 0.0}, {-5e-10, 0.0}, {1e-9, 1e-9}, {-1e-9, -1e-9}, {DBL_MAX, DBL_MAX}, {NAN, NAN}, {3.25, 3.25},
  };
  for (const auto& c : cases) {
    CQuarnTopicDepthMarketDataStorage depth;
    CQuarnTopicDepthMarketDataField record = Depth("IF2409");
    record.LastPrice = c.in;
    record.BidPrice10 = c.in;
    CQuarnTopicDepthMarketDataField* stored = depth.AppendData(record);
    EXPECT_TRUE(SameBits(stored->LastPrice, c.stored)) << c.in;
    EXPECT_TRUE(SameBits(stored->BidPrice10, c.stored)) << c.in;

    // The complete record's doubles follow the rule; its scaled prices are
    // integers and stay as they are.
    CQuarnTopicCmplDepthMarketDataStorage cmpl;
    CQuarnTopicCmplDepthMarketDataField full;
    strcpy(full.InstrumentID, "IF2409");
    full.SwitchFactor = c.in;
    full.LastPrice = 1;
    full.IsResyncPending = 1;
    CQuarnTopicCmplDepthMarketDataField* kept = cmpl.AppendData(full);
    EXPECT_TRUE(SameBits(kept->SwitchFactor, c.stored)) << c.in;
    EXPECT_EQ(kept->LastPrice, 1);
    EXPECT_EQ(kept->IsResyncPending, 1);
  }
}

TEST(QuarnTopicMarketDataStorage, TextsAreCutToTheirCapacityAndTerminated) {
  CQuarnTopicDepthMarketDataStorage storage;
  CQuarnTopicDepthMarketDataField record;
  memset(record.InstrumentID, 'A', sizeof(record.InstrumentID));  // 31, no NUL
  memset(record.ExchangeID, 'X', sizeof(record.ExchangeID));
  CQuarnTopicDepthMarketDataField* stored = storage.AppendData(record);
  EXPECT_EQ(std::string(stored->InstrumentID), std::string(30, 'A'));
  EXPECT_EQ(std::string(stored->ExchangeID), std::string(8, 'X'));

  // The key is the first 30 characters, and no exchange.
  EXPECT_EQ(storage.Find((std::string(30, 'A') + "B").c_str()), stored);
  EXPECT_EQ(storage.FindOrCreate((std::string(30, 'A') + "C").c_str()), stored);
  EXPECT_EQ(storage.GetCount(), 1u);
}

TEST(QuarnTopicMarketDataStorage, OrdersBySeriesBeforeInstrument) {
  CQuarnTopicDepthMarketDataField a = Depth("A");
  CQuarnTopicDepthMarketDataField z = Depth("Z");
  a.SequenceSeries = 1;
  EXPECT_EQ(CQuarnTopicDepthMarketDataStorage::CompareFuncBySequenceSeriesInstrumentID(&a, &z), 1);
  EXPECT_EQ(CQuarnTopicDepthMarketDataStorage::CompareFuncBySequenceSeriesInstrumentID(&z, &a), -1);
  a.SequenceSeries = 0;
  // strcmp's magnitude never leaks out.
  EXPECT_EQ(CQuarnTopicDepthMarketDataStorage::CompareFuncBySequenceSeriesInstrumentID(&a, &z), -1);
  EXPECT_EQ(CQuarnTopicDepthMarketDataStorage::CompareFuncBySequenceSeriesInstrumentID(&a, &a), 0);

  CQuarnTopicDepthMarketDataStorage storage;
  z.SequenceSeries = 0;
  a.SequenceSeries = 1;
  storage.AppendData(a);
  storage.AppendData(z);
  CIndexNode* first = storage.GetIndex(0)->getSmallest();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(static_cast<CQuarnTopicDepthMarketDataField*>(first->pObject)->InstrumentID, "Z");
}

TEST(QuarnTopicMarketDataStorage, FindOrCreateMakesAZeroRecordOnce) {
  CQuarnTopicCmplDepthMarketDataStorage storage;
  CQuarnTopicCmplDepthMarketDataField* made = storage.FindOrCreate("AU2412");
  ASSERT_NE(made, nullptr);
  CQuarnTopicCmplDepthMarketDataField zero;
  strcpy(zero.InstrumentID, "AU2412");
  EXPECT_EQ(memcmp(made, &zero, sizeof(zero)), 0);
  EXPECT_EQ(storage.FindOrCreate("AU2412"), made);
  EXPECT_EQ(storage.Find("AU2413"), nullptr);
  EXPECT_EQ(storage.GetCount(), 1u);
}

TEST(QuarnTopicMarketDataStorage, ClearForgetsRecordsAndKeepsItsIndex) {
  CQuarnTopicDepthMarketDataStorage storage;
  storage.AppendData(Depth("IF2409"));
  storage.Clear();
  EXPECT_EQ(storage.Find("IF2409"), nullptr);
  EXPECT_EQ(storage.GetIndexCount(), 1);
  EXPECT_EQ(storage.GetCount(), 0u);
  CQuarnTopicDepthMarketDataField* again = storage.AppendData(Depth("IF2409"));
  EXPECT_EQ(storage.Find("IF2409"), again);
}

TEST(QuarnTopicMarketDataStorage, FindTakesSeriesZeroAndTheFirstOfAKey) {
  CQuarnTopicDepthMarketDataStorage storage;
  CQuarnTopicDepthMarketDataField other = Depth("IF2409");
  other.SequenceSeries = 1;
  storage.AppendData(other);
  EXPECT_EQ(storage.Find("IF2409"), nullptr);
  CQuarnTopicDepthMarketDataField* first = storage.AppendData(Depth("IF2409"));
  storage.AppendData(Depth("IF2409"));
  EXPECT_EQ(storage.Find("IF2409"), first);
  EXPECT_EQ(storage.FindOrCreate("IF2409"), first);
  EXPECT_EQ(storage.Find("IF240"), nullptr);
  EXPECT_EQ(storage.Find("IF24090"), nullptr);
  EXPECT_EQ(storage.Find(""), nullptr);
  EXPECT_EQ(storage.GetCount(), 3u);
}

TEST(QuarnTopicMarketDataStorage, RecordsKeepTheirAddressesAsTheStoreGrows) {
  CQuarnTopicDepthMarketDataStorage storage;
  std::vector<CQuarnTopicDepthMarketDataField*> first;
  char name[31];
  for (int i = 0; i < 10000; i++) {
    snprintf(name, sizeof(name), "I%05d", i);
    CQuarnTopicDepthMarketDataField* stored = storage.AppendData(Depth(name));
    if (i < 16) first.push_back(stored);
  }
  for (int i = 0; i < 16; i++) {
    snprintf(name, sizeof(name), "I%05d", i);
    EXPECT_EQ(storage.Find(name), first[i]);
    EXPECT_STREQ(first[i]->InstrumentID, name);
  }
  EXPECT_NE(storage.Find("I09999"), nullptr);
}

}  // namespace
