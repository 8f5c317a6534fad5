// Puts numbered messages that arrive out of order back into sequence, and a
// doubly linked list of untyped pointers with pooled nodes.
#ifndef QBNC_DATASTRUCT_ORDERINGQ_H
#define QBNC_DATASTRUCT_ORDERINGQ_H

#include "datastruct/CacheList.h"

class COrderingQ {
 public:
  // A window of 0 or less is refused with std::invalid_argument (a negative
  // one with std::bad_array_new_length, as the array would).
  COrderingQ(int windowSize, int blockSize);
  virtual ~COrderingQ();
  COrderingQ(const COrderingQ&) = delete;
  COrderingQ& operator=(const COrderingQ&) = delete;

  // 1 when taken; 0 for a number already handed on, beyond the window, a
  // duplicate, or a body larger than one store block.
  int EnQueue(int number, void* data, int length);
  // The body of the expected number, or NULL (length untouched).
  void* QueueFront(int& length);
  void DeQueue();
  void Clear();

  int GetExpected() const { return m_nExpected; }
  bool IsStoreEmpty() const { return m_store.IsEmpty(); }

 private:
  struct TEntry {
    void* body;
    int length;
    bool consumed;
  };

  CCacheList m_store;
  int m_nBlockSize;
  int m_nWindow;
  TEntry** m_window;
  TEntry* m_entries;  // 2 * window, in arrival order
  int m_nReadPos;
  int m_nOldest;
  int m_nNextFree;
  int m_nExpected;
};

struct TPtrListNode {
  TPtrListNode* next;
  TPtrListNode* prev;
  void* element;
};

class CPtrListIterator {
 public:
  CPtrListIterator(TPtrListNode* node = nullptr) : m_pNode(node) {}
  void* operator*() const { return m_pNode->element; }
  CPtrListIterator& operator++() {
    m_pNode = m_pNode->next;
    return *this;
  }
  CPtrListIterator& operator--() {
    m_pNode = m_pNode->prev;
    return *this;
  }
  bool operator==(const CPtrListIterator& other) const { return m_pNode == other.m_pNode; }
  bool operator!=(const CPtrListIterator& other) const { return m_pNode != other.m_pNode; }
  TPtrListNode* GetNode() const { return m_pNode; }

 private:
  TPtrListNode* m_pNode;
};

// Nodes come from blocks of 32; released nodes go to the front of the free
// list and blocks are freed only with the pool.
class CPtrListAllocator {
 public:
  enum { NODES_PER_BLOCK = 32 };
  CPtrListAllocator() : m_pBlocks(nullptr), m_pFree(nullptr), m_nBlockCount(0) {}
  virtual ~CPtrListAllocator();
  CPtrListAllocator(const CPtrListAllocator&) = delete;
  CPtrListAllocator& operator=(const CPtrListAllocator&) = delete;

  TPtrListNode* GetNode();
  void PutNode(TPtrListNode* node);
  int GetBlockCount() const { return m_nBlockCount; }

 private:
  struct TBlock {
    TBlock* next;
    TPtrListNode nodes[NODES_PER_BLOCK];
  };
  TBlock* m_pBlocks;
  TPtrListNode* m_pFree;
  int m_nBlockCount;
};

class CPtrList {
 public:
  CPtrList();
  virtual ~CPtrList();
  CPtrList(const CPtrList&) = delete;
  CPtrList& operator=(const CPtrList&) = delete;

  CPtrListIterator Begin() const { return CPtrListIterator(m_pSentinel->next); }
  CPtrListIterator End() const { return CPtrListIterator(m_pSentinel); }
  // Inserts before position; before End() appends.
  CPtrListIterator Insert(CPtrListIterator position, void* element);
  CPtrListIterator Erase(CPtrListIterator position);
  void Remove(void* element);
  void Clear();
  int GetCount() const { return m_nCount; }
  int GetBlockCount() const { return m_nodes.GetBlockCount(); }

 private:
  CPtrListAllocator m_nodes;
  TPtrListNode* m_pSentinel;
  int m_nCount;
};

#endif
