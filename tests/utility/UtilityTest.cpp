/*
 * Unit tests for utility helpers and two small data structures: trim, the number, date and time
 * validators, IP address masking, the recovery argument, the time texts, the password scrambler,
 * CTimeMeter, CFiniteState and CMemorySequence. Fatal design errors are checked by their full
 * message through EXPECT_FATAL, and logged output through capture loggers.
 */
#include "utility/Utility.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <string>

#include "datastruct/CFiniteState.h"
#include "datastruct/CSequenceInterface.h"
#include "support/CaptureLogger.h"
#include "support/Fatal.h"
#include "utility/CTimeMeter.h"

namespace {

TEST(Trim, RemovesTrailingSpacesOnly) {
  struct {
    const char* text;
    const char* trimmed;
  } cases[] = {{"ab  ", "ab"}, {"  ", ""}, {" ab", " ab"}, {"", ""}, {"a\t", "a\t"}, {"a b ", "a b"}};
  for (const auto& c : cases) {
    std::string buffer = c.text;
    // trim works in place, so each case gets its own writable copy.
    EXPECT_STREQ(trim(buffer.data()), c.trimmed) << '"' << c.text << '"';
  }
}

TEST(Validators, Numbers) {
  // A sign, and a dot on either side of the digits, are allowed, and so are trailing spaces; a
  // leading space, an exponent or a bare sign or dot are not.
  for (const char* good : {"12.5", "+3", "-0.5", "7 ", "0", ".5", "5."}) EXPECT_TRUE(isValidNumber(good)) << good;
  for (const char* bad : {"1.2.3", "1-2", "", ".", " 1", "+", "1e5", "--1", "   "}) {
    EXPECT_FALSE(isValidNumber(bad)) << '"' << bad << '"';
  }
  // Too long to check is not a number, rather than a cut one.
  EXPECT_TRUE(isValidNumber(std::string(119, '9').c_str()));
  // 119 digits pass and 120 fail, so the length limit falls at 120 characters.
  EXPECT_FALSE(isValidNumber(std::string(120, '9').c_str()));
}

TEST(Validators, Dates) {
  // Leap days are checked: 2024 and 2000 have 29 February, while 2023 and 1900 do not. Trailing
  // spaces are accepted.
  for (const char* good : {"20240229", "20230228", "20000229", "20241231  ", "19800101"}) {
    EXPECT_TRUE(isValidDate(good)) << good;
  }
  for (const char* bad : {"20230229", "19000229", "20231301", "20230100", "20230231", "2023010", "202301011",
                          "2023-1-1", "", " 20230101"}) {
    EXPECT_FALSE(isValidDate(bad)) << '"' << bad << '"';
  }
  // Trailing spaces are accepted, but not without bound: 200 of them make an otherwise valid date
  // fail.
  EXPECT_FALSE(isValidDate(("20230101" + std::string(200, ' ')).c_str()));
}

TEST(Validators, Times) {
  for (const char* good : {"235959", "000000", "120000"}) EXPECT_TRUE(isValidTime(good)) << good;
  // Exactly six digits are required, with hours below 24 and minutes and seconds below 60; unlike
  // dates, a trailing space is refused.
  for (const char* bad : {"240000", "236000", "235960", "23595", "2359590", "23595 ", "ab0000", ""}) {
    EXPECT_FALSE(isValidTime(bad)) << '"' << bad << '"';
  }
}

TEST(IpAddressMatch, ComparesTheMaskedBits) {
  struct {
    const char* a;
    const char* b;
    const char* mask;
    bool match;
  } cases[] = {
      {"192.168.1.10", "192.168.1.77", "255.255.255.0", true},
      {"192.168.1.10", "192.168.1.77", "255.255.255.255", false},
      {"192.168.1.10", "192.168.2.10", "255.255.0.0", true},
      {"10.0.0.1", "11.0.0.1", "0.0.0.0", true},
      // The short, octal and hexadecimal forms of the classic conversion.
      {"10.1", "10.0.0.1", "255.255.255.255", true},
      {"10.1", "10.0.0.2", "255.255.255.255", false},
      {"012.0.0.1", "10.0.0.1", "255.255.255.255", true},
      {"0x0a.0.0.1", "10.0.0.1", "255.255.255.255", true},
      {"10.0.258", "10.0.1.2", "255.255.255.255", true},
      {"167772161", "10.0.0.1", "255.255.255.255", true},
      {"192.168.1.10", "192.168.1.77", "0xffffff00", true},
      {"192.168.1.10", "192.168.1.11", "255.255.255", false},  // 255.255.0.255
      {"08.0.0.1", "8.0.0.1", "0.0.0.0", false},  // 8 is no octal digit
      {"256.0.0.1", "0.0.0.1", "0.0.0.0", false},
      // Not addresses: no match under any mask.
      {"bogus", "nonsense", "255.255.255.255", false},
      {"bogus", "bogus", "0.0.0.0", false},
      {"255.255.255.255", "garbage", "255.255.255.255", false},
      {"192.168.1.10", "192.168.1.10", "not a mask", false},
      {"", "", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckIpAddressMatch(c.a, c.b, c.mask), c.match) << c.a << " " << c.b << " " << c.mask;
  }
  EXPECT_TRUE(CheckIpAddressMatch(0xC0A8010AUL, 0xC0A8014DUL, 0xFFFFFF00UL));
  EXPECT_FALSE(CheckIpAddressMatch(0xC0A8010AUL, 0xC0A8014DUL, 0xFFFFFFFFUL));
}

TEST(Recovery, LastArgumentOnly) {
  char prog[] = "prog", recovery[] = "recovery", other[] = "x", longer[] = "recovery2";
  char* first[] = {prog, recovery};
  char* notLast[] = {prog, recovery, other};
  char* prefix[] = {prog, longer};
  // The last argument must be exactly "recovery". An earlier argument or a longer word does not
  // count, and with argc of 1 or 0 there is no argument beyond the program name.
  EXPECT_TRUE(isRecovery(2, first));
  EXPECT_FALSE(isRecovery(3, notLast));
  EXPECT_FALSE(isRecovery(2, prefix));
  EXPECT_FALSE(isRecovery(1, first));
  EXPECT_FALSE(isRecovery(0, first));
}

TEST(TimeTexts, LongAndShortForms) {
  std::string longTime = getLongTime();
  std::string shortTime = getShortTime();
  // The long form has 16 digits and the short form 14; the short form is a YYYYMMDD date followed
  // by an HHMMSS time, as the validators below confirm.
  ASSERT_EQ(longTime.size(), 16u);
  ASSERT_EQ(shortTime.size(), 14u);
  for (char c : longTime + shortTime) EXPECT_TRUE(isdigit(static_cast<unsigned char>(c)));
  EXPECT_TRUE(isValidDate(shortTime.substr(0, 8).c_str()));
  EXPECT_TRUE(isValidTime(shortTime.substr(8, 6).c_str()));
  // Each call reuses the thread's buffer.
  EXPECT_EQ(getShortTime(), getShortTime());
}

TEST(PasswordScrambler, RoundTripsPrintableTexts) {
  std::string all;
  for (int c = 0x20; c < 0x7f; c++) all += static_cast<char>(c);
  std::string long300(300, 'p');  // positions wrap at 256
  for (const std::string& text : {std::string("abcde"), std::string(""), all, long300}) {
    // The buffer holds 2n + 1 characters and is prefilled with '?', so the strlen resize proves
    // that encoding wrote its terminator at exactly 2n.
    std::string scrambled(text.size() * 2 + 1, '?');
    ASSERT_EQ(PWDEncode(text.c_str(), scrambled.data()), 1);
    scrambled.resize(strlen(scrambled.c_str()));
    ASSERT_EQ(scrambled.size(), text.size() * 2);
    for (char c : scrambled) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << c;
    std::string back(text.size() + 1, '?');
    ASSERT_EQ(PWDDecode(scrambled.c_str(), back.data()), 1);
    EXPECT_EQ(std::string(back.c_str()), text);
  }
  // The same character scrambles differently by position.
  char out[11];
  PWDEncode("aaaaa", out);
  // The two characters for the 'a' at position 0 must differ from the two for the 'a' at position
  // 1.
  EXPECT_NE(std::string(out, 2), std::string(out + 2, 2));
}

TEST(PasswordScrambler, RefusesWhatNoEncodingGives) {
  char scrambled[11];
  PWDEncode("abcde", scrambled);
  char out[16];
  // Cutting the ten-character encoding to nine gives an odd length, which decoding refuses.
  scrambled[9] = '\0';
  EXPECT_EQ(PWDDecode(scrambled, out), 0);  // odd length
  PWDEncode("abcde", scrambled);
  scrambled[3] = '-';
  EXPECT_EQ(PWDDecode(scrambled, out), 0);  // outside the alphabet
  // A pair of valid letters that no printable character gives.
  int refused = 0;
  // The single-character PWDEncode maps a digit from 0 to 61 onto the 62-letter alphanumeric
  // alphabet. Pairing each digit with 61 must produce at least one pair that decodes to no
  // printable character.
  for (int d = 0; d < 62; d++) {
    char pair[3] = {0, 0, 0};
    PWDEncode(static_cast<char>(d), &pair[0]);
    PWDEncode(static_cast<char>(61), &pair[1]);
    if (PWDDecode(pair, out) == 0) refused++;
  }
  EXPECT_GT(refused, 0);

  char c;
  unsigned char digit;
  EXPECT_TRUE(PWDEncode(static_cast<char>(61), &c));
  EXPECT_TRUE(PWDDecode(c, &digit));
  EXPECT_EQ(digit, 61);
  // 62 and -1 lie outside 0 to 61 and are refused.
  EXPECT_FALSE(PWDEncode(static_cast<char>(62), &c));
  EXPECT_FALSE(PWDEncode(static_cast<char>(-1), &c));
  EXPECT_FALSE(PWDDecode('-', &digit));
  EXPECT_FALSE(PWDDecode('\0', &digit));
}

TEST(TimeMeter, NestedStartsShareTheOutermostInterval) {
  char name[] = "meter";
  // With second argument 1 the meter counts; the idle meter below, built with 0, counts nothing
  // and does not even fail on an unmatched stop.
  CTimeMeter meter(name, 1);
  // After two starts and one stop, display reports the meter as still running with one call; the
  // second stop brings the count to two.
  meter.start();
  meter.start();
  meter.stop();
  testing::internal::CaptureStdout();
  meter.display(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "meter havn't stopped\nmeter time: 0 milliseconds 1 calls\n");
  meter.stop();
  EXPECT_EQ(meter.getCallCount(), 2);
  EXPECT_GE(meter.getTime(), 0);
  // A third stop, with no start left, ends in the fatal design error.
  EXPECT_FATAL(meter.stop(), "DesignError:Time meter havn't started in line 73 of file utility/CTimeMeter");

  CCaptureLogger logger;
  meter.output(&logger, 0);
  // output writes the meter's name and total time on a new line.
  EXPECT_EQ(logger.All(), "\nCTimeMeter[meter]=" + std::to_string(meter.getTime()));

  CTimeMeter idle(name, 0);
  idle.start();
  idle.stop();
  idle.stop();  // not allowed: nothing happens, not even the fatal stop
  EXPECT_EQ(idle.getCallCount(), 0);
}

class CRecordingMachine : public CFiniteState {
 public:
  using CFiniteState::CFiniteState;
  // Records each transition as "from>to" so the test can check both order and endpoints.
  void shiftAction(int from, int to) override { shifts += std::to_string(from) + ">" + std::to_string(to) + " "; }
  std::string shifts;
};

TEST(FiniteState, FollowsTheTransitionTable) {
  // transitions[i] is a bitmask of the states reachable from state i: 0 goes to 2, 1 to 0 and 2 to
  // 1. The trace below: from 0, a shift to 1 is refused and to 2 accepted; from 2, to 2 is
  // refused, 5 and -1 are logged as out of range, and to 1 is accepted.
  int transitions[] = {1 << 2, 1 << 0, 1 << 1};
  char s0[] = "zero", s1[] = "one", s2[] = "two";
  char* names[] = {s0, s1, s2};
  CRecordingMachine machine(3, transitions, names, 0);
  EXPECT_FALSE(machine.shiftState(1));
  EXPECT_TRUE(machine.shiftState(2));
  EXPECT_FALSE(machine.shiftState(2));
  CInstalledCaptureLogger logger;
  EXPECT_FALSE(machine.shiftState(5));
  EXPECT_FALSE(machine.shiftState(-1));
  EXPECT_EQ(logger.writes, (std::vector<std::string>{"state out of range\n", "state out of range\n"}));
  EXPECT_TRUE(machine.shiftState(1));
  EXPECT_EQ(machine.getState(), 1);
  EXPECT_EQ(machine.shifts, "0>2 2>1 ");

  logger.writes.clear();
  machine.output(&logger, 0);
  // output lists every state name, with a star on the current one.
  EXPECT_EQ(logger.All(), "\nCFiniteState\n\tzero\n\tone*\n\ttwo");
}

TEST(FiniteState, InvalidMachinesAreFatal) {
  // More than 32 states, or a start state outside 0 to n - 1, is fatal; 32 states with start 31 is
  // the largest machine accepted.
  int transitions[33] = {};
  char* names[33] = {};
  const char* message = "DesignError:invalid finite state machine in line 20 of file datastruct/CFiniteState";
  EXPECT_FATAL(CFiniteState(33, transitions, names, 0), message);
  EXPECT_FATAL(CFiniteState(3, transitions, names, 3), message);
  EXPECT_FATAL(CFiniteState(3, transitions, names, -1), message);
  CFiniteState largest(32, transitions, names, 31);
  EXPECT_EQ(largest.getState(), 31);
}

TEST(MemorySequence, CountsOnFromItsValue) {
  CMemorySequence sequence(100);
  // getNextValue increments before returning, so starting at 100 it gives 101. initValue(5) resets
  // only the current value, and output still shows start=100.
  EXPECT_EQ(sequence.getNextValue(), 101);
  EXPECT_EQ(sequence.getNextValue(), 102);
  sequence.initValue(5);
  EXPECT_EQ(sequence.getNextValue(), 6);
  EXPECT_EQ(sequence.getCurrentValue(), 6);
  CCaptureLogger logger;
  sequence.output(&logger, 0);
  EXPECT_EQ(logger.All(), "\nCMemorySequence:start=100,current=6");
  // isA accepts the class's own interface name and its base name, and nothing else.
  EXPECT_TRUE(sequence.isA("CSequenceInterface"));
  EXPECT_TRUE(sequence.isA("CBaseObject"));
  EXPECT_FALSE(sequence.isA("CConfig"));
}

}  // namespace
