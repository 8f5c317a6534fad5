// A compression package: the active id of the layer above, the method, and
// the body, which runs to the end of the XMP frame's content.
#ifndef QBNC_COMPRESSPROTOCOL_COMPRESSPACKAGE_H
#define QBNC_COMPRESSPROTOCOL_COMPRESSPACKAGE_H

#include "datastruct/Package.h"

const int COMPRESS_HEADER_LENGTH = 2;
const unsigned char COMPRESS_METHOD_NONE = 0;
const unsigned char COMPRESS_METHOD_ZERO_RUN = 3;

class CCompressPackage final : public CPackage {
 public:
  CCompressPackage();
  ~CCompressPackage() override;

  int GetActiveID() override { return m_nActiveID; }
  // The whole window: a package runs to the end of its frame; -1 for fewer
  // than 2 bytes.
  int ValidPackage() override {
    int length = Length();
    if (!ReadHeader(Address(), length)) return -1;
    Pop(COMPRESS_HEADER_LENGTH);
    return length;
  }
  // Reads the header at data, with length bytes there; false for fewer
  // than 2. The window is left alone.
  bool ReadHeader(const char* data, int length) {
    if (length < COMPRESS_HEADER_LENGTH) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    m_nActiveID = p[0];
    m_nCompressMethod = p[1];
    return true;
  }
  int MakePackage() override;

  unsigned char GetCompressMethod() const { return m_nCompressMethod; }
  void SetCompressMethod(unsigned char method) { m_nCompressMethod = method; }
  void SetActiveID(unsigned char id) { m_nActiveID = id; }

 private:
  unsigned char m_nActiveID;
  unsigned char m_nCompressMethod;
};

#endif
