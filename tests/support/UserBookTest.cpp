// The test front's book of a user: every notice of its topic is there, as
// its record and as the frame that goes out on the topic, however many the
// book holds, and the frames of one block follow each other.
#include "support/UserBook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/FrontCodec.h"
#include "support/FrontRecords.h"

namespace {

CQBNOrderField OrderOf(int i) {
  CQBNOrderField order;
  memset(&order, 0, sizeof(order));
  snprintf(order.OrderRef, sizeof(order.OrderRef), "%d", i);
  snprintf(order.OrderSysID, sizeof(order.OrderSysID), "%12d", i);
  order.SessionID = 7;
  order.VolumeTotalOriginal = i;
  return order;
}

// Hundreds of notices, over several blocks of the book: notice n is its
// own record, in a frame of the topic numbered n that parses as one; the
// frames of the notices published one after another follow each other in
// memory, but where a block ends.
TEST(UserBook, EveryNoticeIsItsRecordInItsFrame) {
  const int kOrders = 700;
  CUserBook book;
  for (int i = 1; i <= kOrders; i++) ASSERT_EQ(book.Place(OrderOf(i), i), static_cast<uint32_t>(i));
  ASSERT_EQ(book.Published(), static_cast<uint32_t>(kOrders));
  int blocks = 1;
  for (uint32_t n = 1; n <= book.Published(); n++) {
    SCOPED_TRACE("notice " + std::to_string(n));
    std::string record = book.Notice(n);
    ASSERT_EQ(record, front::Record(OrderOf(static_cast<int>(n))));
    TSharedBytes bytes = book.NoticeFrame(n);
    ASSERT_NE(bytes.owner, nullptr);
    front::CFrameReader reader;
    reader.Append(bytes.data, bytes.size);
    front::TFrame frame;
    ASSERT_TRUE(reader.Next(frame));
    front::TPackage package;
    ASSERT_TRUE(front::ParseDataContent(frame.content, package));
    EXPECT_EQ(package.series, CUserBook::TOPIC_SERIES);
    EXPECT_EQ(package.tid, static_cast<uint32_t>(CUserBook::NOTICE_TID));
    EXPECT_EQ(package.number, n);
    EXPECT_EQ(package.body, record);
    EXPECT_FALSE(reader.Next(frame)) << "more than one frame";
    if (n == 1) continue;
    TSharedBytes before = book.NoticeFrame(n - 1);
    if (before.owner != bytes.owner) {
      blocks++;
    } else {
      EXPECT_EQ(before.data + before.size, bytes.data);
    }
  }
  EXPECT_GE(blocks, 3) << "the notices fit in too few blocks to test their edges";
  // An order as it stands is its latest notice.
  CQBNOrderField changed = OrderOf(1);
  changed.OrderStatus = '5';
  uint32_t n = book.Change(0, changed);
  EXPECT_EQ(n, static_cast<uint32_t>(kOrders + 1));
  EXPECT_EQ(book.OrderRecord(0), front::Record(changed));
  EXPECT_EQ(book.Notice(1), front::Record(OrderOf(1)));
}

}  // namespace
