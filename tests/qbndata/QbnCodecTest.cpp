// Every record through its descriptor: a round trip of patterned bytes, the
// stream offsets that the records state, and golden bytes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "datastruct/FieldSet.h"
#include "qbndata/QbnData.h"

namespace {

// Finds a member by a linear strcmp search over the descriptor's member table and returns the
// first match, or nullptr when no member has that name; the offsets test relies on the nullptr to
// report a misspelt or missing member instead of dereferencing it.
const TMemberDesc* FindMember(const CFieldDescribe& d, const char* name) {
  for (int k = 0; k < d.MemberCount; k++) {
    if (strcmp(d.Members[k].szName, name) == 0) return &d.Members[k];
  }
  return nullptr;
}

// Pattern fill, encode, then decode into a buffer full of another byte: in
// the stream every number stands reversed and every text as it is; decoding
// restores every member and leaves the structure's gaps alone.
TEST(QbnCodec, EveryRecordRoundTrips) {
  // Walks every registered descriptor, so any record added to the data is round-tripped without
  // further test code.
  for (int i = 0; i < g_nQBNFieldDescribeCount; i++) {
    const CFieldDescribe& d = *g_QBNFieldDescribes[i];
    SCOPED_TRACE(d.Name);
    std::vector<char> record(d.StructSize);
    // The byte b of record i gets b*7+i+1 (truncated to char), so neighbouring bytes differ and a
    // swapped or shifted byte shows; for record 0 the first bytes are 1, 8, 15, and record 1
    // starts at 2.
    for (int b = 0; b < d.StructSize; b++) record[b] = static_cast<char>(b * 7 + i + 1);
    // Sixteen guard bytes of 0x5a follow the stream; the loop below fails if the encoder touches
    // any of them.
    std::vector<char> stream(d.StreamSize + 16, '\x5a');
    d.StructToStream(record.data(), stream.data());
    for (int b = d.StreamSize; b < d.StreamSize + 16; b++) ASSERT_EQ(stream[b], '\x5a') << "written past the stream";

    // Marks each structure byte that lies inside some member; bytes left false are the structure's
    // gaps, which no member owns.
    std::vector<bool> covered(d.StructSize, false);
    for (int k = 0; k < d.MemberCount; k++) {
      const TMemberDesc& m = d.Members[k];
      for (int b = 0; b < m.nSize; b++) {
        // Text arrays keep their byte order while every other member is reversed: a 4-byte int's
        // stream byte 0 comes from structure byte 3. The dissemination test shows 0x0102 arriving
        // as 01 02, so numbers stand most significant byte first.
        int from = m.nType == FT_CHAR_ARRAY ? b : m.nSize - 1 - b;
        ASSERT_EQ(stream[m.nStreamOffset + b], record[m.nStructOffset + from]) << m.szName;
        covered[m.nStructOffset + b] = true;
      }
    }
    // Decoding into a buffer of 0xa5 makes untouched gaps visible: a covered byte must equal the
    // original record, and a gap byte must still read 0xa5.
    std::vector<char> decoded(d.StructSize, '\xa5');
    d.StreamToStruct(decoded.data(), stream.data());
    for (int b = 0; b < d.StructSize; b++) {
      ASSERT_EQ(decoded[b], covered[b] ? record[b] : '\xa5') << "structure byte " << b;
    }
  }
}

// A field written through the field set carries exactly the stream size.
TEST(QbnCodec, FieldLengthIsTheStreamSize) {
  for (int i = 0; i < g_nQBNFieldDescribeCount; i++) {
    const CFieldDescribe& d = *g_QBNFieldDescribes[i];
    CFieldSet set;
    // Readies an empty set with 2000 bytes of room, the same construct, allocate and truncate
    // sequence used wherever these tests need an empty field set.
    set.ConstructAllocate(2000, 0);
    set.AllocateMax();
    set.Truncate(0);
    std::vector<char> record(d.StructSize, 1);
    ASSERT_EQ(set.AddField(&d, record.data()), 0) << d.Name;
    // The field is exactly its header plus the packed stream, never the structure size, so padding
    // is not sent.
    ASSERT_EQ(set.Length(), FIELD_HEADER_SIZE + d.StreamSize) << d.Name;
    const unsigned char* h = reinterpret_cast<const unsigned char*>(set.Address());
    // The header's first two bytes hold the field id and the next two the body length, each most
    // significant byte first.
    EXPECT_EQ((h[0] << 8) | h[1], d.FieldID) << d.Name;
    EXPECT_EQ((h[2] << 8) | h[3], d.StreamSize) << d.Name;
  }
}

// Each entry pins one member's offset in the packed stream, where members follow each other
// without alignment. For example, in QryUserSession BrokerID starts at 8 and UserID at 19, so
// BrokerID takes 11 bytes.
TEST(QbnCodec, StatedStreamOffsets) {
  const struct {
    const CFieldDescribe* record;
    const char* member;
    int streamOffset;
  } kOffsets[] = {
      {&CQBNDisseminationField::m_Describe, "SequenceNo", 2},
      {&CQBNRspInfoField::m_Describe, "ErrorMsg", 4},
      {&CQBNRspUserLoginField::m_Describe, "Lang", 152},
      {&CQBNRspUserLoginField::m_Describe, "CMETime", 153},
      {&CQBNInstrumentField::m_Describe, "InstLifePhase", 205},
      {&CQBNInstrumentField::m_Describe, "IsTrading", 206},
      {&CQBNCommPhaseField::m_Describe, "CommPhaseNo", 9},
      {&CQBNInputOrderField::m_Describe, "VolumeCondition", 118},
      {&CQBNInputOrderField::m_Describe, "MinVolume", 119},
      {&CQBNInputOrderField::m_Describe, "StopPrice", 124},
      {&CQBNSyncDepositField::m_Describe, "DepositSeqNo", 0},
      {&CQBNSyncFundMortgageField::m_Describe, "MortgageSeqNo", 0},
      {&CQBNSyncFundMortgageField::m_Describe, "MortgageAmount", 53},
      {&CQBNQryUserSessionField::m_Describe, "FrontID", 0},
      {&CQBNQryUserSessionField::m_Describe, "SessionID", 4},
      {&CQBNQryUserSessionField::m_Describe, "BrokerID", 8},
      {&CQBNQryUserSessionField::m_Describe, "UserID", 19},
      {&CQBNQrySyncDepositField::m_Describe, "DepositSeqNo", 11},
      {&CQBNQrySyncFundMortgageField::m_Describe, "MortgageSeqNo", 11},
      {&CQBNIndexPriceField::m_Describe, "ClosePrice", 51},
      {&CQBNOptionInstrMiniMarginField::m_Describe, "IsRelative", 65},
      {&CQBNOptionInstrMiniMarginField::m_Describe, "ExchangeID", 69},
      {&CQBNOptionInstrMarginAdjustField::m_Describe, "IsRelative", 104},
      {&CQBNOptionInstrMarginAdjustField::m_Describe, "MShortMarginRatioByMoney", 108},
      {&CQBNOptionInstrMarginAdjustField::m_Describe, "MShortMarginRatioByVolume", 116},
      {&CQBNExecOrderField::m_Describe, "InstallID", 215},
      {&CQBNQuoteField::m_Describe, "AskPrice", 84},
      {&CQBNQuoteField::m_Describe, "BidPrice", 92},
      {&CQBNExchangeQuoteField::m_Describe, "AskPrice", 0},
      {&CQBNExchangeQuoteField::m_Describe, "BidPrice", 8},
      {&CQBNStrikeOffsetField::m_Describe, "Offset", 56},
      {&CQBNForQuoteRspField::m_Describe, "InstrumentID", 9},
      {&CQBNForQuoteRspField::m_Describe, "ForQuoteSysID", 40},
      {&CQBNForQuoteRspField::m_Describe, "ForQuoteTime", 61},
      {&CQBNForQuoteRspField::m_Describe, "ActionDay", 70},
      {&CQBNForQuoteRspField::m_Describe, "ExchangeID", 79},
      {&CQBNExchangeCombActionField::m_Describe, "Volume", 1},
      {&CQBNMDTraderOfferField::m_Describe, "AppName", 82},
      {&CQBNMDTraderOfferField::m_Describe, "RunID", 123},
      {&CQBNMDTraderOfferField::m_Describe, "OrderLocalID", 125},
      {&CQBNBrokerUserOTPParamField::m_Describe, "AuthKey", 46},
      {&CQBNBrokerUserOTPParamField::m_Describe, "LastDrift", 87},
      {&CQBNBrokerUserOTPParamField::m_Describe, "LastSuccess", 91},
      {&CQBNBrokerUserOTPParamField::m_Describe, "OTPType", 95},
      {&CQBNInvestorProductGroupMarginField::m_Describe, "SettlementID", 64},
      {&CQBNInvestorProductGroupMarginField::m_Describe, "FrozenMargin", 68},
      {&CQBNInvestorProductGroupMarginField::m_Describe, "ShortExchOffsetAmount", 228},
      {&CQBNInvestorProductGroupMarginField::m_Describe, "HedgeFlag", 236},
      {&CQBNInvestorProductGroupMarginField::m_Describe, "CurrencyID", 276},
      {&CQBNCFMMCTradingAccountTokenField::m_Describe, "KeyID", 35},
      {&CQBNCFMMCTradingAccountTokenField::m_Describe, "Token", 39},
      {&CQBNCFMMCTradingAccountTokenField::m_Describe, "RequestID", 60},
      {&CQBNCFMMCTradingAccountTokenField::m_Describe, "FrontID", 64},
      {&CQBNCFMMCTradingAccountTokenField::m_Describe, "SessionID", 68},
      {&CQBNLumoUserInfoField::m_Describe, "UserID", 11},
      {&CQBNLumoUserInfoField::m_Describe, "LoginMode", 27},
      {&CQBNMulticastGroupInfoField::m_Describe, "GroupPort", 16},
      {&CQBNMulticastGroupInfoField::m_Describe, "SourceIP", 20},
      {&CQBNUserRightAssignField::m_Describe, "DRIdentityID", 27},
      {&CQBNBrokerRightAssignField::m_Describe, "DRIdentityID", 11},
      {&CQBNBrokerRightAssignField::m_Describe, "Tradeable", 15},
      {&CQBNTradingAccountReserveField::m_Describe, "Reserve", 24},
      {&CQBNTradingAccountReserveField::m_Describe, "CurrencyID", 32},
      {&CQBNInvestorPositionLimitField::m_Describe, "SingleOrderMaxVolume", 81},
      {&CQBNInvestorPositionLimitField::m_Describe, "PositionLimit", 85},
      {&CQBNAppUserField::m_Describe, "RunID", 41},
      {&CQBNAppUserField::m_Describe, "Password", 43},
      {&CQBNAppUserField::m_Describe, "IPAddress", 84},
      {&CQBNAccountOwnerShipField::m_Describe, "IsActive", 42},
      {&CQBNDRIdentityField::m_Describe, "IsMain", 69},
      {&CQBNTradeParamField::m_Describe, "TradeParamID", 11},
      {&CQBNTradeParamField::m_Describe, "TradeParamValue", 12},
      {&CQBNTradeParamField::m_Describe, "Memo", 268},
      {&CQBNReqTransferField::m_Describe, "CustomerName", 107},
      {&CQBNReqTransferField::m_Describe, "InstallID", 347},
      {&CQBNReqTransferField::m_Describe, "FutureSerial", 351},
      {&CQBNReqTransferField::m_Describe, "TradeAmount", 376},
      {&CQBNReqTransferField::m_Describe, "Message", 409},
      {&CQBNReqTransferField::m_Describe, "Digest", 538},
      {&CQBNReqTransferField::m_Describe, "TransferStatus", 680},
      {&CQBNReqRepealField::m_Describe, "TradeCode", 31},
      {&CQBNRspRepealField::m_Describe, "TradeCode", 31},
      {&CQBNRspRepealField::m_Describe, "TradeAmount", 407},
      {&CQBNRspRepealField::m_Describe, "ErrorID", 712},
      {&CQBNRspRepealField::m_Describe, "ErrorMsg", 716},
      {&CQBNRspFutureSignInField::m_Describe, "ErrorID", 228},
      {&CQBNRspFutureSignInField::m_Describe, "ErrorMsg", 232},
      {&CQBNRspFutureSignInField::m_Describe, "PinKey", 313},
      {&CQBNRspFutureSignInField::m_Describe, "MacKey", 442},
      {&CQBNReqQueryAccountField::m_Describe, "FutureSerial", 347},
      {&CQBNReqQueryAccountField::m_Describe, "InstallID", 351},
      {&CQBNRspQueryAccountField::m_Describe, "BankUseAmount", 518},
      {&CQBNRspQueryAccountField::m_Describe, "BankFetchAmount", 526},
      {&CQBNReqCancelAccountField::m_Describe, "TID", 766},
      {&CQBNReqCancelAccountField::m_Describe, "RequestID", 786},
      {&CQBNReqChangeAccountField::m_Describe, "Digest", 753},
      {&CQBNRspChangeAccountField::m_Describe, "ErrorID", 793},
      {&CQBNTransferSerialField::m_Describe, "TradeCode", 31},
      {&CQBNCmplDepthMarketDataField::m_Describe, "Volume", 136},
      {&CQBNCmplDepthMarketDataField::m_Describe, "Turnover", 140},
      {&CQBNCmplDepthMarketDataField::m_Describe, "BidPrice1", 217},
      {&CQBNCmplDepthMarketDataField::m_Describe, "AveragePrice", 337},
      {&CQBNCmplDepthMarketDataField::m_Describe, "ActionDay", 345},
      {&CQBNCmplDepthMarketDataField::m_Describe, "BidPrice6", 354},
      {&CQBNCmplDepthMarketDataField::m_Describe, "ImplBidPrice1", 474},
      {&CQBNCmplDepthMarketDataField::m_Describe, "DisplayFactor", 522},
      {&CQBNCmplDepthMarketDataField::m_Describe, "MDSequenceNum", 546},
      {&CQBNCmplDepthMarketDataField::m_Describe, "RptSeq", 550},
      {&CQBNMarketDataFactorField::m_Describe, "BookDepth", 16},
      {&CQBNMarketDataFactorField::m_Describe, "ImpliedDepth", 20},
      {&CQBNMarketDataImplAsk2Field::m_Describe, "ImplAskVolume2", 8},
  };
  // A name that is not found stops the test with the record and member named, rather than
  // comparing a null member.
  for (const auto& o : kOffsets) {
    const TMemberDesc* m = FindMember(*o.record, o.member);
    ASSERT_NE(m, nullptr) << o.record->Name << "." << o.member;
    EXPECT_EQ(m->nStreamOffset, o.streamOffset) << o.record->Name << "." << o.member;
  }
  // 681 is TransferStatus at 680 plus its single byte, and 554 is RptSeq at 550 plus four bytes,
  // so both members close their streams.
  EXPECT_EQ(CQBNReqTransferField::m_Describe.StreamSize, 681);
  EXPECT_EQ(CQBNCmplDepthMarketDataField::m_Describe.StreamSize, 554);
  EXPECT_EQ(CQBNMarketDataBestBidPriceField::m_Describe.StreamSize, 12);
  // Layouts without a gap: the stream is the structure, byte order aside.
  EXPECT_EQ(CQBNSyncDepositField::m_Describe.StructSize, 48);
  EXPECT_EQ(CQBNStrikeOffsetField::m_Describe.StructSize, 64);
  EXPECT_EQ(CQBNLumoUserInfoField::m_Describe.StructSize, 28);
  // The structure is one byte longer than the stream. UserID starts at stream offset 19, so UserID
  // and any member after it take the remaining 16 stream bytes.
  EXPECT_EQ(CQBNQryUserSessionField::m_Describe.StructSize, 36);
  EXPECT_EQ(CQBNQryUserSessionField::m_Describe.StreamSize, 35);
  // The update-time piece of the complete depth carries exactly these.
  const CFieldDescribe& t = CQBNMarketDataUpdateTimeCmplField::m_Describe;
  // The piece must hold exactly these six members in this order, so the loop can index both arrays
  // by the same k.
  ASSERT_EQ(t.MemberCount, 6);
  const char* kNames[] = {"InstrumentID", "UpdateTime", "UpdateMillisec", "ActionDay", "MDSequenceNum", "RptSeq"};
  for (int k = 0; k < 6; k++) EXPECT_STREQ(t.Members[k].szName, kNames[k]);
}

// The structure holds a short and an int in 8 bytes. The stream drops the 2 padding bytes and
// writes each number most significant byte first: 0x0102 becomes 01 02 and 0x03040506 becomes 03
// 04 05 06.
TEST(QbnCodec, DisseminationIsSixBytes) {
  CQBNDisseminationField d;
  memset(&d, 0, sizeof(d));
  d.SequenceSeries = 0x0102;
  d.SequenceNo = 0x03040506;
  EXPECT_EQ(sizeof(d), 8u);
  // Exactly six bytes with no guard, so the encoder must not write a seventh.
  char stream[6];
  CQBNDisseminationField::m_Describe.StructToStream(reinterpret_cast<char*>(&d), stream);
  EXPECT_EQ(std::vector<char>(stream, stream + 6), (std::vector<char>{1, 2, 3, 4, 5, 6}));
}

TEST(QbnCodec, GoldenNumbersInTheStream) {
  CQBNReqTransferField transfer;
  memset(&transfer, 0, sizeof(transfer));
  transfer.TradeAmount = 1.5;
  transfer.TransferStatus = '7';
  memcpy(transfer.TradeCode, "202001", 7);
  std::vector<char> s(681);
  CQBNReqTransferField::m_Describe.StructToStream(reinterpret_cast<char*>(&transfer), s.data());
  // 1.5 as an IEEE double is 0x3FF8000000000000. As signed chars this is 0x3f, -8 (0xf8) and six
  // zeros, found at TradeAmount's stated offset 376.
  EXPECT_EQ(std::vector<char>(s.begin() + 376, s.begin() + 384), (std::vector<char>{0x3f, -8, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s[680], '7');
  // TradeCode opens the stream, and its seven copied bytes, including the terminating zero, appear
  // unchanged.
  EXPECT_EQ(std::string(s.data(), 7), std::string("202001\0", 7));

  CQBNCmplDepthMarketDataField cmpl;
  memset(&cmpl, 0, sizeof(cmpl));
  // BidPrice1 is an integer here. -2 in two's complement is seven 0xff bytes then 0xfe, written
  // most significant first at offset 217.
  cmpl.BidPrice1 = -2;
  cmpl.RptSeq = 0x11223344;
  std::vector<char> c(554);
  CQBNCmplDepthMarketDataField::m_Describe.StructToStream(reinterpret_cast<char*>(&cmpl), c.data());
  EXPECT_EQ(std::vector<char>(c.begin() + 217, c.begin() + 225), (std::vector<char>{-1, -1, -1, -1, -1, -1, -1, -2}));
  // RptSeq fills the last four stream bytes, so comparing up to c.end() also confirms that the
  // stream ends with it.
  EXPECT_EQ(std::vector<char>(c.begin() + 550, c.end()), (std::vector<char>{0x11, 0x22, 0x33, 0x44}));

  CQBNRspUserLoginField login;
  memset(&login, 0, sizeof(login));
  login.Lang = 'E';
  memcpy(login.CMETime, "12:00:00", 9);
  std::vector<char> l(162);
  CQBNRspUserLoginField::m_Describe.StructToStream(reinterpret_cast<char*>(&login), l.data());
  // Lang is a single char at 152, and CMETime's text follows directly at 153 with no alignment
  // gap.
  EXPECT_EQ(l[152], 'E');
  EXPECT_EQ(std::string(l.data() + 153, 8), "12:00:00");
}

// The authentication callback reads the wire record as the response record.
TEST(QbnCodec, AuthenticationInfoBeginsWithTheResponseRecord) {
  // The comparison runs only over the response record's members, so the info record may carry more
  // members after them; names, structure offsets and sizes must all agree.
  const CFieldDescribe& info = CQBNAuthenticationInfoField::m_Describe;
  const CFieldDescribe& rsp = CQBNRspAuthenticateField::m_Describe;
  ASSERT_EQ(rsp.StructSize, 38);
  for (int k = 0; k < rsp.MemberCount; k++) {
    EXPECT_STREQ(info.Members[k].szName, rsp.Members[k].szName);
    EXPECT_EQ(info.Members[k].nStructOffset, rsp.Members[k].nStructOffset);
    EXPECT_EQ(info.Members[k].nSize, rsp.Members[k].nSize);
  }
}

// The copy does more than memcpy. A text array that fills its array loses its last byte to a zero,
// and text after the first zero is cleared. Doubles of tiny magnitude (5e-10, -4e-10) become +0.0,
// while 1e-9, -1e-9, DBL_MAX and NaN pass unchanged.
TEST(QbnCopy, DepthRecordCopiesMemberByMember) {
  CQBNDepthMarketDataField src;
  memset(&src, 0, sizeof(src));
  memset(src.InstrumentID, 'x', sizeof(src.InstrumentID));
  memcpy(src.ExchangeID, "EXCH\0junk", 9);
  src.LastPrice = 5e-10;
  src.PreSettlementPrice = -1e-9;
  src.PreClosePrice = 1e-9;
  src.OpenPrice = DBL_MAX;
  src.HighestPrice = -4e-10;
  src.LowestPrice = std::nan("");
  src.Volume = -7;
  src.BidPrice1 = 12.5;
  CQBNDepthMarketDataField dst;
  // Filling the destination with 0x77 proves that every checked byte, such as the zeros of
  // TradingDay, was written by the copy.
  memset(&dst, 0x77, sizeof(dst));
  CopyRecord(&dst, &src);
  EXPECT_EQ(std::string(dst.InstrumentID, 31), std::string(30, 'x') + '\0');
  EXPECT_EQ(std::string(dst.ExchangeID, 9), std::string("EXCH\0\0\0\0\0", 9));
  EXPECT_EQ(dst.LastPrice, 0.0);
  // -4e-10 must become positive zero; EXPECT_EQ alone would accept -0.0, so the sign is checked
  // separately.
  EXPECT_FALSE(std::signbit(dst.HighestPrice));
  EXPECT_EQ(dst.HighestPrice, 0.0);
  EXPECT_EQ(dst.PreSettlementPrice, -1e-9);
  EXPECT_EQ(dst.PreClosePrice, 1e-9);
  EXPECT_EQ(dst.OpenPrice, DBL_MAX);
  EXPECT_TRUE(std::isnan(dst.LowestPrice));
  EXPECT_EQ(dst.Volume, -7);
  EXPECT_EQ(dst.BidPrice1, 12.5);
  EXPECT_EQ(std::string(dst.TradingDay, 9), std::string(9, '\0'));

  // The public twin is filled by memcpy from the internal record, so both copies start from the
  // same bytes. Both destinations start as 0x77, so the whole-structure memcmp also compares the
  // gaps.
  ZVKGlobal::CQuarnQbncDepthMarketDataField pub;
  memcpy(&pub, &src, sizeof(pub));
  CQBNDepthMarketDataField fromPublic;
  memset(&fromPublic, 0x77, sizeof(fromPublic));
  CopyRecord(&fromPublic, &pub);
  EXPECT_EQ(memcmp(&fromPublic, &dst, sizeof(dst)), 0);
}

// In the complete depth record, only the doubles are subject to the tiny-value rule: Turnover
// 5e-10 becomes zero, while the integer prices and sequence numbers are copied exactly, even
// -123456789012345.
TEST(QbnCopy, CompleteDepthKeepsItsIntegers) {
  CQBNCmplDepthMarketDataField src;
  memset(&src, 0, sizeof(src));
  src.Turnover = 5e-10;
  src.OpenInterest = 1e-9;
  src.PreDelta = -1e-9;
  src.LastPrice = -123456789012345LL;
  src.ImplAskPrice2 = 1;
  src.MDSequenceNum = 99;
  memset(src.ExchangeInstID, 'y', sizeof(src.ExchangeInstID));
  CQBNCmplDepthMarketDataField dst;
  memset(&dst, 0x33, sizeof(dst));
  CopyRecord(&dst, &src);
  EXPECT_EQ(dst.Turnover, 0.0);
  EXPECT_EQ(dst.OpenInterest, 1e-9);
  EXPECT_EQ(dst.PreDelta, -1e-9);
  EXPECT_EQ(dst.LastPrice, -123456789012345LL);
  EXPECT_EQ(dst.ImplAskPrice2, 1);
  EXPECT_EQ(dst.MDSequenceNum, 99);
  EXPECT_EQ(std::string(dst.ExchangeInstID, 31), std::string(30, 'y') + '\0');
}

// Filling the twin with 'z' leaves no terminator, so each text comes back as 'z's with its last
// byte zeroed. ExchangeProperty, a single char, is copied as it is.
TEST(QbnCopy, SubscriptionRecordsFromTheirTwins) {
  ZVKGlobal::CQuarnQbncExchangeField exchange;
  memset(&exchange, 'z', sizeof(exchange));
  exchange.ExchangeProperty = '9';
  CQBNExchangeField e;
  CopyRecord(&e, &exchange);
  EXPECT_EQ(e.ExchangeProperty, '9');
  EXPECT_EQ(std::string(e.ExchangeID, 9), std::string(8, 'z') + '\0');
  EXPECT_EQ(std::string(e.ExchangeName, 61), std::string(60, 'z') + '\0');

  ZVKGlobal::CQuarnQbncSpecificInstrumentField instrument;
  memset(&instrument, 0, sizeof(instrument));
  strcpy(instrument.InstrumentID, "ab1901");
  CQBNSpecificInstrumentField s;
  memset(&s, 0x55, sizeof(s));
  CopyRecord(&s, &instrument);
  // The 0x55 fill must be replaced: text after "ab1901" and the whole ExchangeID, both zero in the
  // source, arrive as zeros.
  EXPECT_EQ(std::string(s.InstrumentID, 31), std::string("ab1901") + std::string(25, '\0'));
  EXPECT_EQ(std::string(s.ExchangeID, 9), std::string(9, '\0'));
}

}  // namespace
