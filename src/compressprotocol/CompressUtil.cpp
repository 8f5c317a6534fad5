/*
 * Codes and decodes the zero-run form of a byte buffer in one pass each. outputLength carries the
 * caller's buffer capacity in and the used length out. Coding turns each run of zeros into one
 * code byte and escapes literal code bytes, and decoding reverses both.
 */
#include "compressprotocol/CompressUtil.h"

#include "utility/Error.h"

namespace {

const unsigned char kEscape = 0xE0;
const unsigned long kMaxRun = 15;

bool IsCodeByte(unsigned char c) { return c >= 0xE0 && c <= 0xEF; }

}  // namespace

int CompressUtil::Zerocompress(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                               unsigned long& outputLength) {
  if (output == nullptr) FatalDesignError("__null != outputBuffer", 43, "compressprotocol/CompressUtil");
  unsigned long capacity = outputLength;
  unsigned long out = 0;
  unsigned long in = 0;
  while (in < inputLength) {
    unsigned char c = input[in];
    // A literal byte in 0xE0..0xEF would read as a code, so it takes two bytes: 0xE0, then the
    // byte itself.
    if (IsCodeByte(c)) {
      if (out + 1 >= capacity) FatalDesignError("iteratorOut < outputNumBytes", 54, "compressprotocol/CompressUtil");
      output[out++] = kEscape;
      output[out++] = c;
      in++;
    } else if (c == 0) {
      if (out >= capacity) FatalDesignError("iteratorOut < outputNumBytes", 54, "compressprotocol/CompressUtil");
      unsigned long run = 0;
      // A run stops at 15 zeros so the count fits the low nibble; 20 zeros become 0xEF and then
      // 0xE5.
      while (in < inputLength && input[in] == 0 && run < kMaxRun) {
        run++;
        in++;
      }
      output[out++] = static_cast<unsigned char>(kEscape + run);
    } else {
      if (out >= capacity) FatalDesignError("iteratorOut < outputNumBytes", 54, "compressprotocol/CompressUtil");
      output[out++] = c;
      in++;
    }
  }
  outputLength = out;
  return 0;
}

int CompressUtil::Zerodecompress(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                                 unsigned long& outputLength) {
  if (output == nullptr) FatalDesignError("__null != outputBuffer", 115, "compressprotocol/CompressUtil");
  unsigned long capacity = outputLength;
  unsigned long out = 0;
  unsigned long in = 0;
  while (in < inputLength && out < capacity) {
    unsigned char c = input[in];
    if (c == kEscape) {
      if (in + 1 >= inputLength) break;  // an escape cut off at the end
      output[out++] = input[in + 1];
      in += 2;
    } else if (IsCodeByte(c)) {
      // The low nibble is the run length. The coder only emits 0xE1..0xEF as run codes, because
      // 0xE0 is taken by the escape handled above.
      unsigned long run = c & 0x0F;
      if (out + run > capacity) break;
      for (unsigned long i = 0; i < run; i++) output[out++] = 0;
      in++;
    } else {
      output[out++] = c;
      in++;
    }
  }
  outputLength = out;
  return 0;
}
