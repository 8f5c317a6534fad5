// The package define table against its stated figures, the map by TID, and
// the package dump.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datastruct/FieldSet.h"
#include "qbndata/QbnData.h"
#include "qbndata/QbnPackageDesc.h"
#include "support/CaptureLogger.h"

namespace {

// Scans the table in row order and returns the first row whose TID matches, or -1 when none does;
// for a TID listed twice this gives the earlier row, while the map gives the later one.
int RowOf(unsigned int tid) {
  for (int i = 0; i < g_nQBNPackageDefineCount; i++) {
    if (QBNPackageDefines[i].tid == tid) return i;
  }
  return -1;
}

// Keeps the listing order, so comparing the result with an expected vector checks order as well as
// membership.
std::vector<unsigned int> FieldIdsOf(const TPackageDefine& row) {
  std::vector<unsigned int> ids;
  for (int k = 0; k < row.fieldUseCount; k++) ids.push_back(row.fieldUseList[k].FieldID);
  return ids;
}

bool IsRspInfo(const TFieldUse& use) {
  // A use counts as the response information only when it refers to that record's descriptor and
  // is required exactly once.
  return use.pFieldDescribe == &CQBNRspInfoField::m_Describe && use.nMinOccur == 1 && use.nMaxOccur == 1;
}

TEST(QbnPackageTable, StatedCountsAndBounds) {
  ASSERT_EQ(g_nQBNPackageDefineCount, 543);
  std::set<unsigned int> tids;
  std::map<std::pair<int, int>, int> bounds;
  std::set<const CFieldDescribe*> carried;
  // least starts above any count the table is expected to hold, so the first row always lowers it.
  int uses = 0, endsWithRspInfo = 0, most = 0, least = 1000;
  for (int i = 0; i < g_nQBNPackageDefineCount; i++) {
    const TPackageDefine& row = QBNPackageDefines[i];
    tids.insert(row.tid);
    most = std::max(most, row.fieldUseCount);
    least = std::min(least, row.fieldUseCount);
    for (int k = 0; k < row.fieldUseCount; k++) {
      const TFieldUse& use = row.fieldUseList[k];
      ASSERT_NE(use.pFieldDescribe, nullptr);
      // Each use repeats the field ID of the descriptor it points to; the TID is printed in hex on
      // failure.
      EXPECT_EQ(use.FieldID, use.pFieldDescribe->FieldID) << std::hex << row.tid;
      bounds[{use.nMinOccur, use.nMaxOccur}]++;
      carried.insert(use.pFieldDescribe);
      // Optional single pieces (0..1) are allowed only in the two market depth packages, 0xf103
      // and 0xf106.
      if (use.nMinOccur == 0 && use.nMaxOccur == 1) {
        EXPECT_TRUE(row.tid == 0xf103 || row.tid == 0xf106) << std::hex << row.tid;
      }
      uses++;
    }
    // Only the last use is examined, so a row that lists the response information earlier is not
    // counted.
    if (IsRspInfo(row.fieldUseList[row.fieldUseCount - 1])) endsWithRspInfo++;
  }
  // 543 rows but 541 distinct TIDs: 0x8108 and 0x8109 each have two rows.
  EXPECT_EQ(tids.size(), 541u);
  EXPECT_EQ(uses, 849);
  EXPECT_EQ(most, 31);
  EXPECT_EQ(least, 1);
  // The four occurrence bounds add up to the use count: 648 + 82 + 74 + 45 = 849.
  EXPECT_EQ(bounds, (std::map<std::pair<int, int>, int>{{{1, 1}, 648}, {{0, 1000}, 82}, {{1, 1000}, 74}, {{0, 1}, 45}}));
  // 249 responses, 13 error notices and Nop end with the response information.
  EXPECT_EQ(endsWithRspInfo, 263);

  // 37 records are in no package definition; their descriptors exist all the same.
  std::set<std::string> notCarried;
  // A descriptor counts as not carried when no use in any row points to it.
  for (int i = 0; i < g_nQBNFieldDescribeCount; i++) {
    if (!carried.count(g_QBNFieldDescribes[i])) notCarried.insert(g_QBNFieldDescribes[i]->Name);
  }
  EXPECT_EQ(notCarried.size(), 37u);
  // These names are a subset of the 37; the count above covers the rest.
  for (const char* name : {"CQBNReqAuthenticateField", "CQBNRspAuthenticateField", "CQBNLoginInfoField",
                           "CQBNCurrentTimeField", "CQBNCommPhaseField", "CQBNMarketDataField",
                           "CQBNMarketDataSequenceField", "CQBNLumoUserInfoField", "CQBNRspOpenAccountField",
                           "CQBNChangeAccountField", "CQBNNotifySyncKeyField"}) {
    EXPECT_TRUE(notCarried.count(name)) << name;
  }
}

TEST(QbnPackageTable, FirstRowsAndPairs) {
  EXPECT_EQ(QBNPackageDefines[0].tid, 0x9u);  // Nop
  ASSERT_EQ(QBNPackageDefines[0].fieldUseCount, 1);
  EXPECT_TRUE(IsRspInfo(QBNPackageDefines[0].fieldUseList[0]));
  EXPECT_EQ(QBNPackageDefines[450].tid, 0x1u);  // RspError
  ASSERT_EQ(QBNPackageDefines[450].fieldUseCount, 1);
  EXPECT_TRUE(IsRspInfo(QBNPackageDefines[450].fieldUseList[0]));

  const TPackageDefine& login = QBNPackageDefines[RowOf(0x3000)];
  ASSERT_EQ(login.fieldUseCount, 1);
  EXPECT_EQ(login.fieldUseList[0].pFieldDescribe, &CQBNReqUserLoginField::m_Describe);
  // A response row sits directly after its request row, so the row after 0x3000 is 0x3001.
  const TPackageDefine& loginRsp = QBNPackageDefines[RowOf(0x3000) + 1];
  EXPECT_EQ(loginRsp.tid, 0x3001u);
  EXPECT_EQ(FieldIdsOf(loginRsp), (std::vector<unsigned int>{0x1003, 0x0000}));

  // An echo pair with 1..1000 records in both rows.
  const TPackageDefine& sub = QBNPackageDefines[RowOf(0x4401)];
  EXPECT_EQ(sub.fieldUseList[0].pFieldDescribe, &CQBNSpecificInstrumentField::m_Describe);
  EXPECT_EQ(sub.fieldUseList[0].nMaxOccur, 1000);
  EXPECT_EQ(QBNPackageDefines[RowOf(0x4401) + 1].fieldUseList[0].nMinOccur, 1);

  // A query pair: condition record out, 0..1000 results back.
  const TPackageDefine& qry = QBNPackageDefines[RowOf(0x802a)];
  EXPECT_EQ(qry.fieldUseList[0].pFieldDescribe, &CQBNQryExchangeField::m_Describe);
  const TPackageDefine& qryRsp = QBNPackageDefines[RowOf(0x802a) + 1];
  EXPECT_EQ(qryRsp.tid, 0x802bu);
  EXPECT_EQ(qryRsp.fieldUseList[0].pFieldDescribe, &CQBNExchangeField::m_Describe);
  EXPECT_EQ(qryRsp.fieldUseList[0].nMinOccur, 0);
  EXPECT_EQ(qryRsp.fieldUseList[0].nMaxOccur, 1000);
}

// Four responses do not take the request's TID plus one.
TEST(QbnPackageTable, ResponseTidExceptions) {
  const unsigned int kPairs[][2] = {{0x401d, 0x401f}, {0x609e, 0x60a0}, {0x60df, 0x60f0}, {0x8069, 0x8070}};
  for (const auto& p : kPairs) {
    int row = RowOf(p[0]);
    ASSERT_GE(row, 0) << std::hex << p[0];
    EXPECT_EQ(QBNPackageDefines[row + 1].tid, p[1]) << std::hex << p[0];
    const TPackageDefine& rsp = QBNPackageDefines[row + 1];
    EXPECT_TRUE(IsRspInfo(rsp.fieldUseList[rsp.fieldUseCount - 1])) << std::hex << p[1];
    // No row is filed under the request TID plus one, so that TID is not quietly matched to some
    // other package.
    EXPECT_EQ(g_QBNCPackageDefineMap.Find(p[0] + 1), nullptr) << std::hex << p[0] + 1;
  }
}

// 0x8108 and 0x8109 have two rows each; the map finds the later row.
TEST(QbnPackageTable, DoubleRowsFindTheLaterOne) {
  EXPECT_EQ(QBNPackageDefines[493].tid, 0x8108u);  // RspQryPrePayOrderAction
  EXPECT_EQ(QBNPackageDefines[494].tid, 0x8108u);  // ReqQryTradingNotice
  EXPECT_EQ(QBNPackageDefines[495].tid, 0x8109u);  // RspQryTradingNotice
  EXPECT_EQ(QBNPackageDefines[496].tid, 0x8109u);  // ReqQryBrokerTradingParams
  EXPECT_EQ(FieldIdsOf(QBNPackageDefines[493]),
            (std::vector<unsigned int>{CQBNPrePayOrderActionField::FIELD_ID, 0x0000}));
  // Find returns rows 494 and 496, not the earlier 493 and 495, for the two TIDs that are listed
  // twice.
  EXPECT_EQ(g_QBNCPackageDefineMap.Find(0x8108)->value, &QBNPackageDefines[494]);
  EXPECT_EQ(g_QBNCPackageDefineMap.Find(0x8109)->value, &QBNPackageDefines[496]);
  EXPECT_EQ(QBNPackageDefines[494].fieldUseList[0].pFieldDescribe, &CQBNQryTradingNoticeField::m_Describe);
  EXPECT_EQ(QBNPackageDefines[496].fieldUseList[0].pFieldDescribe, &CQBNQryBrokerTradingParamsField::m_Describe);
  EXPECT_EQ(FieldIdsOf(QBNPackageDefines[495]),
            (std::vector<unsigned int>{CQBNTradingNoticeField::FIELD_ID, 0x0000}));
}

TEST(QbnPackageTable, MapHoldsEveryRow) {
  EXPECT_EQ(g_QBNCPackageDefineMap.GetCount(), 543);
  std::map<unsigned int, int> perBucket;
  // Begin and Next visit every node; each key must equal the TID of the row it points to.
  for (auto* node = g_QBNCPackageDefineMap.Begin(); node != nullptr; node = g_QBNCPackageDefineMap.Next(node)) {
    // Grouping the 543 keys by remainder mod 53 averages about 10 per group; the checks below
    // accept 7 to 14 and require all 53 remainders.
    perBucket[node->key % 53]++;
    EXPECT_EQ(node->key, node->value->tid);
  }
  ASSERT_EQ(perBucket.size(), 53u);
  for (const auto& b : perBucket) {
    EXPECT_GE(b.second, 7) << b.first;
    EXPECT_LE(b.second, 14) << b.first;
  }
  // A map built from zero rows holds nothing.
  CQBNCPackageDefineMap empty(QBNPackageDefines, 0);
  EXPECT_EQ(empty.GetCount(), 0);
}

// The incremental complete depth lists its pieces in this order, every one
// optional but the update-time piece.
TEST(QbnPackageTable, IncrementalDepthPieces) {
  const TPackageDefine& cmpl = QBNPackageDefines[RowOf(0xf106)];
  // Three IDs, then ten (0x401a..0x4023), three, then fifteen (0x4024..0x4032): 31 in all, the
  // most any row carries.
  std::vector<unsigned int> expected = {0x2427, 0x2428, 0x2429};
  for (unsigned int id = 0x401a; id <= 0x4023; id++) expected.push_back(id);
  expected.insert(expected.end(), {0x2430, 0x2426, 0x2440});
  for (unsigned int id = 0x4024; id <= 0x4032; id++) expected.push_back(id);
  EXPECT_EQ(FieldIdsOf(cmpl), expected);
  for (int k = 0; k < cmpl.fieldUseCount; k++) {
    bool updateTime = cmpl.fieldUseList[k].FieldID == 0x2430;
    // Only the update-time piece is required; every piece appears at most once.
    EXPECT_EQ(cmpl.fieldUseList[k].nMinOccur, updateTime ? 1 : 0);
    EXPECT_EQ(cmpl.fieldUseList[k].nMaxOccur, 1);
  }
  const TPackageDefine& depth = QBNPackageDefines[RowOf(0xf103)];
  EXPECT_EQ(depth.fieldUseCount, 16);
  for (int k = 0; k < depth.fieldUseCount; k++) {
    bool updateTime = depth.fieldUseList[k].pFieldDescribe == &CQBNMarketDataUpdateTimeField::m_Describe;
    EXPECT_EQ(depth.fieldUseList[k].nMinOccur, updateTime ? 1 : 0);
  }
  // The two incremental depth packages are the last two of the 543 rows.
  EXPECT_EQ(RowOf(0xf105), 541);
  EXPECT_EQ(RowOf(0xf106), 542);
}

class QbnDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reserves 4000 bytes and then truncates to zero length, so each test starts with an empty
    // package that already has room.
    package_.ConstructAllocate(4000, 0);
    package_.AllocateMax();
    package_.Truncate(0);
  }
  template <class R>
  void Add(R* record) {
    // AddField returns 0 when the record was appended.
    ASSERT_EQ(package_.AddField(&R::m_Describe, record), 0);
  }
  std::string Dump(unsigned int tid) {
    CCaptureLogger logger;
    QBNC_DEBUG_BODY(tid, &package_, &logger);
    // Every line the dump writes must be logged at level 7.
    for (int level : logger.levels) EXPECT_EQ(level, 7);
    return logger.All();
  }
  CFieldSet package_;
};

const char kStart[] = "\tQBNC PACKAGE CONTENT START\n";
const char kEnd[] = "\tQBNC PACKAGE CONTENT END\n";

TEST_F(QbnDumpTest, UnknownTidEndsAfterTheCantFindLine) {
  CQBNRspInfoField info;
  memset(&info, 0, sizeof(info));
  Add(&info);
  // An unknown TID stops right after the line that names it, with no END line, even when the
  // package holds records.
  EXPECT_EQ(Dump(0x0002), std::string(kStart) + "\tCan't find package define [0x00000002]\n");
  // 0x18081 + 0x10000 = 0x28081, which the message prints as eight hex digits.
  EXPECT_EQ(Dump(0x18081 + 0x10000), std::string(kStart) + "\tCan't find package define [0x00028081]\n");
}

// A known TID with no records still writes both START and END.
TEST_F(QbnDumpTest, EmptyPackageGivesStartAndEnd) { EXPECT_EQ(Dump(0x3001), std::string(kStart) + kEnd); }

TEST_F(QbnDumpTest, RecordsInPackageOrder) {
  CQBNRspInfoField info;
  memset(&info, 0, sizeof(info));
  // The integer and the string member carry different values in the middle bracket of their dump
  // lines.
  info.ErrorID = 5;
  strcpy(info.ErrorMsg, "bad");
  CQBNRspUserLoginField login;
  memset(&login, 0, sizeof(login));
  strcpy(login.TradingDay, "20260101");
  Add(&info);
  Add(&login);
  std::string dump = Dump(0x3001);
  std::string infoDump =
      "\tFIELD [CQBNRspInfoField] START\n"
      "\t\t\t[ErrorID][2][5]\n"
      "\t\t\t[ErrorMsg][0][bad]\n"
      "\tFIELD [CQBNRspInfoField] END\n";
  // The response information must come first, exactly as the package lists it, even though it was
  // added first here as well.
  ASSERT_EQ(dump.compare(0, strlen(kStart) + infoDump.size(), kStart + infoDump), 0) << dump;
  std::string rest = dump.substr(strlen(kStart) + infoDump.size());
  EXPECT_EQ(rest.find("\tFIELD [CQBNRspUserLoginField] START\n\t\t\t[TradingDay][0][20260101]\n"), 0u) << rest;
  // Lang was zeroed by memset and prints as 0.
  EXPECT_NE(rest.find("\t\t\t[Lang][0][0]\n"), std::string::npos);
  std::string tail = std::string("\tFIELD [CQBNRspUserLoginField] END\n") + kEnd;
  ASSERT_GE(rest.size(), tail.size());
  EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail);
}

// 0x8108 finds the query-request row, which lists neither record of the
// response that also uses this TID.
TEST_F(QbnDumpTest, DoubleTidDumpsNothingItDoesNotList) {
  CQBNPrePayOrderActionField action;
  memset(&action, 0, sizeof(action));
  CQBNRspInfoField info;
  memset(&info, 0, sizeof(info));
  Add(&action);
  Add(&info);
  // The map gives row 494, which lists neither record, so both are skipped and only START and END
  // remain.
  EXPECT_EQ(Dump(0x8108), std::string(kStart) + kEnd);
}

// Pieces are written in the package's listed order; the response information, which this package
// does not list, is skipped.
TEST_F(QbnDumpTest, IncrementalDepthWritesThePiecesItCarries) {
  CQBNMarketDataFactorField factor;
  memset(&factor, 0, sizeof(factor));
  factor.BookDepth = 10;
  CQBNRspInfoField unlisted;
  memset(&unlisted, 0, sizeof(unlisted));
  CQBNMarketDataBid2Field bid;
  memset(&bid, 0, sizeof(bid));
  bid.BidVolume2 = 3;
  Add(&factor);
  Add(&unlisted);
  Add(&bid);
  std::string dump = Dump(0xf106);
  size_t f = dump.find("\tFIELD [CQBNMarketDataFactorField] START\n");
  size_t b = dump.find("\tFIELD [CQBNMarketDataBid2Field] START\n");
  ASSERT_NE(f, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(f, b);
  EXPECT_EQ(dump.find("CQBNRspInfoField"), std::string::npos);
  EXPECT_NE(dump.find("\t\t\t[BookDepth][2][10]\n"), std::string::npos);
  EXPECT_NE(dump.find("\t\t\t[BidVolume2][2][3]\n"), std::string::npos);
  EXPECT_EQ(dump.substr(dump.size() - strlen(kEnd)), kEnd);
}

// Passwords, one-time passwords, codes and keys never reach the log.
TEST_F(QbnDumpTest, SecretsAreBlank) {
  CQBNReqUserLoginField login;
  memset(&login, 0, sizeof(login));
  strcpy(login.UserID, "u1");
  strcpy(login.Password, "secret1");
  strcpy(login.OneTimePassword, "secret2");
  Add(&login);
  std::string dump = Dump(0x3000);
  EXPECT_EQ(dump.find("secret"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\t\t\t[Password][0][]\n"), std::string::npos);
  EXPECT_NE(dump.find("\t\t\t[UserID][0][u1]\n"), std::string::npos);

  CQBNReqTransferField transfer;
  memset(&transfer, 0, sizeof(transfer));
  strcpy(transfer.BankPassWord, "secret3");
  strcpy(transfer.Password, "secret4");
  // Empties the package so the second dump sees only the transfer record.
  package_.Truncate(0);
  Add(&transfer);
  dump = Dump(0x1800b);
  EXPECT_NE(dump.find("[BankPassWord][0][]"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("secret"), std::string::npos) << dump;
}

// A field shorter than its record, at the very end of the bytes: the missing
// tail reads as zeros and nothing past the field is touched.
TEST(QbnDump, ShortFieldAtTheEndOfTheBytes) {
  // The array lists the leading bytes only; aggregate initialisation sets the rest of its kLength
  // entries to zero.
  const int kLength = FIELD_HEADER_SIZE + 6;
  // The bytes sit in a heap block of exactly kLength, so a read past the field would leave the
  // allocation.
  char* bytes = new char[kLength];
  const char field[kLength] = {0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x07, 'o', 'k'};
  memcpy(bytes, field, kLength);
  CFieldSet package;
  package.SetData(bytes, kLength);
  CCaptureLogger logger;
  QBNC_DEBUG_BODY(0x3001, &package, &logger);
  EXPECT_EQ(logger.All(), std::string(kStart) +
                              "\tFIELD [CQBNRspInfoField] START\n"
                              "\t\t\t[ErrorID][2][7]\n"
                              "\t\t\t[ErrorMsg][0][ok]\n"
                              "\tFIELD [CQBNRspInfoField] END\n" +
                              kEnd);
  delete[] bytes;
}

}  // namespace
