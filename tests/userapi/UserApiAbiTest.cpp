// The user API is a binary interface: every operation keeps the virtual slot
// of its index. A pointer to a virtual member function holds, under the
// Itanium ABI, one plus the slot's byte offset in the table.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "QuarnQbncUserApi.h"

using namespace ZVKGlobal;

namespace {

template <typename F>
long Slot(F function) {
  static_assert(sizeof(F) == 2 * sizeof(void*), "Itanium member function pointer");
  uintptr_t raw[2];
  memcpy(raw, &function, sizeof(raw));
  if ((raw[0] & 1) == 0) return -1;  // not virtual
  return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

TEST(UserApiAbiTest, EveryOperationHasTheSlotOfItsIndex) {
  long index = 0;
#define QBNC_API_OP(result, name, params, args) EXPECT_EQ(Slot(&CQuarnQbncUserApi::name), index++) << #name;
#include "userapi/QbncUserApi.def"
#undef QBNC_API_OP
#define QBNC_REQUEST(name, record, tid, rsp, flow) EXPECT_EQ(Slot(&CQuarnQbncUserApi::name), index++) << #name;
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST
  EXPECT_EQ(index, 261);
}

// Indexes stated with the interface, apart from the lists the header is
// generated from.
TEST(UserApiAbiTest, KnownIndexes) {
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::Release), 0);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::RegisterSpi), 7);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::SubscribePrivateTopic), 14);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::ReqAuthenticate), 16);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::RegisterChannel), 20);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::ReqUserLogout), 21);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::ReqOrderInsert), 27);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::ReqInsBrokerUserOTPParam), 120);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::ReqQryInvestorPosition), 170);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::ReqQryInstrument), 189);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::ReqQryProductGroup), 220);
  EXPECT_EQ(Slot(&CQuarnQbncUserApi::ReqQryAccountregister), 260);
}

}  // namespace
