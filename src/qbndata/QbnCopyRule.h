// The copy rule of the records: a text is cut to its capacity less one and
// the rest of it zeroed; a double within 1e-9 of zero becomes 0.0 (NaN and
// everything else stay as they are). Used for every cached depth record, so
// it works a word at a time and calls nothing.
#ifndef QBNC_QBNDATA_QBNCOPYRULE_H
#define QBNC_QBNDATA_QBNCOPYRULE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The source may be the target.
template <size_t N>
inline void QbnCopyText(char (&target)[N], const char (&source)[N]) {
  static_assert(N > 0, "a text holds at least its terminator");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const size_t kWords = (N + 7) / 8;
  uint64_t words[kWords];
  words[kWords - 1] = 0;
  memcpy(words, source, N);
  reinterpret_cast<unsigned char*>(words)[N - 1] = 0;
  // All ones until the terminator has been met, then zero.
  uint64_t open = ~0ull;
#if defined(__clang__)
#pragma unroll
#else
#pragma GCC unroll 16
#endif
  for (size_t k = 0; k < kWords; k++) {
    uint64_t w = words[k];
    // The lowest flagged byte is the word's first zero byte; the mask keeps
    // the bytes below it (all of them when there is none).
    uint64_t zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
    uint64_t below = ((zero & (0 - zero)) >> 7) - 1;
    words[k] = w & below & open;
    open &= 0 - static_cast<uint64_t>(zero == 0);
  }
  memcpy(target, words, N);
#else
  size_t length = strnlen(source, N - 1);
  memmove(target, source, length);
  memset(target + length, 0, N - length);
#endif
}

inline double QbnCopyDouble(double source) { return std::fabs(source) < 1e-9 ? 0.0 : source; }

#endif
