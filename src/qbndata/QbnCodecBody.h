// The steps of a compiled record codec and the definitions of TQbnCodec's
// members. A record R gets its codec from a specialisation of TQbnCodecBody
// whose Run<kEncode>(structure, stream) lists R's members in stream order
// with QBN_STEP_COPY (texts) and QBN_STEP_SWAP (numbers); QbnCodec.cpp does
// that for the dictionary's records.
#ifndef QBNC_QBNDATA_QBNCODECBODY_H
#define QBNC_QBNDATA_QBNCODECBODY_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qbndata/QbnCodec.h"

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

// stream advances past each member.
#define QBN_STEP_COPY(m)                                                           \
  qbncodec::CopyStep<kEncode, sizeof(R::m)>(structure + offsetof(R, m), stream); \
  stream += sizeof(R::m);
#define QBN_STEP_SWAP(m, U)                                           \
  qbncodec::SwapStep<kEncode, U>(structure + offsetof(R, m), stream); \
  stream += sizeof(U);

// The body goes whole into its record's Encode and Decode.
#define QBN_CODEC_INLINE __attribute__((always_inline)) inline

template <class R>
struct TQbnCodecBody;

template <class R>
void TQbnCodec<R>::Encode(const char* structure, char* stream) {
  // This direction only reads from the structure.
  TQbnCodecBody<R>::template Run<true>(const_cast<char*>(structure), stream);
}

template <class R>
void TQbnCodec<R>::Decode(char* structure, const char* stream) {
  TQbnCodecBody<R>::template Run<false>(structure, const_cast<char*>(stream));
}

template <class R>
void TQbnCodec<R>::Decode(char* structure, const char* stream, int length) {
  static_assert(kStreamSize <= MAX_PADDED_STREAM_SIZE, "a short body of this record does not fit the padded copy");
  if (length >= kStreamSize) {
    Decode(structure, stream);
  } else {
    DecodeShortBody(&TQbnCodec<R>::Decode, structure, stream, length, kStreamSize);
  }
}

#endif
