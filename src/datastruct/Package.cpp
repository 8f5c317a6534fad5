/*
 * Reference-counted byte buffers, and packages that view a window of one. ConstructAllocate leaves
 * a reserve in front, and Allocate or AllocateMax place the data at the buffer end or over the
 * body area. Push and Pop then move the head to add or strip headers in place. AttachBuffer,
 * AttachWindow and BufAddRef share a buffer by taking a reference before dropping the old one.
 */
#include "datastruct/Package.h"

#include <cstring>

CPackageBuffer::CPackageBuffer(int size)
    : m_pData(new char[size > 0 ? size : 1]), m_nLength(size > 0 ? size : 0), m_nRefCount(1), m_bOwns(true) {}

CPackageBuffer::CPackageBuffer(char* data, int length)
    : m_pData(data), m_nLength(length), m_nRefCount(1), m_bOwns(false) {}

CPackageBuffer::~CPackageBuffer() {
  if (m_bOwns) delete[] m_pData;
}

CPackage::CPackage()
    : m_pPackageBuffer(nullptr), m_pHead(nullptr), m_pTail(nullptr), m_nRefCount(1), m_nReserve(0) {}

CPackage::~CPackage() { ReleaseBuffer(); }

int CPackage::GetActiveID() { return 0; }

int CPackage::ValidPackage() { return Length(); }

int CPackage::MakePackage() { return 0; }

char* CPackage::BufferEnd() const {
  return m_pPackageBuffer == nullptr ? nullptr : m_pPackageBuffer->Data() + m_pPackageBuffer->Length();
}

int CPackage::HeadRoom() const {
  return m_pPackageBuffer == nullptr ? 0 : static_cast<int>(m_pHead - m_pPackageBuffer->Data());
}

void CPackage::ConstructAllocate(int size, int reserve) {
  ReleaseBuffer();
  m_pPackageBuffer = new CPackageBuffer(size + reserve);
  m_nReserve = reserve;
  // Example: size 100 and reserve 20 give a 120-byte buffer with empty data at offset 120.
  // Allocate(30) then puts the head at 90, and Push(8) moves it to 82.
  m_pHead = m_pTail = BufferEnd();
}

char* CPackage::AllocateMax() {
  if (m_pPackageBuffer == nullptr) return nullptr;
  m_pHead = m_pPackageBuffer->Data() + m_nReserve;
  m_pTail = BufferEnd();
  return m_pHead;
}

char* CPackage::Allocate(int n) {
  if (m_pPackageBuffer == nullptr || n < 0 || n > m_pPackageBuffer->Length()) return nullptr;
  m_pTail = BufferEnd();
  m_pHead = m_pTail - n;
  return m_pHead;
}

void CPackage::Clear() { m_pHead = m_pTail = BufferEnd(); }

char* CPackage::Push(int n) {
  if (n <= 0 || m_pPackageBuffer == nullptr || n > HeadRoom()) return nullptr;
  m_pHead -= n;
  return m_pHead;
}

void CPackage::SetData(char* data, int length) {
  m_pHead = data;
  m_pTail = data + length;
}

void CPackage::AttachBuffer(CPackageBuffer* buffer) {
  // The new reference is taken before the old one is dropped, so attaching the buffer already held
  // cannot delete it in between.
  buffer->AddRef();
  ReleaseBuffer();
  m_pPackageBuffer = buffer;
  m_pHead = buffer->Data();
  m_pTail = buffer->Data() + buffer->Length();
}

void CPackage::DupPackageBuffer(CPackage* other) {
  int length = other->Length();
  CPackageBuffer* buffer = new CPackageBuffer(length);
  // The copy is made before the package's own buffer is released, so other may be this package.
  if (length > 0) memcpy(buffer->Data(), other->m_pHead, length);
  ReleaseBuffer();
  m_pPackageBuffer = buffer;
  m_nReserve = 0;
  m_pHead = buffer->Data();
  m_pTail = m_pHead + length;
}

void CPackage::DupPackage(CPackage* other) {
  if (AllocateMax() == nullptr) return;
  int length = other->Length();
  if (length > Length()) length = Length();
  // memmove, as the source may lie in the same buffer as the destination.
  if (length > 0) memmove(m_pHead, other->m_pHead, length);
  Truncate(length);
}

void CPackage::Release() {
  if (--m_nRefCount <= 0) delete this;
}
