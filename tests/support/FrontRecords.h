// Field records in a package body, as the test front reads and writes
// them: encoded and decoded with the library's descriptors, whose bytes the
// golden tests pin.
#ifndef QBNC_TESTS_SUPPORT_FRONTRECORDS_H
#define QBNC_TESTS_SUPPORT_FRONTRECORDS_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qbndata/QbnData.h"
#include "support/FrontCodec.h"

namespace front {

// One field: the record's id and its packed stream.
template <class TField>
std::string Record(TField record) {
  std::string stream(static_cast<size_t>(TField::m_Describe.StreamSize), '\0');
  TField::m_Describe.StructToStream(reinterpret_cast<char*>(&record), &stream[0]);
  return Field(TField::m_Describe.FieldID, stream);
}

// Every record of the type in a package body, in order, up to the first
// field whose length runs past the body.
template <class TField>
std::vector<TField> DecodeAll(const std::string& body) {
  std::vector<TField> records;
  size_t at = 0;
  while (at + 4 <= body.size()) {
    unsigned id = Get16(body, at);
    size_t size = Get16(body, at + 2);
    if (at + 4 + size > body.size()) break;
    if (id == TField::m_Describe.FieldID) {
      TField record;
      memset(&record, 0, sizeof(record));
      TField::m_Describe.StreamToStruct(reinterpret_cast<char*>(&record), body.data() + at + 4,
                                        static_cast<int>(size));
      records.push_back(record);
    }
    at += 4 + size;
  }
  return records;
}

// The first record of the type in a package body; false, and the record
// zero-filled, when it has none.
template <class TField>
bool Decode(const std::string& body, TField* record) {
  std::vector<TField> records = DecodeAll<TField>(body);
  if (records.empty()) {
    memset(record, 0, sizeof(*record));
    return false;
  }
  *record = records.front();
  return true;
}

// The response information record.
inline std::string RspInfo(int errorId, const char* message) {
  CQBNRspInfoField info;
  memset(&info, 0, sizeof(info));
  info.ErrorID = errorId;
  snprintf(info.ErrorMsg, sizeof(info.ErrorMsg), "%s", message);
  return Record(info);
}

}  // namespace front

#endif
