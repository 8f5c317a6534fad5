// Small text, time and address helpers of the utility kit.
#ifndef QBNC_UTILITY_UTILITY_H
#define QBNC_UTILITY_UTILITY_H

// Overwrites trailing blanks (spaces only) with terminators; gives text.
char* trim(char* text);

// The local time as YYYYMMDDHHMMSS and hundredths (16 digits), and as
// YYYYMMDDHHMMSS (14 digits). Each gives a buffer of the calling thread,
// overwritten by that thread's next call of the same function.
const char* getLongTime();
const char* getShortTime();

// A sign only in front, digits and at most one '.', at least one digit;
// trailing blanks ignored. Texts longer than 119 characters are refused.
bool isValidNumber(const char* text);
// Exactly 8 digits YYYYMMDD naming a real calendar day; trailing blanks
// ignored. Texts longer than 119 characters are refused.
bool isValidDate(const char* text);
// Exactly 6 digits HHMMSS with HH <= 23, MM <= 59, SS <= 59.
bool isValidTime(const char* text);

// True when the two dotted IPv4 addresses agree on every bit set in the
// mask. False when any of the three is not an address.
bool CheckIpAddressMatch(const char* address1, const char* address2, const char* mask);
// The same on addresses as numbers.
bool CheckIpAddressMatch(unsigned long address1, unsigned long address2, unsigned long mask);

// True when the last argument is exactly "recovery".
bool isRecovery(int argc, char** argv);

// Reversible scrambling of password texts for configuration files. This is
// obfuscation that anyone with this code can undo, not protection: it
// keeps a password from being read at a glance, nothing more.
//
// Writes two letters or digits per character of text, then a terminator
// (out holds 2 * strlen(text) + 1 bytes); gives 1.
int PWDEncode(const char* text, char* out);
// The reverse (out holds strlen(scrambled) / 2 + 1 bytes); 0 for an odd
// length, a character outside the alphabet, or a result that is not
// printable, else 1.
int PWDDecode(const char* scrambled, char* out);
// One alphabet character for a digit value 0 to 61; false for others.
bool PWDEncode(char digit, char* out);
// The digit value of an alphabet character; false for others.
bool PWDDecode(char character, unsigned char* out);

#endif
