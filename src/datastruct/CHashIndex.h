// Bucket storage of a hash index in the in-memory-database kit: a prime
// number of 16-byte buckets, both words zero, taken from a fixed-unit pool
// so that a later process can attach to them.
#ifndef QBNC_DATASTRUCT_CHASHINDEX_H
#define QBNC_DATASTRUCT_CHASHINDEX_H

#include "datastruct/CFixMem.h"

class CHashIndex {
 public:
  static const int kBucketSize = 16;
  static const int kBucketsPerBlock = 4096;

  // The bucket count is the smallest listed prime not below size.
  CHashIndex(int size, IMemoryAllocator* allocator, bool reuse = false, int reuseId = -1, int readOnly = 0);
  virtual ~CHashIndex() { delete m_pBuckets; }
  CHashIndex(const CHashIndex&) = delete;
  CHashIndex& operator=(const CHashIndex&) = delete;

  // Another bucket count of zeroed buckets; the earlier ones stay.
  void init();

  int getBucketCount() const { return m_nBucketCount; }
  CFixMem* getBucketPool() const { return m_pBuckets; }
  // Bucket i of the first set, in allocation order (NULL when not in use).
  void* getBucket(int i) const { return const_cast<void*>(m_pBuckets->getObject(i)); }

  // The smallest prime of the list that is >= size; 0 when there is none.
  static int64_t BucketCountFor(int size);

 private:
  void AllocBuckets();

  CFixMem* m_pBuckets;
  int m_nBucketCount;
};

#endif
