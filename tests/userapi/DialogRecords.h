// The bytes the dispatch tests send on the dialog series: records made
// from a seed, response information, fields and numbered packages, and a
// received record encoded again for comparison with what was sent.
#ifndef QBNC_TESTS_USERAPI_DIALOGRECORDS_H
#define QBNC_TESTS_USERAPI_DIALOGRECORDS_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "qbndata/QbnData.h"
#include "support/FrontCodec.h"
#include "userapi/SlotSpi.h"

namespace dialogrecords {

// Deterministic stream bytes for a record: the same seed gives the same
// record, different seeds differ in every byte.
inline std::string RecordStream(const CFieldDescribe* describe, int seed) {
  std::string stream(static_cast<size_t>(describe->StreamSize), '\0');
  for (size_t i = 0; i < stream.size(); i++) stream[i] = static_cast<char>((seed * 31 + static_cast<int>(i) * 7) % 251 + 1);
  return stream;
}

inline std::string FieldOf(const CFieldDescribe* describe, const std::string& stream) {
  return front::Field(describe->FieldID, stream);
}

inline std::string RspInfoField(int errorId, const std::string& message) {
  CQBNRspInfoField info;
  memset(&info, 0, sizeof(info));
  info.ErrorID = errorId;
  snprintf(info.ErrorMsg, sizeof(info.ErrorMsg), "%s", message.c_str());
  std::string stream(static_cast<size_t>(CQBNRspInfoField::m_Describe.StreamSize), '\0');
  CQBNRspInfoField::m_Describe.StructToStream(reinterpret_cast<char*>(&info), &stream[0]);
  return FieldOf(&CQBNRspInfoField::m_Describe, stream);
}

// The record a callback received, encoded again with the descriptor of the
// records that were sent.
inline std::string Reencoded(const CFieldDescribe* describe, const TSpiCall& call) {
  std::string record = call.record;
  std::string stream(static_cast<size_t>(describe->StreamSize), '\0');
  describe->StructToStream(&record[0], &stream[0]);
  return stream;
}

// A package of the dialog series with this sequence number.
inline front::TPackage DialogPackage(uint32_t number, unsigned int tid, const std::string& body, char chain,
                                     int requestId) {
  front::TPackage package;
  package.series = 1;
  package.number = number;
  package.tid = tid;
  package.chain = static_cast<uint8_t>(chain);
  package.requestId = static_cast<uint32_t>(requestId);
  package.body = body;
  return package;
}

}  // namespace dialogrecords

#endif
