/*
 * Writes the two header bytes, active id then method, in front of the body when a package is
 * built.
 */
#include "compressprotocol/CompressPackage.h"

CCompressPackage::CCompressPackage() : m_nActiveID(0), m_nCompressMethod(0) {}

CCompressPackage::~CCompressPackage() {}

int CCompressPackage::MakePackage() {
  unsigned char* p = reinterpret_cast<unsigned char*>(Push(COMPRESS_HEADER_LENGTH));
  if (p == nullptr) return -1;
  p[0] = m_nActiveID;
  p[1] = m_nCompressMethod;
  return 0;
}
