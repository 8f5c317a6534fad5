// The compiled codec of every field record: straight-line code expanded from
// QbnFields.def, where every member's place in the structure and in the
// stream is a constant. Each descriptor holds its record's codec; code that
// knows the record type calls it directly through TQbnCodec<R> and the typed
// field helpers below, so nothing runs through the member table on the hot
// paths. The table stays as the reference and for everything that walks the
// members (dumps, iteration by member).
#ifndef QBNC_QBNDATA_QBNCODEC_H
#define QBNC_QBNDATA_QBNCODEC_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "datastruct/FieldSet.h"
#include "qbndata/QbnData.h"

namespace qbncodec {

inline uint16_t ByteSwap(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t ByteSwap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t ByteSwap(uint64_t v) { return __builtin_bswap64(v); }

// One member in one direction: texts are copied as they are, numbers stand
// big-endian in the stream.
template <bool kEncode, size_t N>
inline void CopyStep(char* structure, char* stream) {
  if (kEncode) {
    memcpy(stream, structure, N);
  } else {
    memcpy(structure, stream, N);
  }
}

template <bool kEncode, class U>
inline void SwapStep(char* structure, char* stream) {
  U v;
  memcpy(&v, kEncode ? structure : stream, sizeof(U));
  v = ByteSwap(v);
  memcpy(kEncode ? stream : structure, &v, sizeof(U));
}

}  // namespace qbncodec

// The steps of a codec body Run<kEncode>(structure, stream) of a record R;
// stream advances past each member. Any record with a member list can build
// its codec from them.
#define QBN_STEP_COPY(m)                                                                   \
  qbncodec::CopyStep<kEncode, sizeof(R::m)>(structure + offsetof(R, m), stream); \
  stream += sizeof(R::m);
#define QBN_STEP_SWAP(m, U)                                                  \
  qbncodec::SwapStep<kEncode, U>(structure + offsetof(R, m), stream); \
  stream += sizeof(U);

// The body goes whole into its record's Encode and Decode, and those stay
// one copy each, shared by the descriptor and every caller of the type: a
// call costs next to nothing beside the body, while a body expanded into
// each of the 287 callback shapes and 240 requests would weigh on the size.
#define QBN_CODEC_INLINE __attribute__((always_inline)) inline
#define QBN_CODEC_OUTLINE __attribute__((noinline))

// Filled in per record: the stream size and the codec body.
template <class R>
struct TQbnStreamSize;
template <class R>
struct TQbnCodecBody;

#define QBN_RECORD(name, fid, comment, twin, copy)          \
  template <>                                               \
  struct TQbnStreamSize<CQBN##name##Field> {                \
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

#define QBN_RECORD(name, fid, comment, twin, copy)          \
  template <>                                               \
  struct TQbnCodecBody<CQBN##name##Field> {                 \
    typedef CQBN##name##Field R;                            \
    template <bool kEncode>                                 \
    QBN_CODEC_INLINE static void Run(char* structure, char* stream) {
#define QBN_CHAR(m) QBN_STEP_COPY(m)
#define QBN_TEXT(m, n) QBN_STEP_COPY(m)
#define QBN_SHORT(m) QBN_STEP_SWAP(m, uint16_t)
#define QBN_INT(m) QBN_STEP_SWAP(m, uint32_t)
#define QBN_INT64(m) QBN_STEP_SWAP(m, uint64_t)
#define QBN_FLOAT(m) QBN_STEP_SWAP(m, uint32_t)
#define QBN_DOUBLE(m) QBN_STEP_SWAP(m, uint64_t)
#define QBN_SEQNO(m) QBN_STEP_SWAP(m, uint64_t)
#define QBN_END(name) \
  }                   \
  };
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"

template <class R>
struct TQbnCodec {
  enum : int { kStreamSize = TQbnStreamSize<R>::value };

  // stream must hold kStreamSize bytes.
  QBN_CODEC_OUTLINE static void Encode(const char* structure, char* stream) {
    // This direction only reads from the structure.
    TQbnCodecBody<R>::template Run<true>(const_cast<char*>(structure), stream);
  }
  // stream must hold kStreamSize readable bytes; bytes of the structure that
  // no member covers keep what they held.
  QBN_CODEC_OUTLINE static void Decode(char* structure, const char* stream) {
    TQbnCodecBody<R>::template Run<false>(structure, const_cast<char*>(stream));
  }
  // A body shorter than the record reads as if its missing tail were zeros;
  // nothing past the body is read.
  QBN_CODEC_OUTLINE static void Decode(char* structure, const char* stream, int length) {
    // One decode for both cases, so the body is expanded once per caller.
    char padded[kStreamSize];
    if (length < kStreamSize) {
      int present = length > 0 ? length : 0;
      if (present > 0) memcpy(padded, stream, present);
      memset(padded + present, 0, kStreamSize - present);
      stream = padded;
    }
    Decode(structure, stream);
  }
};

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
