#include "datastruct/Allocator.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datastruct/CConfig.h"
#include "utility/Error.h"
#include "utility/monitorIndex.h"

uint64_t dwMemorySize = kDefaultMemorySize;
uint32_t maxBlockCount = kDefaultMaxBlockCount;
CIntUsageMonitorIndex* pMemoryIndex = nullptr;
CIntUsageMonitorIndex* pBlockCountIndex = nullptr;

namespace {

const char kSource[] = "datastruct/Allocator";

// A decimal setting; 0 for one that is missing or not a number.
long long ConfigNumber(const char* name) {
  if (currentConfig == nullptr) return 0;
  return strtoll(currentConfig->getConfig(name), nullptr, 10);
}

}  // namespace

CMemoryAllocator::CMemoryAllocator() : m_pMemory(nullptr), m_pHeader(nullptr), m_pEndAddress(nullptr) {
  dwMemorySize = kDefaultMemorySize;
  maxBlockCount = kDefaultMaxBlockCount;
  long long megabytes = ConfigNumber("MemorySize");
  if (megabytes > 0) dwMemorySize = static_cast<uint64_t>(megabytes) * 1048576ULL;
  long long blocks = ConfigNumber("MaxBlockCount");
  if (blocks > 0) maxBlockCount = static_cast<uint32_t>(blocks);

  // The indexes of an earlier allocator are replaced; every allocator
  // reports through the current ones, so the old ones would only repeat
  // stale figures.
  delete pMemoryIndex;
  delete pBlockCountIndex;
  pMemoryIndex = new CIntUsageMonitorIndex("MemoryDatabase", static_cast<int>(dwMemorySize / 1048576), 20);
  pBlockCountIndex = new CIntUsageMonitorIndex("MDBBlock", static_cast<int>(maxBlockCount), 20);
}

void CMemoryAllocator::init(bool reuse) {
  if (!reuse) {
    // The table must fit in the area as well, or setting it up would write
    // past the end.
    if (m_pMemory == nullptr || dwMemorySize < HeadSize()) FatalRuntimeError("Not Enough Memory!", 183, kSource);
    m_pHeader = reinterpret_cast<TMemoryAreaHeader*>(m_pMemory);
    m_pHeader->startAddress = m_pMemory;
    m_pHeader->one = 1;
    m_pHeader->useCount = kFirstAutomaticBlockId;
    m_pHeader->emptyAddress = m_pMemory + HeadSize();
    memset(BlockTable(), 0, 8ULL * maxBlockCount);
    m_pEndAddress = m_pMemory + dwMemorySize;
    return;
  }
  m_pHeader = reinterpret_cast<TMemoryAreaHeader*>(m_pMemory);
  if (m_pHeader == nullptr) FatalRuntimeError("Reuse Memory Error!", 201, kSource);
  m_pEndAddress = m_pMemory + dwMemorySize;
  if (!isValid()) FatalRuntimeError("Invalid Memory Reuse!", 198, kSource);
}

bool CMemoryAllocator::isValid() const {
  if (m_pHeader == nullptr || dwMemorySize < HeadSize()) return false;
  char* start = reinterpret_cast<char*>(m_pHeader);
  if (m_pHeader->startAddress != start || m_pHeader->one != 1 || m_pHeader->useCount < 0) return false;
  return m_pHeader->emptyAddress >= start + HeadSize() && m_pHeader->emptyAddress <= start + dwMemorySize;
}

bool CMemoryAllocator::IsBlockUsed(int id) const {
  if (static_cast<uint32_t>(id) >= maxBlockCount) return true;
  return BlockTable()[id] != nullptr;
}

char* CMemoryAllocator::TakeBlock(int size) {
  char* block = m_pHeader->emptyAddress;
  // Unsigned, so a negative size never moves the empty address back.
  if (static_cast<uint64_t>(static_cast<int64_t>(size)) > static_cast<uint64_t>(m_pEndAddress - block))
    FatalRuntimeError("Insufficient meomry space controled by allocator", 152, kSource);
  m_pHeader->emptyAddress = block + size;
  return block;
}

void* CMemoryAllocator::alloc(int size, int& blockId, bool reuse) {
  char** table = BlockTable();
  if (reuse) {
    if (static_cast<uint32_t>(blockId) >= maxBlockCount) return nullptr;
    return table[blockId];
  }
  if (blockId == -1) {
    uint32_t id = static_cast<uint32_t>(m_pHeader->useCount);
    while (id < maxBlockCount && table[id] != nullptr) id++;
    if (id >= maxBlockCount)
      FatalRuntimeError("Insufficient meomry space controled by allocator(block count overflow)", 142, kSource);
    blockId = static_cast<int>(id);
    m_pHeader->useCount = blockId;
  } else if (IsBlockUsed(blockId)) {
    return nullptr;
  }
  char* block = TakeBlock(size);
  table[blockId] = block;
  writeLog();
  return block;
}

void CMemoryAllocator::writeLog() {
  if (pBlockCountIndex != nullptr) pBlockCountIndex->setValue(m_pHeader->useCount);
  if (pMemoryIndex != nullptr)
    pMemoryIndex->setValue(static_cast<int>((m_pHeader->emptyAddress - m_pMemory) / 1048576));
}

void CNormalMemoryAllocator::init(bool reuse) {
  if (reuse) FatalDesignError("Normal memory can not reuse", 218, kSource);
  m_pMemory = static_cast<char*>(malloc(dwMemorySize));
  CMemoryAllocator::init(false);
}

void CShareMemoryAllocator::init(bool reuse) {
  m_pMemory = nullptr;
  if (!reuse) {
    // An existing segment of the key (one left behind by a process that
    // ended) is taken and set up afresh; one of another user is refused
    // by its mode.
    m_shmId = shmget(m_key, dwMemorySize, IPC_CREAT | 0600);
    if (m_shmId < 0) {
      perror("shmget");
    } else {
      void* memory = shmat(m_shmId, nullptr, 0);
      if (memory == reinterpret_cast<void*>(-1))
        perror("shmat");
      else
        m_pMemory = static_cast<char*>(memory);
    }
    CMemoryAllocator::init(false);
    return;
  }
  m_shmId = shmget(m_key, dwMemorySize, 0600);
  if (m_shmId < 0) {
    perror("shmget");
  } else {
    void* memory = shmat(m_shmId, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
      perror("shmat");
    } else {
      m_pMemory = static_cast<char*>(memory);
      // Stored pointers are absolute: the area only works at the address
      // it was set up at. Move there when the system chose another one;
      // when that fails the area stays where it is and fails the check.
      char* stored = nullptr;
      if (dwMemorySize >= sizeof(stored)) memcpy(&stored, m_pMemory, sizeof(stored));
      if (stored != nullptr && stored != m_pMemory) {
        shmdt(m_pMemory);
        void* moved = shmat(m_shmId, stored, 0);
        if (moved == reinterpret_cast<void*>(-1)) moved = shmat(m_shmId, nullptr, 0);
        m_pMemory = moved == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(moved);
      }
    }
  }
  CMemoryAllocator::init(true);
}
