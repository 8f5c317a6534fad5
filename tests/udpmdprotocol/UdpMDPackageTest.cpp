/*
 * Tests the UDP market data package: how its first bytes tell a record's kind, the writers and
 * readers of the login, depth and for-quote records, and the field readers beneath them. A record
 * is text whose fields each end in '^' and which closes with '~'; in number fields a single 0xFF
 * byte stands for no value, and DBL_MAX, infinity and NaN are written as that byte. CRecord places
 * exact bytes in a buffer of their own size, so reads that step past the record show up, and
 * Written returns what a writer produced. Further tests check that overlong fields are bounded,
 * that damaged records lose their tail or are dropped, that the locale is ignored, and that
 * records the writers cannot carry are refused.
 */
#include "udpmdprotocol/UdpMDPackage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "qbndata/QbnData.h"

namespace {

// A package whose window is exactly the given bytes, in a buffer of their
// size, so that a reader stepping past the record shows under ASan.
class CRecord {
 public:
  explicit CRecord(const std::string& bytes) {
    // The second argument is the head room, here 0, so the buffer holds exactly the record's bytes
    // with nothing after them.
    m_package.ConstructAllocate(static_cast<int>(bytes.size()), 0);
    char* start = m_package.GetPackageBuffer()->Data();
    if (!bytes.empty()) memcpy(start, bytes.data(), bytes.size());
    // The window is the whole buffer; for an empty string it is empty, which GetTID reads as 0.
    m_package.SetData(start, static_cast<int>(bytes.size()));
  }
  CUdpMDPackage* operator->() { return &m_package; }
  CUdpMDPackage& package() { return m_package; }

 private:
  CUdpMDPackage m_package;
};

std::string Written(CUdpMDPackage& package) { return std::string(package.Address(), package.Length()); }

// Zeroed first, so unset members and string tails are 0; SettlementPrice is DBL_MAX to exercise
// the no-value byte and AskVolume1 is negative.
CQBNDepthMarketDataField SampleDepth() {
  CQBNDepthMarketDataField r;
  memset(&r, 0, sizeof(r));
  strcpy(r.InstrumentID, "X001");
  r.LastPrice = 5210.5;
  r.PreSettlementPrice = 5200;
  r.PreClosePrice = 5199;
  r.PreOpenInterest = 1000;
  r.OpenPrice = 5201;
  r.HighestPrice = 5220;
  r.LowestPrice = 5190;
  r.Volume = 77;
  r.Turnover = 123456.789;
  r.OpenInterest = 1010;
  r.ClosePrice = 0;
  r.SettlementPrice = DBL_MAX;
  strcpy(r.UpdateTime, "09:30:01");
  r.UpdateMillisec = 500;
  r.BidPrice1 = 5210;
  r.BidVolume1 = 3;
  r.AskPrice1 = 5211;
  r.AskVolume1 = -4;
  strcpy(r.ExchangeID, "EX1");
  r.UpperLimitPrice = 5460;
  r.LowerLimitPrice = 4940;
  r.PreDelta = 0.25;
  r.CurrDelta = -0.5;
  strcpy(r.ActionDay, "20200102");
  return r;
}

// Only the full login prefix makes a login; a shorter text that starts with '`' is a depth record,
// '#' starts a for-quote, and any other first byte, or no byte at all, gives 0.
TEST(UdpMDPackageTest, KindsAreToldByTheirFirstBytes) {
  struct {
    const char* bytes;
    unsigned int tid;
  } cases[] = {
      {"`0x00003000123~", UDP_MD_TID_USER_LOGIN},
      {"`0x00003001~", UDP_MD_TID_RSP_USER_LOGIN},
      {"`0x0000300", UDP_MD_TID_DEPTH_MARKET_DATA},  // too short for a login
      {"`1^X^~", UDP_MD_TID_DEPTH_MARKET_DATA},
      {"#20200102^~", UDP_MD_TID_FOR_QUOTE_RSP},
      {"x`", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    CRecord record(c.bytes);
    EXPECT_EQ(record->GetTID(), c.tid) << c.bytes;
  }
}

TEST(UdpMDPackageTest, LoginRecordsCarryTheSessionIdInDecimal) {
  CUdpMDPackage package;
  package.ConstructAllocate(UDP_MD_PACKAGE_SIZE, 16);
  // The returned 16 is the written length, with the session id 1234 in decimal.
  ASSERT_EQ(package.makeUserLogin(1234), 16);
  EXPECT_EQ(Written(package), "`0x000030001234~");
  // Written from the buffer start, whatever the head room.
  EXPECT_EQ(package.Address(), package.GetPackageBuffer()->Data());
  EXPECT_EQ(package.GetTail()[0], '\0');
  EXPECT_EQ(package.GetTID(), UDP_MD_TID_USER_LOGIN);
  EXPECT_EQ(package.GetTCPSessionID(), 1234u);
  ASSERT_GT(package.makeRspUserLogin(7), 0);
  EXPECT_EQ(Written(package), "`0x000030017~");
  // A login response carries no session id, so GetTCPSessionID reads 0.
  EXPECT_EQ(package.GetTCPSessionID(), 0u);
}

TEST(UdpMDPackageTest, DepthRecordRoundTripsThroughTheWriterAndTheReader) {
  CUdpMDPackage package;
  package.ConstructAllocate(UDP_MD_PACKAGE_SIZE, 0);
  CQBNDepthMarketDataField sent = SampleDepth();
  int length = package.makeMarketData(42, &sent);
  ASSERT_GT(length, 0);
  EXPECT_EQ(length, package.Length());
  std::string text = Written(package);
  // 42 is the package number, the first field; "521" begins LastPrice written with three decimals.
  EXPECT_EQ(text.substr(0, 12), "`42^X001^521");
  EXPECT_EQ(text.back(), '~');
  EXPECT_NE(text.find("^\xFF^"), std::string::npos);  // the largest double

  CQBNDepthMarketDataField read;
  // The 0x5A fill shows which members the reader leaves alone, such as BidPrice2, which the record
  // does not carry.
  memset(&read, 0x5A, sizeof(read));
  strcpy(read.TradingDay, "KEPT");
  unsigned int number = 0;
  // 0 means the record was read; a record without its end mark gives -1.
  ASSERT_EQ(package.getMarketData(number, &read), 0);
  EXPECT_EQ(number, 42u);
  EXPECT_STREQ(read.InstrumentID, "X001");
  EXPECT_DOUBLE_EQ(read.LastPrice, 5210.5);
  EXPECT_DOUBLE_EQ(read.Turnover, 123456.789);
  EXPECT_EQ(read.SettlementPrice, DBL_MAX);
  EXPECT_EQ(read.Volume, 77);
  EXPECT_EQ(read.AskVolume1, -4);
  EXPECT_STREQ(read.UpdateTime, "09:30:01");
  EXPECT_EQ(read.UpdateMillisec, 500);
  EXPECT_STREQ(read.ExchangeID, "EX1");
  EXPECT_DOUBLE_EQ(read.UpperLimitPrice, 5460);
  EXPECT_DOUBLE_EQ(read.CurrDelta, -0.5);
  EXPECT_STREQ(read.ActionDay, "20200102");
  // Members the record does not carry stay as the caller set them.
  EXPECT_STREQ(read.TradingDay, "KEPT");
  unsigned char untouched;
  memcpy(&untouched, &read.BidPrice2, 1);
  EXPECT_EQ(untouched, 0x5A);
}

// The depth record's fields by their place in the record: every number
// field holds its own place, so a member read from the wrong place shows.
struct TDepthPlace {
  // Exactly one of price and integer is set, and it picks the member to compare.
  int place;
  double CQBNDepthMarketDataField::*price;
  int CQBNDepthMarketDataField::*integer;
};

// Places 1, 2, 15, 21 and 26 are missing here: the number and the four texts are checked on their
// own.
const TDepthPlace kDepthPlaces[] = {
    {3, &CQBNDepthMarketDataField::LastPrice, nullptr},
    {4, &CQBNDepthMarketDataField::PreSettlementPrice, nullptr},
    {5, &CQBNDepthMarketDataField::PreClosePrice, nullptr},
    {6, &CQBNDepthMarketDataField::PreOpenInterest, nullptr},
    {7, &CQBNDepthMarketDataField::OpenPrice, nullptr},
    {8, &CQBNDepthMarketDataField::HighestPrice, nullptr},
    {9, &CQBNDepthMarketDataField::LowestPrice, nullptr},
    {10, nullptr, &CQBNDepthMarketDataField::Volume},
    {11, &CQBNDepthMarketDataField::Turnover, nullptr},
    {12, &CQBNDepthMarketDataField::OpenInterest, nullptr},
    {13, &CQBNDepthMarketDataField::ClosePrice, nullptr},
    {14, &CQBNDepthMarketDataField::SettlementPrice, nullptr},
    {16, nullptr, &CQBNDepthMarketDataField::UpdateMillisec},
    {17, &CQBNDepthMarketDataField::BidPrice1, nullptr},
    {18, nullptr, &CQBNDepthMarketDataField::BidVolume1},
    {19, &CQBNDepthMarketDataField::AskPrice1, nullptr},
    {20, nullptr, &CQBNDepthMarketDataField::AskVolume1},
    {22, &CQBNDepthMarketDataField::UpperLimitPrice, nullptr},
    {23, &CQBNDepthMarketDataField::LowerLimitPrice, nullptr},
    {24, &CQBNDepthMarketDataField::PreDelta, nullptr},
    {25, &CQBNDepthMarketDataField::CurrDelta, nullptr},
};

TEST(UdpMDPackageTest, DepthRecordFieldsStandInTheirPlaces) {
  // Texts at 2, 15, 21 and 26; numbers everywhere else, the integers at
  // 1, 10, 16, 18 and 20.
  std::string literal = "`";
  std::string written = "`";
  // literal is the reader's input and written is the writer's expected output; they differ only in
  // doubles, for example place 3 is "3" in literal and "3.000" in written.
  for (int place = 1; place <= 26; place++) {
    std::string field;
    std::string asWritten;
    switch (place) {
      case 2: field = asWritten = "I2"; break;
      case 15: field = asWritten = "T15"; break;
      case 21: field = asWritten = "E21"; break;
      case 26: field = asWritten = "D26"; break;
      case 1: case 10: case 16: case 18: case 20:
        field = asWritten = std::to_string(place);
        break;
      default:
        field = std::to_string(place);
        asWritten = field + ".000";
        break;
    }
    literal += field + "^";
    written += asWritten + "^";
  }
  literal += "~";
  written += "~";

  CRecord record(literal);
  CQBNDepthMarketDataField read;
  memset(&read, 0, sizeof(read));
  unsigned int number = 0;
  ASSERT_EQ(record->getMarketData(number, &read), 0);
  EXPECT_EQ(number, 1u);
  EXPECT_STREQ(read.InstrumentID, "I2");
  EXPECT_STREQ(read.UpdateTime, "T15");
  EXPECT_STREQ(read.ExchangeID, "E21");
  EXPECT_STREQ(read.ActionDay, "D26");
  for (const TDepthPlace& p : kDepthPlaces) {
    SCOPED_TRACE(p.place);
    if (p.price != nullptr) {
      // Each value equals its place, so a reader shifted by one field shows, for example LastPrice
      // reading 4 instead of 3.
      EXPECT_EQ(read.*p.price, p.place);
    } else {
      EXPECT_EQ(read.*p.integer, p.place);
    }
  }

  // The writer puts every member back in its place.
  CUdpMDPackage package;
  package.ConstructAllocate(UDP_MD_PACKAGE_SIZE, 0);
  // Writing back what was just read must give every field at three decimals, in the same places.
  ASSERT_GT(package.makeMarketData(1, &read), 0);
  EXPECT_EQ(Written(package), written);
}

TEST(UdpMDPackageTest, ForQuoteRecordReadsItsSixTexts) {
  CRecord record("#20200102^X001^Q7^09:30:01^20200102^EX1^~");
  CQBNForQuoteRspField read;
  memset(&read, 0, sizeof(read));
  ASSERT_EQ(record->getForQuoteRsp(&read), 0);
  EXPECT_STREQ(read.TradingDay, "20200102");
  EXPECT_STREQ(read.InstrumentID, "X001");
  EXPECT_STREQ(read.ForQuoteSysID, "Q7");
  EXPECT_STREQ(read.ForQuoteTime, "09:30:01");
  EXPECT_STREQ(read.ActionDay, "20200102");
  EXPECT_STREQ(read.ExchangeID, "EX1");

  CUdpMDPackage written;
  written.ConstructAllocate(UDP_MD_PACKAGE_SIZE, 0);
  ASSERT_GT(written.makeForQuoteRsp(&read), 0);
  EXPECT_EQ(Written(written), "#20200102^X001^Q7^09:30:01^20200102^EX1^~");
}

TEST(UdpMDPackageTest, FieldReadersFollowTheirEndAndStayInsideTheRecord) {
  struct {
    const char* bytes;
    size_t size;
    int64_t value;
    int posAfter;
  } longs[] = {
      {"12ab^7^", 7, 12, 5},        // digits up to the first other character
      {"^7^", 3, 0, 1},             // an empty field
      {"12~", 3, 0, 2},             // cut by the end mark: no value, stays on it
      {"12", 2, 0, 2},              // cut by the end of the record
      {"\xFF^9^", 4, INT64_MAX, 2}, // no value, the separator skipped
      {"\xFF", 1, INT64_MAX, 1},    // no value as the last byte
      {"1\0002^", 4, 0, 1},         // cut by a NUL
  };
  for (const auto& c : longs) {
    CRecord record(std::string(c.bytes, c.size));
    int pos = 0;
    // The reader leaves pos after the separator, for example 5 for "12ab^7^": the digits stop at
    // 'a' and the '^' at index 4 is skipped.
    EXPECT_EQ(record->getFieldAsLong(pos), c.value) << c.bytes;
    EXPECT_EQ(pos, c.posAfter) << c.bytes;
    // Past the end nothing more is read.
    pos = static_cast<int>(c.size);
    // With pos at the record's size nothing is read and 0 comes back.
    EXPECT_EQ(record->getFieldAsLong(pos), 0);
  }

  // Traced: 1.5 leaves pos at 4, the 0xFF gives DBL_MAX and pos 6, and "x" gives 0.0 and pos 8.
  CRecord doubles("1.5^\xFF^x^");
  int pos = 0;
  EXPECT_DOUBLE_EQ(doubles->getFieldAsDouble(pos), 1.5);
  EXPECT_EQ(doubles->getFieldAsDouble(pos), DBL_MAX);
  EXPECT_EQ(doubles->getFieldAsDouble(pos), 0.0);
  EXPECT_EQ(pos, 8);

  // A 0xFF is an ordinary character in a text.
  CRecord text("\xFF" "A^B");
  pos = 0;
  EXPECT_STREQ(text->getFieldAsString(pos), "\xFF" "A");
  // "B" has no separator before the record ends, so it reads as empty and pos moves to 4.
  EXPECT_STREQ(text->getFieldAsString(pos), "");
  EXPECT_EQ(pos, 4);
}

TEST(UdpMDPackageTest, OverlongFieldsAreBoundedNotCopiedWhole) {
  // The 70-digit number reads as 0, yet pos still moves past it, so the next field reads as 5.
  std::string number = std::string(70, '1') + "^5^";
  CRecord record(number);
  int pos = 0;
  EXPECT_EQ(record->getFieldAsLong(pos), 0);
  EXPECT_EQ(record->getFieldAsLong(pos), 5);

  std::string text = std::string(600, 'T') + "^";
  CRecord longText(text);
  pos = 0;
  // The text is cut to UDP_MD_STRING_TEXT_MAX characters, while pos moves past all 600 and the
  // separator, to 601.
  EXPECT_EQ(strlen(longText->getFieldAsString(pos)), static_cast<size_t>(UDP_MD_STRING_TEXT_MAX));
  EXPECT_EQ(pos, 601);
}

TEST(UdpMDPackageTest, DamagedDepthRecordsLoseTheirTailOrAreDropped) {
  CQBNDepthMarketDataField read;
  unsigned int number;

  // The last field without its separator is lost; the record stands.
  std::string full = "`1^X001^" + std::string("1^") + "2^3^4^5^6^7^8^9^10^11^12^09:30:01^13^14^15^16^17^EX1^18^19^20^21^" +
                     "20200102~";
  memset(&read, 0, sizeof(read));
  CRecord lastLost(full);
  ASSERT_EQ(lastLost->getMarketData(number, &read), 0);
  EXPECT_DOUBLE_EQ(read.CurrDelta, 21);
  EXPECT_STREQ(read.ActionDay, "");

  // Cut after InstrumentID, with its end mark: every later member is empty.
  memset(&read, 0x33, sizeof(read));
  // The 0x33 fill shows that the reader clears the later members instead of leaving them as they
  // were.
  CRecord cut("`1^X001^~");
  ASSERT_EQ(cut->getMarketData(number, &read), 0);
  EXPECT_STREQ(read.InstrumentID, "X001");
  EXPECT_EQ(read.LastPrice, 0.0);
  EXPECT_EQ(read.Volume, 0);
  EXPECT_STREQ(read.UpdateTime, "");
  EXPECT_STREQ(read.ActionDay, "");

  // Without an end mark it is a cut datagram, not a record of zeros.
  for (const char* bytes : {"`1^X001^5210^", "`", "#20200102^X001^"}) {
    // None of these has a '~', so both readers give -1, whatever the first byte says.
    CRecord noEnd(bytes);
    CQBNForQuoteRspField quote;
    EXPECT_EQ(noEnd->getMarketData(number, &read), -1) << bytes;
    EXPECT_EQ(noEnd->getForQuoteRsp(&quote), -1) << bytes;
  }

  // A no-value byte last does not carry the reader past the record.
  CRecord lastByte("`1^X\xFF~^\xFF");
  memset(&read, 0, sizeof(read));
  EXPECT_EQ(lastByte->getMarketData(number, &read), 0);
}

TEST(UdpMDPackageTest, InstrumentAndTextsAreCutToTheirMembers) {
  CUdpMDPackage package;
  package.ConstructAllocate(UDP_MD_PACKAGE_SIZE, 0);
  CQBNDepthMarketDataField sent = SampleDepth();
  // 24 characters fit InstrumentID and come back whole.
  strcpy(sent.InstrumentID, "ABCDEFGHIJKLMNOPQRSTUVWX");
  strcpy(sent.UpdateTime, "09:30:01");
  ASSERT_GT(package.makeMarketData(1, &sent), 0);
  CQBNDepthMarketDataField read;
  memset(&read, 0, sizeof(read));
  unsigned int number;
  package.getMarketData(number, &read);
  EXPECT_STREQ(read.InstrumentID, "ABCDEFGHIJKLMNOPQRSTUVWX");

  // The test expects 40 characters of instrument to be cut to 30 and "09:30:01.5" to be cut to
  // "09:30:01".
  CRecord longTime("`1^" + std::string(40, 'I') + "^1^2^3^4^5^6^7^8^9^10^11^12^09:30:01.5^~");
  memset(&read, 0, sizeof(read));
  longTime->getMarketData(number, &read);
  EXPECT_EQ(std::string(read.InstrumentID), std::string(30, 'I'));
  EXPECT_STREQ(read.UpdateTime, "09:30:01");
}

TEST(UdpMDPackageTest, NumbersIgnoreTheApplicationLocale) {
  // A locale with a decimal comma, when the machine has one.
  const char* previous = setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous ? previous : "C";
  // These locales use a decimal comma; the test is skipped when neither is installed.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  CUdpMDPackage package;
  package.ConstructAllocate(UDP_MD_PACKAGE_SIZE, 0);
  CQBNDepthMarketDataField sent = SampleDepth();
  int length = package.makeMarketData(7, &sent);
  std::string text = Written(package);
  CQBNDepthMarketDataField read;
  memset(&read, 0, sizeof(read));
  unsigned int number = 0;
  int result = package.getMarketData(number, &read);
  // The locale comes back before any assertion, because a failing ASSERT returns early and would
  // leave it changed.
  setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_GT(length, 0);
  // The decimal point, not a comma, even though the locale uses a comma.
  EXPECT_NE(text.find("^5210.500^"), std::string::npos) << text;
  ASSERT_EQ(result, 0);
  EXPECT_DOUBLE_EQ(read.LastPrice, 5210.5);
  EXPECT_DOUBLE_EQ(read.PreDelta, 0.25);
}

TEST(UdpMDPackageTest, DoublesAreWrittenWithThreeDecimalsOrAsNoValue) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {1e9, "1000000000.000^"},
      {-0.0005, "-0.001^"},
      {DBL_MAX, "\xFF^"},
      {std::numeric_limits<double>::infinity(), "\xFF^"},
      {std::numeric_limits<double>::quiet_NaN(), "\xFF^"},
  };
  for (const auto& c : cases) {
    CUdpMDPackage package;
    package.ConstructAllocate(64, 0);
    package.SetData(package.GetPackageBuffer()->Data(), 0);
    ASSERT_TRUE(package.setDoubleField(c.value)) << c.text;
    EXPECT_EQ(Written(package), c.text);
  }
}

TEST(UdpMDPackageTest, WritersRefuseWhatTheRecordCannotCarry) {
  CUdpMDPackage package;
  package.ConstructAllocate(UDP_MD_PACKAGE_SIZE, 0);
  CQBNDepthMarketDataField huge = SampleDepth();
  // "%.3f" of this is over 300 characters.
  huge.Turnover = 1e300;
  // The writer refuses the whole record, -1 with length 0, rather than writing part of it.
  EXPECT_EQ(package.makeMarketData(1, &huge), -1);
  EXPECT_EQ(package.Length(), 0);

  CQBNDepthMarketDataField separator = SampleDepth();
  // A '^' inside a text would split it into two fields, so the writer refuses it.
  strcpy(separator.InstrumentID, "X^1");
  EXPECT_EQ(package.makeMarketData(1, &separator), -1);

  // A record longer than the buffer.
  CUdpMDPackage small;
  // 40 bytes is too small for a depth record but holds the 13-byte login: the same prefix as the
  // 16-byte one for 1234, with one digit in place of four.
  small.ConstructAllocate(40, 0);
  CQBNDepthMarketDataField sample = SampleDepth();
  EXPECT_EQ(small.makeMarketData(1, &sample), -1);
  EXPECT_EQ(small.Length(), 0);
  EXPECT_EQ(small.makeUserLogin(5), 13);
}

}  // namespace
