#include "userapi/AuthAnswer.h"

#include <openssl/crypto.h>

#include <cstring>

#include "userapi/KAES.h"

void MakeAuthAnswer(const char* authCode, const char* challenge, char* answer) {
  // A shorter code is padded with zero bytes, whatever follows its NUL.
  char key[kAuthCodeLength] = {};
  memcpy(key, authCode, strnlen(authCode, kAuthCodeLength));
  KAES aes(kAuthCodeLength, key);
  OPENSSL_cleanse(key, sizeof(key));

  // Copied out first so that answer may overwrite the challenge.
  unsigned char area[kAuthChallengeLength] = {};
  memcpy(area, challenge, strnlen(challenge, kAuthChallengeLength));

  // Each block's NUL is overwritten by the next block's first character,
  // leaving 128 characters and one NUL.
  unsigned char out[kAuthAnswerSize];
  for (int k = 0; k < kAuthChallengeLength / 16; ++k) aes.AESAuth(area + 16 * k, out + 16 * k);
  memcpy(answer, out, kAuthAnswerSize);
}
