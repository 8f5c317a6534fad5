#include "datastruct/CHashIndex.h"

#include <cstring>

#include "utility/Error.h"

namespace {

const uint64_t kPrimes[] = {53ULL,        97ULL,        193ULL,       389ULL,       769ULL,       1543ULL,
                            3079ULL,      6151ULL,      12289ULL,     24593ULL,     49157ULL,     98317ULL,
                            196613ULL,    393241ULL,    786433ULL,    1572869ULL,   3145739ULL,   6291469ULL,
                            12582917ULL,  25165843ULL,  50331653ULL,  100663319ULL, 201326611ULL, 402653189ULL,
                            805306457ULL, 1610612741ULL, 3221225473ULL, 4294967291ULL};

}  // namespace

int64_t CHashIndex::BucketCountFor(int size) {
  // A negative size reads as a huge one and finds no prime.
  uint64_t wanted = static_cast<uint64_t>(static_cast<int64_t>(size));
  for (uint64_t prime : kPrimes) {
    if (prime >= wanted) return static_cast<int64_t>(prime);
  }
  return 0;
}

CHashIndex::CHashIndex(int size, IMemoryAllocator* allocator, bool reuse, int reuseId, int readOnly)
    : m_pBuckets(nullptr), m_nBucketCount(0) {
  int64_t count = BucketCountFor(size);
  // The count is kept as a signed 32-bit value: a larger prime would wrap
  // negative and leave the index without buckets.
  if (count == 0 || count > INT32_MAX) FatalRuntimeError("Too large hash size", 26, "datastruct/CHashIndex");
  m_nBucketCount = static_cast<int>(count);
  m_pBuckets = new CFixMem(kBucketSize, kBucketsPerBlock, allocator, reuse, reuseId, readOnly, 1);
  if (!reuse) AllocBuckets();
}

void CHashIndex::init() { AllocBuckets(); }

void CHashIndex::AllocBuckets() {
  for (int i = 0; i < m_nBucketCount; i++) memset(m_pBuckets->alloc(), 0, kBucketSize);
}
