// The XMP frame: type, extension length, content length (big-endian), an
// optional tag-length-data extension, then the content for the layer above.
#ifndef QBNC_XMPPROTOCOL_XMPPACKAGE_H
#define QBNC_XMPPROTOCOL_XMPPACKAGE_H

#include <cstring>

#include "datastruct/Package.h"

const int XMP_HEADER_LENGTH = 4;
const int XMP_MAX_CONTENT_LENGTH = 4096;
const int XMP_MAX_EXT_LENGTH = 127;
const int XMP_MAX_EXT_DATA = XMP_MAX_EXT_LENGTH - 2;

const unsigned char XMPTagHeartbeat = 5;
const unsigned char XMPTagWriteTimeout = 7;

struct TXMPHeader {
  unsigned char Type;
  unsigned char ExtensionLength;
  unsigned short ContentLength;  // host order
};

struct TXMPExtHeader {
  unsigned char Tag;
  unsigned char TagLength;
  unsigned char Data[127];
};

class CXMPPackage final : public CPackage {
 public:
  CXMPPackage();
  ~CXMPPackage() override;

  int GetActiveID() override { return m_Header.Type; }
  // The frame length, -1 while it is incomplete, -2 for a content length
  // above 4096, -3 for a bad extension.
  int ValidPackage() override;
  // The same checks on a header at data, with length bytes there; the
  // window is left alone.
  int ReadHeader(const char* data, int length);
  // -1 when the head room cannot take the header.
  int MakePackage() override;

  // Data longer than 125 bytes is refused (false), as it would not fit
  // the one-byte extension length.
  bool SetExtHeader(unsigned char tag, unsigned char length, const unsigned char* data);
  void ClearExtHeader() { m_ExtHeader.Tag = 0; m_ExtHeader.TagLength = 0; }

  TXMPHeader& GetHeader() { return m_Header; }
  TXMPExtHeader& GetExtHeader() { return m_ExtHeader; }
  void SetType(unsigned char type) { m_Header.Type = type; }

 private:
  TXMPHeader m_Header;
  TXMPExtHeader m_ExtHeader;
};

// Inline: every frame of a connection passes here.
inline int CXMPPackage::ReadHeader(const char* data, int length) {
  if (length < XMP_HEADER_LENGTH) return -1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  m_Header.Type = p[0];
  m_Header.ExtensionLength = p[1];
  m_Header.ContentLength = static_cast<unsigned short>((p[2] << 8) | p[3]);
  int extLength = m_Header.ExtensionLength;
  int contentLength = m_Header.ContentLength;
  if (contentLength > XMP_MAX_CONTENT_LENGTH) return -2;
  if (extLength == 1 || extLength > XMP_MAX_EXT_LENGTH) return -3;
  if (length < XMP_HEADER_LENGTH + extLength) return -1;
  if (extLength == 0) {
    ClearExtHeader();
  } else {
    // The data is what the tag's own length says; the rest of the
    // extension is skipped. A tag that claims more than the extension holds
    // would have us read data that is not there.
    if (p[5] > extLength - 2) return -3;
    m_ExtHeader.Tag = p[4];
    m_ExtHeader.TagLength = p[5];
    memcpy(m_ExtHeader.Data, p + 6, m_ExtHeader.TagLength);
  }
  int frameLength = XMP_HEADER_LENGTH + extLength + contentLength;
  if (length < frameLength) return -1;
  return frameLength;
}

inline int CXMPPackage::ValidPackage() {
  int frameLength = ReadHeader(Address(), Length());
  if (frameLength < 0) return frameLength;
  Truncate(frameLength);
  Pop(frameLength - m_Header.ContentLength);
  return frameLength;
}

#endif
