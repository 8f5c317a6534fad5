// Fixed-unit pools of the in-memory-database kit. A pool takes blocks from
// a block allocator and carves each into equal units, with a free list
// through the free units and a used-unit bitmap per block. The blocks stay
// in the allocator's area, so a later process can attach to a pool by the
// allocator block id of its first block. Errors are fatal; nothing is
// locked.
#ifndef QBNC_DATASTRUCT_CFIXMEM_H
#define QBNC_DATASTRUCT_CFIXMEM_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "datastruct/Allocator.h"
#include "utility/BaseObject.h"

// Head of a pool's first block; its bitmap and units follow.
struct TFixMemHeader {
  int32_t UnitSize;    // as requested
  int32_t maxUnit;     // units per block
  int32_t stride;      // unit size rounded up to a multiple of 8
  int32_t allocCount;  // units in use
  int32_t reserved;
  int32_t blockCount;  // the first block included
  void* pHead;         // free-list head, NULL when no unit is free
  void* pExtension;    // first extension block
};
static_assert(sizeof(TFixMemHeader) == 40, "pool header is 40 bytes");

// Head of an extension block; its bitmap and units follow.
struct TFixMemExtension {
  char* pFirstUnit;
  TFixMemExtension* pNext;
};
static_assert(sizeof(TFixMemExtension) == 16, "extension header is 16 bytes");

class CFixMem : public CBaseObject {
 public:
  // Units per block: the larger of maxUnit and minUnit. With reuse the pool
  // attaches to the first block recorded under reuseId.
  CFixMem(int unitSize, int maxUnit, IMemoryAllocator* allocator, bool reuse = false, int reuseId = -1,
          int readOnly = 0, int minUnit = 1);
  // The blocks stay in the allocator's area.
  ~CFixMem() override {}
  CFixMem(const CFixMem&) = delete;
  CFixMem& operator=(const CFixMem&) = delete;

  virtual void* alloc();
  virtual void free(const void* unit);
  // The count units from this unit's id on, each released if in use.
  void free(const void* unit, int count);
  virtual void freeAll();
  virtual int getCount();
  int* GetCountPtr() { return &m_pHeader->allocCount; }
  // The used units in id order.
  virtual const void* getFirst();
  virtual const void* getNext();
  virtual void endGet();
  // The unit of this id when it is in use, else NULL.
  virtual const void* getObject(int id);
  virtual void updateObject(const void* unit);
  virtual const void* getStartAddress();
  virtual int getMemoryBlockID();
  // Whether p is the start of one of the pool's units.
  virtual bool checkAddress(const void* p);

  // Unit id of the unit containing p, -1 outside the pool's units.
  int GetBlockID(const void* p);
  // Index of the block containing p, -1 outside the pool's units.
  int getIDByAddress(const void* p);
  void SetBlockUsedState(int id, bool used);
  void SetBlockUsedState(const void* unit, bool used) { SetBlockUsedState(UnitIdOrFatal(unit), used); }
  bool GetBlockUsedState(int id);
  bool GetBlockUsedState(const void* unit) { return GetBlockUsedState(UnitIdOrFatal(unit)); }
  void IncreaseUseCount(const void*) { m_pHeader->allocCount++; }
  void DecreaseUseCount(const void*) {
    if (--m_pHeader->allocCount == 0) m_maxUsedId = 0;
  }
  // The allocator block id of the pool's first block.
  int GetReuseID() const { return m_reuseId; }

  void output(CLogger* logger, int indent = 0) override;
  void dump(FILE* out);
  bool isA(const char* className) override;
  const char* getType() override { return "CFixMem"; }

  TFixMemHeader* GetHeader() const { return m_pHeader; }
  int GetBlockCount() const { return static_cast<int>(myMemory.size()); }
  int GetStride() const { return m_pHeader->stride; }
  int GetUnitsPerBlock() const { return m_maxUnit; }
  int GetBitmapSize() const { return m_bitmapSize; }
  int GetMinUnit() const { return m_minUnit; }
  // One past the highest unit id marked used since the pool last emptied.
  int GetIterationBound() const { return m_maxUsedId; }

  static int StrideOf(int unitSize) { return (unitSize - 1) / 8 * 8 + 8; }
  static int BitmapSizeOf(int units) { return (units - 1) / 64 * 8 + 8; }

 private:
  void AddBlock();
  void Attach();
  void ChainUnits(char* first, char* next);
  int UnitIdOrFatal(const void* unit);
  // Block index and position in it of the unit starting at p; false when p
  // is not the start of one of the pool's units.
  bool LocateUnit(const void* p, int& block, int& position);
  unsigned char& BitByte(int id) { return m_bitmaps[id / m_maxUnit][(id % m_maxUnit) / 8]; }
  static unsigned char BitMask(int id, int units) { return static_cast<unsigned char>(0x80 >> ((id % units) % 8)); }

  TFixMemHeader* m_pHeader;           // the first block
  std::vector<char*> myMemory;        // first unit of each block, in block order
  std::vector<unsigned char*> m_bitmaps;  // bitmap of each block
  TFixMemExtension* m_pLastExtension;  // end of the chain, NULL when there is none
  int m_lastId;                        // iteration cursor, -2 when none runs
  int m_readOnly;
  int m_maxUsedId;                     // iteration bound
  int m_bitmapSize;
  int m_unitSize;
  int m_maxUnit;
  int m_minUnit;
  IMemoryAllocator* m_pAllocator;
  int m_reuseId;
};

#endif
