// AES block cipher (FIPS-197) on one 16-byte block at a time, with keys of
// 16, 24 or 32 bytes. The library uses it only to answer the front's
// authentication challenge, through AESAuth.
#ifndef QBNC_USERAPI_KAES_H
#define QBNC_USERAPI_KAES_H

class KAES {
 public:
  // No key yet: Reset must be called before use. Until then the object
  // behaves as AES-128 under an all-zero key rather than reading garbage.
  KAES();
  // keyBytes is 16, 24 or 32; exactly that many bytes are copied from key,
  // whatever they hold (a NUL is not an end). Any other length, or a NULL
  // key, is a fatal design error.
  KAES(int keyBytes, const char* key);
  // Wipes the key and its schedule.
  virtual ~KAES();

  // Key material should not be copied about.
  KAES(const KAES&) = delete;
  KAES& operator=(const KAES&) = delete;

  // The same as the key constructor, on an existing object.
  void Reset(int keyBytes, const char* key);

  // Encrypts or decrypts one block. in and out may be the same buffer.
  void Cipher(const unsigned char* in, unsigned char* out);
  void InvCipher(const unsigned char* in, unsigned char* out);

  // Cipher, then each of the 16 output bytes replaced by a digit or letter
  // (byte modulo 62 in 0-9, a-z, A-Z), then a NUL: writes 17 bytes.
  void AESAuth(const unsigned char* in, unsigned char* out);

  // The character AESAuth makes of one cipher byte.
  static unsigned char AuthChar(unsigned char b);

 private:
  void SetNbNkNr(int keyBytes);
  void KeyExpansion();

  void AddRoundKey(int round);
  void SubBytes();
  void InvSubBytes();
  void ShiftRows();
  void InvShiftRows();
  void MixColumns();
  void InvMixColumns();
  static void SubWord(unsigned char* word);
  static void RotWord(unsigned char* word);

  static unsigned char gfmultby01(unsigned char b);
  static unsigned char gfmultby02(unsigned char b);
  static unsigned char gfmultby03(unsigned char b);
  static unsigned char gfmultby09(unsigned char b);
  static unsigned char gfmultby0b(unsigned char b);
  static unsigned char gfmultby0d(unsigned char b);
  static unsigned char gfmultby0e(unsigned char b);

  void Wipe();

  int Nb;  // columns of the state: always 4
  int Nk;  // 32-bit words of the key: 4, 6 or 8
  int Nr;  // rounds: 10, 12 or 14
  unsigned char State[4][4];  // State[r][c] is block byte r + 4c
  unsigned char key[32];
  unsigned char w[240];  // key schedule: 4 * Nb * (Nr + 1) bytes
};

#endif
