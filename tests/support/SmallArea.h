// A block allocator over a small heap area. Allocator construction resets
// the process-wide settings to their defaults, so the size is set after it
// and the defaults come back when the area goes.
#ifndef QBNC_TESTS_SUPPORT_SMALLAREA_H
#define QBNC_TESTS_SUPPORT_SMALLAREA_H

#include <cstdlib>
#include <cstring>

#include "datastruct/Allocator.h"

class CSmallHeapArea {
 public:
  explicit CSmallHeapArea(uint64_t size = 256 * 1024, uint32_t blocks = 16) {
    dwMemorySize = size;
    maxBlockCount = blocks;
    allocator.init(false);
  }
  // The allocator never releases its area; the test does.
  ~CSmallHeapArea() {
    free(allocator.GetMemory());
    dwMemorySize = kDefaultMemorySize;
    maxBlockCount = kDefaultMaxBlockCount;
  }
  CSmallHeapArea(const CSmallHeapArea&) = delete;
  CSmallHeapArea& operator=(const CSmallHeapArea&) = delete;

  char* Start() const { return allocator.GetMemory(); }
  char* Empty() const { return allocator.GetEmptyAddress(); }

  CNormalMemoryAllocator allocator;
};

// A word of the area as stored, in host byte order.
template <class T>
T StoredAt(const void* base, size_t offset) {
  T value;
  memcpy(&value, static_cast<const char*>(base) + offset, sizeof(value));
  return value;
}

#endif
