#include "compressprotocol/CompressPackage.h"

CCompressPackage::CCompressPackage() : m_nActiveID(0), m_nCompressMethod(0) {}

CCompressPackage::~CCompressPackage() {}

int CCompressPackage::GetActiveID() { return m_nActiveID; }

int CCompressPackage::ValidPackage() {
  int length = Length();
  if (length < COMPRESS_HEADER_LENGTH) return -1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(Address());
  m_nActiveID = p[0];
  m_nCompressMethod = p[1];
  Pop(COMPRESS_HEADER_LENGTH);
  return length;
}

int CCompressPackage::MakePackage() {
  unsigned char* p = reinterpret_cast<unsigned char*>(Push(COMPRESS_HEADER_LENGTH));
  if (p == nullptr) return -1;
  p[0] = m_nActiveID;
  p[1] = m_nCompressMethod;
  return 0;
}
