/*
 * Builds outgoing XMP frames and keeps the header and optional extension of a package. MakePackage
 * adds the extension and then the 4-byte header in front of content already in the package, so
 * both end up ahead of it in frame order.
 */
#include "xmpprotocol/XMPPackage.h"

#include <cstring>

CXMPPackage::CXMPPackage() {
  // Zeroed fields mean type 0 and Tag 0, and Tag 0 means no extension is written.
  memset(&m_Header, 0, sizeof(m_Header));
  memset(&m_ExtHeader, 0, sizeof(m_ExtHeader));
}

CXMPPackage::~CXMPPackage() {}

int CXMPPackage::MakePackage() {
  // Content length is taken before anything is added in front, so it counts only the upper layer's
  // bytes.
  int contentLength = Length();
  if (contentLength > 0xFFFF) return -1;
  m_Header.ContentLength = static_cast<unsigned short>(contentLength);
  if (m_ExtHeader.Tag != 0) {
    // The extension is the tag byte, the length byte and the data. For example, 4 data bytes give
    // an extension length of 6.
    int extLength = m_ExtHeader.TagLength + 2;
    unsigned char* ext = reinterpret_cast<unsigned char*>(Push(extLength));
    if (ext == nullptr) return -1;
    m_Header.ExtensionLength = static_cast<unsigned char>(extLength);
    ext[0] = m_ExtHeader.Tag;
    ext[1] = m_ExtHeader.TagLength;
    memcpy(ext + 2, m_ExtHeader.Data, m_ExtHeader.TagLength);
  } else {
    m_Header.ExtensionLength = 0;
  }
  // The header goes in last so that it sits in front of the extension.
  unsigned char* p = reinterpret_cast<unsigned char*>(Push(XMP_HEADER_LENGTH));
  if (p == nullptr) return -1;
  p[0] = m_Header.Type;
  p[1] = m_Header.ExtensionLength;
  // The content length is written big-endian. For example, 300 gives the bytes 1 and 44.
  p[2] = static_cast<unsigned char>(m_Header.ContentLength >> 8);
  p[3] = static_cast<unsigned char>(m_Header.ContentLength);
  return 0;
}

bool CXMPPackage::SetExtHeader(unsigned char tag, unsigned char length, const unsigned char* data) {
  // 125 is the largest data that keeps tag, length and data within the 127 bytes one extension may
  // hold.
  if (length > XMP_MAX_EXT_DATA) return false;
  m_ExtHeader.Tag = tag;
  m_ExtHeader.TagLength = length;
  if (length > 0) memcpy(m_ExtHeader.Data, data, length);
  return true;
}
