/*
 * Keeps a chain of blocks. Pieces are written at the end of the last block and read from the front
 * of the first, and at least one block always exists.
 */
#include "datastruct/CacheList.h"

#include <cstring>

CCacheList::TBlock* CCacheList::NewBlock(int capacity) {
  TBlock* block = new TBlock;
  block->capacity = capacity;
  block->buffer = new char[capacity > 0 ? capacity : 1];
  block->length = 0;
  block->read = block->buffer;
  block->next = nullptr;
  return block;
}

void CCacheList::FreeBlock(TBlock* block) {
  delete[] block->buffer;
  delete block;
}

CCacheList::CCacheList(int blockCapacity) : m_nBlockCapacity(blockCapacity) {
  m_pFirst = m_pLast = NewBlock(blockCapacity);
}

CCacheList::~CCacheList() {
  while (m_pFirst != nullptr) {
    TBlock* next = m_pFirst->next;
    FreeBlock(m_pFirst);
    m_pFirst = next;
  }
}

void* CCacheList::PushBack(const void* data, int length) {
  if (length < 0) return nullptr;
  TBlock* block = m_pLast;
  char* end = block->read + block->length;
  // Fit is measured from the buffer start, because bytes already read are not reused while the
  // block holds data. With capacity 100, 40 bytes read and 50 unread, the data ends at 90, so a
  // 20-byte piece goes to a new block.
  if (static_cast<long>(end - block->buffer) + length > block->capacity) {
    if (block->length > 0) {
      TBlock* added = NewBlock(length > m_nBlockCapacity ? length : m_nBlockCapacity);
      block->next = added;
      m_pLast = block = added;
    } else if (length > block->capacity) {
      // An empty block too small for the piece: give it a buffer that fits.
      delete[] block->buffer;
      block->buffer = new char[length];
      block->capacity = length;
    }
    // An empty block restarts at its buffer start, reclaiming the space already read.
    block->read = block->buffer;
    end = block->buffer;
  }
  if (length > 0) memcpy(end, data, length);
  block->length += length;
  return end;
}

int CCacheList::PopFront(int length) {
  TBlock* block = m_pFirst;
  // Only the first block is touched. A larger count is cut to that block's unread bytes, and a
  // negative one to 0.
  int n = length < block->length ? length : block->length;
  if (n < 0) n = 0;
  block->read += n;
  block->length -= n;
  // The last block stays even when empty, so m_pFirst is never null.
  if (block->length == 0 && block->next != nullptr) {
    m_pFirst = block->next;
    FreeBlock(block);
  }
  return n;
}

char* CCacheList::GetData(int& length) {
  TBlock* block = m_pFirst;
  if (block->length == 0) return nullptr;
  if (length > block->length) length = block->length;
  return block->read;
}

void CCacheList::Clear() {
  while (m_pFirst != m_pLast) {
    TBlock* next = m_pFirst->next;
    FreeBlock(m_pFirst);
    m_pFirst = next;
  }
  m_pFirst->length = 0;
  m_pFirst->read = m_pFirst->buffer;
}
