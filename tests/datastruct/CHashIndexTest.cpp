/*
 * Checks how the hash index picks its bucket count and where its buckets live: each bucket is a
 * zeroed 16-byte unit from a CFixMem pool in the heap area, and a second index built with attach
 * set finds the same pool without allocating.
 */
#include "datastruct/CHashIndex.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/Fatal.h"
#include "support/SmallArea.h"

namespace {

TEST(HashIndex, BucketCountIsTheNextListedPrime) {
  struct {
    int size;
    int64_t buckets;
  } cases[] = {{0, 53},         {1, 53},          {53, 53},
               {54, 97},        {97, 97},         {98, 193},
               {6151, 6151},    {6152, 12289},    {1610612741, 1610612741},
               {1610612742, 3221225473LL}, {-1, 0}, {INT32_MIN, 0}};
  // A size maps to the smallest listed prime not below it; a negative size or one past 1610612741
  // gives 0, which the constructor turns into a fatal stop.
  for (const auto& c : cases) EXPECT_EQ(CHashIndex::BucketCountFor(c.size), c.buckets) << c.size;

  CSmallHeapArea area;
  EXPECT_FATAL(CHashIndex(-1, &area.allocator), "RuntimeError:Too large hash size in line 26 of file datastruct/CHashIndex");
  // Beyond a signed 32-bit count the index would be left without buckets.
  EXPECT_FATAL(CHashIndex(1610612742, &area.allocator), "Too large hash size");
}

TEST(HashIndex, BucketsAreZeroedPoolUnitsAndCanBeAttached) {
  CSmallHeapArea area(1 << 20);
  // Filling the free area with 0xAB first shows the buckets are zeroed, not merely found zeroed.
  memset(area.Empty(), 0xAB, area.allocator.GetEndAddress() - area.Empty());
  CHashIndex index(54, &area.allocator, false, 1);
  EXPECT_EQ(index.getBucketCount(), 97);
  CFixMem* pool = index.getBucketPool();
  EXPECT_EQ(pool->GetHeader()->UnitSize, 16);
  EXPECT_EQ(pool->GetUnitsPerBlock(), 4096);
  EXPECT_EQ(pool->getCount(), 97);
  for (int i = 0; i < 97; i++) {
    ASSERT_NE(index.getBucket(i), nullptr);
    EXPECT_EQ(StoredAt<uint64_t>(index.getBucket(i), 0), 0u) << i;
    EXPECT_EQ(StoredAt<uint64_t>(index.getBucket(i), 8), 0u) << i;
  }
  EXPECT_EQ(index.getBucket(97), nullptr);
  memcpy(index.getBucket(3), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);

  // init adds another set; the first stays as it was.
  index.init();
  EXPECT_EQ(pool->getCount(), 194);
  EXPECT_EQ(StoredAt<uint64_t>(index.getBucket(193), 8), 0u);
  // Bucket 3 keeps the bytes written into it; init did not clear the first set.
  EXPECT_EQ(StoredAt<uint8_t>(index.getBucket(3), 7), 8);

  // Attached, nothing new is allocated and the buckets are the same.
  char* empty = area.Empty();
  CHashIndex attached(54, &area.allocator, true, 1, 1);
  EXPECT_EQ(area.Empty(), empty);
  EXPECT_EQ(attached.getBucketPool()->getCount(), 194);
  EXPECT_EQ(attached.getBucket(3), index.getBucket(3));
}

}  // namespace
