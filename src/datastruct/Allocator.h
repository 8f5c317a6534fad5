// Block allocators of the in-memory-database kit: one contiguous area, on
// the heap or in a System V shared-memory segment, handed out by bump
// allocation. Every block's address is kept in a table at the head of the
// area, so a later process attached to the same segment finds the blocks
// again by their ids. Blocks are never given back. Nothing is locked.
#ifndef QBNC_DATASTRUCT_ALLOCATOR_H
#define QBNC_DATASTRUCT_ALLOCATOR_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

class CIntUsageMonitorIndex;

// Settings shared by every allocator; each allocator's construction sets
// them to their defaults and then from currentConfig. They must not change
// while an allocator is in use.
extern uint64_t dwMemorySize;    // bytes of the area, 4 GiB by default
extern uint32_t maxBlockCount;   // entries of the block table, 131072 by default
extern CIntUsageMonitorIndex* pMemoryIndex;      // "MemoryDatabase", in MiB
extern CIntUsageMonitorIndex* pBlockCountIndex;  // "MDBBlock"

const uint64_t kDefaultMemorySize = 4294967296ULL;
const uint32_t kDefaultMaxBlockCount = 131072;
// Ids below this are never picked by the automatic search: callers give
// them to blocks that must be found again under a fixed id.
const int kFirstAutomaticBlockId = 5;

// The head of the area, in host byte order. A reused segment is read back
// in this form, so it is a stored format. The block table follows it.
struct TMemoryAreaHeader {
  char* startAddress;  // where the area was set up; stored pointers are absolute
  int32_t one;         // always 1
  int32_t useCount;    // where the next search for a free block id starts
  char* emptyAddress;  // first free byte
};
static_assert(sizeof(TMemoryAreaHeader) == 24, "area header is 24 bytes");

class IMemoryAllocator {
 public:
  virtual ~IMemoryAllocator() {}
  // blockId -1 picks a free id and writes it back; a given id yields NULL
  // when it is taken or outside the table. With reuse the block already
  // recorded under blockId is returned (NULL when there is none).
  virtual void* alloc(int size, int& blockId, bool reuse) = 0;
  virtual void init(bool reuse) = 0;
};

class CMemoryAllocator : public IMemoryAllocator {
 public:
  CMemoryAllocator();
  ~CMemoryAllocator() override {}
  CMemoryAllocator(const CMemoryAllocator&) = delete;
  CMemoryAllocator& operator=(const CMemoryAllocator&) = delete;

  void* alloc(int size, int& blockId, bool reuse) override;
  // Sets up or adopts the area at the memory pointer a subclass has set.
  void init(bool reuse) override;

  int GetUseCount() const { return m_pHeader->useCount; }
  void UpdateUseCount(int useCount) { m_pHeader->useCount = useCount; }
  char* GetEmptyAddress() const { return m_pHeader->emptyAddress; }
  void UpdateEmptyAddress(char* address) { m_pHeader->emptyAddress = address; }
  bool IsBlockUsed(int id) const;
  // Whether the header describes an area set up at the address it now
  // sits at, with its bookkeeping inside the area.
  bool isValid() const;
  void writeLog();

  char* GetMemory() const { return m_pMemory; }
  TMemoryAreaHeader* GetHeader() const { return m_pHeader; }
  char* GetEndAddress() const { return m_pEndAddress; }

  // Bytes of the header and the block table.
  static uint64_t HeadSize() { return sizeof(TMemoryAreaHeader) + 8ULL * maxBlockCount; }

 protected:
  char** BlockTable() const { return reinterpret_cast<char**>(m_pHeader + 1); }
  char* TakeBlock(int size);

  char* m_pMemory;
  TMemoryAreaHeader* m_pHeader;
  char* m_pEndAddress;
};

class CNormalMemoryAllocator : public CMemoryAllocator {
 public:
  // The heap area is never released: pools built on it may outlive this.
  void init(bool reuse) override;
};

class CShareMemoryAllocator : public CMemoryAllocator {
 public:
  static const key_t kDefaultKey = 15;

  explicit CShareMemoryAllocator(key_t key = kDefaultKey) : m_key(key), m_shmId(-1) {}

  // Set-up creates a segment readable by its owner only, or takes the
  // existing one of the key and sets it up afresh. Reuse attaches the
  // existing segment at the address the area was set up at.
  void init(bool reuse) override;

  key_t GetKey() const { return m_key; }
  int GetShmId() const { return m_shmId; }

 private:
  key_t m_key;
  int m_shmId;
};

#endif
