/*
 * Tests the CSV line parser and the record built on it. CCSVParser hands out one token per
 * GetNextToken call and sets m_nStatus: 0 when more follow, 1 at the line's end, 2 for an unclosed
 * quote and 3 for a malformed or overlong field. CCSVRecord parses a header line and a content
 * line with it, looks values up by name as text or numbers, and copies them into a struct through
 * a CFieldDescribe table.
 */
#include "datastruct/CSVParser.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "datastruct/FieldDescribe.h"

namespace {

struct Token {
  const char* text;  // nullptr: the parser gives NULL
  int status;
};

struct LineCase {
  const char* line;
  char separator;
  std::vector<Token> tokens;
};

class CSVParserLines : public ::testing::TestWithParam<LineCase> {};

// Each expected token is read in turn and m_nStatus checked right after it.
TEST_P(CSVParserLines, TokensAndStatus) {
  const LineCase& c = GetParam();
  CCSVParser parser;
  parser.SetSeparator(c.separator);
  parser.Parse(c.line);
  for (size_t i = 0; i < c.tokens.size(); i++) {
    const char* token = parser.GetNextToken();
    SCOPED_TRACE(i);
    if (c.tokens[i].text == nullptr) {
      EXPECT_EQ(token, nullptr);
    } else {
      ASSERT_NE(token, nullptr);
      EXPECT_STREQ(token, c.tokens[i].text);
    }
    EXPECT_EQ(parser.m_nStatus, c.tokens[i].status);
  }
}

// Reading past the last token gives an empty string with status 1; doubled quotes inside quotes
// yield one quote, a quote inside a plain field stays as text, and a line break ends the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, CSVParserLines,
    ::testing::Values(
        LineCase{"a,b,c", ',', {{"a", 0}, {"b", 0}, {"c", 1}, {"", 1}}},
        LineCase{"a,,c", ',', {{"a", 0}, {"", 0}, {"c", 1}}},
        LineCase{"a,b,", ',', {{"a", 0}, {"b", 0}, {"", 1}}},
        LineCase{"", ',', {{"", 1}, {"", 1}}},
        LineCase{"\"x,y\",z", ',', {{"x,y", 0}, {"z", 1}}},
        LineCase{"\"say \"\"hi\"\"\"", ',', {{"say \"hi\"", 1}}},
        LineCase{"a\"b,c", ',', {{"a\"b", 0}, {"c", 1}}},
        LineCase{"\"open,x", ',', {{nullptr, 2}}},
        LineCase{"\"closed\"x,y", ',', {{nullptr, 3}}},
        LineCase{"a;b,c", ';', {{"a", 0}, {"b,c", 1}}},
        LineCase{"a,b\r\nc", ',', {{"a", 0}, {"b", 1}, {"", 1}}},
        LineCase{"a\n", ',', {{"a", 1}}}));

TEST(CSVParser, NoLineAndOverlongToken) {
  CCSVParser idle;
  // A parser given no line is already at its end.
  EXPECT_EQ(idle.m_nStatus, 1);
  EXPECT_STREQ(idle.GetNextToken(), "");

  // The token buffer holds 8192 characters; the rest of the field is not
  // copied past it and the line is reported as malformed.
  std::string line(CCSVParser::TOKEN_MAX + 10, 'x');
  CCSVParser parser(line.c_str());
  EXPECT_EQ(parser.GetNextToken(), nullptr);
  EXPECT_EQ(parser.m_nStatus, 3);

  // One character more than the buffer holds, plain or quoted.
  std::string over(CCSVParser::TOKEN_MAX + 1, 'z');
  parser.Parse(over.c_str());
  EXPECT_EQ(parser.GetNextToken(), nullptr);
  EXPECT_EQ(parser.m_nStatus, 3);
  std::string quoted = "\"" + over + "\"";
  parser.Parse(quoted.c_str());
  EXPECT_EQ(parser.GetNextToken(), nullptr);
  // An overlong quoted field is reported as an unclosed quote, status 2.
  EXPECT_EQ(parser.m_nStatus, 2);

  // Exactly TOKEN_MAX characters still come back whole.
  std::string exact(CCSVParser::TOKEN_MAX, 'y');
  parser.Parse(exact.c_str());
  const char* token = parser.GetNextToken();
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(strlen(token), static_cast<size_t>(CCSVParser::TOKEN_MAX));
  EXPECT_EQ(parser.m_nStatus, 1);
}

TEST(CSVRecord, TypedLookups) {
  CCSVRecord record;
  // Analysis parses the header line, then the content line.
  ASSERT_TRUE(record.Analysis("Name,Price,Count,Big,Empty", "abc,3150.2,42,9000000000,"));
  EXPECT_STREQ(record.GetFieldAsString("Name"), "abc");
  EXPECT_DOUBLE_EQ(record.GetFieldAsDouble("Price"), 3150.2);
  EXPECT_EQ(record.GetFieldAsInt("Count"), 42);
  EXPECT_EQ(record.GetFieldAsInt64("Big"), 9000000000LL);
  // An unknown name reads as DBL_MAX, 0 or null by type, and an empty value also reads as DBL_MAX.
  EXPECT_EQ(record.GetFieldAsDouble("Volume"), DBL_MAX);
  EXPECT_EQ(record.GetFieldAsDouble("Empty"), DBL_MAX);
  EXPECT_EQ(record.GetFieldAsInt("Volume"), 0);
  EXPECT_EQ(record.GetFieldAsString("Volume"), nullptr);
}

TEST(CSVRecord, ShortAndLongContentLinesAndDuplicateNames) {
  CCSVRecord record;
  ASSERT_TRUE(record.Analysis("A,B,C", "1,2"));
  // Columns missing from the content line read as empty text.
  EXPECT_STREQ(record.GetFieldAsString("C"), "");
  EXPECT_EQ(record.GetFieldAsDouble("C"), DBL_MAX);

  ASSERT_TRUE(record.Analysis("A,B", "1,2,3,4"));
  EXPECT_STREQ(record.GetFieldAsString("B"), "2");
  // Surplus values are dropped; the count follows the header.
  EXPECT_EQ(record.GetFieldCount(), 2);

  ASSERT_TRUE(record.Analysis("X,X", "first,second"));
  // With a repeated name the later column wins.
  EXPECT_STREQ(record.GetFieldAsString("X"), "second");
}

TEST(CSVRecord, ValuesOfAnEarlierLineDoNotSurviveABrokenOne) {
  CCSVRecord record;
  ASSERT_TRUE(record.Analysis("A,B", "1,2"));
  record.AnalysisFieldContent("\"3,4");  // unclosed quote: no value at all
  EXPECT_EQ(record.GetFieldAsString("A"), nullptr);
  // Both names lose the earlier line's values.
  EXPECT_EQ(record.GetFieldAsString("B"), nullptr);
}

TEST(CSVRecord, LinesBeyondTheStoreAreRefusedNotCut) {
  CCSVRecord record;
  // 3000 + 1 and 1500 + 1 bytes fit in neither order beside each other.
  std::string header = std::string(3000, 'n') + "," + std::string(1500, 'm');
  // A refused header line leaves no fields at all.
  EXPECT_FALSE(record.AnalysisFieldName(header.c_str()));
  EXPECT_EQ(record.GetFieldCount(), 0);

  ASSERT_TRUE(record.AnalysisFieldName("A,B"));
  std::string content = std::string(3000, '1') + "," + std::string(1500, '2');
  EXPECT_FALSE(record.AnalysisFieldContent(content.c_str()));
  // A refused content line leaves field A without a value.
  EXPECT_EQ(record.GetFieldAsString("A"), nullptr);

  std::string fits = std::string(4000, '1') + "," + std::string(94, '2');  // 4001 + 95 = 4096
  EXPECT_TRUE(record.AnalysisFieldContent(fits.c_str()));
  EXPECT_EQ(strlen(record.GetFieldAsString("B")), 94u);
}

// Record whose describe table gives each member's type, offset and size; Untouched has a type
// TransToStruct leaves alone.
struct CSampleField {
  char Code[6];
  char Flag;
  short Small;
  int Count;
  long long Big;
  float Ratio;
  double Price;
  long long Untouched;
  static CFieldDescribe m_Describe;
  static void Describe() {
    m_Describe.SetupMember(FT_CHAR_ARRAY, offsetof(CSampleField, Code), 6, "Code");
    m_Describe.SetupMember(FT_CHAR_ARRAY, offsetof(CSampleField, Flag), 1, "Flag");
    m_Describe.SetupMember(FT_SHORT, offsetof(CSampleField, Small), 2, "Small");
    m_Describe.SetupMember(FT_INT, offsetof(CSampleField, Count), 4, "Count");
    m_Describe.SetupMember(FT_INT64, offsetof(CSampleField, Big), 8, "Big");
    m_Describe.SetupMember(FT_FLOAT, offsetof(CSampleField, Ratio), 4, "Ratio");
    m_Describe.SetupMember(FT_DOUBLE, offsetof(CSampleField, Price), 8, "Price");
    m_Describe.SetupMember(FT_SEQUENCE_NO, offsetof(CSampleField, Untouched), 8, "Untouched");
  }
};
CFieldDescribe CSampleField::m_Describe(0x7e51, sizeof(CSampleField), "CSampleField", "", &Describe);

const char* kSampleHeader = "Code,Flag,Small,Count,Big,Ratio,Price,Untouched";

TEST(CSVRecord, TransToStructWritesEachMemberByType) {
  CCSVRecord record;
  ASSERT_TRUE(record.Analysis(kSampleHeader, "ab  ,Y,-12,70000,123456789012,0.5,3150.25,99"));
  CSampleField f;
  // The 0x55 fill shows which bytes TransToStruct writes.
  memset(&f, 0x55, sizeof f);
  ASSERT_TRUE(record.TransToStruct(&CSampleField::m_Describe, reinterpret_cast<char*>(&f)));
  // Trailing blanks are dropped and the rest of a char array is zeroed.
  EXPECT_EQ(std::string(f.Code, 6), std::string("ab\0\0\0\0", 6));
  EXPECT_EQ(f.Flag, 'Y');
  EXPECT_EQ(f.Small, -12);
  EXPECT_EQ(f.Count, 70000);
  EXPECT_EQ(f.Big, 123456789012LL);
  EXPECT_FLOAT_EQ(f.Ratio, 0.5f);
  EXPECT_DOUBLE_EQ(f.Price, 3150.25);
  EXPECT_EQ(f.Untouched, 0x5555555555555555LL);

  ASSERT_TRUE(record.AnalysisFieldContent("abcdefgh,,1,2,3,,"));
  ASSERT_TRUE(record.TransToStruct(&CSampleField::m_Describe, reinterpret_cast<char*>(&f)));
  // Eight characters into six bytes keep five and a terminating zero.
  EXPECT_EQ(std::string(f.Code, 6), std::string("abcde\0", 6));
  // Empty values give '\0' for a char, infinity for a float and DBL_MAX for a double.
  EXPECT_EQ(f.Flag, '\0');
  EXPECT_TRUE(std::isinf(f.Ratio));
  EXPECT_EQ(f.Price, DBL_MAX);
}

TEST(CSVRecord, TransToStructStopsAtAMissingMember) {
  CCSVRecord record;
  ASSERT_TRUE(record.Analysis("Code,Flag", "zz,Q"));
  CSampleField f;
  memset(&f, 0, sizeof f);
  // Small is missing from the header, so the copy stops there and returns false.
  EXPECT_FALSE(record.TransToStruct(&CSampleField::m_Describe, reinterpret_cast<char*>(&f)));
  EXPECT_STREQ(f.Code, "zz");  // written before the gap
  EXPECT_EQ(f.Flag, 'Q');
  EXPECT_EQ(f.Small, 0);
}

TEST(CSVRecord, NumbersIgnoreTheApplicationLocale) {
  // A locale with a decimal comma, when the machine has one.
  const char* previous = setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous ? previous : "C";
  // Without either locale installed the test is skipped.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  CCSVRecord record;
  ASSERT_TRUE(record.Analysis("Price", "3150.25"));
  double price = record.GetFieldAsDouble("Price");
  // The locale is restored before checking, so a failure leaves other tests unaffected.
  setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_DOUBLE_EQ(price, 3150.25);
}

}  // namespace
