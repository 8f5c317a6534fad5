// Ordered index of the in-memory-database kit: a height-balanced binary
// search tree over object pointers whose nodes, and the root, live in a
// fixed-unit pool, so a tree built in a shared area can be found again by
// the pool's reuse id. Equal objects stay in insertion order. Nothing is
// locked.
#ifndef QBNC_DATASTRUCT_CAVLTREE_H
#define QBNC_DATASTRUCT_CAVLTREE_H

#include "datastruct/CFixMem.h"

struct CAVLNode {
  const void* object;  // owned by the caller
  CAVLNode* parent;    // NULL at the root
  CAVLNode* left;      // objects ordered before
  CAVLNode* right;     // objects equal or after
  int height;          // 1 for a leaf
};
static_assert(sizeof(CAVLNode) == 40, "a node is one 40-byte unit");

class CAVLTree : public CBaseObject {
 public:
  // compare(a, b): -1 when a orders before b, 0 when equal, 1 after.
  typedef int (*TCompareFunc)(const void*, const void*);

  // The pool holds maxUnit nodes a block and, in unit 0, the root holder.
  CAVLTree(int maxUnit, TCompareFunc compare, IMemoryAllocator* allocator, bool reuse = false, int reuseId = -1,
           int readOnly = 0);
  ~CAVLTree() override;
  CAVLTree(const CAVLTree&) = delete;
  CAVLTree& operator=(const CAVLTree&) = delete;

  CAVLNode* addObject(const void* object);
  void removeNode(CAVLNode* node);
  void removeObject(const void* object);
  void removeAll();
  // Re-position after the object's key changed; the node may move.
  CAVLNode* updateNode(CAVLNode* node);
  CAVLNode* updateObject(const void* object);
  // The node holding exactly this pointer.
  CAVLNode* findObject(const void* object);

  CAVLNode* searchFirstGreatEqual(const void* key);
  CAVLNode* searchFirstGreat(const void* key);
  CAVLNode* searchLastLessEqual(const void* key);
  CAVLNode* searchLastLess(const void* key);
  CAVLNode* searchFirstEqual(const void* key);
  CAVLNode* searchLastEqual(const void* key);

  CAVLNode* getSmallest();
  CAVLNode* getLargest();
  static CAVLNode* getNextNode(CAVLNode* node);
  static CAVLNode* getPrevNode(CAVLNode* node);

  CAVLNode* getRoot() { return RootHolder()->parent; }
  void setRoot(CAVLNode* root) { RootHolder()->parent = root; }

  // NULL when the tree is sound, else what is wrong. expectedCount -1
  // accepts any count.
  const char* isValid(int expectedCount);

  int getReuseID() const { return m_pPool->GetReuseID(); }
  CFixMem* getPool() const { return m_pPool; }

  bool isA(const char* className) override;
  void output(CLogger* logger, int indent = 0) override;
  const char* getType() override { return "CAVLTree"; }

 private:
  CAVLNode* RootHolder() { return static_cast<CAVLNode*>(const_cast<void*>(m_pPool->getStartAddress())); }
  int Compare(const void* a, const void* b, int line);
  void ReplaceChild(CAVLNode* parent, CAVLNode* from, CAVLNode* to);
  void Unlink(CAVLNode* node);
  void Rebalance(CAVLNode* node);
  template <CAVLNode* CAVLNode::*Near, CAVLNode* CAVLNode::*Far>
  void Rotate(CAVLNode* node);
  template <CAVLNode* CAVLNode::*Near, CAVLNode* CAVLNode::*Far>
  void DoubleRotate(CAVLNode* node);
  template <CAVLNode* CAVLNode::*Near, CAVLNode* CAVLNode::*Far>
  void RebalanceSide(CAVLNode* node);
  bool CheckStructure(CAVLNode* node);
  bool CheckOrder(CAVLNode* node, CAVLNode*& last);

  CFixMem* m_pPool;
  TCompareFunc m_compare;
};

#endif
