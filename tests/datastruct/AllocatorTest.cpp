/*
 * Checks the allocators that split one memory area into blocks listed in a table of ids. A small
 * heap area from the test support is read byte for byte. Its 24-byte header holds the start
 * address, the constant 1, a use count and the empty address. One 8-byte pointer per block id
 * follows, then the blocks, each handed out by moving the empty address forward. Fatal stops are
 * matched by their messages, and settings come from a configuration written to a temporary
 * directory. The shared-memory allocator is run against real System V segments under keys that the
 * fixture picks and removes.
 */
#include "datastruct/Allocator.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "datastruct/CConfig.h"
#include "support/Fatal.h"
#include "support/SmallArea.h"
#include "support/TempDir.h"
#include "utility/monitorIndex.h"

namespace {

TEST(MemoryAllocator, FreshAreaAndBlocksByteForByte) {
  // 4 MiB with a 16-entry table. The header takes 24 bytes and the table 8 * 16 = 128, so the
  // first block starts 152 bytes into the area.
  CSmallHeapArea area(4 * 1048576, 16);
  char* start = area.Start();
  EXPECT_EQ(StoredAt<char*>(start, 0), start);
  EXPECT_EQ(StoredAt<int32_t>(start, 8), 1);
  // The use count starts at 5 because ids 0 to 4 are left for callers that pass a fixed id.
  EXPECT_EQ(StoredAt<int32_t>(start, 12), 5);
  EXPECT_EQ(StoredAt<char*>(start, 16), start + 24 + 8 * 16);
  for (int id = 0; id < 16; id++) EXPECT_EQ(StoredAt<char*>(start, 24 + 8 * id), nullptr) << id;
  EXPECT_EQ(area.allocator.GetEndAddress(), start + 4 * 1048576);
  EXPECT_TRUE(area.allocator.isValid());

  CMemoryAllocator& a = area.allocator;
  char* blocks = start + 24 + 8 * 16;
  int id = -1;
  // Blocks are packed back to back, so the 100-byte block ends exactly where the next one begins.
  EXPECT_EQ(a.alloc(100, id, false), blocks);
  EXPECT_EQ(id, 5);
  id = -1;
  EXPECT_EQ(a.alloc(2621440, id, false), blocks + 100);
  EXPECT_EQ(id, 6);
  EXPECT_EQ(pBlockCountIndex->getValue(), 6);
  // The empty address is 152 + 100 + 2621440 = 2621692 bytes past the start, and that truncates to
  // 2.
  EXPECT_EQ(pMemoryIndex->getValue(), 2);  // (empty - start) in whole MiB

  // A given id does not move the use count.
  id = 2;
  // Fixed id 2 takes the next block and gets a table entry, yet the use count at offset 12 stays
  // at 6.
  EXPECT_EQ(a.alloc(8, id, false), blocks + 100 + 2621440);
  EXPECT_EQ(StoredAt<int32_t>(start, 12), 6);
  EXPECT_EQ(StoredAt<char*>(start, 24 + 8 * 2), blocks + 100 + 2621440);
  EXPECT_EQ(StoredAt<char*>(start, 24 + 8 * 5), blocks);
  EXPECT_EQ(StoredAt<char*>(start, 24 + 8 * 6), blocks + 100);
  EXPECT_EQ(a.GetEmptyAddress(), blocks + 100 + 2621440 + 8);

  // Taken or outside the table: NULL, nothing changes.
  char* empty = a.GetEmptyAddress();
  // 2 and 5 are taken, 16 and 1000 lie past the 16-entry table, and -2 is negative but is not the
  // -1 that asks for an automatic id.
  for (int refused : {2, 5, 16, 1000, -2}) {
    id = refused;
    EXPECT_EQ(a.alloc(8, id, false), nullptr) << refused;
    EXPECT_EQ(id, refused);
    EXPECT_EQ(a.GetEmptyAddress(), empty);
  }
  // Reuse returns what the table holds.
  id = 6;
  // With reuse set, a size of 0 is passed and the pointer stored for id 6 comes back.
  EXPECT_EQ(a.alloc(0, id, true), blocks + 100);
  // 3 is inside the table but empty, while 16 and -1 are outside it.
  for (int absent : {3, 16, -1}) {
    id = absent;
    EXPECT_EQ(a.alloc(0, id, true), nullptr) << absent;
  }
  EXPECT_TRUE(a.IsBlockUsed(5));
  EXPECT_FALSE(a.IsBlockUsed(3));
  // Ids outside the table are reported as used, just as taken ids are.
  EXPECT_TRUE(a.IsBlockUsed(16));
  EXPECT_TRUE(a.IsBlockUsed(-1));
}

TEST(MemoryAllocator, AutomaticIdsSkipTakenOnesAndFixedIds) {
  CSmallHeapArea area(4096, 16);
  int id = 7;
  // Fixed id 7 is taken first, so the automatic ids 5, 6, 8 and 9 step over it.
  ASSERT_NE(area.allocator.alloc(8, id, false), nullptr);
  std::vector<int> ids;
  for (int i = 0; i < 4; i++) {
    id = -1;
    area.allocator.alloc(8, id, false);
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<int>{5, 6, 8, 9}));
  // The use count equals the last automatic id handed out, 9, just as it equalled 6 in the test
  // above. Fixed id 7 did not change it.
  EXPECT_EQ(area.allocator.GetUseCount(), 9);
  // Ids 0 to 4 are left to the callers.
  for (int fixed = 0; fixed < 5; fixed++) EXPECT_FALSE(area.allocator.IsBlockUsed(fixed));
}

TEST(MemoryAllocator, FatalStops) {
  {
    // With 8 table entries only ids 5, 6 and 7 can be given automatically, so a fourth request
    // would need id 8, which is past the table.
    CSmallHeapArea area(4096, 8);
    int id = -1;
    area.allocator.alloc(8, id, false);
    id = -1;
    area.allocator.alloc(8, id, false);
    id = -1;
    area.allocator.alloc(8, id, false);  // id 7, the last
    EXPECT_FATAL(
        {
          id = -1;
          area.allocator.alloc(8, id, false);
        },
        "RuntimeError:Insufficient meomry space controled by allocator\\(block count overflow\\) in line 142 of "
        "file datastruct/Allocator");
  }
  {
    CSmallHeapArea area(4096, 8);
    // room is the number of bytes between the empty address and the end of the area.
    int room = static_cast<int>(area.allocator.GetEndAddress() - area.Empty());
    const char* full = "RuntimeError:Insufficient meomry space controled by allocator in line 152 of file datastruct/Allocator";
    EXPECT_FATAL(
        {
          int id = -1;
          area.allocator.alloc(room + 1, id, false);
        },
        full);
    EXPECT_FATAL(
        {
          int id = 1;
          area.allocator.alloc(room + 1, id, false);
        },
        full);
    // A negative size stops with the same message as a size that is too large.
    EXPECT_FATAL(
        {
          int id = -1;
          area.allocator.alloc(-8, id, false);
        },
        full);
    int id = -1;
    // A block that takes exactly the room left still succeeds and leaves the empty address at the
    // end.
    EXPECT_EQ(area.allocator.alloc(room, id, false), area.allocator.GetEndAddress() - room);  // exactly full
    EXPECT_FATAL(area.allocator.init(true), "DesignError:Normal memory can not reuse in line 218 of file datastruct/Allocator");
  }
  // An area too small for its own block table.
  CNormalMemoryAllocator tiny;
  // The header and table need 24 + 128 = 152 bytes, so 151 fails at set-up. init reads these
  // globals, so they are put back for later tests.
  dwMemorySize = 24 + 8 * 16 - 1;
  maxBlockCount = 16;
  EXPECT_FATAL(tiny.init(false), "RuntimeError:Not Enough Memory! in line 183 of file datastruct/Allocator");
  dwMemorySize = kDefaultMemorySize;
  maxBlockCount = kDefaultMaxBlockCount;
}

TEST(MemoryAllocator, SettingsFromTheCurrentConfiguration) {
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  // MemorySize is given in MiB, so 64 becomes 67108864 bytes. Zero, negative and non-numeric
  // values all fall back to the defaults.
  struct {
    const char* memorySize;
    const char* maxBlocks;
    uint64_t size;
    uint32_t blocks;
  } cases[] = {
      {"64", "100", 67108864ULL, 100},
      {"0", "0", kDefaultMemorySize, kDefaultMaxBlockCount},
      {"-3", "-1", kDefaultMemorySize, kDefaultMaxBlockCount},
      {"abc", "x", kDefaultMemorySize, kDefaultMaxBlockCount},
  };
  CConfig* saved = currentConfig;
  for (const auto& c : cases) {
    WriteWholeFile(dir.Path("mdb.ini"), std::string("MemorySize=") + c.memorySize + "\nMaxBlockCount=" + c.maxBlocks + "\n");
    CConfig config(dir.Path("mdb.ini").c_str());
    // Construction reads the current configuration, so the configuration is swapped in before the
    // allocator is made and restored after each case.
    currentConfig = &config;
    CNormalMemoryAllocator allocator;
    EXPECT_EQ(dwMemorySize, c.size) << c.memorySize;
    EXPECT_EQ(maxBlockCount, c.blocks) << c.maxBlocks;
    // The memory index total is the size in whole MiB, which is 64 in the first case.
    EXPECT_EQ(pMemoryIndex->getTotal(), static_cast<int>(c.size / 1048576));
    EXPECT_EQ(pBlockCountIndex->getTotal(), static_cast<int>(c.blocks));
    EXPECT_EQ(pMemoryIndex->getValue(), 0);
    EXPECT_STREQ(pMemoryIndex->getUsageName(), "MemoryDatabaseUsage");
    EXPECT_STREQ(pBlockCountIndex->getUsageName(), "MDBBlockUsage");
    currentConfig = saved;
  }
  // Without a configuration: the defaults.
  dwMemorySize = 1;
  CNormalMemoryAllocator allocator;
  EXPECT_EQ(dwMemorySize, kDefaultMemorySize);
  EXPECT_EQ(maxBlockCount, kDefaultMaxBlockCount);
}

// Segments under a key of the test's own, removed whatever happens: a
// fatal stop of the test process itself (a set-up that fails where it
// should not) aborts it before TearDown, so the abort removes them too.
// Only the parent creates segments: death tests fork after set-up.
class SharedMemoryArea : public ::testing::Test {
 protected:
  void SetUp() override {
    // A private probe segment shows whether System V shared memory works here. It is removed at
    // once.
    int probe = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    if (probe < 0) GTEST_SKIP() << "System V shared memory is not available";
    shmctl(probe, IPC_RMID, nullptr);
    // The search starts at a base offset by the low twelve bits of the process id times 64.
    // FreeKey then steps forward to the first key that no segment holds.
    key = FreeKey(0x51420000 + (getpid() & 0xfff) * 64);
    otherKey = FreeKey(key + 1);
    // The signal handler has no object to read, so it reads these static copies.
    s_owner = getpid();
    s_keys[0] = key;
    s_keys[1] = otherKey;
    // The previous SIGABRT handler is kept so that TearDown can put it back.
    m_previousAbort = signal(SIGABRT, &RemoveOnAbort);
  }
  void TearDown() override {
    // key is still 0 when SetUp skipped before installing the handler, and then the handler is
    // left as it is.
    if (key != 0) signal(SIGABRT, m_previousAbort);
    RemoveSegments();
    s_keys[0] = s_keys[1] = 0;
    dwMemorySize = kDefaultMemorySize;
    maxBlockCount = kDefaultMaxBlockCount;
  }
  static void RemoveSegments() {
    for (key_t k : s_keys) {
      if (k == 0) continue;
      // A size of 0 with no flags only looks the key up and never creates a segment.
      int id = shmget(k, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
  }
  // Death-test children abort too; only the test process removes.
  static void RemoveOnAbort(int) {
    if (getpid() == s_owner) RemoveSegments();
    // After cleanup, the default action is restored and the signal raised again, so the process
    // still ends by abort.
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
  }
  static key_t FreeKey(key_t from) {
    for (key_t k = from;; k++) {
      // Only a failed lookup with ENOENT means the key is unused. A segment that exists but cannot
      // be accessed fails with another errno and is stepped over.
      if (shmget(k, 0, 0) < 0 && errno == ENOENT) return k;
    }
  }
  // Construction resets the settings; the segment is kept small.
  static void Small() {
    // 65536 is the size that shm_segsz reports below.
    dwMemorySize = 65536;
    maxBlockCount = 16;
  }

  key_t key = 0;
  key_t otherKey = 0;
  static pid_t s_owner;
  static key_t s_keys[2];
  sighandler_t m_previousAbort = SIG_DFL;
};

pid_t SharedMemoryArea::s_owner = 0;
key_t SharedMemoryArea::s_keys[2] = {0, 0};

TEST_F(SharedMemoryArea, DefaultKeyIsFifteen) {
  CShareMemoryAllocator allocator;
  EXPECT_EQ(allocator.GetKey(), 15);
}

// Set-up makes an owner-only segment. A later set-up on the same key, as
// by a process restarting after a crash, takes that segment and sets it up
// afresh: the blocks of before are gone.
TEST_F(SharedMemoryArea, SetUpMakesAnOwnerOnlySegmentAndTakesAnExistingOneAfresh) {
  CShareMemoryAllocator first(key);
  Small();
  first.init(false);
  shmid_ds status;
  ASSERT_EQ(shmctl(first.GetShmId(), IPC_STAT, &status), 0);
  // Only the owner may read and write, and the segment is exactly dwMemorySize bytes.
  EXPECT_EQ(status.shm_perm.mode & 0777, 0600u);
  EXPECT_EQ(status.shm_segsz, 65536u);
  int id = -1;
  first.alloc(16, id, false);
  int fixed = 3;
  first.alloc(8, fixed, false);
  int shmId = first.GetShmId();
  // Detaching without removing leaves the segment in place for the second set-up.
  ASSERT_EQ(shmdt(first.GetMemory()), 0);  // the first process ended

  CShareMemoryAllocator second(key);
  Small();
  second.init(false);
  // The same segment id shows that the existing segment was taken over, not replaced.
  EXPECT_EQ(second.GetShmId(), shmId);
  char* start = second.GetMemory();
  EXPECT_EQ(StoredAt<char*>(start, 0), start);
  EXPECT_EQ(StoredAt<int32_t>(start, 8), 1);
  // The use count is back at 5, and the fixed id 3 is free again.
  EXPECT_EQ(second.GetUseCount(), 5);
  EXPECT_EQ(second.GetEmptyAddress(), start + 24 + 8 * 16);
  for (int i = 0; i < 16; i++) EXPECT_FALSE(second.IsBlockUsed(i)) << i;
  id = -1;
  EXPECT_EQ(second.alloc(8, id, false), start + 24 + 8 * 16);
  EXPECT_EQ(id, 5);
  ASSERT_EQ(shmctl(shmId, IPC_STAT, &status), 0);
  EXPECT_EQ(status.shm_perm.mode & 0777, 0600u);
}

// A segment of the key that the caller may not use (another user's, owner
// only), or one too small for the area, is refused and left as it is.
TEST_F(SharedMemoryArea, SetUpRefusesASegmentItMayNotUse) {
  // The segment is made directly rather than through the allocator. A marker string in it lets a
  // later read show that it was left untouched.
  int theirs = shmget(key, 65536, IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_GE(theirs, 0);
  char* raw = static_cast<char*>(shmat(theirs, nullptr, 0));
  ASSERT_NE(raw, reinterpret_cast<char*>(-1));
  memcpy(raw, "theirs", 7);
  shmdt(raw);
  // As root, the child switches to another user and group. Otherwise mode 0 shuts out even the
  // owner.
  bool root = geteuid() == 0;
  if (!root) {
    // Without another user to be, a mode that refuses the owner too.
    shmid_ds status;
    ASSERT_EQ(shmctl(theirs, IPC_STAT, &status), 0);
    status.shm_perm.mode = 0;
    ASSERT_EQ(shmctl(theirs, IPC_SET, &status), 0);
  }
  // The refusal gives the same set-up failure as an area too small for its table.
  EXPECT_FATAL(
      {
        // The child becomes another user, the segment staying root's.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        CShareMemoryAllocator other(key);
        Small();
        other.init(false);
      },
      "RuntimeError:Not Enough Memory! in line 183 of file datastruct/Allocator");
  if (root) {
    // The child ran in a forked process, so reading the marker in the parent shows that the
    // segment was not set up afresh.
    raw = static_cast<char*>(shmat(theirs, nullptr, SHM_RDONLY));
    ASSERT_NE(raw, reinterpret_cast<char*>(-1));
    EXPECT_STREQ(raw, "theirs");
    shmdt(raw);
  }

  // 4096 bytes is less than the 65536 that the allocator will ask for.
  int small = shmget(otherKey, 4096, IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_GE(small, 0);
  CShareMemoryAllocator larger(otherKey);
  Small();
  EXPECT_FATAL(larger.init(false), "RuntimeError:Not Enough Memory! in line 183 of file datastruct/Allocator");
  shmid_ds status;
  // The small segment keeps its size, so it was neither resized nor made again.
  ASSERT_EQ(shmctl(small, IPC_STAT, &status), 0);
  EXPECT_EQ(status.shm_segsz, 4096u);
}

TEST_F(SharedMemoryArea, ReuseAttachesAtTheSetUpAddressAndFindsTheBlocks) {
  CShareMemoryAllocator first(key);
  Small();
  first.init(false);
  char* start = first.GetMemory();
  int id = -1;
  char* block = static_cast<char*>(first.alloc(16, id, false));
  memcpy(block, "found again", 12);
  int fixed = 3;
  first.alloc(8, fixed, false);
  char* empty = first.GetEmptyAddress();
  ASSERT_EQ(shmdt(start), 0);  // as if the first process had ended

  CShareMemoryAllocator second(key);
  Small();
  // init(true) attaches to the existing segment and keeps its contents, where init(false) sets the
  // area up afresh.
  second.init(true);
  // The segment is attached at the address it had before, so stored pointers such as block still
  // point into it.
  EXPECT_EQ(second.GetMemory(), start);
  EXPECT_TRUE(second.isValid());
  EXPECT_EQ(second.GetEmptyAddress(), empty);
  EXPECT_EQ(second.GetUseCount(), 5);
  id = 5;
  EXPECT_EQ(second.alloc(0, id, true), block);
  EXPECT_STREQ(block, "found again");
  EXPECT_TRUE(second.IsBlockUsed(3));
  id = -1;
  // New blocks continue from the saved empty address, and the next automatic id is 6.
  EXPECT_EQ(second.alloc(8, id, false), empty);
  EXPECT_EQ(id, 6);
}

TEST_F(SharedMemoryArea, ReuseRefusesAnAreaItCannotUse) {
  {
    // No segment exists under otherKey, so reuse has nothing to attach to.
    CShareMemoryAllocator missing(otherKey);
    Small();
    EXPECT_FATAL(missing.init(true), "RuntimeError:Reuse Memory Error! in line 201 of file datastruct/Allocator");
  }
  CShareMemoryAllocator first(key);
  Small();
  first.init(false);
  char* start = first.GetMemory();
  int shmId = first.GetShmId();
  ASSERT_EQ(shmdt(start), 0);

  // Each case overwrites one header field of the raw segment. Offsets 8 and 12 are 4-byte fields
  // and the others are 8-byte pointers.
  struct {
    const char* what;
    size_t offset;
    uint64_t value;
  } corruptions[] = {
      {"start address not page aligned", 0, reinterpret_cast<uint64_t>(start) + 8},
      {"no start address", 0, 0},
      {"the constant", 8, 2},
      {"use count", 12, 0x80000000u},
      {"empty address past the end", 16, reinterpret_cast<uint64_t>(start) + 65537},
      {"empty address inside the table", 16, reinterpret_cast<uint64_t>(start) + 24},
  };
  for (const auto& c : corruptions) {
    char* raw = static_cast<char*>(shmat(shmId, nullptr, 0));
    ASSERT_NE(raw, reinterpret_cast<char*>(-1));
    char saved[24];
    // The 24-byte header is saved and written back after each case, so each case starts from a
    // valid header.
    memcpy(saved, raw, 24);
    size_t width = c.offset == 8 || c.offset == 12 ? 4 : 8;
    uint32_t narrow = static_cast<uint32_t>(c.value);
    memcpy(raw + c.offset, width == 4 ? static_cast<const void*>(&narrow) : &c.value, width);
    shmdt(raw);
    CShareMemoryAllocator second(key);
    Small();
    // The check runs during init in the forked child, so the parent never attaches the corrupted
    // area through the allocator.
    EXPECT_FATAL(second.init(true), "RuntimeError:Invalid Memory Reuse! in line 198 of file datastruct/Allocator")
        << c.what;
    raw = static_cast<char*>(shmat(shmId, nullptr, 0));
    memcpy(raw, saved, 24);
    shmdt(raw);
  }
  // A reusing process that expects a larger area than the segment holds.
  CShareMemoryAllocator larger(key);
  // Doubling the expected size makes the segment too small for reuse. The size is set after
  // construction because construction resets it.
  dwMemorySize = 65536 * 2;
  maxBlockCount = 16;
  EXPECT_FATAL(larger.init(true), "Reuse Memory Error!");
}

}  // namespace
