// The XMP frame: type, extension length, content length (big-endian), an
// optional tag-length-data extension, then the content for the layer above.
#ifndef QBNC_XMPPROTOCOL_XMPPACKAGE_H
#define QBNC_XMPPROTOCOL_XMPPACKAGE_H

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

class CXMPPackage : public CPackage {
 public:
  CXMPPackage();
  ~CXMPPackage() override;

  int GetActiveID() override;
  // The frame length, -1 while it is incomplete, -2 for a content length
  // above 4096, -3 for a bad extension.
  int ValidPackage() override;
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

#endif
