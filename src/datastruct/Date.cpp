/*
 * Converts between YYYYMMDD text and day numbers counted from 1980-01-01 as day 1, and between
 * HH:MM:SS text and seconds since midnight. CDate keeps only its normalised text, so each of its
 * operators turns that text into a day number with DateToLong, adds or subtracts, and turns the
 * result back with LongToDate. CTime keeps only the seconds, with kInvalid marking text that did
 * not parse.
 */
#include "datastruct/Date.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const unsigned kSecondsPerDay = 86400;

// Reads characters [from, from + count) of the text as a decimal number
// by itself, stopping early at the terminator of a short text.
int ReadPiece(const char* text, int from, int count) {
  // Five zeroed bytes hold the widest piece, four digits, and still end in a terminator.
  char piece[5] = {0};
  if (text == NULL) return 0;
  // A text shorter than from gives 0 without any read past its terminator.
  for (int i = 0; i < from; i++) {
    if (text[i] == '\0') return 0;
  }
  for (int i = 0; i < count && text[from + i] != '\0'; i++) piece[i] = text[from + i];
  return static_cast<int>(strtol(piece, NULL, 10));
}

int DaysOfYear(int year) { return CDate::IsLeapYear(year) ? 366 : 365; }

// The last day that still fits the eight-character form: 9999-12-31.
unsigned LastDay() {
  static const unsigned last = CDate::DateToLong("99991231");
  return last;
}

}  // namespace

unsigned CDate::DateToLong(const char* text) {
  int year = ReadPiece(text, 0, 4);
  int month = ReadPiece(text, 4, 2);
  int day = ReadPiece(text, 6, 2);
  unsigned result = 0;
  // Whole years from 1980, then whole months of that year, then the day: "19810301" gives 366 + 31
  // + 28 + 1 = 426.
  for (int y = 1980; y < year; y++) result += DaysOfYear(y);
  for (int m = 1; m < month; m++) result += GetDays(year, m);
  return result + day;
}

const char* CDate::LongToDate(unsigned day) {
  thread_local char buffer[9];
  // Wrapped arithmetic, such as day 1 minus 2, gives a huge unsigned value that lands here on
  // 9999-12-31.
  if (day > LastDay()) day = LastDay();
  int year = 1980;
  // Strictly greater, so a year's last day stays in it: day 366 stays in 1980 and becomes December
  // 31, while day 367 moves to 1981 with 1 left.
  while (day > static_cast<unsigned>(DaysOfYear(year))) {
    day -= DaysOfYear(year);
    year++;
  }
  int month = 1;
  while (day > static_cast<unsigned>(GetDays(year, month))) {
    day -= GetDays(year, month);
    month++;
  }
  // The clamp above keeps every piece within its width; the modulos only
  // let the compiler see that.
  snprintf(buffer, sizeof(buffer), "%04u%02u%02u", static_cast<unsigned>(year) % 10000u,
           static_cast<unsigned>(month) % 100u, day % 100u);
  return buffer;
}

bool CDate::IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int CDate::GetDays(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return days[month - 1];
}

// Day 1, 1980-01-01, gives (1 + 1) % 7 = 2, a Tuesday.
int CDate::GetWeekDay(const char* text) { return static_cast<int>((DateToLong(text) + 1) % 7); }

bool CDate::IsValid(const char* text) {
  if (text == NULL) return false;
  // A date that moves when normalised fails: "19800230" gives day 61, which prints back as
  // "19800301".
  return strcmp(text, LongToDate(DateToLong(text))) == 0;
}

CDate::CDate(unsigned day) { Set(day); }

CDate::CDate(const char* text) { Set(DateToLong(text)); }

// LongToDate reuses one buffer per thread, so its nine bytes, terminator included, are copied out
// at once.
void CDate::Set(unsigned day) { memcpy(m_text, LongToDate(day), sizeof(m_text)); }

int CDate::Year() const { return ReadPiece(m_text, 0, 4); }
int CDate::Month() const { return ReadPiece(m_text, 4, 2); }
int CDate::Day() const { return ReadPiece(m_text, 6, 2); }

CDate& CDate::operator+=(unsigned n) {
  Set(ToLong() + n);
  return *this;
}

CDate& CDate::operator-=(unsigned n) {
  Set(ToLong() - n);
  return *this;
}

int CDate::operator-(const char* text) const { return *this - CDate(text); }

bool CDate::operator==(const char* text) const { return *this == CDate(text); }

unsigned CTime::TimeToLong(const char* text) {
  if (text == NULL) return kInvalid;
  if (text[0] == '\0') return 0;
  if (strlen(text) != 8 || text[2] != ':' || text[5] != ':') return kInvalid;
  // Digits are not checked: other characters come out of range or not.
  int parts[3];
  // Two digits per part, at offsets 0, 3 and 6: "12:34:56" gives 12, 34 and 56, then 45296
  // seconds.
  for (int i = 0; i < 3; i++) parts[i] = (text[i * 3] - '0') * 10 + (text[i * 3 + 1] - '0');
  if (parts[0] < 0 || parts[0] > 23 || parts[1] < 0 || parts[1] > 59 || parts[2] < 0 || parts[2] > 61) {
    return kInvalid;
  }
  return static_cast<unsigned>(parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

const char* CTime::LongToTime(unsigned seconds) {
  thread_local char buffer[9];
  if (seconds >= kSecondsPerDay) return NULL;
  snprintf(buffer, sizeof(buffer), "%02u:%02u:%02u", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  return buffer;
}

bool CTime::IsValid(const char* text) { return TimeToLong(text) != kInvalid; }

CTime CTime::operator+(unsigned n) {
  // Both sides are reduced before adding, so the sum cannot wrap: 86000 plus 1000 gives 600.
  if (IsValid()) m_value = (m_value % kSecondsPerDay + n % kSecondsPerDay) % kSecondsPerDay;
  return *this;
}

CTime CTime::operator-(unsigned n) {
  // A whole day is added before subtracting, so the value never drops below zero: 100 minus 200
  // gives 86300.
  if (IsValid()) m_value = (m_value % kSecondsPerDay + kSecondsPerDay - n % kSecondsPerDay) % kSecondsPerDay;
  return *this;
}
