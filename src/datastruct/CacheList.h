// A first-in first-out byte store made of fixed-size blocks. A stored piece
// is never split across blocks, so a reader gets it back with one pointer.
#ifndef QBNC_DATASTRUCT_CACHELIST_H
#define QBNC_DATASTRUCT_CACHELIST_H

class CCacheList {
 public:
  explicit CCacheList(int blockCapacity);
  virtual ~CCacheList();
  CCacheList(const CCacheList&) = delete;
  CCacheList& operator=(const CCacheList&) = delete;

  // Copies the piece behind the last unread byte and gives the copy's
  // address. A piece longer than the block capacity gets a block of its own
  // size rather than running past a block.
  void* PushBack(const void* data, int length);
  // Discards up to length bytes of the first block; the number discarded.
  int PopFront(int length);
  // The first unread byte of the first block, with length lowered to what
  // that block holds; NULL (length untouched) when empty.
  char* GetData(int& length);
  bool IsEmpty() const { return m_pFirst->length == 0; }
  void Clear();

 private:
  struct TBlock {
    int capacity;
    char* buffer;
    int length;
    char* read;
    TBlock* next;
  };
  static TBlock* NewBlock(int capacity);
  static void FreeBlock(TBlock* block);

  TBlock* m_pFirst;
  TBlock* m_pLast;
  int m_nBlockCapacity;
};

#endif
