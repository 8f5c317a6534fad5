/*
 * Drives the fixed-size unit pool over a small heap area and checks it against the raw bytes it
 * lays out. The first block holds a 40-byte header, a bitmap of used units with the most
 * significant bit first, then the units; extension blocks carry a 16-byte header and are chained
 * from the first block. Free units form a singly linked list through their first eight bytes, so
 * alloc and free work at its head, while iteration walks the bitmap in id order. A CFixMem built
 * with attach set finds the same header by reuse id and shares its counts and free list.
 */
#include "datastruct/CFixMem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/CaptureLogger.h"
#include "support/Fatal.h"
#include "support/SmallArea.h"

namespace {

TEST(FixMem, FirstAndExtensionBlocksByteForByte) {
  CSmallHeapArea area;
  char* block = area.Empty();
  CFixMem pool(17, 3, &area.allocator);
  // 40 header bytes, an 8-byte bitmap, three units of 24.
  EXPECT_EQ(area.Empty(), block + 40 + 8 + 3 * 24);
  // Header words: unit size, max unit, stride, units in use, then block count at offset 20.
  EXPECT_EQ(StoredAt<int32_t>(block, 0), 17);
  EXPECT_EQ(StoredAt<int32_t>(block, 4), 3);
  // The stride is the unit size rounded up to a multiple of 8: 17 gives 24.
  EXPECT_EQ(StoredAt<int32_t>(block, 8), 24);
  EXPECT_EQ(StoredAt<int32_t>(block, 12), 0);
  EXPECT_EQ(StoredAt<int32_t>(block, 20), 1);
  char* unit0 = block + 48;
  // Offset 24 holds the free-list head and offset 32 the first extension; each free unit links to
  // the next through its first eight bytes, the last to null.
  EXPECT_EQ(StoredAt<char*>(block, 24), unit0);
  EXPECT_EQ(StoredAt<char*>(block, 32), nullptr);
  EXPECT_EQ(StoredAt<uint64_t>(block, 40), 0u);
  EXPECT_EQ(StoredAt<char*>(unit0, 0), unit0 + 24);
  EXPECT_EQ(StoredAt<char*>(unit0, 24), unit0 + 48);
  EXPECT_EQ(StoredAt<char*>(unit0, 48), nullptr);
  EXPECT_EQ(pool.GetReuseID(), 5);
  EXPECT_EQ(pool.getStartAddress(), unit0);

  EXPECT_EQ(pool.alloc(), unit0);
  EXPECT_EQ(pool.alloc(), unit0 + 24);
  // Units 0 and 1 set the top two bits of the first bitmap byte: 0x80 | 0x40.
  EXPECT_EQ(StoredAt<uint8_t>(block, 40), 0xC0);  // most significant bit first
  EXPECT_EQ(StoredAt<int32_t>(block, 12), 2);
  EXPECT_EQ(StoredAt<char*>(block, 24), unit0 + 48);
  EXPECT_EQ(pool.alloc(), unit0 + 48);
  EXPECT_EQ(StoredAt<char*>(block, 24), nullptr);

  // The free list is empty: the next unit comes from an extension block.
  char* extension = area.Empty();
  char* unit3 = static_cast<char*>(pool.alloc());
  EXPECT_EQ(area.Empty(), extension + 16 + 8 + 3 * 24);
  EXPECT_EQ(unit3, extension + 24);
  // An extension stores a pointer to its first unit at offset 0 and to the next extension at 8,
  // its bitmap at 16 and its units from 24.
  EXPECT_EQ(StoredAt<char*>(extension, 0), extension + 24);
  EXPECT_EQ(StoredAt<char*>(extension, 8), nullptr);
  EXPECT_EQ(StoredAt<uint8_t>(extension, 16), 0x80);
  // The first block links the extension, counts two blocks and takes the extension's remaining
  // units as its free list.
  EXPECT_EQ(StoredAt<char*>(block, 32), extension);
  EXPECT_EQ(StoredAt<int32_t>(block, 20), 2);
  EXPECT_EQ(StoredAt<char*>(block, 24), unit3 + 24);
  EXPECT_EQ(pool.GetBlockID(unit3), 3);
  // unit3 + 30 lies six bytes into the extension's second unit, id 4, and getIDByAddress gives its
  // index 1 within that block.
  EXPECT_EQ(pool.getIDByAddress(unit3 + 30), 1);

  for (int i = 0; i < 3; i++) pool.alloc();
  char* second = StoredAt<char*>(extension, 8);
  // Two allocs fill the first extension and the third chains a second one 16 + 8 + 3 * 24 = 96
  // bytes after it.
  EXPECT_EQ(second, extension + 96);
  EXPECT_EQ(StoredAt<int32_t>(block, 20), 3);
  // Growth leaves the pool known by its first block's id.
  EXPECT_EQ(pool.GetReuseID(), 5);
  EXPECT_EQ(pool.getMemoryBlockID(), 5);
  int id = 7;
  EXPECT_EQ(area.allocator.alloc(0, id, true), second);
  // Seven in use: three in the first block, three in the first extension, one in the second.
  EXPECT_EQ(pool.getCount(), 7);
  EXPECT_EQ(*pool.GetCountPtr(), 7);
}

TEST(FixMem, StrideBitmapAndUnitsPerBlock) {
  struct {
    int unitSize, maxUnit, minUnit;
    int stride, units, bitmap;
  } cases[] = {
      {1, 4, 1, 8, 4, 8},   {8, 4, 1, 8, 4, 8},      {9, 4, 1, 16, 4, 8}, {17, 4, 1, 24, 4, 8},
      {24, 64, 1, 24, 64, 8}, {24, 65, 1, 24, 65, 16}, {40, 0, 1, 40, 1, 8}, {16, 2, 5, 16, 5, 8},
  };
  // Units per block are max unit raised to min unit and to at least one, and the bitmap takes 8
  // bytes per 64 units, so 65 units need 16.
  for (const auto& c : cases) {
    CSmallHeapArea area;
    char* before = area.Empty();
    CFixMem pool(c.unitSize, c.maxUnit, &area.allocator, false, -1, 0, c.minUnit);
    EXPECT_EQ(pool.GetStride(), c.stride) << c.unitSize;
    EXPECT_EQ(pool.GetUnitsPerBlock(), c.units) << c.maxUnit;
    EXPECT_EQ(pool.GetBitmapSize(), c.bitmap) << c.maxUnit;
    EXPECT_EQ(area.Empty() - before, 40 + c.bitmap + c.units * c.stride);
  }
  // One unit per block: every alloc after the first adds a block.
  CSmallHeapArea area;
  CFixMem single(40, 0, &area.allocator);
  for (int i = 1; i <= 5; i++) {
    single.alloc();
    EXPECT_EQ(single.GetBlockCount(), i);
  }
}

TEST(FixMem, FreedUnitsComeBackLastFreedFirst) {
  CSmallHeapArea area;
  CFixMem pool(8, 4, &area.allocator);
  void* u0 = pool.alloc();
  void* u1 = pool.alloc();
  void* u2 = pool.alloc();
  // free pushes onto the head of the free list, so the last freed unit comes back first.
  pool.free(u1);
  EXPECT_EQ(pool.alloc(), u1);
  pool.free(u0);
  pool.free(u2);
  EXPECT_EQ(pool.alloc(), u2);
  EXPECT_EQ(pool.alloc(), u0);

  // Freeing the only unit in use ends iteration at once.
  CFixMem lone(8, 4, &area.allocator);
  void* only = lone.alloc();
  lone.free(only);
  EXPECT_EQ(lone.getFirst(), nullptr);
  EXPECT_EQ(lone.getNext(), nullptr);
  EXPECT_EQ(lone.GetIterationBound(), 0);
}

// Random alloc and free against the set of units in use, every operation
// checked through the counters, iteration and lookups.
TEST(FixMem, MatchesAReferenceUnderRandomAllocAndFree) {
  CSmallHeapArea area(1 << 20, 1024);
  CFixMem pool(20, 7, &area.allocator);
  std::vector<const void*> live;
  std::mt19937 random(21);
  for (int step = 0; step < 2000; step++) {
    // Three allocs in five on average, and always when nothing is live, so the pool grows over
    // several blocks of seven.
    if (live.empty() || random() % 5 < 3) {
      const void* unit = pool.alloc();
      ASSERT_TRUE(std::find(live.begin(), live.end(), unit) == live.end());
      live.push_back(unit);
    } else {
      size_t pick = random() % live.size();
      pool.free(live[pick]);
      live.erase(live.begin() + pick);
    }
    ASSERT_EQ(pool.getCount(), static_cast<int>(live.size()));
    if (step % 50 != 0) continue;
    std::vector<const void*> expected = live;
    // Iteration returns units in ascending id, so the reference is sorted by id.
    std::sort(expected.begin(), expected.end(),
              [&](const void* a, const void* b) { return pool.GetBlockID(a) < pool.GetBlockID(b); });
    std::vector<const void*> seen;
    for (const void* unit = pool.getFirst(); unit != nullptr; unit = pool.getNext()) seen.push_back(unit);
    ASSERT_EQ(seen, expected) << step;
    std::set<const void*> used(live.begin(), live.end());
    // For every id over all blocks, getObject returns the unit exactly when its used bit is set.
    for (int id = 0; id < pool.GetUnitsPerBlock() * pool.GetBlockCount(); id++) {
      const void* unit = pool.getObject(id);
      EXPECT_EQ(unit != nullptr, pool.GetBlockUsedState(id));
      if (unit != nullptr) {
        EXPECT_TRUE(used.count(unit)) << id;
        EXPECT_EQ(pool.GetBlockID(unit), id);
        EXPECT_TRUE(pool.checkAddress(unit));
        // checkAddress accepts only a unit's start; eight bytes into a 24-byte stride is refused.
        EXPECT_FALSE(pool.checkAddress(static_cast<const char*>(unit) + 8));
      }
    }
  }
  // The header, the area's start and the allocator's end address lie in no unit.
  EXPECT_FALSE(pool.checkAddress(pool.GetHeader()));
  EXPECT_FALSE(pool.checkAddress(area.Start()));
  EXPECT_FALSE(pool.checkAddress(area.allocator.GetEndAddress()));

  // After freeAll the units come back in ascending id order over all blocks.
  int units = pool.GetUnitsPerBlock() * pool.GetBlockCount();
  int blocks = pool.GetBlockCount();
  pool.freeAll();
  EXPECT_EQ(pool.getCount(), 0);
  for (int id = 0; id < units; id++) {
    const void* unit = pool.alloc();
    ASSERT_EQ(pool.GetBlockID(unit), id);
  }
  EXPECT_EQ(pool.GetBlockCount(), blocks);
}

TEST(FixMem, FreeOfARunAndDirectStateChanges) {
  CSmallHeapArea area;
  CFixMem pool(8, 8, &area.allocator);
  std::vector<void*> units;
  for (int i = 0; i < 6; i++) units.push_back(pool.alloc());
  pool.free(units[2]);
  pool.free(units[1], 3);  // ids 1 to 3; id 2 was free already
  // Six used, id 2 freed alone, then ids 1 and 3 by the run: three remain.
  EXPECT_EQ(pool.getCount(), 3);
  std::vector<int> left;
  for (const void* u = pool.getFirst(); u != nullptr; u = pool.getNext()) left.push_back(pool.GetBlockID(u));
  EXPECT_EQ(left, (std::vector<int>{0, 4, 5}));

  pool.SetBlockUsedState(7, true);  // raises the iteration bound
  EXPECT_EQ(pool.GetIterationBound(), 8);
  EXPECT_TRUE(pool.GetBlockUsedState(pool.getObject(7)));
  pool.SetBlockUsedState(7, false);
  EXPECT_EQ(pool.getObject(7), nullptr);
  // IncreaseUseCount and DecreaseUseCount move only the count and accept null; the bitmap is left
  // as it is.
  pool.IncreaseUseCount(nullptr);
  EXPECT_EQ(pool.getCount(), 4);
  for (int i = 0; i < 4; i++) pool.DecreaseUseCount(nullptr);
  // At a count of 0 the bound resets to 0 and getFirst finds nothing.
  EXPECT_EQ(pool.GetIterationBound(), 0);
  EXPECT_EQ(pool.getFirst(), nullptr);

  // An iteration that ran out or was ended stays ended.
  pool.IncreaseUseCount(nullptr);
  pool.SetBlockUsedState(0, true);
  EXPECT_NE(pool.getFirst(), nullptr);
  pool.endGet();
  EXPECT_EQ(pool.getNext(), nullptr);
}

TEST(FixMem, AttachFindsThePoolByItsFirstBlock) {
  CSmallHeapArea area;
  CFixMem pool(24, 2, &area.allocator, false, 1);
  EXPECT_EQ(pool.GetReuseID(), 1);
  std::vector<void*> units;
  for (int i = 0; i < 5; i++) units.push_back(pool.alloc());
  pool.free(units[4]);
  pool.free(units[1]);

  // Attach with reuse id 1 finds the pool's header; the extra last argument makes this view
  // read-only.
  CFixMem attached(24, 2, &area.allocator, true, 1, 1);
  EXPECT_EQ(attached.GetReuseID(), 1);
  EXPECT_EQ(attached.GetHeader(), pool.GetHeader());
  EXPECT_EQ(attached.GetBlockCount(), 3);
  EXPECT_EQ(attached.getCount(), 3);
  // Units 4 and 1 are free, so the highest used id is 3 and the bound is one past it.
  EXPECT_EQ(attached.GetIterationBound(), 4);
  std::vector<const void*> seen;
  for (const void* u = attached.getFirst(); u != nullptr; u = attached.getNext()) seen.push_back(u);
  EXPECT_EQ(seen, (std::vector<const void*>{units[0], units[2], units[3]}));
  // Reading is all a read-only pool may do.
  EXPECT_FATAL(attached.alloc(), "DesignError:m_readOnly fix memory can not alloc in line 66 of file datastruct/CFixMem");
  EXPECT_FATAL(attached.free(units[0]), "DesignError:m_readOnly fix memory can not free in line 81 of file datastruct/CFixMem");
  EXPECT_FATAL(attached.updateObject(units[0]),
               "DesignError:m_readOnly fix memory can not update in line 218 of file datastruct/CFixMem");
  pool.updateObject(units[0]);

  // A writable attach carries on with the same free list.
  CFixMem writer(24, 2, &area.allocator, true, 1);
  // units[1] was freed last and so heads the shared free list.
  EXPECT_EQ(writer.alloc(), units[1]);
  // The count lives in the shared header, so the first pool sees the writer's alloc.
  EXPECT_EQ(pool.getCount(), 4);
}

TEST(FixMem, FatalStops) {
  CSmallHeapArea area;
  CFixMem pool(8, 2, &area.allocator, false, 2);
  void* unit = pool.alloc();
  pool.alloc();
  pool.free(unit);
  const char* incorrect = "DesignError:Incorrect object to be free in line 87 of file datastruct/CFixMem";
  // A double free, an address inside a unit and one outside the pool all give the same stop.
  EXPECT_FATAL(pool.free(unit), incorrect);
  EXPECT_FATAL(pool.free(static_cast<const char*>(pool.getObject(1)) + 4), incorrect);
  EXPECT_FATAL(pool.free(area.Start()), incorrect);
  const char* badId = "DesignError:invalid id in getting CFixMem object in line 206 of file datastruct/CFixMem";
  EXPECT_FATAL(pool.getObject(-1), badId);
  // One block of two units: only ids 0 and 1 are valid.
  EXPECT_FATAL(pool.getObject(2), badId);  // n x block count
  EXPECT_FATAL(pool.SetBlockUsedState(2, true), badId);

  const char* mismatch =
      "DesignError:Invalid unit size or max unit while reuse normal memory in line 448 of file datastruct/CFixMem";
  // Attaching must match the stored unit size 8 and max unit 2 exactly; 9, 16 and a max unit of 3
  // are each refused.
  EXPECT_FATAL(CFixMem(9, 2, &area.allocator, true, 2), mismatch);
  EXPECT_FATAL(CFixMem(16, 2, &area.allocator, true, 2), mismatch);
  EXPECT_FATAL(CFixMem(8, 3, &area.allocator, true, 2), mismatch);
  // An allocator refusal stops the pool instead of writing through NULL.
  EXPECT_FATAL(CFixMem(8, 2, &area.allocator, false, 2),
               "DesignError:Fix memory block refused by allocator in line 380 of file datastruct/CFixMem");
  EXPECT_FATAL(CFixMem(8, 2, &area.allocator, false, 16), "Fix memory block refused by allocator");
  // Attaching under reuse id 3, which no pool carries, is a RuntimeError rather than a
  // DesignError.
  EXPECT_FATAL(CFixMem(8, 2, &area.allocator, true, 3),
               "RuntimeError:Fix memory block not found while reuse in line 430 of file datastruct/CFixMem");
}

TEST(FixMem, OutputAndDump) {
  CSmallHeapArea area;
  CFixMem pool(8, 1, &area.allocator);
  pool.alloc();
  pool.alloc();
  CCaptureLogger logger;
  // output writes one line per unit in use with that unit's address, every write at level 0.
  pool.output(&logger, 1);
  char expected[256];
  snprintf(expected, sizeof(expected),
           "\n\tCFixMem:readWrite:unit_size=8,max_unit=1,alloc_unit=2,address=%p,"
           "\n\tCFixMem:readWrite:unit_size=8,max_unit=1,alloc_unit=2,address=%p,",
           pool.getObject(0), pool.getObject(1));
  EXPECT_EQ(logger.All(), expected);
  EXPECT_EQ(logger.levels, (std::vector<int>(6, 0)));
  EXPECT_TRUE(pool.isA("CFixMem"));
  EXPECT_TRUE(pool.isA("CBaseObject"));
  EXPECT_FALSE(pool.isA("CAVLTree"));
  EXPECT_STREQ(pool.getType(), "CFixMem");

  // Every unit in use: the free list is empty and the dump must not follow it.
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  pool.dump(out);
  fclose(out);
  char dumped[512];
  snprintf(dumped, sizeof(dumped),
           "CFixMem={ this=%p\n\tUnitSize=8,  maxUnit=1\n\tmyMemory 0 = %p\n\tmyMemory 1 = %p\n"
           "\tpHead=%p,    pHead->pNext=%p,  &(pHead->pNext)=%p\n\tallocCount=2, m_lastId=-2\n}\n",
           static_cast<void*>(&pool), pool.getObject(0), pool.getObject(1), nullptr, nullptr, nullptr);
  EXPECT_EQ(std::string(text, length), dumped);
  free(text);
}

}  // namespace
