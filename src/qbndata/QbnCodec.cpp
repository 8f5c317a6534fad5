// The compiled codecs of the dictionary's records, all instantiated here.
#include "qbndata/QbnCodecBody.h"

// Opens each record's specialisation; the member lines that follow, in QbnFields.def order, become
// Run's steps, so that order is the stream order.
#define QBN_RECORD(name, fid, comment, twin, copy) \
  template <>                                      \
  struct TQbnCodecBody<CQBN##name##Field> {        \
    typedef CQBN##name##Field R;                   \
    template <bool kEncode>                        \
    QBN_CODEC_INLINE static void Run(char* structure, char* stream) {
#define QBN_CHAR(m) QBN_STEP_COPY(m)
#define QBN_TEXT(m, n) QBN_STEP_COPY(m)
#define QBN_SHORT(m) QBN_STEP_SWAP(m, uint16_t)
#define QBN_INT(m) QBN_STEP_SWAP(m, uint32_t)
#define QBN_INT64(m) QBN_STEP_SWAP(m, uint64_t)
// A float is swapped as a 32-bit word and a double as a 64-bit one; the bit pattern passes
// unchanged and only the byte order flips.
#define QBN_FLOAT(m) QBN_STEP_SWAP(m, uint32_t)
#define QBN_DOUBLE(m) QBN_STEP_SWAP(m, uint64_t)
#define QBN_SEQNO(m) QBN_STEP_SWAP(m, uint64_t)
#define QBN_END(name) \
  }                   \
  };
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"

// Explicit instantiations that match the extern template declarations in QbnCodec.h, so the codec
// bodies are compiled in this file only.
#define QBN_RECORD(name, fid, comment, twin, copy) template struct TQbnCodec<CQBN##name##Field>;
#define QBN_END(name)
#include "qbndata/QbnNoMembers.h"
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"
