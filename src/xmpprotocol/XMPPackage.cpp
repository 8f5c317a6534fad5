#include "xmpprotocol/XMPPackage.h"

#include <cstring>

CXMPPackage::CXMPPackage() {
  memset(&m_Header, 0, sizeof(m_Header));
  memset(&m_ExtHeader, 0, sizeof(m_ExtHeader));
}

CXMPPackage::~CXMPPackage() {}

int CXMPPackage::GetActiveID() { return m_Header.Type; }

int CXMPPackage::ValidPackage() {
  if (Length() < XMP_HEADER_LENGTH) return -1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(Address());
  m_Header.Type = p[0];
  m_Header.ExtensionLength = p[1];
  m_Header.ContentLength = static_cast<unsigned short>((p[2] << 8) | p[3]);
  int extLength = m_Header.ExtensionLength;
  int contentLength = m_Header.ContentLength;
  if (contentLength > XMP_MAX_CONTENT_LENGTH) return -2;
  if (extLength == 1 || extLength > XMP_MAX_EXT_LENGTH) return -3;
  if (Length() < XMP_HEADER_LENGTH + extLength) return -1;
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
  if (Length() < frameLength) return -1;
  Truncate(frameLength);
  Pop(XMP_HEADER_LENGTH + extLength);
  return frameLength;
}

int CXMPPackage::MakePackage() {
  int contentLength = Length();
  if (contentLength > 0xFFFF) return -1;
  m_Header.ContentLength = static_cast<unsigned short>(contentLength);
  if (m_ExtHeader.Tag != 0) {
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
  unsigned char* p = reinterpret_cast<unsigned char*>(Push(XMP_HEADER_LENGTH));
  if (p == nullptr) return -1;
  p[0] = m_Header.Type;
  p[1] = m_Header.ExtensionLength;
  p[2] = static_cast<unsigned char>(m_Header.ContentLength >> 8);
  p[3] = static_cast<unsigned char>(m_Header.ContentLength);
  return 0;
}

bool CXMPPackage::SetExtHeader(unsigned char tag, unsigned char length, const unsigned char* data) {
  if (length > XMP_MAX_EXT_DATA) return false;
  m_ExtHeader.Tag = tag;
  m_ExtHeader.TagLength = length;
  if (length > 0) memcpy(m_ExtHeader.Data, data, length);
  return true;
}
