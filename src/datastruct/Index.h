// An ordered index of object pointers: an AVL tree ordered by a three-way
// compare function. The index never owns the objects it points at.
#ifndef QBNC_DATASTRUCT_INDEX_H
#define QBNC_DATASTRUCT_INDEX_H

struct CIndexNode {
  void* pObject;
  CIndexNode* pParent;
  CIndexNode* pLeft;
  CIndexNode* pRight;
  int height;  // 1 for a leaf; a missing child counts 0
};

class CIndex {
 public:
  // Must give exactly -1, 0 or 1; anything else met by a search is fatal.
  typedef int (*TCompareFunc)(const void* a, const void* b);

  explicit CIndex(TCompareFunc compare);
  virtual ~CIndex();
  CIndex(const CIndex&) = delete;
  CIndex& operator=(const CIndex&) = delete;

  // Objects equal to ones already held go after them.
  CIndexNode* addObject(void* object);
  // Removes the node holding exactly this pointer; nothing if absent.
  void removeObject(const void* object);
  // Removal copies objects between nodes, so node pointers kept from
  // before may hold another object afterwards.
  void removeNode(CIndexNode* node);
  // The node holding exactly this pointer, or NULL.
  CIndexNode* findObject(const void* object);

  // Each search compares (node's object, key), so the key only has to be
  // acceptable to the compare function as its second argument.
  CIndexNode* searchFirstGreatEqual(const void* key);
  CIndexNode* searchFirstGreat(const void* key);
  CIndexNode* searchLastLessEqual(const void* key);
  CIndexNode* searchLastLess(const void* key);
  CIndexNode* searchFirstEqual(const void* key);
  CIndexNode* searchLastEqual(const void* key);

  CIndexNode* getSmallest() const;
  CIndexNode* getLargest() const;
  static CIndexNode* getNextNode(CIndexNode* node);
  static CIndexNode* getPrevNode(CIndexNode* node);

  // Forgets every node and keeps the first pool chunk for reuse.
  void clear();
  int getCount() const { return m_nCount; }

 private:
  enum { kChunkNodes = 12 };
  struct TChunk {
    CIndexNode nodes[kChunkNodes];
    TChunk* pNext;
  };

  CIndexNode* allocNode();
  CIndexNode* search(const void* key, int line, const bool remember[3], const bool goLeft[3]);
  void rotateLeft(CIndexNode* node);
  void rotateRight(CIndexNode* node);
  void replaceChild(CIndexNode* parent, CIndexNode* oldChild, CIndexNode* newChild);
  void rebalance(CIndexNode* node);

  TChunk* m_pFirstChunk;  // pool: chunks chained from the first
  TChunk* m_pLastChunk;   // the chunk nodes are currently cut from
  int m_nLastChunkUsed;
  TCompareFunc m_compare;
  CIndexNode* m_pRoot;
  int m_nCount;
  CIndexNode* m_pFreeList;  // chained through pRight
};

#endif
