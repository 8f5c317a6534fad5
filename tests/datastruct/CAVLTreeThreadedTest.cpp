#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "datastruct/CAVLTree.h"
#include "support/SmallArea.h"

namespace {

int CompareInts(const void* a, const void* b) {
  int x = *static_cast<const int*>(a);
  int y = *static_cast<const int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Self-checks of different trees on different threads keep their walks
// apart: each sees only its own tree.
TEST(AVLTreeThreaded, SelfChecksOfTwoTreesRunAtOnce) {
  CSmallHeapArea area(1 << 22, 64);
  std::vector<int> low(500), high(500);
  CAVLTree first(600, CompareInts, &area.allocator);
  CAVLTree second(600, CompareInts, &area.allocator);
  for (int i = 0; i < 500; i++) {
    low[i] = i;
    high[i] = 1000 - i;  // a walk that mixed the trees would see the order break
    first.addObject(&low[i]);
    second.addObject(&high[i]);
  }
  std::atomic<int> ready{0};
  auto check = [&ready](CAVLTree* tree, int* failures) {
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    for (int round = 0; round < 200; round++) {
      if (tree->isValid(500) != nullptr) (*failures)++;
    }
  };
  int firstFailures = 0;
  int secondFailures = 0;
  std::thread a(check, &first, &firstFailures);
  std::thread b(check, &second, &secondFailures);
  a.join();
  b.join();
  EXPECT_EQ(firstFailures, 0);
  EXPECT_EQ(secondFailures, 0);
}

}  // namespace
