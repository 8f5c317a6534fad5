/*
 * Writes and reads fields inside a package buffer. AllocField appends a big-endian header at the
 * tail and reserves the body, and AddField fills that body through the description. The iterators
 * walk a range header by header, optionally skipping other ids. RetrieveWith decodes the current
 * body with its recorded length, so a short body is zero-padded rather than read past.
 */
#include "datastruct/FieldSet.h"

#include <cstddef>

namespace {

inline unsigned short ReadBE16(const char* p) {
  return static_cast<unsigned short>((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]));
}

inline void WriteBE16(char* p, unsigned short v) {
  p[0] = static_cast<char>(v >> 8);
  p[1] = static_cast<char>(v & 0xff);
}

}  // namespace

char* CFieldSet::AllocField(unsigned short fieldId, unsigned short length) {
  if (m_pPackageBuffer == nullptr) return nullptr;
  char* end = m_pPackageBuffer->Data() + m_pPackageBuffer->Length();
  // The field must end strictly before the buffer's end. With 100 bytes left, a 96-byte body is
  // refused and a 95-byte one fits.
  if (end - m_pTail <= FIELD_HEADER_SIZE + static_cast<std::ptrdiff_t>(length)) return nullptr;
  char* header = m_pTail;
  WriteBE16(header, fieldId);
  WriteBE16(header + 2, length);
  m_pTail += FIELD_HEADER_SIZE + length;
  return header + FIELD_HEADER_SIZE;
}

int CFieldSet::AddField(const CFieldDescribe* description, void* record) {
  char* body = AllocField(description->FieldID, static_cast<unsigned short>(description->StreamSize));
  if (body == nullptr) return -1;
  description->StructToStream(static_cast<char*>(record), body);
  return 0;
}

int CFieldSet::GetSingleField(const CFieldDescribe* description, void* record) {
  CNamedFieldIterator it(m_pHead, m_pTail, description);
  return it.Retrieve(record);
}

CFieldIteratorBase::CFieldIteratorBase(char* begin, char* end, const CFieldDescribe* filter)
    : m_nFieldID(0), m_nFieldLength(0), m_pFilter(filter), m_pEnd(end), m_pNext(begin), m_pCurrent(nullptr) {
  Next();
}

void CFieldIteratorBase::Next() {
  m_pCurrent = nullptr;
  if (m_pNext == nullptr || m_pEnd == nullptr) return;
  // At least FIELD_HEADER_SIZE bytes must remain to read a header.
  while (m_pEnd - m_pNext > FIELD_HEADER_SIZE - 1) {
    m_nFieldID = ReadBE16(m_pNext);
    m_nFieldLength = ReadBE16(m_pNext + 2);
    m_pNext += FIELD_HEADER_SIZE;
    if (m_nFieldLength > m_pEnd - m_pNext) {
      // A length that lies: the rest of the range is not trusted.
      m_pNext = m_pEnd;
      return;
    }
    // A field of another id is skipped by its length. The id and length members still hold the
    // last header read, even when the walk ends.
    if (m_pFilter != nullptr && m_nFieldID != m_pFilter->FieldID) {
      m_pNext += m_nFieldLength;
      continue;
    }
    m_pCurrent = m_pNext;
    m_pNext += m_nFieldLength;
    return;
  }
}

int CFieldIteratorBase::RetrieveWith(const CFieldDescribe* description, void* record) const {
  if (m_pCurrent == nullptr) return 0;
  description->StreamToStruct(static_cast<char*>(record), m_pCurrent, m_nFieldLength);
  // Returns the description's StreamSize even when the body was shorter and got padded.
  return description->StreamSize;
}
