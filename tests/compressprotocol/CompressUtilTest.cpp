/*
 * Checks CompressUtil's Zerocompress and Zerodecompress against a fixed table of plain and coded
 * pairs, against the test front's ZeroRun and UnZeroRun coder, on random inputs, at output
 * capacity limits, and on fatal design errors. Code and Decode wrap the two calls. In each, the
 * length argument goes in as the output room and comes back as the byte count written, and both
 * helpers expect a return of 0.
 */
#include "compressprotocol/CompressUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/FrontCodec.h"

namespace {

std::string Code(const std::string& in) {
  // Room for twice the input plus one byte; RoundTripsMixedBytes checks that coded output never
  // exceeds twice the plain size.
  std::vector<unsigned char> out(in.size() * 2 + 1);
  unsigned long length = out.size();
  EXPECT_EQ(CompressUtil::Zerocompress(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out.data(),
                                       length),
            0);
  // The string is cut to the length the coder reported, not the room it was given.
  return std::string(reinterpret_cast<char*>(out.data()), length);
}

std::string Decode(const std::string& in, unsigned long capacity) {
  // One byte more than the capacity, so a write past it would show.
  std::vector<unsigned char> out(capacity + 1, 0xAA);
  // The decoder is told only `capacity`, so `out[capacity]` must still hold 0xAA afterwards.
  unsigned long length = capacity;
  EXPECT_EQ(CompressUtil::Zerodecompress(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out.data(),
                                         length),
            0);
  EXPECT_EQ(out[capacity], 0xAA);
  return std::string(reinterpret_cast<char*>(out.data()), length);
}

std::string Hex(const char* text) {
  std::string bytes;
  // Reads two hex digits at a time and skips spaces, so "41 E5" gives the bytes 0x41 and 0xE5.
  for (const char* p = text; *p != '\0';) {
    if (*p == ' ') {
      p++;
      continue;
    }
    bytes += static_cast<char>(std::strtol(std::string(p, 2).c_str(), nullptr, 16));
    p += 2;
  }
  return bytes;
}

std::string EscapeBytes() {
  std::string s;
  // The sixteen byte values 0xE0 through 0xEF, in order.
  for (int c = 0xE0; c <= 0xEF; c++) s += static_cast<char>(c);
  return s;
}

TEST(CompressUtilTest, CodesByTheTable) {
  struct {
    std::string plain;
    std::string coded;
  } cases[] = {
      {Hex("00 00 00 41 E5"), Hex("E3 41 E0 E5")},
      {std::string(15, '\0'), Hex("EF")},
      {std::string(16, '\0'), Hex("EF E1")},
      {std::string(31, '\0'), Hex("EF EF E1")},
      {Hex("41 00"), Hex("41 E1")},
      {Hex("DF F0 FF 01"), Hex("DF F0 FF 01")},
      {EscapeBytes(), Hex("E0 E0 E0 E1 E0 E2 E0 E3 E0 E4 E0 E5 E0 E6 E0 E7 E0 E8 E0 E9 E0 EA E0 EB E0 EC E0 ED E0 EE E0 EF")},
      {std::string(), std::string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Code(c.plain), c.coded);
    EXPECT_EQ(Decode(c.coded, 8192), c.plain);
    // The test front's own coder agrees both ways.
    EXPECT_EQ(front::ZeroRun(c.plain), c.coded);
    EXPECT_EQ(front::UnZeroRun(c.coded), c.plain);
  }
}

TEST(CompressUtilTest, RoundTripsMixedBytes) {
  // A fixed seed makes every run draw the same 200 inputs.
  srand(7);
  for (int round = 0; round < 200; round++) {
    std::string plain;
    int length = rand() % 600;
    for (int i = 0; i < length; i++) {
      int pick = rand() % 4;
      // One pick in four is a zero and one in four falls in 0xE0..0xEF, so these bytes appear far
      // more often than uniform drawing would give.
      plain += static_cast<char>(pick == 0 ? 0 : pick == 1 ? 0xE0 + rand() % 16 : rand() % 256);
    }
    std::string coded = Code(plain);
    EXPECT_LE(coded.size(), plain.size() * 2);
    EXPECT_EQ(coded, front::ZeroRun(plain));
    EXPECT_EQ(Decode(coded, 8192), plain);
  }
}

TEST(CompressUtilTest, DecodingStopsWhenTheOutputIsFull) {
  // The run of 15 does not fit after 10 bytes in 20: decoding ends there.
  std::string coded = std::string(10, 'a') + Hex("EF") + "bc";
  EXPECT_EQ(Decode(coded, 20), std::string(10, 'a'));
  // A run that just fits is written; what follows is lost.
  EXPECT_EQ(Decode(std::string(5, 'a') + Hex("EF") + "b", 20), std::string(5, 'a') + std::string(15, '\0'));
  // An escape cut off at the end of the input ends decoding.
  EXPECT_EQ(Decode("ab" + Hex("E0"), 20), "ab");
  // Input that decodes far beyond the capacity stops at it.
  EXPECT_EQ(Decode(std::string(4096, '\xEF'), 8192), std::string(8190, '\0'));
  // Plain bytes past the capacity are cut at exactly 8192.
  EXPECT_EQ(Decode(std::string(9000, 'x'), 8192), std::string(8192, 'x'));
}

TEST(CompressUtilTest, NullOutputIsAFatalDesignError) {
  unsigned long length = 10;
  // `dup2` sends stdout to stderr, so a message printed to stdout can be matched by EXPECT_DEATH,
  // which reads stderr.
  EXPECT_DEATH(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        CompressUtil::Zerodecompress(reinterpret_cast<const unsigned char*>("ab"), 2, nullptr, length);
      },
      "DesignError:__null != outputBuffer in line 115 of file compressprotocol/CompressUtil");
  // Three input bytes into a three-byte output are expected to trip the `iteratorOut` bound.
  EXPECT_DEATH(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        unsigned char out[3];
        unsigned long small = 3;
        CompressUtil::Zerocompress(reinterpret_cast<const unsigned char*>("a\xE5\xE5"), 3, out, small);
      },
      "DesignError:iteratorOut < outputNumBytes in line 54 of file compressprotocol/CompressUtil");
}

}  // namespace
