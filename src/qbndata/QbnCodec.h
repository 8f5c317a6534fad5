// The compiled codec of every field record: straight-line code expanded from
// QbnFields.def, where every member's place in the structure and in the
// stream is a constant. Each descriptor holds its record's codec; code that
// knows the record type calls it directly through TQbnCodec<R> and the typed
// field helpers below, so nothing runs through the member table on the hot
// paths. The table stays as the reference and for everything that walks the
// members (dumps, iteration by member).
//
// The bodies (QbnCodecBody.h) are compiled once, in QbnCodec.cpp: a copy in
// every file that calls a codec would cost build time and size for a call
// that costs next to nothing beside the body.
#ifndef QBNC_QBNDATA_QBNCODEC_H
#define QBNC_QBNDATA_QBNCODEC_H

#include "datastruct/FieldSet.h"
#include "qbndata/QbnData.h"

// The stream size of every record, known when compiled.
template <class R>
struct TQbnStreamSize;

#define QBN_RECORD(name, fid, comment, twin, copy) \
  template <>                                      \
  struct TQbnStreamSize<CQBN##name##Field> {       \
    enum : int { value = 0
#define QBN_CHAR(m) +1
#define QBN_TEXT(m, n) +n
#define QBN_SHORT(m) +2
#define QBN_INT(m) +4
#define QBN_INT64(m) +8
#define QBN_FLOAT(m) +4
#define QBN_DOUBLE(m) +8
#define QBN_SEQNO(m) +8
#define QBN_END(name) \
  };                  \
  };
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"

template <class R>
struct TQbnCodec {
  enum : int { kStreamSize = TQbnStreamSize<R>::value };

  // stream must hold kStreamSize bytes.
  static void Encode(const char* structure, char* stream);
  // stream must hold kStreamSize readable bytes; bytes of the structure that
  // no member covers keep what they held. Kept out of line, so the decode of
  // a short body calls it rather than holding a second copy.
  __attribute__((noinline)) static void Decode(char* structure, const char* stream);
  // A body shorter than the record reads as if its missing tail were zeros;
  // nothing past the body is read.
  static void Decode(char* structure, const char* stream, int length);
};

#define QBN_RECORD(name, fid, comment, twin, copy) extern template struct TQbnCodec<CQBN##name##Field>;
#define QBN_END(name)
#include "qbndata/QbnNoMembers.h"
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"

// Appends record, of R's layout (R itself or its public twin), as a field of
// R; 0, or -1 (nothing written) when it does not fit.
template <class R>
int AddRecordField(CFieldSet* set, const void* record) {
  char* body = set->AllocField(R::FIELD_ID, static_cast<unsigned short>(TQbnCodec<R>::kStreamSize));
  if (body == nullptr) return -1;
  TQbnCodec<R>::Encode(static_cast<const char*>(record), body);
  return 0;
}

// Only the fields of record R, decoded by R's compiled codec into a record of
// R's layout.
template <class R>
class CRecordFieldIterator : public CFieldIteratorBase {
 public:
  CRecordFieldIterator(char* begin, char* end) : CFieldIteratorBase(begin, end, &R::m_Describe) {}
  // The stream size, or 0 with the record untouched at the end.
  int Retrieve(void* record) const {
    if (m_pCurrent == nullptr) return 0;
    TQbnCodec<R>::Decode(static_cast<char*>(record), m_pCurrent, m_nFieldLength);
    return TQbnCodec<R>::kStreamSize;
  }
};

// Decodes the package's first field of R; its stream size, or 0 with the
// record untouched when there is none.
template <class R>
int GetSingleRecordField(CPackage* package, void* record) {
  CRecordFieldIterator<R> it(package->Address(), package->GetTail());
  return it.Retrieve(record);
}

#endif
