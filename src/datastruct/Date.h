// Calendar dates as YYYYMMDD text and as day numbers (1980-01-01 is day 1),
// and times of day in seconds. The text results of LongToDate and
// LongToTime live in a buffer per thread, overwritten by that thread's next
// call of the same conversion.
#ifndef QBNC_DATASTRUCT_DATE_H
#define QBNC_DATASTRUCT_DATE_H

class CDate {
 public:
  // Reads the year, month and day pieces without validating them: a day or
  // month out of range simply moves the result.
  static unsigned DateToLong(const char* text);
  // "%04d%02d%02d"; day 0 gives 19800100. Day numbers beyond 99991231
  // (what arithmetic below day 1 wraps to) give 99991231. Never NULL.
  static const char* LongToDate(unsigned day);
  static bool IsLeapYear(int year);
  // 0 for a month outside 1 to 12.
  static int GetDays(int year, int month);
  // 0 Sunday, 1 Monday ... 6 Saturday.
  static int GetWeekDay(const char* text);
  // True when the text is already in its normalised form.
  static bool IsValid(const char* text);

  explicit CDate(unsigned day);
  explicit CDate(const char* text);

  const char* ToString() const { return m_text; }
  unsigned ToLong() const { return DateToLong(m_text); }
  int Year() const;
  int Month() const;
  int Day() const;
  int WeekDay() const { return GetWeekDay(m_text); }

  CDate operator+(unsigned n) const { return CDate(ToLong() + n); }
  CDate operator-(unsigned n) const { return CDate(ToLong() - n); }
  CDate& operator+=(unsigned n);
  CDate& operator-=(unsigned n);
  CDate& operator++(int) { return *this += 1; }
  CDate& operator--(int) { return *this -= 1; }
  int operator-(const CDate& other) const { return static_cast<int>(ToLong() - other.ToLong()); }
  int operator-(const char* text) const;
  bool operator==(const CDate& other) const { return ToLong() == other.ToLong(); }
  bool operator==(const char* text) const;

 private:
  void Set(unsigned day);

  char m_text[9];
};

class CTime {
 public:
  static const unsigned kInvalid = 0xFFFFFFFFu;

  // HH:MM:SS (seconds up to 61); the empty text gives 0; anything else the
  // invalid value.
  static unsigned TimeToLong(const char* text);
  // "%02d:%02d:%02d"; NULL for a value above 86399.
  static const char* LongToTime(unsigned seconds);
  static bool IsValid(const char* text);

  explicit CTime(const char* text) : m_value(TimeToLong(text)) {}
  explicit CTime(unsigned seconds) : m_value(seconds) {}

  bool IsValid() const { return m_value != kInvalid; }
  unsigned ToLong() const { return m_value; }
  const char* ToString() const { return LongToTime(m_value); }
  unsigned Hour() const { return m_value / 3600; }
  unsigned Minute() const { return m_value % 3600 / 60; }
  unsigned Second() const { return m_value % 60; }

  // Moves this time n seconds later or earlier, wrapped around midnight
  // into 0 to 86399, and gives a copy of it. An invalid time stays
  // invalid.
  CTime operator+(unsigned n);
  CTime operator-(unsigned n);
  int operator-(const CTime& other) const { return static_cast<int>(m_value - other.m_value); }
  bool operator==(const CTime& other) const { return m_value == other.m_value; }
  bool operator==(const char* text) const { return m_value == TimeToLong(text); }

 private:
  unsigned m_value;
};

#endif
