// The dispatch table against the figures of the protocol: its size, the
// count of each TID block, the TIDs it must leave out, and the callback of
// every TID as the protocol's tables list it one by one (ResponseCases.h).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "userapi/QbncResponseTable.h"
#include "userapi/ResponseCases.h"

namespace {

std::map<unsigned int, const TQbncDispatch*> ByTid() {
  std::map<unsigned int, const TQbncDispatch*> table;
  for (const TQbncDispatch& row : g_QbncDispatch) table[row.TID] = &row;
  return table;
}

int CountIn(unsigned int first, unsigned int last) {
  int count = 0;
  for (const TQbncDispatch& row : g_QbncDispatch) count += row.TID >= first && row.TID <= last;
  return count;
}

TEST(QbncResponseTable, Holds287DistinctTidsInTheirBlocks) {
  ASSERT_EQ(g_nQbncDispatchCount, 287);
  EXPECT_EQ(ByTid().size(), 287u);
  EXPECT_EQ(CountIn(0x3003, 0x300F), 6);
  EXPECT_EQ(CountIn(0x4001, 0x4051), 17);
  EXPECT_EQ(CountIn(0x5001, 0x500F), 8);
  EXPECT_EQ(CountIn(0x6001, 0x6168), 116);
  EXPECT_EQ(CountIn(0x4402, 0x440C), 6);
  EXPECT_EQ(CountIn(0x8001, 0x8401), 83);
  EXPECT_EQ(CountIn(0xF001, 0xF051), 23);
  EXPECT_EQ(CountIn(0xF101, 0xF106), 6);
  EXPECT_EQ(CountIn(0xF200, 0xF208), 7);
  EXPECT_EQ(CountIn(0x18000, 0x18FFF), 12);
  // The rest: the error response, login and authentication.
  EXPECT_EQ(CountIn(0x0001, 0x0001) + CountIn(0x3001, 0x3001) + CountIn(0x3011, 0x3011), 3);
}

TEST(QbncResponseTable, EveryListedTidReachesItsCallback) {
  std::map<unsigned int, const TQbncDispatch*> table = ByTid();
  for (const TResponseCase& c : kResponseCases) {
    auto found = table.find(c.tid);
    ASSERT_NE(found, table.end()) << std::hex << c.tid;
    EXPECT_EQ(found->second->Handler, c.callback) << std::hex << c.tid;
    if (found->second->Kind == QBNC_DISPATCH_PLAIN) {
      EXPECT_EQ(g_QbncCallbackNames[found->second->Callback], c.callback) << std::hex << c.tid;
    }
  }
  // The handlers that are not plain, and the engine's own TIDs.
  const struct {
    unsigned int tid;
    EQbncDispatchKind kind;
    const char* handler;
  } kSpecial[] = {{0x3001, QBNC_DISPATCH_OWN, "OnRspUserLogin"},
                  {0x3011, QBNC_DISPATCH_ENGINE, "OnRspAuthenticate"},
                  {0x4404, QBNC_DISPATCH_OWN, "OnRspUnSubMarketData"},
                  {0xF101, QBNC_DISPATCH_OWN, "OnRtnDepthMarketData"},
                  {0xF102, QBNC_DISPATCH_ENGINE, "OnIntlRtnDissemination"},
                  {0xF103, QBNC_DISPATCH_ENGINE, "OnIntlRtnDepthMarketData"},
                  {0xF105, QBNC_DISPATCH_OWN, "OnRtnCmplDepthMarketData"},
                  {0xF106, QBNC_DISPATCH_ENGINE, "OnIntlRtnCmplDepthMarketData"}};
  int special = 0;
  for (const TQbncDispatch& row : g_QbncDispatch) special += row.Kind != QBNC_DISPATCH_PLAIN;
  EXPECT_EQ(special, 8);
  for (const auto& s : kSpecial) {
    auto found = table.find(s.tid);
    ASSERT_NE(found, table.end()) << std::hex << s.tid;
    EXPECT_EQ(found->second->Kind, s.kind) << std::hex << s.tid;
    EXPECT_EQ(found->second->Handler, s.handler) << std::hex << s.tid;
  }
}

TEST(QbncResponseTable, NoCallbackServesTwoTids) {
  std::set<int> slots;
  for (const TQbncDispatch& row : g_QbncDispatch) {
    if (row.Kind != QBNC_DISPATCH_PLAIN) continue;
    EXPECT_TRUE(slots.insert(row.Callback).second) << row.Handler;
    // Only callbacks of the four shapes have a plain handler.
    EXPECT_TRUE(row.Handler.substr(0, 5) == "OnRsp" || row.Handler.substr(0, 5) == "OnRtn" ||
                row.Handler.substr(0, 8) == "OnErrRtn")
        << row.Handler;
  }
  // Every callback but the session's three, authentication, login, the
  // unsubscribe response and the two depth deliveries has a plain handler.
  EXPECT_EQ(slots.size(), static_cast<size_t>(g_nQbncCallbackCount - 8));
}

TEST(QbncResponseTable, LeavesOutRequestsAndUndispatchedKinds) {
  std::map<unsigned int, const TQbncDispatch*> table = ByTid();
  const unsigned int kAbsent[] = {0x0000, 0x0009, 0x3000, 0x3002, 0x3010, 0x3012, 0x3013, 0x3014, 0x401E,
                                  0x609F, 0x60E0, 0x806A, 0x8107, 0x18038, 0x18039, 0x1803A, 0x1803B};
  for (unsigned int tid : kAbsent) EXPECT_EQ(table.count(tid), 0u) << std::hex << tid;
}

TEST(QbncResponseTable, NamesLookUpTheirSlots) {
  EXPECT_EQ(QbncCallbackSlot("OnFrontConnected"), 0);
  EXPECT_EQ(QbncCallbackSlot("OnRspError"), 226);
  EXPECT_EQ(QbncCallbackSlot("OnRtnDepthMarketData"), -2);
  EXPECT_EQ(QbncCallbackSlot("OnRsp"), -1);
  EXPECT_EQ(QbncResponseSlot("ReqOrderInsert"), QbncCallbackSlot("OnRspOrderInsert"));
  EXPECT_EQ(QbncResponseSlot("OrderInsert"), -1);
}

}  // namespace
