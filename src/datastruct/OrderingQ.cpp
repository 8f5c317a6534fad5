/*
 * Puts numbered messages back in sequence within a fixed window, and keeps a doubly linked list of
 * untyped pointers. EnQueue copies a body into a FIFO store and records it in an arrival-order
 * entry ring; the window slot for its number points at that entry. QueueFront and DeQueue read and
 * retire the slot at the read position, one number at a time. Because the store releases only from
 * its front, a body is popped only once it and every earlier arrival are consumed. The list draws
 * its nodes, sentinel included, from its own block pool.
 */
#include "datastruct/OrderingQ.h"

#include <new>
#include <stdexcept>

COrderingQ::COrderingQ(int windowSize, int blockSize)
    : m_store(blockSize), m_nBlockSize(blockSize), m_nWindow(windowSize), m_window(nullptr), m_entries(nullptr) {
  if (windowSize < 0) throw std::bad_array_new_length();
  // With no slot every number would map to slot x mod 0.
  if (windowSize == 0) throw std::invalid_argument("reordering window must be positive");
  m_window = new TEntry*[windowSize];
  m_entries = new TEntry[2 * static_cast<size_t>(windowSize)];
  Clear();
}

COrderingQ::~COrderingQ() {
  delete[] m_window;
  delete[] m_entries;
}

void COrderingQ::Clear() {
  for (int i = 0; i < m_nWindow; i++) m_window[i] = nullptr;
  for (int i = 0; i < 2 * m_nWindow; i++) m_entries[i] = TEntry{nullptr, 0, true};
  m_nReadPos = m_nOldest = m_nNextFree = 0;
  m_nExpected = 1;
  m_store.Clear();
}

int COrderingQ::EnQueue(int number, void* data, int length) {
  // In 64 bits: expected + window may pass the largest int.
  long long offset = static_cast<long long>(number) - m_nExpected;
  // Example: window 4 and expected 10 take numbers 10 to 13 and refuse 9 and 14.
  if (offset < 0 || offset >= m_nWindow) return 0;
  // A larger body would get a block of its own outside the store's sizing.
  if (length < 0 || length > m_nBlockSize) return 0;
  // The slot is counted from the read position: read position 2, offset 2 and window 4 give slot
  // 0.
  int slot = static_cast<int>((offset + m_nReadPos) % m_nWindow);
  if (m_window[slot] != nullptr) return 0;
  TEntry* entry = &m_entries[m_nNextFree];
  entry->body = m_store.PushBack(data, length);
  entry->length = length;
  entry->consumed = false;
  m_nNextFree = (m_nNextFree + 1) % (2 * m_nWindow);
  m_window[slot] = entry;
  return 1;
}

void* COrderingQ::QueueFront(int& length) {
  TEntry* entry = m_window[m_nReadPos];
  if (entry == nullptr) return nullptr;
  length = entry->length;
  return entry->body;
}

void COrderingQ::DeQueue() {
  if (m_window[m_nReadPos] != nullptr) {
    m_window[m_nReadPos]->consumed = true;
    m_window[m_nReadPos] = nullptr;
  }
  // The read position and expected number move on even when the slot was empty, so a number that
  // never came is passed over.
  m_nReadPos = (m_nReadPos + 1) % m_nWindow;
  // Bodies leave the store strictly in arrival order; a consumed body behind an older unconsumed
  // one stays until that one is consumed too.
  while (m_nOldest != m_nNextFree && m_entries[m_nOldest].consumed) {
    m_store.PopFront(m_entries[m_nOldest].length);
    m_nOldest = (m_nOldest + 1) % (2 * m_nWindow);
  }
  m_nExpected++;
}

CPtrListAllocator::~CPtrListAllocator() {
  while (m_pBlocks != nullptr) {
    TBlock* next = m_pBlocks->next;
    delete m_pBlocks;
    m_pBlocks = next;
  }
}

TPtrListNode* CPtrListAllocator::GetNode() {
  if (m_pFree == nullptr) {
    TBlock* block = new TBlock;
    block->next = m_pBlocks;
    m_pBlocks = block;
    m_nBlockCount++;
    // A fresh block is chained for the destructor, and its 32 nodes are linked into the free list
    // in order.
    for (int i = 0; i < NODES_PER_BLOCK; i++) {
      block->nodes[i].next = i + 1 < NODES_PER_BLOCK ? &block->nodes[i + 1] : nullptr;
      block->nodes[i].prev = nullptr;
      block->nodes[i].element = nullptr;
    }
    m_pFree = &block->nodes[0];
  }
  TPtrListNode* node = m_pFree;
  m_pFree = node->next;
  return node;
}

void CPtrListAllocator::PutNode(TPtrListNode* node) {
  // Released nodes are reused last in, first out, with their fields left as they were.
  node->next = m_pFree;
  m_pFree = node;
}

CPtrList::CPtrList() : m_nCount(0) {
  m_pSentinel = m_nodes.GetNode();
  // The sentinel links to itself, so an empty list has Begin equal to End.
  m_pSentinel->next = m_pSentinel->prev = m_pSentinel;
  m_pSentinel->element = nullptr;
}

CPtrList::~CPtrList() { Clear(); }

CPtrListIterator CPtrList::Insert(CPtrListIterator position, void* element) {
  TPtrListNode* at = position.GetNode();
  TPtrListNode* node = m_nodes.GetNode();
  node->element = element;
  node->next = at;
  node->prev = at->prev;
  at->prev->next = node;
  at->prev = node;
  m_nCount++;
  return CPtrListIterator(node);
}

CPtrListIterator CPtrList::Erase(CPtrListIterator position) {
  TPtrListNode* node = position.GetNode();
  // Erasing End changes nothing.
  if (node == m_pSentinel) return End();
  TPtrListNode* next = node->next;
  node->prev->next = next;
  next->prev = node->prev;
  m_nodes.PutNode(node);
  m_nCount--;
  return CPtrListIterator(next);
}

void CPtrList::Remove(void* element) {
  CPtrListIterator it = Begin();
  while (it != End()) {
    if (*it == element) {
      // Erase returns the follower, so every equal element goes without one being skipped.
      it = Erase(it);
    } else {
      ++it;
    }
  }
}

void CPtrList::Clear() {
  CPtrListIterator it = Begin();
  while (it != End()) it = Erase(it);
}
