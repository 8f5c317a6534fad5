/*
 * Tests a bounded in-memory dialog flow. Append returns each package's index until kMaxPending
 * unread packages are held, and after that it returns -1. Get hands a package back once and frees
 * its slot, while GetCount keeps counting every package ever appended.
 */
#include "userapi/QuarnQbncUserDialogFlow.h"

#include <gtest/gtest.h>

namespace {

TEST(QuarnQbncUserDialogFlowTest, HoldsTenThousandUnsentPackagesAndDropsWhatWasRead) {
  CQuarnQbncUserDialogFlow flow;
  char package[64] = "request";
  for (int i = 0; i < CQuarnQbncUserDialogFlow::kMaxPending; i++) ASSERT_EQ(flow.Append(package, 8), i);
  EXPECT_EQ(flow.Append(package, 8), -1);
  EXPECT_EQ(flow.GetCount(), 10000);

  char read[64];
  EXPECT_EQ(flow.Get(0, read, sizeof(read)), 8);
  EXPECT_STREQ(read, "request");
  // Read once, then gone, though still counted.
  EXPECT_LT(flow.Get(0, read, sizeof(read)), 0);
  // Freeing one slot lets exactly one more Append succeed. It gets the next index, 10000, not the
  // index of the package that was read.
  EXPECT_EQ(flow.GetPendingCount(), 9999);
  EXPECT_EQ(flow.Append(package, 8), 10000);
  EXPECT_EQ(flow.Append(package, 8), -1);
  EXPECT_EQ(flow.GetCount(), 10001);
}

TEST(QuarnQbncUserDialogFlowTest, AFailedReadDropsNothing) {
  CQuarnQbncUserDialogFlow flow;
  char package[8] = "abc";
  flow.Append(package, 4);
  flow.Append(package, 4);
  char read[8];
  // Index 5 was never appended, so the read fails and both packages stay pending.
  EXPECT_LT(flow.Get(5, read, sizeof(read)), 0);
  EXPECT_EQ(flow.GetPendingCount(), 2);
  EXPECT_EQ(flow.Get(0, read, sizeof(read)), 4);
  EXPECT_EQ(flow.Get(1, read, sizeof(read)), 4);
  EXPECT_EQ(flow.GetPendingCount(), 0);
}

}  // namespace
