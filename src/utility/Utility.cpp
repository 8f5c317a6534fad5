/*
 * Checks numbers, calendar dates, clock times and IPv4 address matches given as text, formats the
 * local time, and turns password text reversibly into pairs of alphabet characters and back. The
 * checks work on a fixed-size copy made by TrimmedCopy, so trailing blanks are dropped without
 * touching the caller's text. Both time formatters read the clock through LocalNow. The two
 * text-level PWD functions build on the one-character ones and mix each byte with its 1-based
 * position, so decoding must walk the same positions in the same order.
 */
#include "utility/Utility.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// This limit, plus the terminator, sizes the copy buffers of isValidNumber and isValidDate.
const size_t kMaxCheckedLength = 119;

// A copy without trailing blanks into buffer; false when text is too long
// to copy whole.
bool TrimmedCopy(const char* text, char (&buffer)[kMaxCheckedLength + 1]) {
  // strnlen reads at most 120 bytes, so an overlong text is refused without being scanned to its
  // end.
  size_t length = strnlen(text, kMaxCheckedLength + 1);
  if (length > kMaxCheckedLength) return false;
  memcpy(buffer, text, length + 1);
  trim(buffer);
  return true;
}

bool AllDigits(const char* text, size_t count) {
  for (size_t i = 0; i < count; i++) {
    if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  // The terminator check makes the length exact: nine digits fail at the ninth.
  return text[count] == '\0';
}

// There is no digit check here; callers run AllDigits first.
int TwoDigits(const char* text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

bool LocalNow(struct tm* local, long* hundredths) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  *hundredths = now.tv_nsec / 10000000;
  return localtime_r(&seconds, local) != nullptr;
}

const char kAlphabet[] = "xMBpS5DPOIUndimy9wfe2F3KlR8VbYg6QAGuZsqcChv17a40jEWrtJHTNzXkLo";
const int kBase = 62;
// 255 * (13 + 2) stays below 62 * 62, so every pair fits two digits.
const int kByteFactor = 13;
const int kPositionFactor = 2;

// This swaps the two 4-bit halves, so 0x41 becomes 0x14. Applied twice it gives the byte back,
// which is what decoding relies on.
unsigned SwapHalves(unsigned byte) { return ((byte & 0x0F) << 4) | ((byte & 0xF0) >> 4); }

}  // namespace

char* trim(char* text) {
  size_t length = strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  return text;
}

const char* getLongTime() {
  static thread_local char buffer[64];
  struct tm local;
  long hundredths = 0;
  // On failure, the empty literal is returned and the thread's buffer keeps its previous text.
  if (!LocalNow(&local, &hundredths)) return "";
  snprintf(buffer, sizeof(buffer), "%04d%02d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(hundredths));
  return buffer;
}

const char* getShortTime() {
  static thread_local char buffer[64];
  struct tm local;
  long hundredths = 0;
  if (!LocalNow(&local, &hundredths)) return "";
  snprintf(buffer, sizeof(buffer), "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

bool isValidNumber(const char* text) {
  char copy[kMaxCheckedLength + 1];
  if (!TrimmedCopy(text, copy) || copy[0] == '\0') return false;
  int digits = 0;
  int points = 0;
  for (size_t i = 0; copy[i] != '\0'; i++) {
    char c = copy[i];
    if (isdigit(static_cast<unsigned char>(c))) {
      digits++;
    } else if (c == '.') {
      points++;
    } else if (!(i == 0 && (c == '+' || c == '-'))) {
      return false;
    }
  }
  return digits > 0 && points <= 1;
}

bool isValidDate(const char* text) {
  char copy[kMaxCheckedLength + 1];
  if (!TrimmedCopy(text, copy) || !AllDigits(copy, 8)) return false;
  struct tm day;
  memset(&day, 0, sizeof(day));
  // mktime normalises out-of-range fields. A 30th of February rolls into March, so the reformatted
  // text below differs from the input and the date is refused.
  day.tm_year = (copy[0] - '0') * 1000 + (copy[1] - '0') * 100 + TwoDigits(copy + 2) - 1900;
  day.tm_mon = TwoDigits(copy + 4) - 1;
  day.tm_mday = TwoDigits(copy + 6);
  day.tm_sec = 1;
  day.tm_isdst = -1;
  if (mktime(&day) == static_cast<time_t>(-1)) return false;
  char normalised[32];
  if (strftime(normalised, sizeof(normalised), "%Y%m%d", &day) == 0) return false;
  return strcmp(normalised, copy) == 0;
}

bool isValidTime(const char* text) {
  // strnlen with a limit of 7 tells "exactly 6" from longer texts without reading past the seventh
  // byte.
  if (strnlen(text, 7) != 6 || !AllDigits(text, 6)) return false;
  return TwoDigits(text) <= 23 && TwoDigits(text + 2) <= 59 && TwoDigits(text + 4) <= 59;
}

bool CheckIpAddressMatch(const char* address1, const char* address2, const char* mask) {
  // inet_aton reads every form inet_addr reads (short, octal and hex
  // parts) but reports failure: "not an address" must not read as
  // 255.255.255.255 and then match every other such text.
  struct in_addr a1, a2, m;
  if (address1 == nullptr || address2 == nullptr || mask == nullptr) return false;
  if (inet_aton(address1, &a1) == 0 || inet_aton(address2, &a2) == 0 || inet_aton(mask, &m) == 0) return false;
  // All three values are in network byte order, so the mask applies bit for bit to the same
  // octets.
  return CheckIpAddressMatch(a1.s_addr, a2.s_addr, m.s_addr);
}

bool CheckIpAddressMatch(unsigned long address1, unsigned long address2, unsigned long mask) {
  return (address1 & mask) == (address2 & mask);
}

bool isRecovery(int argc, char** argv) {
  // Only the last argument is looked at, and argc of 0 is refused before it is read.
  return argc >= 1 && argv != nullptr && argv[argc - 1] != nullptr && strcmp(argv[argc - 1], "recovery") == 0;
}

bool PWDEncode(char digit, char* out) {
  // char may be signed, so negative values are refused along with those of 62 and above.
  if (digit < 0 || digit >= kBase) return false;
  *out = kAlphabet[static_cast<int>(digit)];
  return true;
}

bool PWDDecode(char character, unsigned char* out) {
  // strchr would find the alphabet's own terminator, so '\0' is refused explicitly.
  if (character == '\0') return false;
  const char* found = strchr(kAlphabet, character);
  if (found == nullptr) return false;
  *out = static_cast<unsigned char>(found - kAlphabet);
  return true;
}

int PWDEncode(const char* text, char* out) {
  size_t i = 0;
  for (; text[i] != '\0'; i++) {
    // Positions are taken modulo 256, so character 256 is scrambled as position 0. PWDDecode
    // applies the same cast, so the two stay in step.
    unsigned position = static_cast<unsigned char>(i + 1);
    // For 'A' (0x41) at position 1, the value is 0x14 * 13 + 0x10 * 2 = 260 + 32 = 292. That
    // splits into the base-62 digits 4 and 44.
    unsigned value = SwapHalves(static_cast<unsigned char>(text[i])) * kByteFactor + SwapHalves(position) * kPositionFactor;
    PWDEncode(static_cast<char>(value / kBase), &out[2 * i]);
    PWDEncode(static_cast<char>(value % kBase), &out[2 * i + 1]);
  }
  out[2 * i] = '\0';
  // There is no failure case: the value never exceeds 255 * 15 = 3825, below 62 * 62, so both
  // digits always fit.
  return 1;
}

int PWDDecode(const char* scrambled, char* out) {
  size_t length = strlen(scrambled);
  if (length % 2 != 0) return 0;
  for (size_t i = 0; i < length / 2; i++) {
    unsigned char high, low;
    if (!PWDDecode(scrambled[2 * i], &high) || !PWDDecode(scrambled[2 * i + 1], &low)) return 0;
    // The position term is subtracted first. 292 - 32 = 260 then divides by 13 to give 0x14, which
    // swaps back to 0x41.
    int value = high * kBase + low - static_cast<int>(SwapHalves(static_cast<unsigned char>(i + 1))) * kPositionFactor;
    if (value < 0 || value % kByteFactor != 0 || value / kByteFactor > 255) return 0;
    unsigned char byte = static_cast<unsigned char>(SwapHalves(static_cast<unsigned>(value / kByteFactor)));
    // Rejecting non-printable results catches most pairs that were not made by PWDEncode. When 0
    // is given, out may already hold part of a result.
    if (byte < 0x20 || byte > 0x7e) return 0;
    out[i] = static_cast<char>(byte);
  }
  out[length / 2] = '\0';
  return 1;
}
