#include "datastruct/Date.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

namespace {

TEST(DateTest, ReferenceDates) {
  struct TCase {
    unsigned day;
    const char* text;
  };
  const TCase cases[] = {
      {0, "19800100"},     {1, "19800101"},     {2, "19800102"},     {60, "19800229"},
      {367, "19810101"},   {7306, "20000101"},  {13374, "20160812"}, {65535, "21590605"},
  };
  for (const TCase& c : cases) {
    EXPECT_STREQ(CDate::LongToDate(c.day), c.text) << c.day;
    EXPECT_EQ(CDate::DateToLong(c.text), c.day) << c.text;
  }
}

// Every day up to the end of 2159 (past what a 16-bit phase holds) against
// the C library's calendar, and back again.
TEST(DateTest, RoundTripAgainstCalendar) {
  unsigned last = CDate::DateToLong("21591231");
  EXPECT_STREQ(CDate::LongToDate(last + 1), "21600101");
  for (unsigned day = 1; day <= last; day++) {
    // Day 1 (1980-01-01) is 3652 days after 1970-01-01.
    time_t t = (static_cast<time_t>(day) - 1 + 3652) * 86400;
    struct tm tm;
    gmtime_r(&t, &tm);
    char expected[48];
    snprintf(expected, sizeof(expected), "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const char* text = CDate::LongToDate(day);
    ASSERT_STREQ(text, expected) << day;
    ASSERT_EQ(CDate::DateToLong(text), day) << text;
    ASSERT_EQ(CDate::GetWeekDay(text), tm.tm_wday) << text;
  }
}

TEST(DateTest, UncheckedAndOddTexts) {
  EXPECT_EQ(CDate::DateToLong("19801301"), 367u);  // month 13 runs into the next year
  EXPECT_EQ(CDate::DateToLong("19800132"), 32u);
  EXPECT_EQ(CDate::DateToLong("19700101"), 1u);  // years before 1980 add nothing
  // Short texts are read only up to their end.
  EXPECT_EQ(CDate::DateToLong("1981"), 366u);
  EXPECT_EQ(CDate::DateToLong(""), 0u);
  EXPECT_FALSE(CDate::IsValid("20150229"));
  EXPECT_TRUE(CDate::IsValid("20160229"));
  EXPECT_FALSE(CDate::IsValid("2016022"));
  EXPECT_FALSE(CDate::IsValid("201602290"));
  // Day numbers past 9999-12-31 (arithmetic below day 1 wraps there) stay
  // inside the eight characters.
  EXPECT_STREQ(CDate::LongToDate(0xFFFFFFFFu), "99991231");
  EXPECT_STREQ((CDate(1u) - 2u).ToString(), "99991231");
}

TEST(DateTest, DateObject) {
  CDate d("20160230");
  EXPECT_STREQ(d.ToString(), "20160301");
  EXPECT_EQ(d.Year(), 2016);
  EXPECT_EQ(d.Month(), 3);
  EXPECT_EQ(d.Day(), 1);
  EXPECT_EQ(CDate("20160812").WeekDay(), 5);
  EXPECT_EQ(CDate("19800101").WeekDay(), 2);

  CDate e = d - 2u;
  EXPECT_STREQ(e.ToString(), "20160228");
  EXPECT_STREQ(d.ToString(), "20160301");
  EXPECT_EQ(d - e, 2);
  EXPECT_EQ(e - "20160230", -2);
  EXPECT_TRUE(d == "20160230");
  EXPECT_FALSE(d == e);
  e++;
  EXPECT_STREQ(e.ToString(), "20160229");
  e += 366;
  EXPECT_STREQ(e.ToString(), "20170301");
  e -= 1;
  e--;
  EXPECT_STREQ(e.ToString(), "20170227");
  EXPECT_STREQ((e + 2u).ToString(), "20170301");
}

TEST(TimeTest, Reading) {
  struct TCase {
    const char* text;
    unsigned value;
  };
  const unsigned bad = CTime::kInvalid;
  const TCase cases[] = {
      {"23:59:59", 86399}, {"00:00:00", 0},  {"", 0},         {"12:00:61", 43261}, {"24:00:00", bad},
      {"1:00:00", bad},    {"00:60:00", bad}, {"00:00:62", bad}, {"00-00-00", bad},  {"0a:00:00", bad},
      {"00:00:000", bad},
  };
  for (const TCase& c : cases) {
    CTime t(c.text);
    EXPECT_EQ(t.ToLong(), c.value) << c.text;
    EXPECT_EQ(t.IsValid(), c.value != bad) << c.text;
    EXPECT_EQ(CTime::IsValid(c.text), c.value != bad) << c.text;
    EXPECT_TRUE(t == c.text) << c.text;
  }
  CTime t("01:02:03");
  EXPECT_EQ(t.Hour(), 1u);
  EXPECT_EQ(t.Minute(), 2u);
  EXPECT_EQ(t.Second(), 3u);
  EXPECT_STREQ(t.ToString(), "01:02:03");
  EXPECT_EQ(CTime(86400u).ToString(), nullptr);
  EXPECT_STREQ(CTime::LongToTime(86399), "23:59:59");
}

// Adding and subtracting move the time itself, around midnight, and give
// a copy: changing the copy leaves the time where it went.
TEST(TimeTest, ArithmeticMovesTheTimeAndGivesACopy) {
  struct {
    unsigned start;
    bool add;
    unsigned n;
    unsigned moved;
  } cases[] = {
      {86399, true, 1, 0},      {0, false, 1, 86399},      {0, true, 3 * 86400 + 5, 5},
      {43200, true, 43199, 86399}, {43200, false, 43201, 86399}, {100, false, 86400, 100},
      {5, true, 0xFFFFFFFFu, (5 + 0xFFFFFFFFu % 86400) % 86400},
  };
  for (const auto& c : cases) {
    CTime t(c.start);
    CTime copy = c.add ? t + c.n : t - c.n;
    EXPECT_EQ(t.ToLong(), c.moved) << c.start << (c.add ? " + " : " - ") << c.n;
    EXPECT_EQ(copy.ToLong(), c.moved) << c.start << (c.add ? " + " : " - ") << c.n;
    copy + 10;
    EXPECT_EQ(t.ToLong(), c.moved) << "the copy is one of its own";
  }
  CTime t("12:00:00");
  (t + 30) - 10;
  EXPECT_STREQ(t.ToString(), "12:00:30") << "the second step moved the copy only";
  CTime late(86399u);
  EXPECT_EQ(late - CTime(0u), 86399);
  CTime invalid("25:00:00");
  EXPECT_FALSE((invalid + 1).IsValid());
  EXPECT_FALSE(invalid.IsValid());
}

// Each thread has its own result buffer: text handed out on one thread is
// not overwritten by another thread's calls.
TEST(DateThreaded, ResultBuffersArePerThread) {
  const char* date = CDate::LongToDate(1);
  const char* time = CTime::LongToTime(1);
  const char* otherDate = NULL;
  const char* otherTime = NULL;
  std::string otherDateText;
  std::thread other([&] {
    otherDate = CDate::LongToDate(13374);
    otherTime = CTime::LongToTime(86399);
    otherDateText = otherDate;
  });
  other.join();
  EXPECT_NE(date, otherDate);
  EXPECT_NE(time, otherTime);
  EXPECT_EQ(otherDateText, "20160812");
  EXPECT_STREQ(date, "19800101");
  EXPECT_STREQ(time, "00:00:01");
}

}  // namespace
