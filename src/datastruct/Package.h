// A package is a window [head, tail) over a reference-counted buffer, with
// head room in front so that lower protocol layers can prepend their headers
// in place and upper layers strip them in place.
#ifndef QBNC_DATASTRUCT_PACKAGE_H
#define QBNC_DATASTRUCT_PACKAGE_H

class CPackageBuffer {
 public:
  explicit CPackageBuffer(int size);
  // Wraps outside bytes without owning them.
  CPackageBuffer(char* data, int length);
  virtual ~CPackageBuffer();
  CPackageBuffer(const CPackageBuffer&) = delete;
  CPackageBuffer& operator=(const CPackageBuffer&) = delete;

  void AddRef() { m_nRefCount++; }
  // Drops one reference; the buffer deletes itself when none is left.
  void Release();

  char* Data() const { return m_pData; }
  int Length() const { return m_nLength; }
  int GetRefCount() const { return m_nRefCount; }

 private:
  char* m_pData;
  int m_nLength;
  int m_nRefCount;
  bool m_bOwns;
};

class CPackage {
 public:
  CPackage();
  virtual int GetActiveID();
  // Protocol packages check and strip their header here.
  virtual int ValidPackage();
  // Protocol packages write their header into the head room here.
  virtual int MakePackage();
  virtual ~CPackage();
  CPackage(const CPackage&) = delete;
  CPackage& operator=(const CPackage&) = delete;

  // A fresh owned buffer of size + reserve bytes; empty data at its end.
  void ConstructAllocate(int size, int reserve);
  // The whole body area becomes the data; NULL without a buffer.
  char* AllocateMax();
  // The last n bytes of the buffer become the data; NULL if they do not fit.
  char* Allocate(int n);
  void Clear();
  void Truncate(int n);
  // Moves the head back by n; the new head, or NULL when the head room is short.
  char* Push(int n);
  // Moves the head forward by n; the old head, or NULL when the data is short.
  char* Pop(int n);
  // Points the window at bytes the caller owns; the buffer is not touched.
  void SetData(char* data, int length);
  void AttachBuffer(CPackageBuffer* buffer);
  // Takes a reference to buffer (may be null) and the window [head, tail)
  // over bytes it or the caller holds.
  void AttachWindow(CPackageBuffer* buffer, char* head, char* tail);
  void BufAddRef(CPackage* other);
  CPackageBuffer* BufRelease();
  void DupPackageBuffer(CPackage* other);
  // Copies the other package's data into this one's body area, cut to what
  // that area holds (nothing without a buffer).
  void DupPackage(CPackage* other);

  void AddRef() { m_nRefCount++; }
  void Release();

  char* Address() const { return m_pHead; }
  char* GetTail() const { return m_pTail; }
  int Length() const { return static_cast<int>(m_pTail - m_pHead); }
  int GetReserve() const { return m_nReserve; }
  CPackageBuffer* GetPackageBuffer() const { return m_pPackageBuffer; }
  // Bytes from the head back to the buffer start (0 without a buffer).
  int HeadRoom() const;

 protected:
  void ReleaseBuffer();
  char* BufferEnd() const;

  CPackageBuffer* m_pPackageBuffer;
  char* m_pHead;
  char* m_pTail;
  int m_nRefCount;
  int m_nReserve;
};

// Inline: every layer takes and drops a reference for every frame it passes.
inline void CPackageBuffer::Release() {
  if (--m_nRefCount <= 0) delete this;
}

inline void CPackage::ReleaseBuffer() {
  if (m_pPackageBuffer != nullptr) {
    m_pPackageBuffer->Release();
    m_pPackageBuffer = nullptr;
  }
}

inline void CPackage::Truncate(int n) {
  if (n >= 0 && n < Length()) m_pTail = m_pHead + n;
}

inline char* CPackage::Pop(int n) {
  if (n < 0 || n > Length()) return nullptr;
  char* old = m_pHead;
  m_pHead += n;
  return old;
}

inline void CPackage::AttachWindow(CPackageBuffer* buffer, char* head, char* tail) {
  if (buffer != nullptr) buffer->AddRef();
  ReleaseBuffer();
  m_pPackageBuffer = buffer;
  m_pHead = head;
  m_pTail = tail;
}

inline void CPackage::BufAddRef(CPackage* other) {
  if (other == this) return;
  AttachWindow(other->m_pPackageBuffer, other->m_pHead, other->m_pTail);
}

inline CPackageBuffer* CPackage::BufRelease() {
  CPackageBuffer* released = m_pPackageBuffer;
  ReleaseBuffer();
  m_pHead = m_pTail = nullptr;
  return released;
}

#endif
