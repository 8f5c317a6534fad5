/*
 * Tests the caches of depth market records. AppendData copies a record in under a copy rule:
 * doubles whose magnitude is below 1e-9 become +0.0, and each text is cut to one less than its
 * array and terminated. Find and FindOrCreate look records up by the first 30 characters of the
 * instrument id, and only among records of sequence series zero. Index 0 orders records by series,
 * then by id. Store merges a raw record from the front into the cached record of its key and keeps
 * the cache's own members. Records keep their addresses as the store grows.
 */
#include "userapi/QuarnTopicMarketDataStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Only InstrumentID is set, and snprintf cuts and terminates it. Every other member is as the
// default constructor leaves it.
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
    // A second price member is checked so that the rule is seen to cover more than LastPrice.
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
    // IsResyncPending is set here to show that AppendData copies the cache's own flag unchanged.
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
  // ExpectUnderTheRule shows that ExchangeID holds nine bytes, so eight characters survive the
  // cut.
  EXPECT_EQ(std::string(stored->ExchangeID), std::string(8, 'X'));

  // The key is the first 30 characters, and no exchange.
  EXPECT_EQ(storage.Find((std::string(30, 'A') + "B").c_str()), stored);
  // The 31st character is cut off before lookup, so FindOrCreate finds the existing record instead
  // of creating one.
  EXPECT_EQ(storage.FindOrCreate((std::string(30, 'A') + "C").c_str()), stored);
  EXPECT_EQ(storage.GetCount(), 1u);
}

TEST(QuarnTopicMarketDataStorage, OrdersBySeriesBeforeInstrument) {
  CQuarnTopicDepthMarketDataField a = Depth("A");
  CQuarnTopicDepthMarketDataField z = Depth("Z");
  a.SequenceSeries = 1;
  // Series is compared first: series 1 sorts after series 0 even though "A" precedes "Z". The
  // results are exactly 1, -1 and 0.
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
  // The smallest node of index 0 is the series-0 record "Z", ahead of the series-1 record "A" that
  // was appended first.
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
  // The created record is byte-equal to a default-constructed field with only the id set.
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
  // Clear drops the records but leaves the index in place, so the store can be appended to again.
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
  // A record of series 1 is stored but is not visible to Find.
  EXPECT_EQ(storage.Find("IF2409"), nullptr);
  CQuarnTopicDepthMarketDataField* first = storage.AppendData(Depth("IF2409"));
  storage.AppendData(Depth("IF2409"));
  // Among equal keys, Find returns the earliest appended record.
  EXPECT_EQ(storage.Find("IF2409"), first);
  EXPECT_EQ(storage.FindOrCreate("IF2409"), first);
  // Only a whole key matches. A shorter id, a longer id and the empty string all find nothing.
  EXPECT_EQ(storage.Find("IF240"), nullptr);
  EXPECT_EQ(storage.Find("IF24090"), nullptr);
  EXPECT_EQ(storage.Find(""), nullptr);
  EXPECT_EQ(storage.GetCount(), 3u);
}

TEST(QuarnTopicMarketDataStorage, RecordsKeepTheirAddressesAsTheStoreGrows) {
  CQuarnTopicDepthMarketDataStorage storage;
  std::vector<CQuarnTopicDepthMarketDataField*> first;
  char name[31];
  // The ids run from I00000 to I09999. The first 16 pointers are taken before the store grows and
  // must stay valid afterwards.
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

// A whole record from the front, stored as it came: every way of reading
// the cache sees it under the copy rule.
CQBNDepthMarketDataField Raw(const char* instrument, double lastPrice) {
  CQBNDepthMarketDataField record;
  memset(&record, 0, sizeof(record));
  memset(record.TradingDay, 'T', sizeof(record.TradingDay));  // no NUL
  memset(record.ExchangeID, 0, sizeof(record.ExchangeID));
  // The literal is nine bytes with its own terminator, so bytes 6 and 7 hold leftovers after the
  // first NUL that the copy rule must clear.
  memcpy(record.ExchangeID, "CFFEX\0ZZ", 9);  // leftovers behind the NUL
  snprintf(record.InstrumentID, sizeof(record.InstrumentID), "%s", instrument);
  record.LastPrice = lastPrice;
  // A tiny negative price is zeroed, and the NaN price is kept.
  record.AskPrice10 = -4e-10;
  record.BidPrice1 = NAN;
  record.Volume = 12;
  return record;
}

// Checks each effect of the copy rule. TradingDay's ninth byte becomes its terminator, bytes after
// ExchangeID's NUL are zeroed, the tiny double is +0.0, the NaN stays NaN and the integer Volume
// is untouched.
void ExpectUnderTheRule(const CQBNDepthMarketDataField& got, double lastPrice) {
  EXPECT_EQ(std::string(got.TradingDay), std::string(8, 'T'));
  EXPECT_EQ(got.TradingDay[8], '\0');
  EXPECT_STREQ(got.ExchangeID, "CFFEX");
  EXPECT_EQ(got.ExchangeID[6], '\0');
  EXPECT_EQ(got.ExchangeID[7], '\0');
  EXPECT_TRUE(SameBits(got.LastPrice, lastPrice)) << got.LastPrice;
  EXPECT_TRUE(SameBits(got.AskPrice10, 0.0));
  EXPECT_TRUE(std::isnan(got.BidPrice1));
  EXPECT_EQ(got.Volume, 12);
}

TEST(QuarnTopicMarketDataStorage, AStoredRecordIsReadUnderTheCopyRuleWhicheverWay) {
  const char* const ways[] = {"Find", "FindOrCreate", "GetRecord", "index", "copy", "second store"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    CQuarnTopicDepthMarketDataStorage storage;
    // An earlier record keeps the stored one from being alone, so GetRecord(1) picks it and the
    // count is 2.
    storage.FindOrCreate("IF2410");
    CQuarnTopicDepthMarketDataField* stored = storage.Store(Raw("IF2409", 5e-10));
    double expected = 0.0;
    if (std::string(way) == "second store") {
      // Storing the same key again returns the same pointer and replaces LastPrice.
      EXPECT_EQ(storage.Store(Raw("IF2409", 7.5)), stored);
      expected = 7.5;
    }
    // The key is cut at once: the hash and the index read it.
    EXPECT_STREQ(stored->InstrumentID, "IF2409");
    EXPECT_EQ(storage.GetCount(), 2u);
    CQuarnTopicDepthMarketDataField got;
    std::string w = way;
    if (w == "Find" || w == "second store") {
      got = *storage.Find("IF2409");
    } else if (w == "FindOrCreate") {
      got = *storage.FindOrCreate("IF2409");
    } else if (w == "GetRecord") {
      got = storage.GetRecord(1);
    } else if (w == "index") {
      // Raw records have series 0, as does this search key, so the index finds the stored record.
      CQuarnTopicDepthMarketDataField key = Depth("IF2409");
      CIndexNode* node = storage.GetIndex(0)->searchFirstEqual(&key);
      ASSERT_NE(node, nullptr);
      got = *static_cast<CQuarnTopicDepthMarketDataField*>(node->pObject);
    } else {
      got = *stored;  // the copy applies the rule itself
    }
    ExpectUnderTheRule(got, expected);
    if (w != "copy") {
      // In place, where callers read it through their pointer.
      ExpectUnderTheRule(*stored, expected);
      // In every way but the copy, the record in place must already be under the rule, with
      // nothing left pending.
      EXPECT_EQ(storage.GetPendingCount(), 0u);
    }
  }
}

TEST(QuarnTopicMarketDataStorage, AStoreKeepsTheCacheRecordsOwnMembers) {
  CQuarnTopicCmplDepthMarketDataStorage storage;
  CQuarnTopicCmplDepthMarketDataField* made = storage.FindOrCreate("AU2412");
  // These are the cache's own members. Store must leave them as they are.
  made->IsResyncPending = 1;
  made->ResyncAnswersAwaited = 2;
  CQBNCmplDepthMarketDataField record;
  memset(&record, 0, sizeof(record));
  memset(record.InstrumentID, 'A', sizeof(record.InstrumentID));  // 31, no NUL: cut to 30
  // Seven bytes are copied, including the terminator, so the A's behind it are leftovers. The key
  // stays "AU2412" and Store reaches the record made above.
  memcpy(record.InstrumentID, "AU2412", 7);
  record.Turnover = 3e-10;
  record.LastPrice = 35000000;
  EXPECT_EQ(storage.Store(record), made);
  CQuarnTopicCmplDepthMarketDataField* found = storage.Find("AU2412");
  ASSERT_EQ(found, made);
  EXPECT_EQ(found->IsResyncPending, 1);
  EXPECT_EQ(found->ResyncAnswersAwaited, 2);
  // Turnover of 3e-10 is zeroed, while the scaled integer LastPrice is kept.
  EXPECT_EQ(found->SequenceSeries, 0);
  EXPECT_TRUE(SameBits(found->Turnover, 0.0));
  EXPECT_EQ(found->LastPrice, 35000000);
  // An id of 31 characters is stored as its first 30, as the key.
  memset(record.InstrumentID, 'B', sizeof(record.InstrumentID));
  CQuarnTopicCmplDepthMarketDataField* cut = storage.Store(record);
  EXPECT_EQ(std::string(cut->InstrumentID), std::string(30, 'B'));
  EXPECT_EQ(storage.Find(std::string(30, 'B').c_str()), cut);
  EXPECT_EQ(storage.GetCount(), 2u);
  // Clear forgets what was owed with the records.
  storage.Clear();
  EXPECT_EQ(storage.GetPendingCount(), 0u);
  EXPECT_EQ(storage.Find("AU2412"), nullptr);
}

// The key built from a record's id a word at a time and the key of the
// same text agree, whatever the id's length and leftovers.
TEST(QuarnTopicMarketDataStorage, KeysOfIdsAndOfTextsAgree) {
  // Lengths run from 0 to 31. At 31 no terminator fits and the key is the first 30 characters.
  for (size_t length = 0; length <= 31; length++) {
    char id[31];
    memset(id, 'x', sizeof(id));
    for (size_t i = 0; i < length && i < sizeof(id); i++) id[i] = static_cast<char>('a' + i % 26);
    // Lengths below 31 get a terminator, and the 'x' bytes behind it remain as leftovers that
    // neither key may read.
    if (length < sizeof(id)) id[length] = '\0';
    std::string text(id, std::min(length, static_cast<size_t>(30)));
    ZVKGlobal::TQuarnInstrumentKey fromId = ZVKGlobal::TQuarnInstrumentKey::OfId(id);
    ZVKGlobal::TQuarnInstrumentKey fromText = ZVKGlobal::TQuarnInstrumentKey::OfText(text.c_str());
    EXPECT_EQ(memcmp(fromId.words, fromText.words, sizeof(fromId.words)), 0) << length;
    EXPECT_EQ(fromId.hash, fromText.hash) << length;
    CQuarnTopicDepthMarketDataStorage storage;
    CQBNDepthMarketDataField record;
    memset(&record, 0, sizeof(record));
    memcpy(record.InstrumentID, id, sizeof(id));
    CQuarnTopicDepthMarketDataField* stored = storage.Store(record);
    EXPECT_EQ(std::string(stored->InstrumentID), text);
    EXPECT_EQ(storage.Find(text.c_str()), stored) << length;
    // Find also takes a key built beforehand and reaches the same record as the text.
    EXPECT_EQ(storage.Find(fromId), stored) << length;
  }
}

}  // namespace
