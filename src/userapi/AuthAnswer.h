// The answer to the front's client-authentication challenge: the challenge
// encrypted as eight AES-128 blocks under the application's authentication
// code, each cipher byte turned into a digit or letter.
#ifndef QBNC_USERAPI_AUTHANSWER_H
#define QBNC_USERAPI_AUTHANSWER_H

// Characters of the code that form the key.
constexpr int kAuthCodeLength = 16;
// Characters of a challenge and of its answer.
constexpr int kAuthChallengeLength = 128;
// Room for the answer: its characters and a NUL.
constexpr int kAuthAnswerSize = kAuthChallengeLength + 1;

// authCode: text; its characters up to a NUL, at most 16, are the key,
// followed by zero bytes up to 16. Nothing after the NUL or the 16th
// character is read or used.
// challenge: at most 128 bytes are read, up to a NUL; the rest of the 128
// are taken as zero bytes (a fixed-length field carries them so).
// answer: room for 129 bytes; gets 128 digits and letters and a NUL. It may
// be the challenge's own buffer.
// The code is wiped from the working buffers before returning.
void MakeAuthAnswer(const char* authCode, const char* challenge, char* answer);

#endif
