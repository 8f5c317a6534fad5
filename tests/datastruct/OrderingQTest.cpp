/*
 * Tests COrderingQ, which accepts numbered bodies only within a window starting at the expected
 * number. It hands them out in number order through QueueFront and DeQueue, and DeQueue also moves
 * past a number that never came. Random runs with drops, resends and reordering check that
 * delivery stays strictly increasing. The file also tests CPtrList and CPtrListAllocator, a
 * block-allocated pointer list whose freed nodes are reused first.
 */
#include "datastruct/OrderingQ.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Body(int number) { return "msg" + std::to_string(number); }

bool Put(COrderingQ& q, int number) {
  std::string body = Body(number);
  // EnQueue gives 1 when the body is stored and 0 when it is refused.
  return q.EnQueue(number, body.data(), static_cast<int>(body.size())) == 1;
}

std::string Front(COrderingQ& q) {
  int length = -1;
  void* body = q.QueueFront(length);
  return body == nullptr ? std::string("<none>") : std::string(static_cast<char*>(body), length);
}

TEST(OrderingQ, WindowBoundsAndDuplicates) {
  // The expected number starts at 1, so a window of 4 accepts 1 to 4. Bodies may be up to 64
  // bytes.
  COrderingQ q(4, 64);
  EXPECT_TRUE(Put(q, 2));
  EXPECT_FALSE(Put(q, 2));  // duplicate
  EXPECT_FALSE(Put(q, 5));  // beyond expected + window
  EXPECT_FALSE(Put(q, 0));  // before expected
  EXPECT_TRUE(Put(q, 1));
  EXPECT_TRUE(Put(q, 4));
  EXPECT_TRUE(Put(q, 3));
}

TEST(OrderingQ, OutOfOrderArrivalIsHandedOnInOrder) {
  COrderingQ q(4, 64);
  ASSERT_TRUE(Put(q, 3));
  ASSERT_TRUE(Put(q, 1));
  ASSERT_TRUE(Put(q, 2));
  for (int n = 1; n <= 3; n++) {
    EXPECT_EQ(Front(q), Body(n));
    q.DeQueue();
  }
  EXPECT_TRUE(q.IsStoreEmpty());
  EXPECT_EQ(Front(q), "<none>");
}

TEST(OrderingQ, AGapIsPassedOverAndALateArrivalRefused) {
  COrderingQ q(4, 64);
  int length = 77;
  EXPECT_EQ(q.QueueFront(length), nullptr);
  // QueueFront leaves the length untouched when nothing is at the front.
  EXPECT_EQ(length, 77);
  // DeQueue advances the expected number even with nothing at the front, so 1 is then refused.
  q.DeQueue();
  EXPECT_FALSE(Put(q, 1));
  EXPECT_TRUE(Put(q, 2));
  EXPECT_EQ(Front(q), Body(2));

  q.Clear();
  // Clear resets the expected number to 1.
  EXPECT_EQ(q.GetExpected(), 1);
  EXPECT_TRUE(q.IsStoreEmpty());
  EXPECT_TRUE(Put(q, 1));
  EXPECT_EQ(Front(q), Body(1));
}

TEST(OrderingQ, RefusesBadWindowsAndOversizedBodies) {
  EXPECT_THROW(COrderingQ(0, 64), std::invalid_argument);
  // A negative window reaches array allocation, which throws.
  EXPECT_THROW(COrderingQ(-1, 64), std::bad_array_new_length);

  COrderingQ q(4, 8);
  char big[9] = "12345678";
  // With a limit of 8, lengths 9 and -1 are refused and 8 is accepted.
  EXPECT_EQ(q.EnQueue(1, big, 9), 0);
  EXPECT_EQ(q.EnQueue(1, big, -1), 0);
  EXPECT_EQ(q.EnQueue(1, big, 8), 1);
}

TEST(OrderingQ, WindowNearTheLargestNumberDoesNotOverflow) {
  COrderingQ q(1000, 64);
  for (int n = 1; n < 500; n++) q.DeQueue();  // expected is now 500
  // INT_MAX is far beyond 500 + 1000; an int sum would not be.
  EXPECT_FALSE(Put(q, INT_MAX));
  EXPECT_FALSE(Put(q, INT_MIN));
  // Window 1000 from expected 500 accepts 500 to 1499.
  EXPECT_TRUE(Put(q, 1499));
  EXPECT_FALSE(Put(q, 1500));
}

TEST(OrderingQ, RandomArrivalWithGapsAndDuplicates) {
  std::mt19937 random(21);
  const int window = 16;
  COrderingQ q(window, 100);
  const int total = 5000;
  std::vector<bool> dropped(total + 1);
  // About one number in ten never arrives.
  for (int n = 1; n <= total; n++) dropped[n] = random() % 10 == 0;

  // A sender that resends and reorders within the window; some numbers
  // never arrive and are skipped once the receiver gives up on them.
  int handedOn = 0;
  std::vector<int> delivered;
  while (q.GetExpected() <= total) {
    int expected = q.GetExpected();
    for (int k = 0; k < 6; k++) {
      // Candidates fall in expected to expected + 15, all inside the window.
      int n = expected + static_cast<int>(random() % window);
      if (n <= total && !dropped[n]) Put(q, n);  // duplicates are refused
    }
    int length = 0;
    void* body = q.QueueFront(length);
    if (body != nullptr) {
      delivered.push_back(expected);
      ASSERT_EQ(std::string(static_cast<char*>(body), length), Body(expected));
      q.DeQueue();
      handedOn++;
    } else if (dropped[expected] || random() % 4 == 0) {
      q.DeQueue();  // give up on it
    }
  }
  for (size_t i = 1; i < delivered.size(); i++) ASSERT_LT(delivered[i - 1], delivered[i]);
  EXPECT_GT(handedOn, total / 2);
  EXPECT_TRUE(q.IsStoreEmpty());
}

TEST(PtrList, BlocksFreeNodesAndRemoval) {
  CPtrList list;
  int values[40];
  for (int i = 0; i < 40; i++) list.Insert(list.End(), &values[i]);
  EXPECT_EQ(list.GetCount(), 40);
  EXPECT_EQ(list.GetBlockCount(), 2);  // sentinel + 40 nodes need two blocks of 32
  int i = 0;
  for (CPtrListIterator it = list.Begin(); it != list.End(); ++it) EXPECT_EQ(*it, &values[i++]);

  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  for (int k = 0; k < 40; k++) list.Insert(list.Begin(), &values[k]);
  EXPECT_EQ(list.GetBlockCount(), 2);  // the freed nodes were reused
  EXPECT_EQ(*list.Begin(), &values[39]);

  list.Clear();
  int a = 0, b = 0, absent = 0;
  list.Insert(list.End(), &a);
  list.Insert(list.End(), &b);
  list.Insert(list.End(), &a);
  list.Insert(list.End(), &a);
  // Removing a pointer not in the list changes nothing.
  list.Remove(&absent);
  EXPECT_EQ(list.GetCount(), 4);
  // Remove takes out every node holding the pointer, here three.
  list.Remove(&a);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(*list.Begin(), &b);
  // Erase gives the position after the erased node.
  EXPECT_EQ(list.Erase(list.Begin()), list.End());
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(PtrListAllocator, ReleasedNodeIsTakenFirst) {
  CPtrListAllocator pool;
  TPtrListNode* a = pool.GetNode();
  TPtrListNode* b = pool.GetNode();
  // Nodes come from one block in consecutive order.
  EXPECT_EQ(b, a + 1);
  pool.PutNode(a);
  EXPECT_EQ(pool.GetNode(), a);
  // With a and b in use, 31 more make 33 nodes, more than one block of 32.
  for (int i = 0; i < 31; i++) pool.GetNode();
  EXPECT_EQ(pool.GetBlockCount(), 2);
}

}  // namespace
