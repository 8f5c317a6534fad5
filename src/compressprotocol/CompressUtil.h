// The zero-run coder: runs of up to 15 zero bytes become one byte 0xE1 to
// 0xEF, and bytes 0xE0 to 0xEF are escaped with 0xE0.
#ifndef QBNC_COMPRESSPROTOCOL_COMPRESSUTIL_H
#define QBNC_COMPRESSPROTOCOL_COMPRESSUTIL_H

class CompressUtil {
 public:
  virtual ~CompressUtil() {}
  // outputLength holds the capacity on entry and the bytes written on
  // return. The capacity must cover the coded form (at most twice the
  // input); a shortfall is a fatal design error. Gives 0.
  static int Zerocompress(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                          unsigned long& outputLength);
  // Stops when the output is full, before a run that does not fit; never
  // writes past the capacity nor reads past the input. Gives 0.
  static int Zerodecompress(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                            unsigned long& outputLength);
};

#endif
