// The 240 record-carrying requests as test cases, expanded from the request
// list, with a member table of every record read from the record data and
// a decoder of the packed stream of its own.
#ifndef QBNC_TESTS_USERAPI_REQUESTCASES_H
#define QBNC_TESTS_USERAPI_REQUESTCASES_H

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "QuarnQbncUserApi.h"
#include "qbndata/QbnData.h"

namespace requestcases {

// width 0: bytes as they are; 2, 4, 8: a big-endian number of that width.
struct TMember {
  int width;
  size_t offset;
  size_t size;
  const char* name;
};

typedef std::vector<TMember> TMembers;

#define QBN_RECORD(name, fid, comment, twin, copy)   \
  inline void MembersOf##name(TMembers& members) {   \
    typedef CQBN##name##Field R;                     \
    (void)static_cast<R*>(nullptr);
#define QBN_BYTES(m) members.push_back({0, offsetof(R, m), sizeof(R::m), #m});
#define QBN_NUMBER(m) members.push_back({static_cast<int>(sizeof(R::m)), offsetof(R, m), sizeof(R::m), #m});
#define QBN_CHAR(m) QBN_BYTES(m)
#define QBN_TEXT(m, n) QBN_BYTES(m)
#define QBN_SHORT(m) QBN_NUMBER(m)
#define QBN_INT(m) QBN_NUMBER(m)
#define QBN_INT64(m) QBN_NUMBER(m)
#define QBN_FLOAT(m) QBN_NUMBER(m)
#define QBN_DOUBLE(m) QBN_NUMBER(m)
#define QBN_SEQNO(m) QBN_NUMBER(m)
#define QBN_END(name) }
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"
#undef QBN_BYTES
#undef QBN_NUMBER

struct TRequestCase {
  const char* name;
  unsigned tid;
  bool query;
  unsigned fieldId;
  size_t recordSize;
  void (*members)(TMembers&);
  int (*call)(ZVKGlobal::CQuarnQbncUserApi* api, void* record, int requestId);
};

#define DIALOG false
#define QUERY true
#define QBNC_REQUEST(operation, record, tid, responseTid, flow)                                          \
  {#operation,                                                                                           \
   tid,                                                                                                  \
   flow,                                                                                                 \
   CQBN##record##Field::FIELD_ID,                                                                        \
   sizeof(ZVKGlobal::CQuarnQbnc##record##Field),                                                         \
   &MembersOf##record,                                                                                   \
   [](ZVKGlobal::CQuarnQbncUserApi* api, void* r, int requestId) {                                       \
     return api->operation(static_cast<ZVKGlobal::CQuarnQbnc##record##Field*>(r), requestId);            \
   }},
inline const std::vector<TRequestCase>& AllRequests() {
  static const std::vector<TRequestCase> cases = {
#include "userapi/QbncRequests.def"
  };
  return cases;
}
#undef QBNC_REQUEST
#undef DIALOG
#undef QUERY

// A record's bytes, 8-byte aligned.
class CRecordBytes {
 public:
  explicit CRecordBytes(size_t size) : m_words((size + 7) / 8 + 1, 0), m_nSize(size) {}
  unsigned char* Data() { return reinterpret_cast<unsigned char*>(m_words.data()); }
  const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(m_words.data()); }
  size_t Size() const { return m_nSize; }

 private:
  std::vector<unsigned long long> m_words;
  size_t m_nSize;
};

// Every byte varied by seed; each text of three or more bytes gets a NUL
// in its middle with non-zero bytes behind it.
inline void FillVaried(CRecordBytes& record, const TMembers& members, unsigned seed) {
  unsigned char* data = record.Data();
  for (size_t i = 0; i < record.Size(); i++) {
    unsigned char b = static_cast<unsigned char>((i * 37u + seed * 101u + 1u) & 0xFF);
    data[i] = b == 0 ? 0x5A : b;
  }
  for (const TMember& m : members)
    if (m.width == 0 && m.size >= 3) data[m.offset + m.size / 2] = 0;
}

// The stream length that the members give.
inline size_t StreamSize(const TMembers& members) {
  size_t size = 0;
  for (const TMember& m : members) size += m.size;
  return size;
}

// Empty when the stream carries the record's members in order, each text
// byte for byte and each number big-endian; else the first mismatch.
inline std::string CompareStream(const std::string& stream, const CRecordBytes& record, const TMembers& members) {
  if (stream.size() != StreamSize(members)) return "stream length " + std::to_string(stream.size());
  size_t at = 0;
  const unsigned char* data = record.Data();
  for (const TMember& m : members) {
    for (size_t i = 0; i < m.size; i++) {
      unsigned char expected = m.width == 0 ? data[m.offset + i] : data[m.offset + m.size - 1 - i];
      if (static_cast<unsigned char>(stream[at + i]) != expected) return std::string("member ") + m.name;
    }
    at += m.size;
  }
  return std::string();
}

// The packed stream of a record, written by the same rules.
inline std::string EncodeStream(const CRecordBytes& record, const TMembers& members) {
  std::string stream;
  const unsigned char* data = record.Data();
  for (const TMember& m : members)
    for (size_t i = 0; i < m.size; i++)
      stream += static_cast<char>(m.width == 0 ? data[m.offset + i] : data[m.offset + m.size - 1 - i]);
  return stream;
}

// A record read from its stream; bytes no member covers stay zero, and a
// short stream leaves the members it does not reach zero.
inline void DecodeStream(const std::string& stream, CRecordBytes& record, const TMembers& members) {
  unsigned char* data = record.Data();
  memset(data, 0, record.Size());
  size_t at = 0;
  for (const TMember& m : members) {
    for (size_t i = 0; i < m.size && at + i < stream.size(); i++) {
      unsigned char b = static_cast<unsigned char>(stream[at + i]);
      if (m.width == 0)
        data[m.offset + i] = b;
      else
        data[m.offset + m.size - 1 - i] = b;
    }
    at += m.size;
  }
}

// A typed view of a record's bytes.
template <typename T>
T* As(CRecordBytes& record) {
  return reinterpret_cast<T*>(record.Data());
}

struct TField {
  unsigned id;
  std::string stream;
};

// The fields of a package body; a field whose length runs past the body
// ends the list.
inline std::vector<TField> Fields(const std::string& body) {
  std::vector<TField> fields;
  size_t at = 0;
  while (at + 4 <= body.size()) {
    unsigned id = (static_cast<unsigned char>(body[at]) << 8) | static_cast<unsigned char>(body[at + 1]);
    size_t size = (static_cast<unsigned char>(body[at + 2]) << 8) | static_cast<unsigned char>(body[at + 3]);
    if (at + 4 + size > body.size()) break;
    fields.push_back({id, body.substr(at + 4, size)});
    at += 4 + size;
  }
  return fields;
}

}  // namespace requestcases

#endif
