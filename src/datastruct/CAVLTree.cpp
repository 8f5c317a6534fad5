/*
 * Keeps object pointers ordered by a caller's compare function in an AVL tree whose nodes come
 * from a CFixMem pool. The root pointer sits in the parent field of a holder unit at the pool's
 * start. After insertion or removal relinks nodes, Rebalance walks upward, rotating where the two
 * sides differ by more than one. The six bound searches share one descent driven by a step table
 * each.
 */
#include "datastruct/CAVLTree.h"

#include <algorithm>
#include <cstring>

#include "utility/Error.h"

namespace {

const char kSource[] = "datastruct/CAVLTree";

inline int Height(const CAVLNode* node) { return node == nullptr ? 0 : node->height; }

inline void FixHeight(CAVLNode* node) { node->height = std::max(Height(node->left), Height(node->right)) + 1; }

// What a bound search does with one compare result: remember the node as
// the result so far, then go left or right.
struct TStep {
  bool remember;
  bool left;
};

// Steps for a node equal to, after and before the key.
struct TSearch {
  TStep equal;
  TStep after;
  TStep before;
  int line;
};

// For kFirstGreatEqual over 10, 20, 30 with root 20 and key 25: 20 is before the key, so go right;
// 30 is after it, so remember 30 and go left to NULL. The answer is 30. A later remembered node
// lies deeper and so closer to the key.
const TSearch kFirstGreatEqual = {{true, true}, {true, true}, {false, false}, 286};
const TSearch kFirstGreat = {{false, false}, {true, true}, {false, false}, 313};
const TSearch kLastLessEqual = {{true, false}, {false, true}, {true, false}, 341};
const TSearch kLastLess = {{false, true}, {false, true}, {true, false}, 368};
// An equal node is remembered and the search keeps going left, so the earliest of several equal
// objects wins; kLastEqual goes right instead.
const TSearch kFirstEqual = {{true, true}, {false, true}, {false, false}, 397};
const TSearch kLastEqual = {{true, false}, {false, true}, {false, false}, 431};

}  // namespace

CAVLTree::CAVLTree(int maxUnit, TCompareFunc compare, IMemoryAllocator* allocator, bool reuse, int reuseId,
                   int readOnly)
    : m_pPool(new CFixMem(sizeof(CAVLNode), maxUnit + 1, allocator, reuse, reuseId, readOnly, 1)),
      m_compare(compare) {
  // On reuse the holder and nodes are already in the pool; an empty pool means there is no tree to
  // adopt.
  if (reuse) {
    if (m_pPool->getCount() == 0) FatalRuntimeError("Reuse invalid index", 26, kSource);
    return;
  }
  // The holder is the first unit allocated, so it sits at the pool's start address where
  // RootHolder reads it. Zeroing it leaves the tree empty.
  CAVLNode* holder = static_cast<CAVLNode*>(m_pPool->alloc());
  memset(holder, 0, sizeof(*holder));
}

CAVLTree::~CAVLTree() {
  checkType("CAVLTree", kSource, 32);
  delete m_pPool;
}

bool CAVLTree::isA(const char* className) {
  return strcmp(className, "CAVLTree") == 0 || CBaseObject::isA(className);
}

void CAVLTree::output(CLogger* logger, int indent) {
  checkType("CAVLTree", kSource, 50);
  logger->output(indent, 0, "CAVLTree");
  m_pPool->output(logger, indent + 1);
}

int CAVLTree::Compare(const void* a, const void* b, int line) {
  int result = m_compare(a, b);
  if (result < -1 || result > 1) FatalDesignError("Invalid return value of compare function", line, kSource);
  return result;
}

void CAVLTree::ReplaceChild(CAVLNode* parent, CAVLNode* from, CAVLNode* to) {
  // A NULL parent means from was the root, so the holder takes the new node; setting to's own
  // parent link is left to the caller.
  if (parent == nullptr)
    setRoot(to);
  else if (parent->left == from)
    parent->left = to;
  else
    parent->right = to;
}

// Rotations are written once for a side: with (left, right) they lean the
// subtree to the right, with (right, left) to the left. Each puts the new
// top in the node's place and fixes heights from the bottom up.
template <CAVLNode* CAVLNode::*Near, CAVLNode* CAVLNode::*Far>
void CAVLTree::Rotate(CAVLNode* node) {
  // With Near=left, node's left child rises, its right subtree moves under node's left, and node
  // becomes its right child. node's height is fixed before top's because node now sits below top.
  CAVLNode* top = node->*Near;
  node->*Near = top->*Far;
  if (node->*Near != nullptr) (node->*Near)->parent = node;
  top->*Far = node;
  top->parent = node->parent;
  ReplaceChild(node->parent, node, top);
  node->parent = top;
  FixHeight(node);
  FixHeight(top);
}

template <CAVLNode* CAVLNode::*Near, CAVLNode* CAVLNode::*Far>
void CAVLTree::DoubleRotate(CAVLNode* node) {
  // The inner grandchild becomes the top. Its Near subtree goes to child and its Far subtree to
  // node, and then child and node become its two children.
  CAVLNode* child = node->*Near;
  CAVLNode* top = child->*Far;
  child->*Far = top->*Near;
  if (child->*Far != nullptr) (child->*Far)->parent = child;
  node->*Near = top->*Far;
  if (node->*Near != nullptr) (node->*Near)->parent = node;
  top->*Near = child;
  child->parent = top;
  top->*Far = node;
  top->parent = node->parent;
  ReplaceChild(node->parent, node, top);
  node->parent = top;
  FixHeight(child);
  FixHeight(node);
  FixHeight(top);
}

// A node whose near side is two taller than its far side: a single
// rotation unless the near child leans the other way (a tie rotates once).
template <CAVLNode* CAVLNode::*Near, CAVLNode* CAVLNode::*Far>
void CAVLTree::RebalanceSide(CAVLNode* node) {
  CAVLNode* child = node->*Near;
  // A child leaning to the inner side would stay unbalanced after a single rotation, so it needs
  // the double one.
  if (Height(child->*Near) >= Height(child->*Far))
    Rotate<Near, Far>(node);
  else
    DoubleRotate<Near, Far>(node);
}

void CAVLTree::Rebalance(CAVLNode* node) {
  while (node != nullptr) {
    // The parent is read before any rotation, because a rotation moves node down under a new top;
    // the walk then continues above that top.
    CAVLNode* parent = node->parent;
    int hl = Height(node->left);
    int hr = Height(node->right);
    // Adding 1, 2, 3 in order: at node 1 hr=2 and hl=0, so the right side rotates once, and 2
    // becomes the top with 1 and 3 as leaves.
    if (hl - hr > 1) {
      RebalanceSide<&CAVLNode::left, &CAVLNode::right>(node);
    } else if (hr - hl > 1) {
      RebalanceSide<&CAVLNode::right, &CAVLNode::left>(node);
    } else {
      int height = std::max(hl, hr) + 1;
      if (height == node->height) return;
      node->height = height;
    }
    node = parent;
  }
}

CAVLNode* CAVLTree::addObject(const void* object) {
  CAVLNode* node = static_cast<CAVLNode*>(m_pPool->alloc());
  node->object = object;
  node->parent = node->left = node->right = nullptr;
  node->height = 1;
  CAVLNode* at = getRoot();
  if (at == nullptr) {
    setRoot(node);
    return node;
  }
  for (;;) {
    // Only "less" goes left, so an equal object lands after its equals.
    CAVLNode** child = m_compare(object, at->object) < 0 ? &at->left : &at->right;
    if (*child == nullptr) {
      *child = node;
      node->parent = at;
      break;
    }
    at = *child;
  }
  Rebalance(at);
  return node;
}

void CAVLTree::Unlink(CAVLNode* node) {
  CAVLNode* parent = node->parent;
  if (node->height == 1) {
    ReplaceChild(parent, node, nullptr);
    Rebalance(parent);
    return;
  }
  // The replacement comes from the taller side, the right one on a tie;
  // its one child, if any, takes its place.
  CAVLNode* replacement;
  CAVLNode* orphan;
  // A node above height 1 has a child on its taller side, so the chosen side is never NULL.
  if (Height(node->right) < Height(node->left)) {
    replacement = node->left;
    while (replacement->right != nullptr) replacement = replacement->right;
    orphan = replacement->left;
  } else {
    replacement = node->right;
    while (replacement->left != nullptr) replacement = replacement->left;
    orphan = replacement->right;
  }
  CAVLNode* oldParent = replacement->parent;
  // The replacement is unhooked before node's children are copied to it. When it was node's direct
  // child, oldParent is node, and the copy then carries the orphan along.
  ReplaceChild(oldParent, replacement, orphan);
  if (orphan != nullptr) orphan->parent = oldParent;

  replacement->left = node->left;
  replacement->right = node->right;
  replacement->height = node->height;
  replacement->parent = parent;
  if (replacement->left != nullptr) replacement->left->parent = replacement;
  if (replacement->right != nullptr) replacement->right->parent = replacement;
  ReplaceChild(parent, node, replacement);
  // Rebalancing starts where the replacement was taken from. When it came from directly under
  // node, which is no longer in the tree, it starts at the replacement itself.
  Rebalance(oldParent == node ? replacement : oldParent);
}

void CAVLTree::removeNode(CAVLNode* node) {
  Unlink(node);
  m_pPool->free(node);
}

void CAVLTree::removeObject(const void* object) {
  CAVLNode* node = findObject(object);
  if (node != nullptr) removeNode(node);
}

void CAVLTree::removeAll() {
  // Freeing everything drops the holder too, so a new zeroed holder is allocated first to give an
  // empty root.
  m_pPool->freeAll();
  CAVLNode* holder = static_cast<CAVLNode*>(m_pPool->alloc());
  memset(holder, 0, sizeof(*holder));
}

CAVLNode* CAVLTree::updateNode(CAVLNode* node) {
  const void* object = node->object;
  removeNode(node);
  return addObject(object);
}

CAVLNode* CAVLTree::updateObject(const void* object) {
  CAVLNode* node = findObject(object);
  if (node == nullptr) return nullptr;
  removeNode(node);
  return addObject(object);
}

CAVLNode* CAVLTree::findObject(const void* object) {
  CAVLNode* node = searchFirstEqual(object);
  // Several objects can compare equal. The walk goes forward from the first of them until the
  // pointer matches, and gives NULL once it leaves the equal range.
  while (node != nullptr && node->object != object) {
    node = getNextNode(node);
    if (node != nullptr && m_compare(node->object, object) != 0) return nullptr;
  }
  return node;
}

namespace {

template <class CompareFn>
CAVLNode* BoundSearch(CAVLNode* node, const TSearch& search, CompareFn compare) {
  CAVLNode* result = nullptr;
  while (node != nullptr) {
    int c = compare(node->object, search.line);
    const TStep& step = c == 0 ? search.equal : c > 0 ? search.after : search.before;
    if (step.remember) result = node;
    node = step.left ? node->left : node->right;
  }
  return result;
}

}  // namespace

#define QBNC_AVL_SEARCH(name, table)                                                                      \
  CAVLNode* CAVLTree::name(const void* key) {                                                            \
    return BoundSearch(getRoot(), table, [this, key](const void* object, int line) { return Compare(object, key, line); }); \
  }

QBNC_AVL_SEARCH(searchFirstGreatEqual, kFirstGreatEqual)
QBNC_AVL_SEARCH(searchFirstGreat, kFirstGreat)
QBNC_AVL_SEARCH(searchLastLessEqual, kLastLessEqual)
QBNC_AVL_SEARCH(searchLastLess, kLastLess)
QBNC_AVL_SEARCH(searchFirstEqual, kFirstEqual)
QBNC_AVL_SEARCH(searchLastEqual, kLastEqual)

#undef QBNC_AVL_SEARCH

CAVLNode* CAVLTree::getSmallest() {
  CAVLNode* node = getRoot();
  if (node == nullptr) return nullptr;
  while (node->left != nullptr) node = node->left;
  return node;
}

CAVLNode* CAVLTree::getLargest() {
  CAVLNode* node = getRoot();
  if (node == nullptr) return nullptr;
  while (node->right != nullptr) node = node->right;
  return node;
}

CAVLNode* CAVLTree::getNextNode(CAVLNode* node) {
  if (node->right != nullptr) {
    node = node->right;
    while (node->left != nullptr) node = node->left;
    return node;
  }
  while (node->parent != nullptr && node->parent->right == node) node = node->parent;
  return node->parent;
}

CAVLNode* CAVLTree::getPrevNode(CAVLNode* node) {
  if (node->left != nullptr) {
    node = node->left;
    while (node->right != nullptr) node = node->right;
    return node;
  }
  while (node->parent != nullptr && node->parent->left == node) node = node->parent;
  return node->parent;
}

bool CAVLTree::CheckStructure(CAVLNode* node) {
  if (node == nullptr) return true;
  if (node->left != nullptr && node->left->parent != node) return false;
  if (node->right != nullptr && node->right->parent != node) return false;
  int hl = Height(node->left);
  int hr = Height(node->right);
  if (node->height != std::max(hl, hr) + 1 || hl - hr > 1 || hr - hl > 1) return false;
  return CheckStructure(node->left) && CheckStructure(node->right);
}

// The previous node of the walk is the caller's, so self-checks of
// different trees never disturb each other.
bool CAVLTree::CheckOrder(CAVLNode* node, CAVLNode*& last) {
  if (node == nullptr) return true;
  if (!CheckOrder(node->left, last)) return false;
  if (last != nullptr && m_compare(last->object, node->object) > 0) return false;
  last = node;
  return CheckOrder(node->right, last);
}

const char* CAVLTree::isValid(int expectedCount) {
  if (!CheckStructure(getRoot())) return "Node invalid";
  CAVLNode* last = nullptr;
  if (!CheckOrder(getRoot(), last)) return "Order invalid";
  int count = 0;
  CAVLNode* previous = nullptr;
  for (CAVLNode* node = getSmallest(); node != nullptr; node = getNextNode(node)) {
    // The walk by getNextNode must also meet objects in non-decreasing order, and it gives the
    // count that is checked against expectedCount.
    if (previous != nullptr && m_compare(previous->object, node->object) >= 1) return "compare failed";
    previous = node;
    count++;
  }
  if (expectedCount != -1 && count != expectedCount) return "invalid node count";
  return nullptr;
}
