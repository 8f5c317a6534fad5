/*
 * Runs a pool of equal-size units carved from allocator blocks. The first block starts with a
 * TFixMemHeader and later blocks with a TFixMemExtension chained from it, and each head is
 * followed by a used-unit bitmap and then the units. Free units are linked through their first
 * word from pHead, while the bitmap records which units are in use. A unit id is the block index
 * times units per block plus the position; myMemory and m_bitmaps are per-process address lists
 * that AddBlock builds or Attach rebuilds from the shared header.
 */
#include "datastruct/CFixMem.h"

#include <algorithm>
#include <cstring>

#include "utility/Error.h"

namespace {

const char kSource[] = "datastruct/CFixMem";

// A free unit's first word links to the next free unit.
inline void* LoadLink(const void* unit) {
  void* next;
  memcpy(&next, unit, sizeof(next));
  return next;
}

inline void StoreLink(void* unit, const void* next) { memcpy(unit, &next, sizeof(next)); }

}  // namespace

CFixMem::CFixMem(int unitSize, int maxUnit, IMemoryAllocator* allocator, bool reuse, int reuseId, int readOnly,
                 int minUnit)
    : m_pHeader(nullptr), m_pLastExtension(nullptr), m_lastId(-2), m_readOnly(readOnly), m_maxUsedId(0),
      m_bitmapSize(0), m_unitSize(unitSize), m_maxUnit(std::max(maxUnit, minUnit)),
      m_minUnit(minUnit), m_pAllocator(allocator), m_reuseId(reuseId) {
  // Computed before AddBlock or Attach, which both lay units after the bitmap. It is a multiple of
  // 8 bytes, which keeps units 8-aligned: 100 units need (99 / 64) * 8 + 8 = 16 bytes.
  m_bitmapSize = BitmapSizeOf(m_maxUnit);
  if (reuse)
    Attach();
  else
    AddBlock();
}

// Links each unit of the block to the one after it and the last unit to next. freeAll passes the
// next block's first unit; AddBlock passes NULL.
void CFixMem::ChainUnits(char* first, char* next) {
  int stride = m_pHeader->stride;
  for (int k = 0; k + 1 < m_maxUnit; k++) StoreLink(first + k * stride, first + (k + 1) * stride);
  StoreLink(first + (m_maxUnit - 1) * stride, next);
}

void CFixMem::AddBlock() {
  int stride = StrideOf(m_unitSize);
  bool firstBlock = m_pHeader == nullptr;
  // For unitSize 12 and 100 units the stride is 16, so a first block takes 40 + 16 + 1600 = 1656
  // bytes.
  int size = (firstBlock ? static_cast<int>(sizeof(TFixMemHeader)) : static_cast<int>(sizeof(TFixMemExtension))) +
             m_bitmapSize + m_maxUnit * stride;
  int blockId = firstBlock ? m_reuseId : -1;
  char* block = static_cast<char*>(m_pAllocator->alloc(size, blockId, false));
  // Only a given block id can be refused (taken or outside the table).
  if (block == nullptr) FatalDesignError("Fix memory block refused by allocator", 380, kSource);
  unsigned char* bitmap;
  if (firstBlock) {
    m_reuseId = blockId;
    m_pHeader = reinterpret_cast<TFixMemHeader*>(block);
    m_pHeader->UnitSize = m_unitSize;
    m_pHeader->maxUnit = m_maxUnit;
    m_pHeader->stride = stride;
    m_pHeader->allocCount = 0;
    m_pHeader->blockCount = 1;
    m_pHeader->pExtension = nullptr;
    bitmap = reinterpret_cast<unsigned char*>(block + sizeof(TFixMemHeader));
  } else {
    TFixMemExtension* extension = reinterpret_cast<TFixMemExtension*>(block);
    bitmap = reinterpret_cast<unsigned char*>(block + sizeof(TFixMemExtension));
    extension->pFirstUnit = reinterpret_cast<char*>(bitmap) + m_bitmapSize;
    extension->pNext = nullptr;
    if (m_pLastExtension == nullptr)
      m_pHeader->pExtension = extension;
    else
      m_pLastExtension->pNext = extension;
    m_pLastExtension = extension;
    m_pHeader->blockCount++;
  }
  memset(bitmap, 0, m_bitmapSize);
  char* firstUnit = reinterpret_cast<char*>(bitmap) + m_bitmapSize;
  // getIDByAddress binary-searches this vector, so blocks must sort by address in the order they
  // are added.
  myMemory.push_back(firstUnit);
  m_bitmaps.push_back(bitmap);
  ChainUnits(firstUnit, nullptr);
  m_pHeader->pHead = firstUnit;
}

void CFixMem::Attach() {
  int blockId = m_reuseId;  // a copy: the pool keeps the id it was given
  char* block = static_cast<char*>(m_pAllocator->alloc(0, blockId, true));
  if (block == nullptr) FatalRuntimeError("Fix memory block not found while reuse", 430, kSource);
  m_pHeader = reinterpret_cast<TFixMemHeader*>(block);
  // The stored header must match this pool's unit size, stride and units per block; otherwise its
  // bitmaps and units would be read with the wrong layout.
  if (m_pHeader->UnitSize != m_unitSize || m_pHeader->stride != StrideOf(m_unitSize) ||
      m_pHeader->maxUnit != m_maxUnit || m_pHeader->blockCount < 1)
    FatalDesignError("Invalid unit size or max unit while reuse normal memory", 448, kSource);
  unsigned char* bitmap = reinterpret_cast<unsigned char*>(block + sizeof(TFixMemHeader));
  m_bitmaps.push_back(bitmap);
  myMemory.push_back(reinterpret_cast<char*>(bitmap) + m_bitmapSize);
  TFixMemExtension* extension = static_cast<TFixMemExtension*>(m_pHeader->pExtension);
  for (int i = 1; i < m_pHeader->blockCount; i++) {
    // A chain that does not match the block count is not this pool's.
    if (extension == nullptr ||
        extension->pFirstUnit != reinterpret_cast<char*>(extension) + sizeof(TFixMemExtension) + m_bitmapSize)
      FatalDesignError("Invalid unit size or max unit while reuse normal memory", 448, kSource);
    m_bitmaps.push_back(reinterpret_cast<unsigned char*>(extension) + sizeof(TFixMemExtension));
    myMemory.push_back(extension->pFirstUnit);
    m_pLastExtension = extension;
    extension = extension->pNext;
  }
  // The bound is not stored: it is one past the highest unit in use.
  int units = m_maxUnit * GetBlockCount();
  // For 4 units per block and 2 blocks the scan runs down from id 7. If id 5 is the highest set
  // bit, the bound becomes 6; an empty pool leaves it at 0.
  for (int id = units - 1; id >= 0; id--) {
    if (BitByte(id) & BitMask(id, m_maxUnit)) {
      m_maxUsedId = id + 1;
      break;
    }
  }
}

int CFixMem::getIDByAddress(const void* p) {
  const char* address = static_cast<const char*>(p);
  auto after = std::upper_bound(myMemory.begin(), myMemory.end(), address,
                                [](const char* a, const char* first) { return a < first; });
  if (after == myMemory.begin()) return -1;
  int block = static_cast<int>(after - myMemory.begin()) - 1;
  // upper_bound picked the last block starting at or below the address, so only the upper end
  // needs checking: with 100 units of stride 16, offsets 0 to 1599 belong to the block.
  if (static_cast<uint64_t>(address - myMemory[block]) >= static_cast<uint64_t>(m_maxUnit) * m_pHeader->stride)
    return -1;
  return block;
}

int CFixMem::GetBlockID(const void* p) {
  int block = getIDByAddress(p);
  if (block < 0) return -1;
  // An address inside a unit maps to that unit: block 1, offset 40, stride 16 and 100 units per
  // block give 100 + 2 = 102.
  return block * m_maxUnit + static_cast<int>((static_cast<const char*>(p) - myMemory[block]) / m_pHeader->stride);
}

int CFixMem::UnitIdOrFatal(const void* unit) {
  int id = GetBlockID(unit);
  if (id < 0) FatalDesignError("invalid id in getting CFixMem object", 206, kSource);
  return id;
}

bool CFixMem::LocateUnit(const void* p, int& block, int& position) {
  block = getIDByAddress(p);
  if (block < 0) return false;
  int64_t offset = static_cast<const char*>(p) - myMemory[block];
  int stride = m_pHeader->stride;
  position = static_cast<int>(offset / stride);
  // False for an address inside a unit: offset 40 with stride 16 gives position 2, and 2 * 16 = 32
  // is not 40.
  return offset == static_cast<int64_t>(position) * stride;
}

void* CFixMem::alloc() {
  if (m_readOnly) FatalDesignError("m_readOnly fix memory can not alloc", 66, kSource);
  if (m_pHeader->pHead == nullptr) AddBlock();
  void* unit = m_pHeader->pHead;
  int block, position;
  // A free list that leaves the pool is corrupt.
  if (!LocateUnit(unit, block, position)) FatalDesignError("invalid id in getting CFixMem object", 206, kSource);
  m_pHeader->pHead = LoadLink(unit);
  m_pHeader->allocCount++;
  // Bits run from the high bit of each byte down, so position 10 sets 0x20 in byte 1.
  m_bitmaps[block][position / 8] |= static_cast<unsigned char>(0x80 >> (position % 8));
  int id = block * m_maxUnit + position;
  if (id >= m_maxUsedId) m_maxUsedId = id + 1;
  return unit;
}

void CFixMem::free(const void* unit) {
  if (m_readOnly) FatalDesignError("m_readOnly fix memory can not free", 81, kSource);
  // A foreign address or one inside a unit would corrupt the free list.
  int block, position;
  if (!LocateUnit(unit, block, position)) FatalDesignError("Incorrect object to be free", 87, kSource);
  unsigned char& bits = m_bitmaps[block][position / 8];
  unsigned char mask = static_cast<unsigned char>(0x80 >> (position % 8));
  // A unit whose bit is clear is already free, and pushing it again would put it on the list
  // twice.
  if (!(bits & mask)) FatalDesignError("Incorrect object to be free", 87, kSource);
  StoreLink(const_cast<void*>(unit), m_pHeader->pHead);
  m_pHeader->pHead = const_cast<void*>(unit);
  // Emptying the pool resets the iteration bound; a free that leaves units in use keeps the bound.
  if (--m_pHeader->allocCount == 0) m_maxUsedId = 0;
  bits &= static_cast<unsigned char>(~mask);
}

void CFixMem::free(const void* unit, int count) {
  int first = GetBlockID(unit);
  // Units not in use are skipped. An id past the last unit, or a start of -1 for a unit outside
  // the pool, is fatal in getObject.
  for (int id = first; id < first + count; id++) {
    const void* object = getObject(id);
    if (object != nullptr) free(object);
  }
}

// Clears every bitmap and chains all blocks into one free list in block order. The iteration bound
// is kept, so a later scan walks the old range and finds no unit in use.
void CFixMem::freeAll() {
  for (size_t i = 0; i < myMemory.size(); i++) {
    memset(m_bitmaps[i], 0, m_bitmapSize);
    ChainUnits(myMemory[i], i + 1 < myMemory.size() ? myMemory[i + 1] : nullptr);
  }
  m_pHeader->allocCount = 0;
  m_pHeader->pHead = myMemory[0];
}

int CFixMem::getCount() { return m_pHeader->allocCount; }

const void* CFixMem::getObject(int id) {
  if (id < 0 || id >= m_maxUnit * GetBlockCount())
    FatalDesignError("invalid id in getting CFixMem object", 206, kSource);
  // Id 102 with 100 units per block reads byte 0 of block 1's bitmap with mask 0x20.
  if (!(BitByte(id) & BitMask(id, m_maxUnit))) return nullptr;
  return myMemory[id / m_maxUnit] + (id % m_maxUnit) * m_pHeader->stride;
}

const void* CFixMem::getFirst() {
  m_lastId = -1;
  return getNext();
}

const void* CFixMem::getNext() {
  // Once an iteration ends, only getFirst starts another; the single cursor allows one iteration
  // at a time per pool.
  if (m_lastId == -2) return nullptr;
  while (++m_lastId < m_maxUsedId) {
    const void* object = getObject(m_lastId);
    if (object != nullptr) return object;
  }
  m_lastId = -2;
  return nullptr;
}

void CFixMem::endGet() { m_lastId = -2; }

bool CFixMem::checkAddress(const void* p) {
  const char* address = static_cast<const char*>(p);
  auto after = std::upper_bound(myMemory.begin(), myMemory.end(), address,
                                [](const char* a, const char* first) { return a < first; });
  if (after == myMemory.begin()) return false;
  // The whole distance: cut to 32 bits it would wrap onto a unit far away.
  uint64_t offset = static_cast<uint64_t>(address - *(after - 1));
  uint64_t stride = static_cast<uint64_t>(m_pHeader->stride);
  return offset % stride == 0 && offset / stride < static_cast<uint64_t>(m_maxUnit);
}

void CFixMem::SetBlockUsedState(int id, bool used) {
  if (id < 0 || id >= m_maxUnit * GetBlockCount())
    FatalDesignError("invalid id in getting CFixMem object", 206, kSource);
  // Only the bitmap and the iteration bound change; allocCount and the free list are left as they
  // are, and clearing a bit never lowers the bound.
  if (used) {
    BitByte(id) |= BitMask(id, m_maxUnit);
    if (id >= m_maxUsedId) m_maxUsedId = id + 1;
  } else {
    BitByte(id) &= static_cast<unsigned char>(~BitMask(id, m_maxUnit));
  }
}

bool CFixMem::GetBlockUsedState(int id) {
  if (id < 0 || id >= m_maxUnit * GetBlockCount())
    FatalDesignError("invalid id in getting CFixMem object", 206, kSource);
  return (BitByte(id) & BitMask(id, m_maxUnit)) != 0;
}

void CFixMem::updateObject(const void*) {
  // Nothing is changed here; the call only stops a read-only pool.
  if (m_readOnly) FatalDesignError("m_readOnly fix memory can not update", 218, kSource);
}

const void* CFixMem::getStartAddress() { return myMemory[0]; }

int CFixMem::getMemoryBlockID() { return m_reuseId; }

bool CFixMem::isA(const char* className) { return strcmp(className, "CFixMem") == 0 || CBaseObject::isA(className); }

void CFixMem::output(CLogger* logger, int indent) {
  checkType("CFixMem", kSource, 53);
  for (char* first : myMemory)
    logger->output(indent, 0, "CFixMem:%s:unit_size=%d,max_unit=%d,alloc_unit=%d,address=%p,",
                   m_readOnly ? "m_readOnly" : "readWrite", m_pHeader->UnitSize, m_pHeader->maxUnit,
                   m_pHeader->allocCount, static_cast<void*>(first));
}

void CFixMem::dump(FILE* out) {
  fprintf(out, "CFixMem={ this=%p\n", static_cast<void*>(this));
  fprintf(out, "\tUnitSize=%d,  maxUnit=%d\n", m_pHeader->UnitSize, m_pHeader->maxUnit);
  for (size_t i = 0; i < myMemory.size(); i++)
    fprintf(out, "\tmyMemory %d = %p\n", static_cast<int>(i), static_cast<void*>(myMemory[i]));
  // An empty free list has no link to show.
  void* head = m_pHeader->pHead;
  void* next = head == nullptr ? nullptr : LoadLink(head);
  fprintf(out, "\tpHead=%p,    pHead->pNext=%p,  &(pHead->pNext)=%p\n", head, next, head);
  fprintf(out, "\tallocCount=%d, m_lastId=%d\n", m_pHeader->allocCount, m_lastId);
  fprintf(out, "}\n");
}
