// A grow-only arena for small texts: bytes are cut from blocks taken with
// malloc and are never given back, not even by the destructor.
#ifndef QBNC_DATASTRUCT_CMEMORY_H
#define QBNC_DATASTRUCT_CMEMORY_H

#include "utility/BaseObject.h"

class CMemory : public CBaseObject {
 public:
  explicit CMemory(int blockSize);
  ~CMemory() override;

  // size bytes, unaligned. A request larger than a block is fatal.
  char* alloc(int size);
  // A copy of the text with its terminator.
  char* dup(const char* text);
  char* dup(const char* data, int length);
  // Abandons the rest of the current block.
  void newBlock();

  int getBlockSize() const { return m_blockSize; }
  // Bytes used in the current block.
  int getOffset() const { return static_cast<int>(m_next - m_block); }

  bool isA(const char* className) override;
  const char* getType() override { return "CMemory"; }
  void output(CLogger* logger, int indent = 0) override;

 private:
  int m_blockSize;
  char* m_chain;  // the current block with its link to the older ones
  char* m_block;
  char* m_next;
};

// The process-wide arena of configuration texts, one 10240-byte block at
// first. Built at load ahead of the monitor registry; one thread at a time.
extern CMemory stringMemory;

#endif
