// A package body as a sequence of fields: a 4-byte header (field id, body
// length, both big-endian) followed by the record's packed stream.
#ifndef QBNC_DATASTRUCT_FIELDSET_H
#define QBNC_DATASTRUCT_FIELDSET_H

#include "datastruct/FieldDescribe.h"
#include "datastruct/Package.h"

struct TFieldHeader {
  unsigned short FieldID;
  unsigned short Size;
};
constexpr int FIELD_HEADER_SIZE = 4;

class CFieldSet : public CPackage {
 public:
  CFieldSet() {}

  // Appends a header and reserves length body bytes behind it; the body
  // address, or NULL (nothing written) unless the field ends strictly before
  // the end of the buffer.
  char* AllocField(unsigned short fieldId, unsigned short length);
  // 0, or -1 when the field does not fit.
  int AddField(const CFieldDescribe* description, void* record);
  // Decodes the first field of the description's id; its StreamSize, or 0
  // with the record untouched when there is none.
  int GetSingleField(const CFieldDescribe* description, void* record);
};

// Walks the fields of a byte range. A header whose length runs past the end
// of the range ends the walk; so do 3 or fewer bytes left.
class CFieldIteratorBase {
 public:
  CFieldIteratorBase(char* begin, char* end, const CFieldDescribe* filter);

  void Next();
  bool IsEnd() const { return m_pCurrent == nullptr; }
  unsigned short GetFieldID() const { return m_nFieldID; }
  unsigned short GetFieldLength() const { return m_nFieldLength; }
  char* GetFieldBody() const { return m_pCurrent; }

 protected:
  // Decodes the current body, reading no byte past the field.
  int RetrieveWith(const CFieldDescribe* description, void* record) const;

  unsigned short m_nFieldID;
  unsigned short m_nFieldLength;
  const CFieldDescribe* m_pFilter;
  char* m_pEnd;
  char* m_pNext;
  char* m_pCurrent;
};

// Only the fields of one record type.
class CNamedFieldIterator : public CFieldIteratorBase {
 public:
  CNamedFieldIterator(char* begin, char* end, const CFieldDescribe* description)
      : CFieldIteratorBase(begin, end, description) {}
  int Retrieve(void* record) const { return RetrieveWith(m_pFilter, record); }
};

// Every field; the caller picks the description by GetFieldID().
class CFieldTypeIterator : public CFieldIteratorBase {
 public:
  CFieldTypeIterator(char* begin, char* end) : CFieldIteratorBase(begin, end, nullptr) {}
  int Retrieve(const CFieldDescribe* description, void* record) const {
    return RetrieveWith(description, record);
  }
};

#endif
