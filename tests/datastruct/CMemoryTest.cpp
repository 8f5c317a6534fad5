/*
 * Tests the string arena: alloc and dup cut consecutive pieces from the current block and open a
 * new block when a piece does not fit, and a request larger than a block, or negative, stops with
 * a DesignError.
 */
#include "datastruct/CMemory.h"

#include <gtest/gtest.h>

#include <string>

#include "support/CaptureLogger.h"
#include "support/Fatal.h"

namespace {

TEST(StringArena, CutsFromTheCurrentBlockUntilItIsFull) {
  // Static: an arena never gives its blocks back, not even when destroyed.
  static CMemory arena(16);
  char* first = arena.alloc(10);
  char* second = arena.alloc(6);
  EXPECT_EQ(second, first + 10);
  // Offset is where the next piece starts in the current block; 16 means the block is full.
  EXPECT_EQ(arena.getOffset(), 16);
  char* third = arena.dup("abc");
  EXPECT_STREQ(third, "abc");
  EXPECT_EQ(arena.getOffset(), 4);  // a fresh block
  char* bytes = arena.dup("xyz", 2);
  EXPECT_EQ(bytes, third + 4);
  EXPECT_EQ(std::string(bytes, 2), "xy");
  arena.newBlock();
  EXPECT_EQ(arena.getOffset(), 0);

  CCaptureLogger logger;
  arena.output(&logger, 1);
  EXPECT_EQ(logger.All(), "\n\tCMemory:block_size=16,offset=0");
}

TEST(StringArena, ProcessArenaTakesTextsUpToOneBlock) {
  EXPECT_EQ(stringMemory.getBlockSize(), 10240);
  std::string fits(10239, 'a');
  stringMemory.dup("x");
  // 10239 characters plus the terminator fill one fresh block exactly.
  char* copy = stringMemory.dup(fits.c_str());
  EXPECT_EQ(std::string(copy), fits);
  EXPECT_EQ(stringMemory.getOffset(), 10240);

  std::string tooLarge(10240, 'a');
  EXPECT_FATAL(stringMemory.dup(tooLarge.c_str()),
               "DesignError:too large single memory alloc in line 50 of file datastruct/CMemory");
  EXPECT_FATAL(stringMemory.alloc(10241), "too large single memory alloc");
  EXPECT_FATAL(stringMemory.alloc(-1), "too large single memory alloc");
}

}  // namespace
