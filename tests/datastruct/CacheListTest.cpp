#include "datastruct/CacheList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Piece(int n, char c) { return std::string(n, c); }

TEST(CacheList, PieceThatDoesNotFitStartsANewBlockAndIsNeverSplit) {
  CCacheList list(100);
  std::string a = Piece(60, 'a'), b = Piece(60, 'b');
  char* pa = static_cast<char*>(list.PushBack(a.data(), 60));
  char* pb = static_cast<char*>(list.PushBack(b.data(), 60));
  EXPECT_NE(pa + 60, pb);  // b went to a block of its own

  int length = 100;
  char* front = list.GetData(length);
  EXPECT_EQ(front, pa);
  EXPECT_EQ(length, 60);
  EXPECT_EQ(std::string(front, length), a);
  EXPECT_EQ(list.PopFront(100), 60);  // never across blocks

  length = 100;
  front = list.GetData(length);
  EXPECT_EQ(front, pb);
  EXPECT_EQ(std::string(front, length), b);
}

TEST(CacheList, ExactFitAndPartialReads) {
  CCacheList list(100);
  std::string a = Piece(100, 'x');
  char* p = static_cast<char*>(list.PushBack(a.data(), 100));
  int length = 30;
  EXPECT_EQ(list.GetData(length), p);
  EXPECT_EQ(length, 30);
  EXPECT_EQ(list.PopFront(30), 30);
  length = 1000;
  EXPECT_EQ(list.GetData(length), p + 30);
  EXPECT_EQ(length, 70);
}

TEST(CacheList, EmptiedBlockIsRewoundInsteadOfGrowing) {
  CCacheList list(100);
  std::string a = Piece(60, 'a');
  char* first = static_cast<char*>(list.PushBack(a.data(), 60));
  EXPECT_EQ(list.PopFront(60), 60);
  EXPECT_TRUE(list.IsEmpty());
  int length = 10;
  EXPECT_EQ(list.GetData(length), nullptr);
  EXPECT_EQ(length, 10);
  // 60 more do not fit behind the old read position: the same block rewinds.
  EXPECT_EQ(list.PushBack(a.data(), 60), first);
  // 30 more fit behind them.
  EXPECT_EQ(list.PushBack(a.data(), 30), first + 60);
}

TEST(CacheList, PopFrontTakesAtMostTheFirstBlock) {
  CCacheList list(100);
  std::string a = Piece(10, 'a'), b = Piece(95, 'b');
  list.PushBack(a.data(), 10);
  list.PushBack(b.data(), 95);
  EXPECT_EQ(list.PopFront(1000), 10);
  EXPECT_FALSE(list.IsEmpty());
  EXPECT_EQ(list.PopFront(1000), 95);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.PopFront(5), 0);
}

TEST(CacheList, ClearKeepsTheListUsable) {
  CCacheList list(50);
  std::string a = Piece(40, 'a');
  for (int i = 0; i < 5; i++) list.PushBack(a.data(), 40);
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  int length = 50;
  EXPECT_EQ(list.GetData(length), nullptr);
  std::string z = Piece(7, 'z');
  list.PushBack(z.data(), 7);
  length = 50;
  char* p = list.GetData(length);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, length), z);
}

// A piece longer than a block gets a block of its own size: nothing is
// written past a block and the piece comes back whole.
TEST(CacheList, OversizePieceGetsABlockOfItsOwn) {
  auto front = [](CCacheList& list) {
    int n = 100;
    char* p = list.GetData(n);
    std::string s = p == nullptr ? std::string() : std::string(p, n);
    list.PopFront(n);
    return s;
  };
  for (bool listEmpty : {true, false}) {
    SCOPED_TRACE(listEmpty);
    CCacheList list(16);
    std::string small = Piece(4, 's'), big = Piece(40, 'B');
    if (!listEmpty) list.PushBack(small.data(), 4);
    list.PushBack(big.data(), 40);
    list.PushBack(small.data(), 4);
    if (!listEmpty) {
      EXPECT_EQ(front(list), small);
    }
    EXPECT_EQ(front(list), big);
    EXPECT_EQ(front(list), small);
    EXPECT_TRUE(list.IsEmpty());
  }
}

// Pieces read back in order, each popped by its own length, always come out
// whole: the reader of a flow depends on it.
TEST(CacheList, PiecesComeBackInOrderUnderMixedUse) {
  CCacheList list(64);
  std::vector<std::string> pending;
  unsigned seed = 7;
  for (int round = 0; round < 2000; round++) {
    seed = seed * 1103515245 + 12345;
    if ((seed >> 16) % 3 != 0 || pending.empty()) {
      int n = 1 + (seed >> 8) % 64;
      std::string s = Piece(n, static_cast<char>('a' + round % 26));
      list.PushBack(s.data(), n);
      pending.push_back(s);
    } else {
      int n = static_cast<int>(pending.front().size());
      char* p = list.GetData(n);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(std::string(p, n), pending.front());
      ASSERT_EQ(list.PopFront(n), n);
      pending.erase(pending.begin());
    }
  }
}

}  // namespace
