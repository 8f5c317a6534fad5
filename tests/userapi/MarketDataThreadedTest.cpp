// Depth market data from the test front through a real API object: whole
// and incremental records into the caches and to the callbacks, the
// sequence check with its resynchronisation cycle, conflation, and what a
// lost session leaves behind.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "qbndata/QbnData.h"
#include "support/ApiFixture.h"
#include "userapi/QuarnQbncUserApiImpl.h"

using ZVKGlobal::CQuarnQbncCmplDepthMarketDataField;
using ZVKGlobal::CQuarnQbncDepthMarketDataField;
using ZVKGlobal::CQuarnQbncRspInfoField;
using ZVKGlobal::CQuarnQbncSpecificInstrumentField;
using ZVKGlobal::CQuarnQbncUserApiImpl;

namespace {

const unsigned kRtnDepth = 0xF101;
const unsigned kIntlDepth = 0xF103;
const unsigned kRtnCmpl = 0xF105;
const unsigned kIntlCmpl = 0xF106;
const unsigned kReqSub = 0x4401;
const unsigned kReqUnSub = 0x4403;
const unsigned kRspUnSub = 0x4404;

// Records what the depth callbacks receive, then tells the waiters.
class CDepthSpi : public CRecordingSpi {
 public:
  void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* record) override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_depth.push_back(*record);
    }
    Record(std::string("depth ") + record->InstrumentID);
  }
  void OnRtnDepthMarketData(CQuarnQbncCmplDepthMarketDataField* record) override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_cmpl.push_back(*record);
    }
    Record(std::string("cmpl ") + record->InstrumentID);
  }
  void OnRspUnSubMarketData(CQuarnQbncSpecificInstrumentField* record, CQuarnQbncRspInfoField*, int,
                            bool) override {
    Record(std::string("unsub ") + (record != nullptr ? record->InstrumentID : "null"));
  }
  void OnRspError(CQuarnQbncRspInfoField*, int requestId, bool) override {
    Record("marker " + std::to_string(requestId));
  }

  std::vector<CQuarnQbncDepthMarketDataField> Depth() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_depth;
  }
  std::vector<CQuarnQbncCmplDepthMarketDataField> Cmpl() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cmpl;
  }
  void ClearRecords() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_depth.clear();
    m_cmpl.clear();
    Clear();
  }

 private:
  std::mutex m_lock;
  std::vector<CQuarnQbncDepthMarketDataField> m_depth;
  std::vector<CQuarnQbncCmplDepthMarketDataField> m_cmpl;
};

template <class T>
std::string FieldOf(const T& record) {
  return front::RecordField(T::m_Describe, &record);
}

template <class T>
T Zero() {
  T record;
  memset(&record, 0, sizeof(record));
  return record;
}

CQBNMarketDataUpdateTimeCmplField CmplHeader(const char* instrument, int sequence) {
  auto header = Zero<CQBNMarketDataUpdateTimeCmplField>();
  strcpy(header.InstrumentID, instrument);
  strcpy(header.UpdateTime, "09:30:01");
  header.MDSequenceNum = sequence;
  return header;
}

CQBNCmplDepthMarketDataField Cmpl(const char* instrument, int sequence) {
  auto record = Zero<CQBNCmplDepthMarketDataField>();
  strcpy(record.InstrumentID, instrument);
  strcpy(record.ExchangeID, "CFFEX");
  record.DisplayFactor = 1;
  record.SwitchFactor = 10000000;
  record.BookDepth = 5;
  record.LastPrice = 3500;
  record.MDSequenceNum = sequence;
  return record;
}

CQBNDepthMarketDataField Depth(const char* instrument, double lastPrice) {
  auto record = Zero<CQBNDepthMarketDataField>();
  strcpy(record.InstrumentID, instrument);
  record.LastPrice = lastPrice;
  return record;
}

// An incremental complete-depth update numbered sequence, whose last price
// is lastPrice.
std::string CmplUpdate(const char* instrument, int sequence, long long lastPrice) {
  auto match = Zero<CQBNMarketDataLastMatchCmplField>();
  match.LastPrice = lastPrice;
  match.Volume = sequence;
  return FieldOf(CmplHeader(instrument, sequence)) + FieldOf(match);
}

// The front's packages of one TID and their specific-instrument records.
struct TSent {
  unsigned requestId;
  uint16_t series;
  CQBNSpecificInstrumentField instrument;
};

class MarketDataThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pApi = static_cast<CQuarnQbncUserApiImpl*>(m_fixture.Create(&m_spi));
    int accepted = m_fixture.front.Accepted();
    m_pApi->Init();
    ASSERT_TRUE(m_spi.WaitFor("OnFrontConnected"));
    ASSERT_TRUE(m_fixture.front.WaitForAccepted(accepted + 1));
  }

  void Send(unsigned tid, const std::string& body, unsigned requestId = 0) {
    front::TPackage package;
    package.series = 0;
    package.tid = tid;
    package.requestId = requestId;
    package.body = body;
    ASSERT_TRUE(m_fixture.front.SendPackage(package));
  }

  // An error response behind everything sent before, and the wait for it:
  // every package before it has been handled.
  void Drain() {
    int id = ++m_nMarker;
    Send(0x0001, std::string(), static_cast<unsigned>(id));
    ASSERT_TRUE(m_spi.WaitFor("marker " + std::to_string(id))) << id;
  }
  // Everything the API object sent before now has reached the front: a
  // subscription sent from here goes behind it on the same connection.
  void SyncFront() {
    auto sync = Zero<CQuarnQbncSpecificInstrumentField>();
    std::string name = "SYNC" + std::to_string(++m_nSync);
    strcpy(sync.InstrumentID, name.c_str());
    ASSERT_EQ(m_pApi->SubscribeMarketData(&sync, 1), 0);
    ASSERT_TRUE(WaitSent(kReqSub, name));
  }

  std::vector<TSent> Sent(unsigned tid, const std::string& instrument = std::string()) {
    std::vector<TSent> sent;
    for (const front::TPackage& package : m_fixture.front.Packages()) {
      if (package.tid != tid || package.body.size() < 4) continue;
      TSent one;
      one.requestId = package.requestId;
      one.series = package.series;
      one.instrument = Zero<CQBNSpecificInstrumentField>();
      CQBNSpecificInstrumentField::m_Describe.StreamToStruct(reinterpret_cast<char*>(&one.instrument),
                                                            package.body.data() + 4,
                                                            static_cast<int>(package.body.size() - 4));
      if (instrument.empty() || instrument == one.instrument.InstrumentID) sent.push_back(one);
    }
    return sent;
  }
  bool WaitSent(unsigned tid, const std::string& instrument, size_t count = 1) {
    for (;;) {
      // Counted before the look, so a package that arrives in between is
      // not taken as already seen.
      size_t have = m_fixture.front.Packages().size();
      if (Sent(tid, instrument).size() >= count) return true;
      if (!m_fixture.front.WaitForPackages(have + 1)) return false;
    }
  }

  // The unsubscribe answer the front gives for an instrument.
  void AnswerUnsubscribe(const char* instrument) {
    auto record = Zero<CQBNSpecificInstrumentField>();
    strcpy(record.InstrumentID, instrument);
    auto info = Zero<CQBNRspInfoField>();
    Send(kRspUnSub, FieldOf(info) + FieldOf(record));
  }

  CDepthSpi m_spi;
  CApiFixture m_fixture;
  CQuarnQbncUserApiImpl* m_pApi = nullptr;
  int m_nMarker = 0;
  int m_nSync = 0;
};

TEST_F(MarketDataThreaded, ComplexUpdatesFollowTheSequenceAndResynchronise) {
  m_pApi->RegisterChannel(1000);
  Send(kRtnCmpl, FieldOf(Cmpl("IF2409", 10)));
  ASSERT_TRUE(m_spi.WaitFor("depth IF2409"));  // whole records: always converted
  EXPECT_DOUBLE_EQ(m_spi.Depth().back().LastPrice, 3500.0);

  // s + 1 is applied; s and below are dropped.
  Send(kIntlCmpl, CmplUpdate("IF2409", 11, 3501));
  Send(kIntlCmpl, CmplUpdate("IF2409", 11, 3600));
  Send(kIntlCmpl, CmplUpdate("IF2409", 9, 3600));
  Drain();
  ASSERT_EQ(m_spi.Cmpl().size(), 1u);
  EXPECT_EQ(m_spi.Cmpl()[0].MDSequenceNum, 11);
  EXPECT_EQ(m_spi.Cmpl()[0].LastPrice, 3501);
  EXPECT_STREQ(m_spi.Cmpl()[0].ExchangeID, "CFFEX");

  // A gap: dropped, one unsubscribe with request id 0; nothing more while
  // the resynchronisation is pending.
  Send(kIntlCmpl, CmplUpdate("IF2409", 13, 3700));
  Send(kIntlCmpl, CmplUpdate("IF2409", 14, 3700));
  Send(kIntlCmpl, CmplUpdate("IF2409", 16, 3700));
  Drain();
  SyncFront();
  std::vector<TSent> unsub = Sent(kReqUnSub);
  ASSERT_EQ(unsub.size(), 1u);
  EXPECT_EQ(unsub[0].requestId, 0u);
  EXPECT_STREQ(unsub[0].instrument.InstrumentID, "IF2409");
  EXPECT_STREQ(unsub[0].instrument.ExchangeID, "CFFEX");
  EXPECT_EQ(m_spi.Cmpl().size(), 1u);

  // The answer to the engine's unsubscribe becomes a subscription through
  // the dialog flow, and the application hears nothing of it.
  AnswerUnsubscribe("IF2409");
  ASSERT_TRUE(WaitSent(kReqSub, "IF2409"));
  std::vector<TSent> sub = Sent(kReqSub, "IF2409");
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0].requestId, 0u);
  EXPECT_EQ(sub[0].series, 1);
  EXPECT_STREQ(sub[0].instrument.ExchangeID, "CFFEX");

  // The application's own unsubscribe, still during the resynchronisation,
  // is answered to the application.
  auto own = Zero<CQuarnQbncSpecificInstrumentField>();
  strcpy(own.InstrumentID, "IF2409");
  ASSERT_EQ(m_pApi->UnSubscribeMarketData(&own, 1), 0);
  AnswerUnsubscribe("IF2409");
  ASSERT_TRUE(m_spi.WaitFor("unsub IF2409"));
  Drain();
  EXPECT_EQ(m_spi.Count("unsub IF2409"), 1u);
  EXPECT_EQ(Sent(kReqSub, "IF2409").size(), 1u);

  // A whole record re-bases and ends the resynchronisation.
  Send(kRtnCmpl, FieldOf(Cmpl("IF2409", 20)));
  Send(kIntlCmpl, CmplUpdate("IF2409", 21, 3800));
  ASSERT_TRUE(m_spi.WaitFor("cmpl IF2409", 2));
  EXPECT_EQ(m_spi.Cmpl().back().MDSequenceNum, 21);
  EXPECT_EQ(m_spi.Cmpl().back().LastPrice, 3800);

  // The re-base ended the mark: the next gap unsubscribes again, behind
  // the engine's first unsubscribe and the application's own.
  Send(kIntlCmpl, CmplUpdate("IF2409", 23, 3900));
  Drain();
  SyncFront();
  EXPECT_EQ(Sent(kReqUnSub, "IF2409").size(), 3u);
  EXPECT_EQ(m_spi.Cmpl().size(), 2u);
}

TEST_F(MarketDataThreaded, TheLargestSequenceNumberHasNoNext) {
  m_pApi->RegisterChannel(1000);
  Send(kRtnCmpl, FieldOf(Cmpl("IF2409", INT_MAX)));
  Send(kIntlCmpl, CmplUpdate("IF2409", INT_MAX, 1));
  Send(kIntlCmpl, CmplUpdate("IF2409", INT_MIN, 1));
  Drain();
  SyncFront();
  EXPECT_TRUE(m_spi.Cmpl().empty());
  EXPECT_TRUE(Sent(kReqUnSub).empty());
}

TEST_F(MarketDataThreaded, ResubscribesWithoutACallbackObject) {
  Send(kRtnCmpl, FieldOf(Cmpl("AU2412", 1)));
  Send(kIntlCmpl, CmplUpdate("AU2412", 5, 1));
  ASSERT_TRUE(WaitSent(kReqUnSub, "AU2412"));
  m_pApi->RegisterSpi(nullptr);
  AnswerUnsubscribe("AU2412");
  ASSERT_TRUE(WaitSent(kReqSub, "AU2412"));
  m_pApi->RegisterSpi(&m_spi);
  Drain();
  EXPECT_EQ(m_spi.Count("unsub AU2412"), 0u);
}

TEST_F(MarketDataThreaded, ALostSessionKeepsTheNumberingAndEndsResynchronisation) {
  m_pApi->RegisterChannel(1000);
  Send(kRtnCmpl, FieldOf(Cmpl("KE2409", 30)));
  Send(kRtnCmpl, FieldOf(Cmpl("AU2412", 40)));
  Send(kRtnCmpl, FieldOf(Cmpl("CU2501", 100)));
  Send(kRtnCmpl, FieldOf(Cmpl("IF2409", 100)));
  Send(kRtnDepth, FieldOf(Depth("ZN2501", 480.5)));
  Send(kIntlCmpl, CmplUpdate("IF2409", 105, 1));
  ASSERT_TRUE(WaitSent(kReqUnSub, "IF2409"));
  // A conflated record of the old session is never delivered.
  m_pApi->SetMarketDataTime(3600000);
  Send(kRtnDepth, FieldOf(Depth("NI2501", 70000)));
  Drain();

  m_fixture.front.Close();
  ASSERT_TRUE(m_spi.WaitFor("OnFrontConnected", 2));
  ASSERT_TRUE(m_fixture.front.WaitForAccepted(2));
  m_pApi->UnSetMarketDataTime();
  m_spi.ClearRecords();

  // Two updates of KE were missed while the session was down: a gap,
  // dropped, with one unsubscribe.
  Send(kIntlCmpl, CmplUpdate("KE2409", 33, 3300));
  Send(kIntlCmpl, CmplUpdate("KE2409", 34, 3400));
  // The next of the previous session's number carries on.
  Send(kIntlCmpl, CmplUpdate("AU2412", 41, 4100));
  // A numbering that restarted lower is old until a whole record comes.
  Send(kIntlCmpl, CmplUpdate("CU2501", 1, 1));
  Send(kIntlCmpl, CmplUpdate("CU2501", 2, 2));
  // Pending when the session went: no mark is left, the next gap
  // unsubscribes again.
  Send(kIntlCmpl, CmplUpdate("IF2409", 107, 1));
  Drain();
  SyncFront();
  std::vector<TSent> gap = Sent(kReqUnSub, "KE2409");
  ASSERT_EQ(gap.size(), 1u);
  EXPECT_STREQ(gap[0].instrument.ExchangeID, "CFFEX");
  EXPECT_EQ(Sent(kReqUnSub, "IF2409").size(), 2u);
  EXPECT_TRUE(Sent(kReqUnSub, "CU2501").empty());
  std::vector<CQuarnQbncCmplDepthMarketDataField> applied = m_spi.Cmpl();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_STREQ(applied[0].InstrumentID, "AU2412");
  EXPECT_EQ(applied[0].MDSequenceNum, 41);
  EXPECT_EQ(applied[0].LastPrice, 4100);
  // The complete record survived: its other members are still there.
  EXPECT_STREQ(applied[0].ExchangeID, "CFFEX");

  // A whole record re-bases the restarted numbering.
  Send(kRtnCmpl, FieldOf(Cmpl("CU2501", 1)));
  Send(kIntlCmpl, CmplUpdate("CU2501", 2, 3600));
  ASSERT_TRUE(m_spi.WaitFor("cmpl CU2501"));
  EXPECT_EQ(m_spi.Cmpl().back().MDSequenceNum, 2);
  EXPECT_EQ(m_spi.Cmpl().back().LastPrice, 3600);

  // The depth cache is empty: an update starts from zero.
  auto header = Zero<CQBNMarketDataUpdateTimeField>();
  strcpy(header.InstrumentID, "ZN2501");
  Send(kIntlDepth, FieldOf(header));
  ASSERT_TRUE(m_spi.WaitFor("depth ZN2501"));
  EXPECT_EQ(m_spi.Depth().back().LastPrice, 0.0);

  m_pApi->SetMarketDataTime(3600000);
  m_pApi->TriggerMarketDataTimer();
  Drain();
  EXPECT_EQ(m_spi.Count("depth NI2501"), 0u);
}

TEST_F(MarketDataThreaded, DepthUpdatesApplyTheirPiecesOntoTheCachedRecord) {
  auto header = Zero<CQBNMarketDataUpdateTimeField>();
  strcpy(header.InstrumentID, "IF2409");
  strcpy(header.UpdateTime, "09:30:02");
  header.UpdateMillisec = 500;
  strcpy(header.ActionDay, "20240902");
  auto match = Zero<CQBNMarketDataLastMatchField>();
  match.LastPrice = 3500.2;
  match.Volume = 7;
  match.Turnover = 1e6;
  match.OpenInterest = 42;
  auto ten = Zero<CQBNMarketData10Field>();
  ten.AskPrice10 = 100.5;
  ten.AskVolume10 = 3;
  ten.BidPrice10 = 99.5;
  ten.BidVolume10 = 4;
  auto best = Zero<CQBNMarketDataBestPriceField>();
  best.BidPrice1 = 3500;
  best.AskPrice1 = 3501;
  auto bestAgain = best;
  bestAgain.BidPrice1 = 1e-10;
  bestAgain.BidVolume1 = 9;
  auto base = Zero<CQBNMarketDataBaseField>();
  strcpy(base.TradingDay, "20240902");
  base.PreClosePrice = 3400;
  auto shortBase = base;
  shortBase.PreClosePrice = 1;  // its tail is cut off below

  Send(kIntlDepth, FieldOf(header) + FieldOf(match) + FieldOf(ten) + front::Field(0x7777, "junk") +
                       FieldOf(best) + FieldOf(bestAgain) + FieldOf(base));
  ASSERT_TRUE(m_spi.WaitFor("depth IF2409"));
  CQuarnQbncDepthMarketDataField got = m_spi.Depth().back();
  EXPECT_STREQ(got.UpdateTime, "09:30:02");
  EXPECT_EQ(got.UpdateMillisec, 500);
  EXPECT_STREQ(got.ActionDay, "20240902");
  EXPECT_EQ(got.LastPrice, 3500.2);
  EXPECT_EQ(got.Volume, 7);
  EXPECT_EQ(got.Turnover, 1e6);
  EXPECT_EQ(got.OpenInterest, 42);
  EXPECT_EQ(got.AskPrice10, 100.5);
  EXPECT_EQ(got.AskVolume10, 3);
  EXPECT_EQ(got.BidPrice10, 99.5);
  EXPECT_EQ(got.BidVolume10, 4);
  // The later piece wins, near-zero prices are 0.
  EXPECT_EQ(got.BidPrice1, 0.0);
  EXPECT_EQ(got.BidVolume1, 9);
  EXPECT_EQ(got.AskPrice1, 3501);
  EXPECT_EQ(got.PreClosePrice, 3400);
  // Nothing no piece set.
  EXPECT_EQ(got.HighestPrice, 0.0);
  EXPECT_EQ(got.BidPrice2, 0.0);
  EXPECT_STREQ(got.ExchangeID, "");

  // A piece shorter than its record is skipped, not zero-padded over the
  // cached values.
  std::string cut = FieldOf(shortBase).substr(4);
  cut.resize(cut.size() - 4);
  Send(kIntlDepth, FieldOf(header) + front::Field(CQBNMarketDataBaseField::FIELD_ID, cut));
  ASSERT_TRUE(m_spi.WaitFor("depth IF2409", 2));
  EXPECT_EQ(m_spi.Depth().back().PreClosePrice, 3400);
  EXPECT_EQ(m_spi.Depth().back().LastPrice, 3500.2);

  // Without its header the update is dropped.
  Send(kIntlDepth, FieldOf(match));
  Drain();
  EXPECT_EQ(m_spi.Count("depth IF2409"), 2u);
}

// A whole record goes to the callback as decoded, and whatever reads it
// back from the cache later (here the incremental updates, which deliver
// the cached record) finds it under the copy rule.
TEST_F(MarketDataThreaded, AWholeRecordIsReadBackFromTheCacheUnderTheCopyRule) {
  auto depth = Depth("IF2409", 5e-10);
  memcpy(depth.ExchangeID, "CFFEXABCD", sizeof(depth.ExchangeID));  // no NUL
  depth.AskPrice1 = -3e-10;
  depth.BidPrice1 = 3500.5;
  Send(kRtnDepth, FieldOf(depth));
  ASSERT_TRUE(m_spi.WaitFor("depth IF2409"));
  CQuarnQbncDepthMarketDataField asDecoded = m_spi.Depth().back();
  EXPECT_EQ(asDecoded.LastPrice, 5e-10);
  EXPECT_EQ(memcmp(asDecoded.ExchangeID, "CFFEXABCD", sizeof(asDecoded.ExchangeID)), 0);

  auto header = Zero<CQBNMarketDataUpdateTimeField>();
  strcpy(header.InstrumentID, "IF2409");
  strcpy(header.UpdateTime, "09:30:03");
  Send(kIntlDepth, FieldOf(header));
  ASSERT_TRUE(m_spi.WaitFor("depth IF2409", 2));
  CQuarnQbncDepthMarketDataField cached = m_spi.Depth().back();
  EXPECT_EQ(cached.LastPrice, 0.0);
  EXPECT_EQ(cached.AskPrice1, 0.0);
  EXPECT_EQ(cached.BidPrice1, 3500.5);
  EXPECT_STREQ(cached.ExchangeID, "CFFEXABC");
  EXPECT_STREQ(cached.UpdateTime, "09:30:03");

  m_pApi->RegisterChannel(1000);
  auto cmpl = Cmpl("AU2412", 10);
  cmpl.Turnover = 4e-10;
  cmpl.PreDelta = -2e-10;
  memcpy(cmpl.ExchangeID, "SHFEWXYZQ", sizeof(cmpl.ExchangeID));
  Send(kRtnCmpl, FieldOf(cmpl));
  ASSERT_TRUE(m_spi.WaitFor("depth AU2412"));
  Send(kIntlCmpl, CmplUpdate("AU2412", 11, 3600));
  ASSERT_TRUE(m_spi.WaitFor("cmpl AU2412"));
  CQuarnQbncCmplDepthMarketDataField got = m_spi.Cmpl().back();
  EXPECT_EQ(got.Turnover, 0.0);
  EXPECT_EQ(got.PreDelta, 0.0);
  EXPECT_STREQ(got.ExchangeID, "SHFEWXYZ");
  EXPECT_EQ(got.LastPrice, 3600);
  EXPECT_EQ(got.SwitchFactor, 10000000);
}

TEST_F(MarketDataThreaded, ComplexUpdateWithoutHeaderChangesNothing) {
  m_pApi->RegisterChannel(1000);
  Send(kRtnCmpl, FieldOf(Cmpl("IF2409", 10)));
  auto exchange = Zero<CQBNMarketDataExchangeField>();
  strcpy(exchange.ExchangeID, "SHFE");
  testing::internal::CaptureStdout();
  Send(kIntlCmpl, FieldOf(exchange));
  Drain();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("InstrumentID and MDSequenceNum not find\n"), std::string::npos);
  Send(kIntlCmpl, CmplUpdate("IF2409", 11, 5));
  ASSERT_TRUE(m_spi.WaitFor("cmpl IF2409"));
  // The record went on from the whole one: nothing of the headless update.
  EXPECT_STREQ(m_spi.Cmpl().back().ExchangeID, "CFFEX");
  EXPECT_EQ(m_spi.Cmpl().back().LastPrice, 5);
  EXPECT_EQ(m_spi.Cmpl().size(), 1u);
}

TEST_F(MarketDataThreaded, ChannelModeDecidesHowComplexUpdatesArrive) {
  auto implied = Zero<CQBNMarketDataImplAsk1Field>();
  implied.ImplAskPrice1 = 3499;
  implied.ImplAskVolume1 = 2;
  auto factor = Zero<CQBNMarketDataFactorField>();
  factor.DisplayFactor = 1;
  factor.SwitchFactor = 10000000;
  factor.BookDepth = 5;
  factor.ImpliedDepth = 1;
  auto ask = Zero<CQBNMarketDataBestAskPriceField>();
  ask.AskPrice1 = 3500;
  ask.AskVolume1 = 1;

  // 0: merged and converted.
  Send(kIntlCmpl, FieldOf(CmplHeader("IF2409", 1)) + FieldOf(factor) + FieldOf(ask) + FieldOf(implied));
  ASSERT_TRUE(m_spi.WaitFor("depth IF2409"));
  EXPECT_EQ(m_spi.Depth().back().AskPrice1, 3499.0);
  EXPECT_EQ(m_spi.Depth().back().AskPrice2, 3500.0);
  // 7: none, while the cache takes the update.
  m_pApi->RegisterChannel(7);
  auto match = Zero<CQBNMarketDataLastMatchCmplField>();
  match.LastPrice = 3600;
  Send(kIntlCmpl, FieldOf(CmplHeader("IF2409", 2)) + FieldOf(match));
  Drain();
  EXPECT_EQ(m_spi.Count("depth IF2409") + m_spi.Count("cmpl IF2409"), 1u);
  // 1000: the cached complete record itself, unmerged.
  m_pApi->RegisterChannel(1000);
  Send(kIntlCmpl, FieldOf(CmplHeader("IF2409", 3)));
  ASSERT_TRUE(m_spi.WaitFor("cmpl IF2409"));
  CQuarnQbncCmplDepthMarketDataField got = m_spi.Cmpl().back();
  EXPECT_EQ(got.AskPrice1, 3500);
  EXPECT_EQ(got.ImplAskPrice1, 3499);
  EXPECT_EQ(got.LastPrice, 3600);
}

TEST_F(MarketDataThreaded, ConflationFlushesEachUpdatedInstrumentOnceInOrder) {
  // Immediate: the record as decoded.
  Send(kRtnDepth, FieldOf(Depth("IF2409", 5e-10)));
  ASSERT_TRUE(m_spi.WaitFor("depth IF2409"));
  EXPECT_EQ(m_spi.Depth().back().LastPrice, 5e-10);
  m_spi.ClearRecords();

  m_pApi->SetMarketDataTime(3600000);
  Send(kRtnDepth, FieldOf(Depth("IF2409", 1)) + FieldOf(Depth("IF2409", 2)) + FieldOf(Depth("IF2409", 5e-10)));
  Send(kRtnDepth, FieldOf(Depth("AU2412", DBL_MAX)));
  Send(kRtnCmpl, FieldOf(Cmpl("CU2501", 1)));
  Drain();
  EXPECT_TRUE(m_spi.Depth().empty());
  m_pApi->TriggerMarketDataTimer();
  std::vector<CQuarnQbncDepthMarketDataField> flushed = m_spi.Depth();
  ASSERT_EQ(flushed.size(), 3u);
  EXPECT_STREQ(flushed[0].InstrumentID, "AU2412");
  EXPECT_EQ(flushed[0].LastPrice, DBL_MAX);
  EXPECT_STREQ(flushed[1].InstrumentID, "IF2409");
  EXPECT_EQ(flushed[1].LastPrice, 0.0);  // the latest, normalised
  EXPECT_STREQ(flushed[2].InstrumentID, "CU2501");  // complete entries last
  EXPECT_EQ(flushed[2].LastPrice, 3500.0);

  // Only what changed since; complete entries by the channel mode.
  m_spi.ClearRecords();
  m_pApi->RegisterChannel(1000);
  Send(kRtnCmpl, FieldOf(Cmpl("CU2501", 2)));
  Drain();
  m_pApi->TriggerMarketDataTimer();
  EXPECT_TRUE(m_spi.Depth().empty());
  ASSERT_EQ(m_spi.Cmpl().size(), 1u);
  EXPECT_EQ(m_spi.Cmpl()[0].LastPrice, 3500);
  // Another mode consumes the entry without a call.
  m_pApi->RegisterChannel(7);
  Send(kRtnCmpl, FieldOf(Cmpl("CU2501", 3)));
  Drain();
  m_pApi->TriggerMarketDataTimer();
  m_pApi->RegisterChannel(1000);
  m_pApi->TriggerMarketDataTimer();
  EXPECT_EQ(m_spi.Cmpl().size(), 1u);

  // Switched off, records arrive at once again.
  m_pApi->UnSetMarketDataTime();
  Send(kRtnDepth, FieldOf(Depth("IF2409", 3)));
  ASSERT_TRUE(m_spi.WaitFor("depth IF2409"));
}

TEST_F(MarketDataThreaded, TheTimerFlushesRecordsKeptWithoutACallbackObject) {
  m_pApi->RegisterSpi(nullptr);
  auto header = Zero<CQBNMarketDataUpdateTimeField>();
  strcpy(header.InstrumentID, "AU2412");
  Send(kIntlDepth, FieldOf(header));
  Send(kIntlCmpl, CmplUpdate("IF2409", 1, 3500));
  // Seen by the front once everything before it was handled.
  Send(kRtnCmpl, FieldOf(Cmpl("SYNC", 1)));
  Send(kIntlCmpl, CmplUpdate("SYNC", 9, 1));
  ASSERT_TRUE(WaitSent(kReqUnSub, "SYNC"));
  m_pApi->RegisterSpi(&m_spi);
  m_pApi->SetMarketDataTime(1);
  ASSERT_TRUE(m_spi.WaitFor("depth IF2409"));
  ASSERT_TRUE(m_spi.WaitFor("depth AU2412"));
}

}  // namespace
