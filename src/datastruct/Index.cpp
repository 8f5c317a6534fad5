/*
 * Keeps object pointers in an AVL tree ordered by the compare function, with nodes cut from a
 * chain of fixed-size chunks and reused through a free list chained on pRight. Insertion walks
 * down by the compare sign, then rebalance climbs from the new leaf's parent, rotating where child
 * heights differ by more than one and stopping once a height is unchanged. Removal copies objects
 * downward until the node to drop is a leaf. All six searches share one root-to-leaf walk steered
 * by two small tables, and in-order neighbours are found through parent links.
 */
#include "datastruct/Index.h"

#include <cstddef>

#include "utility/Error.h"

namespace {

const char kBadCompare[] = "Invalid return value of compare function";
const char kSource[] = "datastruct/Index";

inline int Height(const CIndexNode* node) { return node != NULL ? node->height : 0; }

inline void FixHeight(CIndexNode* node) {
  int l = Height(node->pLeft);
  int r = Height(node->pRight);
  node->height = (l > r ? l : r) + 1;
}

// search uses r + 1 to index its three-entry tables, so any other value is reported as fatal
// through FatalDesignError.
inline void CheckCompare(int r, int line) {
  if (r < -1 || r > 1) FatalDesignError(kBadCompare, line, kSource);
}

}  // namespace

CIndex::CIndex(TCompareFunc compare)
    : m_pFirstChunk(new TChunk),
      m_nLastChunkUsed(0),
      m_compare(compare),
      m_pRoot(NULL),
      m_nCount(0),
      m_pFreeList(NULL) {
  m_pFirstChunk->pNext = NULL;
  m_pLastChunk = m_pFirstChunk;
}

CIndex::~CIndex() {
  while (m_pFirstChunk != NULL) {
    TChunk* next = m_pFirstChunk->pNext;
    delete m_pFirstChunk;
    m_pFirstChunk = next;
  }
}

// Freed nodes are reused first, popped from the list chained through pRight; otherwise the next
// slot of the last chunk is taken, and a new chunk is appended once all 12 are used.
CIndexNode* CIndex::allocNode() {
  if (m_pFreeList != NULL) {
    CIndexNode* node = m_pFreeList;
    m_pFreeList = node->pRight;
    return node;
  }
  if (m_nLastChunkUsed == kChunkNodes) {
    TChunk* chunk = new TChunk;
    chunk->pNext = NULL;
    m_pLastChunk->pNext = chunk;
    m_pLastChunk = chunk;
    m_nLastChunkUsed = 0;
  }
  return &m_pLastChunk->nodes[m_nLastChunkUsed++];
}

// The free list is dropped, not walked: its nodes lay either in chunks now deleted or in the first
// chunk, whose slots are handed out again from 0.
void CIndex::clear() {
  TChunk* chunk = m_pFirstChunk->pNext;
  while (chunk != NULL) {
    TChunk* next = chunk->pNext;
    delete chunk;
    chunk = next;
  }
  m_pFirstChunk->pNext = NULL;
  m_pLastChunk = m_pFirstChunk;
  m_nLastChunkUsed = 0;
  m_pRoot = NULL;
  m_nCount = 0;
  m_pFreeList = NULL;
}

CIndexNode* CIndex::addObject(void* object) {
  CIndexNode* node = allocNode();
  node->pObject = object;
  node->pLeft = NULL;
  node->pRight = NULL;
  node->height = 1;
  node->pParent = NULL;
  if (m_pRoot == NULL) {
    m_pRoot = node;
  } else {
    // Only the sign counts here; equal objects go to the right, after
    // the ones already held.
    CIndexNode* at = m_pRoot;
    for (;;) {
      CIndexNode*& child = m_compare(object, at->pObject) < 0 ? at->pLeft : at->pRight;
      if (child == NULL) {
        child = node;
        node->pParent = at;
        break;
      }
      at = child;
    }
    rebalance(node->pParent);
  }
  m_nCount++;
  return node;
}

void CIndex::replaceChild(CIndexNode* parent, CIndexNode* oldChild, CIndexNode* newChild) {
  if (parent == NULL) {
    m_pRoot = newChild;
  } else if (parent->pLeft == oldChild) {
    parent->pLeft = newChild;
  } else {
    parent->pRight = newChild;
  }
  if (newChild != NULL) newChild->pParent = parent;
}

// Lifts the left child into node's place, and node takes that child's former right subtree; node's
// height is fixed first because it now sits below left.
void CIndex::rotateRight(CIndexNode* node) {
  CIndexNode* left = node->pLeft;
  replaceChild(node->pParent, node, left);
  node->pLeft = left->pRight;
  if (node->pLeft != NULL) node->pLeft->pParent = node;
  left->pRight = node;
  node->pParent = left;
  FixHeight(node);
  FixHeight(left);
}

void CIndex::rotateLeft(CIndexNode* node) {
  CIndexNode* right = node->pRight;
  replaceChild(node->pParent, node, right);
  node->pRight = right->pLeft;
  if (node->pRight != NULL) node->pRight->pParent = node;
  right->pLeft = node;
  node->pParent = right;
  FixHeight(node);
  FixHeight(right);
}

void CIndex::rebalance(CIndexNode* node) {
  while (node != NULL) {
    CIndexNode* parent = node->pParent;
    int l = Height(node->pLeft);
    int r = Height(node->pRight);
    if (l - r > 1) {
      CIndexNode* left = node->pLeft;
      // Left-right case, e.g. heights 2 and 0 with the left child's right subtree 1 and its left
      // 0: rotating the child left first makes a straight left line that one right rotation
      // settles.
      if (Height(left->pLeft) < Height(left->pRight)) rotateLeft(left);
      rotateRight(node);
    } else if (r - l > 1) {
      CIndexNode* right = node->pRight;
      if (Height(right->pRight) < Height(right->pLeft)) rotateRight(right);
      rotateLeft(node);
    } else {
      int height = (l > r ? l : r) + 1;
      // An unchanged height leaves everything above as it was.
      if (height == node->height) return;
      node->height = height;
    }
    node = parent;
  }
}

void CIndex::removeNode(CIndexNode* node) {
  // Move the object out of the way down to a leaf: the in-order sequence
  // of objects stays the same apart from the one removed.
  while (node->height != 1) {
    CIndexNode* next;
    // A node above height 1 has a child on its taller side, so next exists, and since each step
    // goes into a subtree the height falls until a leaf is reached.
    if (Height(node->pRight) >= Height(node->pLeft)) {
      next = node->pRight;
      while (next->pLeft != NULL) next = next->pLeft;
    } else {
      next = node->pLeft;
      while (next->pRight != NULL) next = next->pRight;
    }
    node->pObject = next->pObject;
    node = next;
  }
  CIndexNode* parent = node->pParent;
  replaceChild(parent, node, NULL);
  // The unlinked leaf's parent is the lowest node whose height may drop, so rebalancing climbs
  // from there.
  rebalance(parent);
  node->pObject = NULL;
  node->pParent = NULL;
  node->pLeft = NULL;
  node->pRight = m_pFreeList;
  m_pFreeList = node;
  m_nCount--;
}

// searchFirstEqual gives the leftmost equal node, and duplicates follow it in order, so successors
// are walked until the exact pointer is met or the equal run ends.
CIndexNode* CIndex::findObject(const void* object) {
  CIndexNode* node = searchFirstEqual(object);
  while (node != NULL) {
    if (node->pObject == object) return node;
    node = getNextNode(node);
    if (node == NULL) break;
    int r = m_compare(node->pObject, object);
    CheckCompare(r, 379);
    if (r != 0) break;
  }
  return NULL;
}

void CIndex::removeObject(const void* object) {
  CIndexNode* node = findObject(object);
  if (node != NULL) removeNode(node);
}

// Walks from the root to a missing child. remember[] and goLeft[] are
// indexed by the compare result + 1.
CIndexNode* CIndex::search(const void* key, int line, const bool remember[3], const bool goLeft[3]) {
  // In searchFirstGreatEqual a node not less than the key is noted and turns the walk left, and a
  // smaller one sends it right: with 10, 20, 30 under root 20 and key 20, the root is noted, 10
  // leads right to nothing, and 20 is returned.
  CIndexNode* found = NULL;
  CIndexNode* node = m_pRoot;
  while (node != NULL) {
    int r = m_compare(node->pObject, key);
    CheckCompare(r, line);
    if (remember[r + 1]) found = node;
    node = goLeft[r + 1] ? node->pLeft : node->pRight;
  }
  return found;
}

CIndexNode* CIndex::searchFirstGreatEqual(const void* key) {
  static const bool remember[3] = {false, true, true};
  static const bool goLeft[3] = {false, true, true};
  return search(key, 268, remember, goLeft);
}

// Equal nodes send the walk right unnoted, so the result comes after every duplicate of the key.
CIndexNode* CIndex::searchFirstGreat(const void* key) {
  static const bool remember[3] = {false, false, true};
  static const bool goLeft[3] = {false, false, true};
  return search(key, 296, remember, goLeft);
}

CIndexNode* CIndex::searchLastLessEqual(const void* key) {
  static const bool remember[3] = {true, true, false};
  static const bool goLeft[3] = {false, false, true};
  return search(key, 324, remember, goLeft);
}

// Only smaller nodes are noted, and equal ones turn the walk left, so the result lies before every
// duplicate.
CIndexNode* CIndex::searchLastLess(const void* key) {
  static const bool remember[3] = {true, false, false};
  static const bool goLeft[3] = {false, true, true};
  return search(key, 351, remember, goLeft);
}

// Equal nodes are noted yet still turn the walk left, so the leftmost equal node is the last
// noted.
CIndexNode* CIndex::searchFirstEqual(const void* key) {
  static const bool remember[3] = {false, true, false};
  static const bool goLeft[3] = {false, true, true};
  return search(key, 379, remember, goLeft);
}

// Equal nodes send the walk right here, so the rightmost equal one is given.
CIndexNode* CIndex::searchLastEqual(const void* key) {
  static const bool remember[3] = {false, true, false};
  static const bool goLeft[3] = {false, false, true};
  return search(key, 406, remember, goLeft);
}

CIndexNode* CIndex::getSmallest() const {
  CIndexNode* node = m_pRoot;
  if (node == NULL) return NULL;
  while (node->pLeft != NULL) node = node->pLeft;
  return node;
}

CIndexNode* CIndex::getLargest() const {
  CIndexNode* node = m_pRoot;
  if (node == NULL) return NULL;
  while (node->pRight != NULL) node = node->pRight;
  return node;
}

// Without a right subtree, the successor is the first ancestor reached from its left side;
// climbing past the root gives NULL for the largest node.
CIndexNode* CIndex::getNextNode(CIndexNode* node) {
  if (node->pRight != NULL) {
    node = node->pRight;
    while (node->pLeft != NULL) node = node->pLeft;
    return node;
  }
  while (node->pParent != NULL && node->pParent->pRight == node) node = node->pParent;
  return node->pParent;
}

CIndexNode* CIndex::getPrevNode(CIndexNode* node) {
  if (node->pLeft != NULL) {
    node = node->pLeft;
    while (node->pRight != NULL) node = node->pRight;
    return node;
  }
  while (node->pParent != NULL && node->pParent->pLeft == node) node = node->pParent;
  return node->pParent;
}
