/*
 * Checks the AVL tree that indexes objects owned by the caller through a compare function, with
 * its nodes taken from a fixed-size pool in a small heap area. Shapes after rotations, the order
 * of equal keys, removals, bound searches and updates are compared with trees worked out by hand
 * or with a std::multimap. After most changes, isValid is called; it returns null or a message
 * naming the broken rule. Other tests check fatal stops on a compare result outside the contract,
 * a second tree attached to the same pool by reuse id, and the text that output writes.
 */
#include "datastruct/CAVLTree.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <vector>

#include "support/CaptureLogger.h"
#include "support/Fatal.h"
#include "support/SmallArea.h"

namespace {

// Only key is compared. serial records the order of creation, so items with equal keys can still
// be told apart.
struct TItem {
  int key;
  int serial;
};

int CompareItems(const void* a, const void* b) {
  int ka = static_cast<const TItem*>(a)->key;
  int kb = static_cast<const TItem*>(b)->key;
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

const TItem* ItemOf(const CAVLNode* node) { return static_cast<const TItem*>(node->object); }

class AVLTreeTest : public ::testing::Test {
 protected:
  const TItem* Make(int key) {
    items.push_back({key, static_cast<int>(items.size())});
    return &items.back();
  }
  std::vector<const TItem*> InOrder() {
    std::vector<const TItem*> seen;
    // Follows successor links from the smallest node.
    for (CAVLNode* n = tree.getSmallest(); n != nullptr; n = CAVLTree::getNextNode(n)) seen.push_back(ItemOf(n));
    return seen;
  }
  std::vector<const TItem*> Backwards() {
    std::vector<const TItem*> seen;
    // Walks back from the largest node and inserts at the front, so the result is in ascending
    // order and can be compared with InOrder.
    for (CAVLNode* n = tree.getLargest(); n != nullptr; n = CAVLTree::getPrevNode(n)) seen.insert(seen.begin(), ItemOf(n));
    return seen;
  }

  CSmallHeapArea area{1 << 22, 4096};
  // The pool is asked for 64 units, yet it reports 65 per block, as checked below.
  CAVLTree tree{64, CompareItems, &area.allocator};
  std::deque<TItem> items;  // stable addresses
};

TEST_F(AVLTreeTest, InsertionRotatesOnceOrTwice) {
  // 1, 2, 3 leans right at 1, and one rotation makes 2 the root with height 2 over two leaves of
  // height 1.
  for (int key : {1, 2, 3}) tree.addObject(Make(key));
  EXPECT_EQ(ItemOf(tree.getRoot())->key, 2);
  EXPECT_EQ(tree.getRoot()->height, 2);
  EXPECT_EQ(tree.getRoot()->parent, nullptr);
  EXPECT_EQ(ItemOf(tree.getRoot()->left)->key, 1);
  EXPECT_EQ(tree.getRoot()->left->height, 1);
  EXPECT_EQ(ItemOf(tree.getRoot()->right)->key, 3);
  // isValid takes the expected node count and returns null when every check passes.
  EXPECT_EQ(tree.isValid(3), nullptr);

  tree.removeAll();
  EXPECT_EQ(tree.getRoot(), nullptr);
  EXPECT_EQ(tree.getPool()->getCount(), 1);  // the root holder
  EXPECT_EQ(tree.isValid(0), nullptr);
  // 3, 1, 2 bends left and then right below 3, which needs two rotations.
  for (int key : {3, 1, 2}) tree.addObject(Make(key));
  EXPECT_EQ(ItemOf(tree.getRoot())->key, 2);
  EXPECT_EQ(tree.isValid(3), nullptr);
  // A wrong count is reported even when the tree itself is sound.
  EXPECT_STREQ(tree.isValid(0), "invalid node count");
  EXPECT_EQ(tree.getPool()->GetUnitsPerBlock(), 65);
}

TEST_F(AVLTreeTest, EqualObjectsKeepInsertionOrder) {
  const TItem* first = Make(5);
  const TItem* second = Make(5);
  const TItem* third = Make(5);
  tree.addObject(Make(1));
  CAVLNode* secondNode = nullptr;
  // An equal key goes to the right of its equals, so an in-order walk keeps the order of
  // insertion.
  for (const TItem* item : {first, second, third}) {
    CAVLNode* node = tree.addObject(item);
    if (item == second) secondNode = node;
  }
  tree.addObject(Make(9));
  // These searches compare keys only, so any key-5 probe finds the first and the last of the
  // three.
  EXPECT_EQ(ItemOf(tree.searchFirstEqual(second)), first);
  EXPECT_EQ(ItemOf(tree.searchLastEqual(first)), third);
  std::vector<const TItem*> order = InOrder();
  EXPECT_EQ(order, (std::vector<const TItem*>{&items[3], first, second, third, &items[4]}));
  EXPECT_EQ(Backwards(), order);
  // findObject picks the exact stored pointer from among the equal keys.
  EXPECT_EQ(tree.findObject(second), secondNode);
  const TItem* lookalike = Make(5);
  // lookalike has key 5 but was never added.
  EXPECT_EQ(tree.findObject(lookalike), nullptr);
  tree.removeObject(lookalike);  // not in the tree: nothing happens
  EXPECT_EQ(tree.isValid(5), nullptr);
  tree.removeObject(second);
  EXPECT_EQ(InOrder(), (std::vector<const TItem*>{&items[3], first, third, &items[4]}));
  EXPECT_EQ(tree.isValid(4), nullptr);
}

TEST_F(AVLTreeTest, RemovingTheRootOfThreeTakesTheSuccessor) {
  for (int key : {2, 1, 3}) tree.addObject(Make(key));
  // With a balanced root 2, removal puts the successor 3 in its place.
  tree.removeNode(tree.getRoot());
  EXPECT_EQ(ItemOf(tree.getRoot())->key, 3);
  EXPECT_EQ(ItemOf(tree.getRoot()->left)->key, 1);
  EXPECT_EQ(tree.getRoot()->right, nullptr);
  EXPECT_EQ(tree.isValid(2), nullptr);
  // A left-heavy node takes its predecessor.
  tree.removeAll();
  // Root 5 has 3 over 2 and 4 on its left and only 8 on its right. Being left-heavy, it is
  // replaced by its predecessor 4, and node 3 stays its left child.
  for (int key : {5, 3, 8, 2, 4}) tree.addObject(Make(key));
  CAVLNode* three = tree.getRoot()->left;
  tree.removeNode(tree.getRoot());
  EXPECT_EQ(ItemOf(tree.getRoot())->key, 4);
  EXPECT_EQ(tree.getRoot()->left, three);
  EXPECT_EQ(tree.isValid(4), nullptr);
  tree.removeNode(tree.getLargest());
  tree.removeNode(tree.getSmallest());
  tree.removeNode(tree.getRoot());
  tree.removeNode(tree.getRoot());
  EXPECT_EQ(tree.getRoot(), nullptr);
  // Once the tree is empty, only the root holder is left in the pool.
  EXPECT_EQ(tree.getPool()->getCount(), 1);
}

// Random inserts and removals against a multimap, which keeps equal keys
// in insertion order too; the self-check runs after every step.
TEST_F(AVLTreeTest, MatchesAReferenceUnderRandomInsertAndRemove) {
  std::multimap<int, const TItem*> reference;
  // A fixed seed makes any failure repeat.
  std::mt19937 random(1115);
  int rootRemovals = 0;
  int twoChildRemovals = 0;
  for (int step = 0; step < 6000; step++) {
    // The tree grows to 40 items first, then grows or shrinks at random while it stays below 400.
    bool grow = reference.size() < 40 || (reference.size() < 400 && random() % 2 == 0);
    if (grow) {
      const TItem* item = Make(static_cast<int>(random() % 150));
      CAVLNode* node = tree.addObject(item);
      ASSERT_EQ(node->object, item);
      reference.emplace(item->key, item);
    } else {
      auto pick = std::next(reference.begin(), random() % reference.size());
      CAVLNode* node = tree.findObject(pick->second);
      ASSERT_NE(node, nullptr);
      ASSERT_EQ(node->object, pick->second);
      // These counts show that the run reached removal of the root and removal of nodes with two
      // children.
      if (node == tree.getRoot()) rootRemovals++;
      if (node->left != nullptr && node->right != nullptr) twoChildRemovals++;
      // Every third removal goes through removeObject and the others through removeNode.
      if (step % 3 == 0)
        tree.removeObject(pick->second);
      else
        tree.removeNode(node);
      reference.erase(pick);
    }
    ASSERT_EQ(tree.isValid(static_cast<int>(reference.size())), nullptr) << step;
    // The pool holds one node per item plus the root holder.
    ASSERT_EQ(tree.getPool()->getCount(), static_cast<int>(reference.size()) + 1);
    if (step % 100 == 0) {
      std::vector<const TItem*> expected;
      for (const auto& entry : reference) expected.push_back(entry.second);
      ASSERT_EQ(InOrder(), expected) << step;
      ASSERT_EQ(Backwards(), expected) << step;
    }
  }
  EXPECT_GT(rootRemovals, 10);
  EXPECT_GT(twoChildRemovals, 500);
  while (tree.getRoot() != nullptr) {
    tree.removeNode(tree.getRoot());
    // A count of -1 skips the node-count check, as the self-check test shows.
    ASSERT_EQ(tree.isValid(-1), nullptr);
  }
}

TEST_F(AVLTreeTest, BoundSearchesMatchTheReference) {
  std::multimap<int, const TItem*> reference;
  std::mt19937 random(6);
  for (int i = 0; i < 300; i++) {
    // Keys are even, so odd probes fall between keys, and -3 and 203 fall outside all of them.
    const TItem* item = Make(static_cast<int>(random() % 100) * 2);  // even keys, with repeats
    tree.addObject(item);
    reference.emplace(item->key, item);
  }
  auto item = [](CAVLNode* node) { return node == nullptr ? nullptr : ItemOf(node); };
  for (int key = -3; key <= 203; key++) {
    TItem probe{key, -1};
    auto lower = reference.lower_bound(key);
    auto upper = reference.upper_bound(key);
    const TItem* none = nullptr;
    // first >= matches lower_bound and first > matches upper_bound. last <= and last < match the
    // element just before upper_bound and lower_bound.
    EXPECT_EQ(item(tree.searchFirstGreatEqual(&probe)), lower == reference.end() ? none : lower->second) << key;
    EXPECT_EQ(item(tree.searchFirstGreat(&probe)), upper == reference.end() ? none : upper->second) << key;
    EXPECT_EQ(item(tree.searchLastLessEqual(&probe)), upper == reference.begin() ? none : std::prev(upper)->second) << key;
    EXPECT_EQ(item(tree.searchLastLess(&probe)), lower == reference.begin() ? none : std::prev(lower)->second) << key;
    EXPECT_EQ(item(tree.searchFirstEqual(&probe)), lower == upper ? none : lower->second) << key;
    EXPECT_EQ(item(tree.searchLastEqual(&probe)), lower == upper ? none : std::prev(upper)->second) << key;
  }
}

TEST_F(AVLTreeTest, UpdateRepositionsAChangedObject) {
  std::vector<TItem*> stored;
  for (int key : {10, 20, 30, 40, 50, 30}) stored.push_back(const_cast<TItem*>(Make(key)));
  std::vector<CAVLNode*> nodes;
  for (TItem* s : stored) nodes.push_back(tree.addObject(s));
  // The key changes while the node still sits where 10 belongs, and updateNode moves it to where
  // 45 belongs.
  stored[0]->key = 45;
  EXPECT_EQ(tree.updateNode(nodes[0])->object, stored[0]);
  stored[4]->key = 5;
  EXPECT_EQ(tree.updateNode(nodes[4])->object, stored[4]);
  // updateObject finds the object under its key as the tree holds it: it
  // moves an object behind its equals, and misses one whose key changed.
  CAVLNode* moved = tree.updateObject(stored[2]);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->object, stored[2]);
  std::vector<const TItem*> order = InOrder();
  // stored[2], a 30, now follows stored[5], the other 30, because it was put back last.
  EXPECT_EQ(order, (std::vector<const TItem*>{stored[4], stored[1], stored[5], stored[2], stored[3], stored[0]}));
  stored[3]->key = 1;
  // The key was changed to 1 without an update, so the search under key 1 misses the node still
  // placed as 40.
  EXPECT_EQ(tree.updateObject(stored[3]), nullptr);
  stored[3]->key = 40;
  EXPECT_EQ(tree.isValid(6), nullptr);
  TItem absent{99, -1};
  EXPECT_EQ(tree.updateObject(&absent), nullptr);
}

TEST_F(AVLTreeTest, SelfCheckNamesWhatIsBroken) {
  for (int key = 0; key < 7; key++) tree.addObject(Make(key));
  CAVLNode* leaf = tree.getSmallest();
  // A leaf must have height 1.
  leaf->height = 2;
  EXPECT_STREQ(tree.isValid(7), "Node invalid");
  leaf->height = 1;
  CAVLNode* parentLink = tree.getRoot()->left;
  // A child whose parent link does not point back fails the node check.
  parentLink->parent = nullptr;
  EXPECT_STREQ(tree.isValid(7), "Node invalid");
  parentLink->parent = tree.getRoot();
  // Swapping the objects of the two extremes breaks the order while the shape stays intact.
  std::swap(tree.getSmallest()->object, tree.getLargest()->object);
  EXPECT_STREQ(tree.isValid(7), "Order invalid");
  std::swap(tree.getSmallest()->object, tree.getLargest()->object);
  EXPECT_EQ(tree.isValid(-1), nullptr);
  EXPECT_STREQ(tree.isValid(8), "invalid node count");
}

TEST_F(AVLTreeTest, CompareResultsOutsideTheContractAreFatalInSearches) {
  for (int key : {1, 2, 3}) tree.addObject(Make(key));
  // Insertion accepts the out-of-contract result of 2. Only the searches stop on it.
  CAVLTree odd(8, [](const void*, const void*) { return 2; }, &area.allocator);
  TItem a{1, 0}, b{1, 1};
  odd.addObject(&a);
  odd.addObject(&b);  // 2 is not "less": to the right
  EXPECT_EQ(odd.getRoot()->right->object, &b);
  struct {
    CAVLNode* (CAVLTree::*search)(const void*);
    int line;
  } searches[] = {{&CAVLTree::searchFirstGreatEqual, 286}, {&CAVLTree::searchFirstGreat, 313},
                  {&CAVLTree::searchLastLessEqual, 341},   {&CAVLTree::searchLastLess, 368},
                  {&CAVLTree::searchFirstEqual, 397},      {&CAVLTree::searchLastEqual, 431}};
  for (const auto& s : searches) {
    std::string text = "DesignError:Invalid return value of compare function in line " + std::to_string(s.line) +
                       " of file datastruct/CAVLTree";
    // Each search stops fatally with its own location in the message.
    EXPECT_FATAL((odd.*s.search)(&a), text);
  }
  // findObject, removeObject and updateObject stop at the same location as searchFirstEqual.
  EXPECT_FATAL(odd.findObject(&a), "in line 397 of file datastruct/CAVLTree");
  EXPECT_FATAL(odd.removeObject(&a), "in line 397 of");
  EXPECT_FATAL(odd.updateObject(&a), "in line 397 of");
}

TEST_F(AVLTreeTest, AttachedTreeIsTheSameTree) {
  // false with id 2 makes a fresh pool under table id 2 of the allocator.
  CAVLTree original(8, CompareItems, &area.allocator, false, 2);
  EXPECT_EQ(original.getReuseID(), 2);
  for (int key = 0; key < 20; key++) original.addObject(Make(key % 7));  // grows past one block
  // true with id 2 attaches to that pool and finds the same root, so changes made through either
  // tree are seen by the other.
  CAVLTree attached(8, CompareItems, &area.allocator, true, 2);
  EXPECT_EQ(attached.getRoot(), original.getRoot());
  EXPECT_EQ(attached.isValid(20), nullptr);
  TItem probe{3, -1};
  EXPECT_EQ(attached.searchFirstEqual(&probe), original.searchFirstEqual(&probe));
  attached.removeObject(&items[3]);
  EXPECT_EQ(original.isValid(19), nullptr);

  // The extra 1 makes a read-only attachment: the checks work, but adding needs a new unit and
  // stops fatally.
  CAVLTree reader(8, CompareItems, &area.allocator, true, 2, 1);
  EXPECT_EQ(reader.isValid(19), nullptr);
  EXPECT_FATAL(reader.addObject(&probe), "m_readOnly fix memory can not alloc");

  // A reused pool without its root holder is no index.
  CFixMem empty(sizeof(CAVLNode), 9, &area.allocator, false, 3);
  EXPECT_FATAL(CAVLTree(8, CompareItems, &area.allocator, true, 3),
               "RuntimeError:Reuse invalid index in line 26 of file datastruct/CAVLTree");
}

TEST_F(AVLTreeTest, OutputNamesTheTreeAndItsPool) {
  CCaptureLogger logger;
  tree.output(&logger, 0);
  char expected[200];
  // alloc_unit is 1 because an empty tree has taken only its root holder.
  snprintf(expected, sizeof(expected), "\nCAVLTree\n\tCFixMem:readWrite:unit_size=40,max_unit=65,alloc_unit=1,address=%p,",
           tree.getPool()->getStartAddress());
  EXPECT_EQ(logger.All(), expected);
  EXPECT_TRUE(tree.isA("CAVLTree"));
  EXPECT_TRUE(tree.isA("CBaseObject"));
  EXPECT_FALSE(tree.isA("CFixMem"));
  EXPECT_STREQ(tree.getType(), "CAVLTree");
}

}  // namespace
