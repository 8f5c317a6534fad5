#include "datastruct/CMemory.h"

#include <cstdlib>
#include <cstring>

#include "utility/Error.h"

namespace {

char* TakeBlock(int size) {
  char* block = static_cast<char*>(malloc(size > 0 ? size : 1));
  if (block == nullptr) FatalRuntimeError("No enough memory", 82, "datastruct/CMemory");
  return block;
}

}  // namespace

// Built before the save-point stack (a priority between 210 and 230) and
// the monitor registry (230); the logger (200) comes first of all.
CMemory stringMemory __attribute__((init_priority(210)))(10240);

CMemory::CMemory(int blockSize) : m_blockSize(blockSize), m_block(TakeBlock(blockSize)), m_next(m_block) {}

CMemory::~CMemory() { checkType("CMemory", "datastruct/CMemory", 21); }

bool CMemory::isA(const char* className) {
  return strcmp(className, "CMemory") == 0 || CBaseObject::isA(className);
}

void CMemory::output(CLogger* logger, int indent) {
  checkType("CMemory", "datastruct/CMemory", 40);
  logger->output(indent, 0, "CMemory:block_size=%d,offset=%d", m_blockSize, getOffset());
}

void CMemory::newBlock() {
  m_block = TakeBlock(m_blockSize);
  m_next = m_block;
}

char* CMemory::alloc(int size) {
  checkType("CMemory", "datastruct/CMemory", 48);
  if (size < 0 || size > m_blockSize) FatalDesignError("too large single memory alloc", 50, "datastruct/CMemory");
  if (m_blockSize - getOffset() < size) newBlock();
  char* bytes = m_next;
  m_next += size;
  return bytes;
}

char* CMemory::dup(const char* text) {
  size_t length = strlen(text);
  // Compared before the cast: a text beyond INT_MAX must not wrap to a
  // small request.
  if (length >= static_cast<size_t>(m_blockSize)) {
    FatalDesignError("too large single memory alloc", 50, "datastruct/CMemory");
  }
  return dup(text, static_cast<int>(length) + 1);
}

char* CMemory::dup(const char* data, int length) {
  char* copy = alloc(length);
  if (length > 0) memcpy(copy, data, length);
  return copy;
}
