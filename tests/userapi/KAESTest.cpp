#include "userapi/KAES.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/AuthAnswer.h"

namespace {

std::vector<unsigned char> FromHex(const char* hex) {
  std::vector<unsigned char> bytes;
  for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return bytes;
}

std::string Bytes(const unsigned char* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }
std::string Bytes(const std::vector<unsigned char>& v) { return Bytes(v.data(), v.size()); }

const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct TKnownAnswer {
  const char* name;
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS-197 appendix B and appendix C.1 to C.3.
const TKnownAnswer kFipsVectors[] = {
    {"B_128", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"C1_128", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"C2_192", "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"C3_256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

void PrintTo(const TKnownAnswer& v, std::ostream* os) { *os << v.name; }

class KAESFipsTest : public testing::TestWithParam<TKnownAnswer> {};

TEST_P(KAESFipsTest, EncryptsToThePublishedCipherTextAndBack) {
  const TKnownAnswer& v = GetParam();
  std::vector<unsigned char> key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
  KAES aes(static_cast<int>(key.size()), reinterpret_cast<const char*>(key.data()));
  unsigned char out[16];
  aes.Cipher(plain.data(), out);
  EXPECT_EQ(Bytes(out, 16), Bytes(cipher));
  aes.InvCipher(cipher.data(), out);
  EXPECT_EQ(Bytes(out, 16), Bytes(plain));

  // In place, both ways.
  unsigned char block[16];
  memcpy(block, plain.data(), 16);
  aes.Cipher(block, block);
  EXPECT_EQ(Bytes(block, 16), Bytes(cipher));
  aes.InvCipher(block, block);
  EXPECT_EQ(Bytes(block, 16), Bytes(plain));
}

INSTANTIATE_TEST_SUITE_P(Appendices, KAESFipsTest, testing::ValuesIn(kFipsVectors),
                         [](const testing::TestParamInfo<TKnownAnswer>& info) { return info.param.name; });

// One object re-keyed again and again, cycling through the key sizes, so a
// schedule or round count left over from the previous key would show.
TEST(KAESTest, AgreesWithOpenSslOnRandomKeysAndBlocks) {
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> byte(0, 255);
  const int kSizes[] = {16, 24, 32, 16, 32, 24};
  KAES aes;
  for (int i = 0; i < 600; ++i) {
    int keyBytes = kSizes[i % 6];
    unsigned char key[32], plain[16], out[16], back[16];
    for (unsigned char& b : key) b = static_cast<unsigned char>(byte(rng));
    for (unsigned char& b : plain) b = static_cast<unsigned char>(byte(rng));
    aes.Reset(keyBytes, reinterpret_cast<const char*>(key));
    aes.Cipher(plain, out);
    std::string expected = OpenSslAesEcbEncrypt(key, keyBytes, plain, 16);
    ASSERT_EQ(Bytes(out, 16), expected) << "case " << i << ", key bytes " << keyBytes;
    aes.InvCipher(out, back);
    ASSERT_EQ(Bytes(back, 16), Bytes(plain, 16)) << "case " << i << ", key bytes " << keyBytes;
  }
}

// Exactly keyBytes bytes are the key: a NUL inside it is just a zero byte,
// and bytes after it still count.
TEST(KAESTest, KeyIsAllItsBytesEvenAfterANul) {
  const char withTail[16] = {'a', 'b', 'c', 0, 'X', 'Y', 'Z', 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const char zeroTail[16] = {'a', 'b', 'c'};
  unsigned char plain[16] = {}, out1[16], out2[16];
  KAES(16, withTail).Cipher(plain, out1);
  KAES(16, zeroTail).Cipher(plain, out2);
  EXPECT_NE(Bytes(out1, 16), Bytes(out2, 16));
  EXPECT_EQ(Bytes(out1, 16), OpenSslAesEcbEncrypt(reinterpret_cast<const unsigned char*>(withTail), 16, plain, 16));
}

// An object that was never given a key is AES-128 under the zero key,
// never whatever the memory held.
TEST(KAESTest, UnkeyedObjectActsAsTheZeroKey) {
  unsigned char zeroKey[16] = {}, plain[16] = {0x80}, out[16];
  KAES aes;
  aes.Cipher(plain, out);
  EXPECT_EQ(Bytes(out, 16), OpenSslAesEcbEncrypt(zeroKey, 16, plain, 16));
}

TEST(KAESTest, AuthCharMapsModulo62IntoDigitsAndLetters) {
  // The boundaries of each range, the wrap at 62, and the top byte.
  const struct {
    unsigned char byte;
    char character;
  } kCases[] = {{0x00, '0'}, {0x09, '9'}, {0x0A, 'a'}, {0x23, 'z'}, {0x24, 'A'}, {0x3D, 'Z'},
                {0x3E, '0'}, {0x7B, 'Z'}, {0x7C, '0'}, {0xF7, 'Z'}, {0xF8, '0'}, {0xFF, '7'}};
  for (const auto& c : kCases) EXPECT_EQ(KAES::AuthChar(c.byte), c.character) << "byte " << int(c.byte);
  for (int b = 0; b < 256; ++b) ASSERT_EQ(KAES::AuthChar(static_cast<unsigned char>(b)), kAlphabet[b % 62]) << b;
}

// 16 characters of the cipher text and a NUL: the 18th byte is untouched.
TEST(KAESTest, AESAuthWritesSixteenCharactersAndANul) {
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    unsigned char key[16], in[16], out[20];
    for (unsigned char& b : key) b = static_cast<unsigned char>(rng());
    for (unsigned char& b : in) b = static_cast<unsigned char>(rng());
    memset(out, 0xAA, sizeof(out));
    KAES aes(16, reinterpret_cast<const char*>(key));
    aes.AESAuth(in, out);
    std::string cipher = OpenSslAesEcbEncrypt(key, 16, in, 16);
    for (int j = 0; j < 16; ++j) ASSERT_EQ(out[j], kAlphabet[static_cast<unsigned char>(cipher[j]) % 62]);
    EXPECT_EQ(out[16], 0);
    EXPECT_EQ(out[17], 0xAA);
  }
}

void StdoutToStderr() {
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

// Only 16, 24 and 32 bytes are AES keys; anything else would overrun the
// key copy or the schedule. The report names the fault, never key bytes.
TEST(KAESDeathTest, RefusesOtherKeyLengths) {
  const char key[40] = "secret-secret-secret-secret-secret-sec";
  for (int keyBytes : {-1, 0, 8, 15, 17, 31, 33, 40}) {
    EXPECT_EXIT((StdoutToStderr(), KAES(keyBytes, key)), testing::KilledBySignal(SIGABRT),
                "^DesignError:Invalid AES key length in line [0-9]+ of file userapi/KAES\n$")
        << keyBytes;
  }
  KAES aes;
  EXPECT_EXIT((StdoutToStderr(), aes.Reset(20, key)), testing::KilledBySignal(SIGABRT),
              "^DesignError:Invalid AES key length in line [0-9]+ of file userapi/KAES\n$");
  EXPECT_EXIT((StdoutToStderr(), aes.Reset(16, nullptr)), testing::KilledBySignal(SIGABRT),
              "^DesignError:Missing AES key in line [0-9]+ of file userapi/KAES\n$");
}

}  // namespace
