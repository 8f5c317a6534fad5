/*
 * Tests CIndex, a tree of object pointers ordered by a compare function, against a std::multiset
 * model. After each change the tests walk the nodes forward and backward and compare the result
 * with the model. They also check parent links, stored heights and AVL balance through the public
 * node fields, and every search against multiset bounds. Further tests cover node reuse after
 * removal and clear, and the fatal error raised when a search meets a compare result other than
 * -1, 0 or 1.
 */
#include "datastruct/Index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace {

struct TItem {
  int key;
};

// Returns exactly -1, 0 or 1, the only results the searches accept.
int CompareItems(const void* a, const void* b) {
  int x = static_cast<const TItem*>(a)->key;
  int y = static_cast<const TItem*>(b)->key;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Gives the raw difference: fine for the insertion walk, which only looks
// at the sign, but not a valid three-way result for the searches.
int CompareByDifference(const void* a, const void* b) {
  // For key 25 against item 10 this gives 15, not 1.
  return static_cast<const TItem*>(a)->key - static_cast<const TItem*>(b)->key;
}

struct ItemLess {
  bool operator()(const TItem* a, const TItem* b) const { return a->key < b->key; }
};
// std::multiset inserts an equal element after the ones it holds, the
// order the index promises.
typedef std::multiset<TItem*, ItemLess> TModel;

// The root is reached by climbing parent links from the smallest node. An empty index gives NULL.
CIndexNode* RootOf(CIndexNode* node) {
  while (node != NULL && node->pParent != NULL) node = node->pParent;
  return node;
}

// Checks parent links, stored heights and the AVL balance; gives the height.
int CheckSubtree(const CIndexNode* node, const CIndexNode* parent) {
  // An empty subtree has height 0, so a leaf must store height 1.
  if (node == NULL) return 0;
  EXPECT_EQ(node->pParent, parent);
  int l = CheckSubtree(node->pLeft, node);
  int r = CheckSubtree(node->pRight, node);
  EXPECT_LE(l - r, 1);
  EXPECT_LE(r - l, 1);
  EXPECT_EQ(node->height, (l > r ? l : r) + 1);
  return node->height;
}

std::vector<void*> Forward(const CIndex& index) {
  std::vector<void*> objects;
  for (CIndexNode* n = index.getSmallest(); n != NULL; n = CIndex::getNextNode(n)) objects.push_back(n->pObject);
  return objects;
}

std::vector<void*> Backward(const CIndex& index) {
  std::vector<void*> objects;
  for (CIndexNode* n = index.getLargest(); n != NULL; n = CIndex::getPrevNode(n)) objects.push_back(n->pObject);
  return objects;
}

void CheckAgainstModel(CIndex& index, const TModel& model) {
  ASSERT_EQ(index.getCount(), static_cast<int>(model.size()));
  std::vector<void*> expected(model.begin(), model.end());
  ASSERT_EQ(Forward(index), expected);
  ASSERT_EQ(Backward(index), std::vector<void*>(expected.rbegin(), expected.rend()));
  // The shape check starts at the root and expects it to have no parent.
  CheckSubtree(RootOf(index.getSmallest()), NULL);
}

void* ObjectOf(CIndexNode* node) { return node != NULL ? node->pObject : NULL; }

// Gives the model element just before the iterator, or NULL when there is none. This mirrors the
// "last less" searches.
void* Prev(const TModel& model, TModel::const_iterator it) {
  return it == model.begin() ? NULL : *std::prev(it);
}

// Each search maps onto multiset bounds. With keys {3, 5, 5, 7} and key 5, lower_bound is the
// first 5 and upper_bound is 7. So "last less or equal" is the second 5 and "last less" is 3. An
// equal search finds something only when the bounds differ.
void CheckSearches(CIndex& index, const TModel& model, int keyValue) {
  TItem key = {keyValue};
  TModel::const_iterator lower = model.lower_bound(&key);
  TModel::const_iterator upper = model.upper_bound(&key);
  bool any = lower != upper;
  EXPECT_EQ(ObjectOf(index.searchFirstGreatEqual(&key)), lower == model.end() ? NULL : *lower) << keyValue;
  EXPECT_EQ(ObjectOf(index.searchFirstGreat(&key)), upper == model.end() ? NULL : *upper) << keyValue;
  EXPECT_EQ(ObjectOf(index.searchLastLessEqual(&key)), Prev(model, upper)) << keyValue;
  EXPECT_EQ(ObjectOf(index.searchLastLess(&key)), Prev(model, lower)) << keyValue;
  EXPECT_EQ(ObjectOf(index.searchFirstEqual(&key)), any ? *lower : NULL) << keyValue;
  EXPECT_EQ(ObjectOf(index.searchLastEqual(&key)), any ? Prev(model, upper) : NULL) << keyValue;
}

TEST(IndexTest, RotationsOnSmallInputs) {
  // Two orders need a single rotation and two need a double rotation. Each must end with 2 at the
  // root and height 2.
  const int orders[][3] = {{1, 2, 3}, {3, 2, 1}, {3, 1, 2}, {1, 3, 2}};
  for (const auto& order : orders) {
    TItem items[3] = {{order[0]}, {order[1]}, {order[2]}};
    CIndex index(CompareItems);
    for (TItem& item : items) index.addObject(&item);
    CIndexNode* root = RootOf(index.getSmallest());
    EXPECT_EQ(static_cast<TItem*>(root->pObject)->key, 2);
    EXPECT_EQ(root->height, 2);
    CheckSubtree(root, NULL);
  }
}

TEST(IndexTest, EmptyIndex) {
  CIndex index(CompareItems);
  TItem key = {1};
  EXPECT_EQ(index.getCount(), 0);
  EXPECT_EQ(index.getSmallest(), nullptr);
  EXPECT_EQ(index.getLargest(), nullptr);
  EXPECT_EQ(index.searchFirstGreatEqual(&key), nullptr);
  EXPECT_EQ(index.findObject(&key), nullptr);
  // Removing from an empty index leaves the count at 0.
  index.removeObject(&key);
  EXPECT_EQ(index.getCount(), 0);
}

// Random additions and removals with many equal keys, checked after every
// step against a multiset: order (equal objects in insertion order), every
// search, exact-pointer lookup and the tree's shape.
TEST(IndexTest, MatchesMultisetUnderRandomOperations) {
  std::mt19937 rng(20160812);
  // A deque keeps element addresses valid across push_back, so the pointers held in the index stay
  // valid.
  std::deque<TItem> store;
  std::vector<TItem*> held;
  TModel model;
  CIndex index(CompareItems);
  // Key 5 equals some held objects. Removing it must leave them all, because lookup matches the
  // exact pointer.
  TItem stranger = {5};  // equal to held objects but never added

  for (int step = 0; step < 4000; step++) {
    int op = static_cast<int>(rng() % 10);
    // Ops 0 to 4 add, and nothing is held the index must add. Ops 5 to 8 remove a held object, op
    // 8 through removeNode. Op 9 removes the stranger.
    if (op < 5 || held.empty()) {
      store.push_back(TItem{static_cast<int>(rng() % 40)});
      TItem* item = &store.back();
      CIndexNode* node = index.addObject(item);
      ASSERT_EQ(node->pObject, item);
      model.insert(item);
      held.push_back(item);
    } else if (op < 9) {
      size_t at = rng() % held.size();
      TItem* item = held[at];
      ASSERT_EQ(ObjectOf(index.findObject(item)), item);
      if (op == 8) {
        index.removeNode(index.findObject(item));
      } else {
        index.removeObject(item);
      }
      TModel::iterator it = model.lower_bound(item);
      while (*it != item) ++it;
      model.erase(it);
      // The removed slot is filled with the last held pointer.
      held[at] = held.back();
      held.pop_back();
      ASSERT_EQ(index.findObject(item), nullptr);
    } else {
      index.removeObject(&stranger);
    }
    CheckAgainstModel(index, model);
    // Search keys run from -1 to 40, one below and one above the stored keys 0 to 39.
    CheckSearches(index, model, static_cast<int>(rng() % 42) - 1);
    // Stops at the first failing step to keep the output short.
    if (HasFailure()) FAIL() << "at step " << step;
  }
}

TEST(IndexTest, NodesAreRecycled) {
  std::vector<TItem> items(30);
  for (int i = 0; i < 30; i++) items[i].key = i % 7;
  CIndex index(CompareItems);
  std::set<CIndexNode*> firstChunk;
  std::set<CIndexNode*> nodes;
  for (int i = 0; i < 20; i++) {
    CIndexNode* node = index.addObject(&items[i]);
    if (i < 12) firstChunk.insert(node);
    nodes.insert(node);
  }

  // Freed nodes are used before the pool grows.
  for (int i = 0; i < 20; i += 3) index.removeObject(&items[i]);
  for (int i = 20; i < 27; i++) EXPECT_EQ(nodes.count(index.addObject(&items[i])), 1u);

  // clear keeps the first chunk and hands its nodes out again.
  index.clear();
  EXPECT_EQ(index.getCount(), 0);
  EXPECT_EQ(index.getSmallest(), nullptr);
  std::set<CIndexNode*> again;
  TModel model;
  for (int i = 0; i < 12; i++) {
    again.insert(index.addObject(&items[i]));
    model.insert(&items[i]);
  }
  // After clear, the first twelve additions must return exactly the nodes first handed out.
  EXPECT_EQ(again, firstChunk);
  CheckAgainstModel(index, model);
}

// Fatal text goes to stdout; gtest reads stderr.
void RedirectStdout() {
  // Flushing first keeps buffered text from being lost or written twice once stdout points at
  // stderr.
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

TEST(IndexDeathTest, InvalidCompareResultIsFatal) {
  typedef CIndexNode* (CIndex::*TSearch)(const void*);
  struct TCase {
    TSearch search;
    int line;
  };
  // The line number expected in each message. findObject expects the same line as
  // searchFirstEqual.
  const TCase cases[] = {
      {&CIndex::searchFirstGreatEqual, 268}, {&CIndex::searchFirstGreat, 296},
      {&CIndex::searchLastLessEqual, 324},   {&CIndex::searchLastLess, 351},
      {&CIndex::searchFirstEqual, 379},      {&CIndex::searchLastEqual, 406},
      {&CIndex::findObject, 379},
  };
  TItem items[3] = {{10}, {20}, {30}};
  CIndex index(CompareByDifference);
  for (TItem& item : items) index.addObject(&item);  // accepted: only the sign counts
  EXPECT_EQ(Forward(index), (std::vector<void*>{&items[0], &items[1], &items[2]}));

  // Key 25 lies between the items, so the comparisons give 15, 5 or -5.
  TItem key = {25};
  for (const TCase& c : cases) {
    char expected[128];
    snprintf(expected, sizeof(expected),
             "DesignError:Invalid return value of compare function in line %d of file datastruct/Index", c.line);
    EXPECT_DEATH(
        {
          RedirectStdout();
          (index.*c.search)(&key);
        },
        expected);
  }
  EXPECT_DEATH(
      {
        RedirectStdout();
        index.removeObject(&key);
      },
      "in line 379 of file datastruct/Index");
}

}  // namespace
