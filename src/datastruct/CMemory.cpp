#include "datastruct/CMemory.h"

#include <cstdlib>
#include <cstring>

#include "utility/Error.h"

namespace {

// Each block starts with a link to the block before it, so that abandoned
// blocks stay reachable from the arena (and leak checkers see them kept,
// not lost); the bytes handed out follow the link.
char* TakeBlock(int size, char* previous) {
  char* block = static_cast<char*>(malloc(sizeof(char*) + static_cast<size_t>(size > 0 ? size : 1)));
  if (block == nullptr) FatalRuntimeError("No enough memory", 82, "datastruct/CMemory");
  memcpy(block, &previous, sizeof(previous));
  return block;
}

}  // namespace

// Built before the save-point stack (a priority between 210 and 230) and
// the monitor registry (230); the logger (200) comes first of all.
CMemory stringMemory __attribute__((init_priority(210)))(10240);

CMemory::CMemory(int blockSize)
    : m_blockSize(blockSize), m_chain(TakeBlock(blockSize, nullptr)), m_block(m_chain + sizeof(char*)), m_next(m_block) {}

CMemory::~CMemory() { checkType("CMemory", "datastruct/CMemory", 21); }

bool CMemory::isA(const char* className) {
  return strcmp(className, "CMemory") == 0 || CBaseObject::isA(className);
}

void CMemory::output(CLogger* logger, int indent) {
  checkType("CMemory", "datastruct/CMemory", 40);
  logger->output(indent, 0, "CMemory:block_size=%d,offset=%d", m_blockSize, getOffset());
}

void CMemory::newBlock() {
  m_chain = TakeBlock(m_blockSize, m_chain);
  m_block = m_chain + sizeof(char*);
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
