// Received packages through a real API object: from the test front over
// loopback, through the session and the dialog subscriber, to the callback
// that each TID must reach, with its records, response information, request
// id and last flag.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "datastruct/Date.h"
#include "qbndata/QbnData.h"
#include "support/ApiFixture.h"
#include "support/Deadline.h"
#include "userapi/DialogRecords.h"
#include "userapi/QbncResponseTable.h"
#include "userapi/QuarnQbncUserApiImpl.h"
#include "userapi/SlotSpi.h"
#include "userapi/ResponseCases.h"

using ZVKGlobal::CQuarnQbncUserApiImpl;

namespace {

const int kOnFrontConnected = 0;
const int kOnRspUserLogin = 4;
const int kOnRspError = 226;

using dialogrecords::FieldOf;
using dialogrecords::RecordStream;
using dialogrecords::Reencoded;
using dialogrecords::RspInfoField;

char HexDigit(unsigned v) { return "0123456789abcdef"[v & 15]; }

std::string Hex(unsigned int tid) {
  std::string s;
  for (int shift = 16; shift >= 0; shift -= 4) s += HexDigit(tid >> shift);
  return "0x" + s;
}

// An API object connected to the test front, with a callback object that
// records the slot of every callback; the front numbers the dialog series
// from 1.
class ResponseDispatchThreaded : public ::testing::Test {
 protected:
  void SetUp() override { m_pApi = static_cast<CQuarnQbncUserApiImpl*>(m_fixture.Create(&m_spi)); }

  void Connect() {
    int accepted = m_fixture.front.Accepted();
    m_pApi->Init();
    ASSERT_TRUE(m_spi.WaitForCall(kOnFrontConnected));
    ASSERT_TRUE(m_fixture.front.WaitForAccepted(accepted + 1));
  }

  // A package on the dialog series, numbered in turn.
  void SendDialog(unsigned int tid, const std::string& body, char chain, int requestId) {
    ASSERT_TRUE(m_fixture.front.SendPackage(dialogrecords::DialogPackage(++m_nDialogNumber, tid, body, chain, requestId)));
  }

  // An error response with this request id, and the wait for it: every
  // package sent before it has been dispatched.
  void Drain(int requestId) {
    SendDialog(0x0001, std::string(), 'L', requestId);
    ASSERT_TRUE(m_spi.WaitForCall(kOnRspError, requestId));
  }

  int DialogCount() { return m_pApi->GetSubscriber(1)->GetReceivedCount(); }

  CSlotSpi m_spi;
  CApiFixture m_fixture;
  CQuarnQbncUserApiImpl* m_pApi = nullptr;
  uint32_t m_nDialogNumber = 0;
};

struct TExpectedCall {
  int slot;
  const CFieldDescribe* describe;  // null: no record
  std::string stream;
  bool hasRspInfo;
  int errorId;
  int requestId;
  bool isLast;
  unsigned int tid;
};

TEST_F(ResponseDispatchThreaded, EveryTidReachesItsCallbackInItsShape) {
  Connect();
  std::vector<TExpectedCall> expected;
  const CFieldDescribe* other = &CQBNDisseminationField::m_Describe;
  int index = 0;
  for (const TResponseCase& c : kResponseCases) {
    SCOPED_TRACE(Hex(c.tid));
    int slot = QbncCallbackSlot(c.callback);
    ASSERT_GE(slot, 0) << c.callback;
    const CFieldDescribe* describe = c.shape == SHAPE_ERROR_RESPONSE ? nullptr : FindFieldDescribe(c.fieldId);
    ASSERT_TRUE(c.shape == SHAPE_ERROR_RESPONSE || describe != nullptr);
    ASSERT_NE(c.fieldId, other->FieldID);
    int requestId = 100 + 3 * index;
    int errorId = 1000 + index;
    std::string first = describe != nullptr ? RecordStream(describe, 2 * index) : std::string();
    std::string second = describe != nullptr ? RecordStream(describe, 2 * index + 1) : std::string();

    // Two records behind the response information, a second response
    // information between them and a record of another type at the end:
    // only the first information counts, and the other type neither reaches
    // the callback nor keeps the second record from being the last.
    std::string body = RspInfoField(errorId, c.callback);
    if (describe != nullptr) body += FieldOf(describe, first);
    body += RspInfoField(-1, "second");
    if (describe != nullptr) body += FieldOf(describe, second);
    body += FieldOf(other, RecordStream(other, 7));
    SendDialog(c.tid, body, 'L', requestId);
    // Response information alone, in a package that is not the last.
    SendDialog(c.tid, RspInfoField(errorId, c.callback), 'C', requestId + 1);
    // Nothing at all.
    SendDialog(c.tid, std::string(), 'L', requestId + 2);

    switch (c.shape) {
      case SHAPE_RESPONSE:
        expected.push_back({slot, describe, first, true, errorId, requestId, false, c.tid});
        expected.push_back({slot, describe, second, true, errorId, requestId, true, c.tid});
        expected.push_back({slot, nullptr, "", true, errorId, requestId + 1, true, c.tid});
        expected.push_back({slot, nullptr, "", false, 0, requestId + 2, true, c.tid});
        break;
      case SHAPE_NOTICE:
        expected.push_back({slot, describe, first, false, 0, 0, false, c.tid});
        expected.push_back({slot, describe, second, false, 0, 0, false, c.tid});
        break;
      case SHAPE_ERROR_NOTICE:
        expected.push_back({slot, describe, first, true, errorId, 0, false, c.tid});
        expected.push_back({slot, describe, second, true, errorId, 0, false, c.tid});
        expected.push_back({slot, nullptr, "", true, errorId, 0, false, c.tid});
        expected.push_back({slot, nullptr, "", false, 0, 0, false, c.tid});
        break;
      case SHAPE_ERROR_RESPONSE:
        expected.push_back({slot, nullptr, "", true, errorId, requestId, true, c.tid});
        expected.push_back({slot, nullptr, "", true, errorId, requestId + 1, true, c.tid});
        expected.push_back({slot, nullptr, "", false, 0, requestId + 2, true, c.tid});
        break;
    }
    index++;
  }

  // Request TIDs, the TIDs no request answers, package kinds nobody
  // dispatches, and the engine's own: no callback.
  const unsigned int kIgnored[] = {0x0000, 0x3000, 0x3002, 0x3010, 0x401E, 0x609F, 0x60E0, 0x806A, 0x0009,
                                   0x3014, 0x18038, 0x18039, 0x1803A, 0x1803B, 0xF107, 0xFFFFFFFF, 0xF102,
                                   0xF103, 0xF106};
  const CFieldDescribe* order = &CQBNInputOrderField::m_Describe;
  for (unsigned int tid : kIgnored) {
    std::string body = RspInfoField(1, "ignored") + FieldOf(order, RecordStream(order, 1)) +
                       FieldOf(order, RecordStream(order, 2));
    if (tid == 0xF102) body = FieldOf(other, RecordStream(other, 3));
    SendDialog(tid, body, 'L', 9);
  }
  Drain(-7);

  std::vector<TSpiCall> calls = m_spi.Calls();
  ASSERT_GE(calls.size(), 2u);
  ASSERT_EQ(calls.front().slot, kOnFrontConnected);
  calls.erase(calls.begin());
  calls.pop_back();  // the drain
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); i++) {
    const TExpectedCall& e = expected[i];
    const TSpiCall& got = calls[i];
    SCOPED_TRACE(Hex(e.tid) + " " + std::string(g_QbncCallbackNames[e.slot]) + " call " + std::to_string(i));
    ASSERT_EQ(got.slot, e.slot);
    ASSERT_EQ(got.hasRecord, e.describe != nullptr);
    if (e.describe != nullptr) {
      ASSERT_EQ(got.record.size(), static_cast<size_t>(e.describe->StructSize));
      EXPECT_EQ(Reencoded(e.describe, got), e.stream);
    }
    EXPECT_EQ(got.hasRspInfo, e.hasRspInfo);
    if (e.hasRspInfo) {
      EXPECT_EQ(got.errorId, e.errorId);
      EXPECT_EQ(got.errorMsg, std::string(g_QbncCallbackNames[e.slot]));
    }
    EXPECT_EQ(got.requestId, e.requestId);
    EXPECT_EQ(got.isLast, e.isLast);
  }
}

TEST_F(ResponseDispatchThreaded, AResponseOverSeveralPackagesIsLastOnlyAtTheEnd) {
  Connect();
  const CFieldDescribe* order = &CQBNOrderField::m_Describe;
  const int kOnRspQryOrder = QbncCallbackSlot("OnRspQryOrder");
  std::string info = RspInfoField(0, "");
  SendDialog(0x8001, info + FieldOf(order, RecordStream(order, 1)) + FieldOf(order, RecordStream(order, 2)), 'C', 5);
  // A middle package without records still closes with a null record.
  SendDialog(0x8001, info, 'C', 5);
  SendDialog(0x8001, info + FieldOf(order, RecordStream(order, 3)), 'L', 5);
  Drain(-1);
  std::vector<TSpiCall> calls = m_spi.Calls();
  ASSERT_EQ(calls.size(), 6u);
  const bool kRecord[] = {true, true, false, true};
  const bool kLast[] = {false, false, true, true};
  for (int i = 0; i < 4; i++) {
    const TSpiCall& call = calls[static_cast<size_t>(i + 1)];
    EXPECT_EQ(call.slot, kOnRspQryOrder);
    EXPECT_EQ(call.hasRecord, kRecord[i]) << i;
    EXPECT_EQ(call.isLast, kLast[i]) << i;
    EXPECT_EQ(call.requestId, 5);
  }
}

TEST_F(ResponseDispatchThreaded, CutAndShortRecordsAreReadWithinThePackage) {
  Connect();
  const CFieldDescribe* order = &CQBNInputOrderField::m_Describe;
  const int kOnRspOrderInsert = QbncCallbackSlot("OnRspOrderInsert");
  std::string whole = RecordStream(order, 4);
  // A record of ten bytes decodes as those bytes and zeros behind them.
  std::string shortRecord = front::Field(order->FieldID, whole.substr(0, 10));
  // A header whose length runs past the package ends the walk: the record
  // and the response information behind it are not read.
  std::string cut = front::Be16(order->FieldID) + front::Be16(4000);
  SendDialog(0x4001, shortRecord + cut + RspInfoField(3, "behind") + FieldOf(order, whole), 'L', 8);
  SendDialog(0x4001, cut + FieldOf(order, whole), 'L', 9);
  Drain(-1);
  std::vector<TSpiCall> calls = m_spi.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].slot, kOnRspOrderInsert);
  ASSERT_TRUE(calls[1].hasRecord);
  EXPECT_TRUE(calls[1].isLast);
  EXPECT_FALSE(calls[1].hasRspInfo);
  EXPECT_EQ(Reencoded(order, calls[1]), whole.substr(0, 10) + std::string(whole.size() - 10, '\0'));
  EXPECT_EQ(calls[2].slot, kOnRspOrderInsert);
  EXPECT_FALSE(calls[2].hasRecord);
  EXPECT_TRUE(calls[2].isLast);
  EXPECT_EQ(calls[2].requestId, 9);
}

std::string LoginField(const char* tradingDay, int seed) {
  CQBNRspUserLoginField login;
  memset(&login, 0, sizeof(login));
  std::string stream = RecordStream(&CQBNRspUserLoginField::m_Describe, seed);
  CQBNRspUserLoginField::m_Describe.StreamToStruct(reinterpret_cast<char*>(&login), stream.data());
  memset(login.TradingDay, 0, sizeof(login.TradingDay));
  memcpy(login.TradingDay, tradingDay, strlen(tradingDay));
  CQBNRspUserLoginField::m_Describe.StructToStream(reinterpret_cast<char*>(&login), &stream[0]);
  return FieldOf(&CQBNRspUserLoginField::m_Describe, stream);
}

TEST_F(ResponseDispatchThreaded, ASuccessfulLoginTakesTheLastNewTradingDay) {
  m_pApi->SubscribePrivateTopic(ZVKGlobal::QUARN_RESUME_FROM_RECEIVED);
  Connect();
  CFlow* privateFlow = m_pApi->GetSubscriber(2)->GetFlow();
  CFlow* dialogFlow = m_pApi->GetSubscriber(1)->GetFlow();
  unsigned short dialogPhase = dialogFlow->GetCommPhaseNo();

  SendDialog(0x3001, RspInfoField(0, "") + LoginField("20261214", 1) + LoginField("20261215", 2), 'L', 3);
  Drain(-1);
  EXPECT_STREQ(m_pApi->GetTradingDay(), "20261215");
  EXPECT_EQ(privateFlow->GetCommPhaseNo(), static_cast<unsigned short>(CDate::DateToLong("20261215")));
  // The dialog series keeps its phase, and so its count.
  EXPECT_EQ(dialogFlow->GetCommPhaseNo(), dialogPhase);
  EXPECT_GE(dialogFlow->GetCount(), 1);
  std::vector<TSpiCall> calls = m_spi.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].slot, kOnRspUserLogin);
  EXPECT_FALSE(calls[1].isLast);
  EXPECT_TRUE(calls[2].isLast);

  // A failed login, or one without response information, changes nothing.
  SendDialog(0x3001, RspInfoField(17, "refused") + LoginField("20261216", 3), 'L', 4);
  SendDialog(0x3001, LoginField("20261217", 4), 'L', 5);
  Drain(-2);
  EXPECT_STREQ(m_pApi->GetTradingDay(), "20261215");
  EXPECT_EQ(m_spi.Calls().size(), 7u);

  // Without a callback object nothing is called, and the day still moves.
  m_pApi->RegisterSpi(nullptr);
  SendDialog(0x3001, RspInfoField(0, "") + LoginField("20261218", 5), 'L', 6);
  SendDialog(0x8001, RspInfoField(0, ""), 'L', 7);
  SendDialog(0xF001, FieldOf(&CQBNOrderField::m_Describe, RecordStream(&CQBNOrderField::m_Describe, 1)), 'L', 0);
  // A package is counted once its dispatch has returned.
  const int sent = static_cast<int>(m_nDialogNumber);
  for (int i = 0; i < kWaitMs / 5 && DialogCount() < sent; i++) usleep(5000);
  ASSERT_EQ(DialogCount(), sent);
  EXPECT_STREQ(m_pApi->GetTradingDay(), "20261218");
  EXPECT_EQ(privateFlow->GetCommPhaseNo(), static_cast<unsigned short>(CDate::DateToLong("20261218")));
  EXPECT_EQ(m_spi.Calls().size(), 7u);
}

}  // namespace
