// An answer to an authentication challenge computed without the library:
// OpenSSL's AES-128-ECB and a lookup alphabet. For tests and the test front
// to check what the library sends.
#ifndef QBNC_TESTS_SUPPORT_AUTHANSWER_H
#define QBNC_TESTS_SUPPORT_AUTHANSWER_H

#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>
#include <string>

// 16-byte AES-128 ECB blocks of data (a multiple of 16 bytes long).
inline std::string OpenSslAesEcbEncrypt(const unsigned char* key, int keyBytes, const unsigned char* data,
                                        int length) {
  const EVP_CIPHER* cipher = keyBytes == 16   ? EVP_aes_128_ecb()
                             : keyBytes == 24 ? EVP_aes_192_ecb()
                                              : EVP_aes_256_ecb();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(static_cast<size_t>(length) + 16, '\0');
  int n = 0, tail = 0;
  bool ok = ctx != nullptr && EVP_EncryptInit_ex(ctx, cipher, nullptr, key, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n, data, length) == 1 &&
            EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[n]), &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("OpenSSL AES-ECB encryption failed");
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

// The 128-character answer to challenge under authCode: the code's text
// (up to a NUL, at most 16 characters) zero-padded to a 16-byte key; the
// challenge's text (up to a NUL, at most 128 characters) zero-padded to
// eight blocks; each cipher byte taken modulo 62 into 0-9, a-z, A-Z.
inline std::string ExpectedAuthAnswer(const std::string& authCode, const std::string& challenge) {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned char key[16] = {};
  std::string code = std::string(authCode.c_str()).substr(0, 16);
  memcpy(key, code.data(), code.size());
  unsigned char area[128] = {};
  std::string text = std::string(challenge.c_str()).substr(0, 128);
  memcpy(area, text.data(), text.size());
  std::string cipher = OpenSslAesEcbEncrypt(key, 16, area, 128);
  std::string answer;
  for (unsigned char b : cipher) answer += kAlphabet[b % 62];
  return answer;
}

#endif
