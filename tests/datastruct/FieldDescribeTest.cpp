#include "datastruct/FieldDescribe.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <vector>

#include "support/CaptureLogger.h"
#include "support/TestRecord.h"

namespace {

using Bytes = std::vector<unsigned char>;

CTestAllTypesField Sample() {
  CTestAllTypesField r;
  memset(&r, 0x5c, sizeof(r));
  // "AB", its terminator, then leftovers that must travel too.
  memcpy(r.Text, "AB\0xyzuvw", 9);
  r.Short = 0x1234;
  r.Int = 1;
  r.Price = 0x0102030405060708LL;
  r.Float = 1.0f;
  r.Double = DBL_MAX;
  r.SeqNo = -2;
  r.Skipped = 0x11223344;
  r.Flag = 'A';
  return r;
}

// The packed stream of Sample(), member by member; the code-7 member's bytes
// keep what the stream buffer held (0xAA).
const Bytes kGolden = {
    0x41, 0x42, 0x00, 0x78, 0x79, 0x7a, 0x75, 0x76, 0x77,  // Text, leftovers included
    0x12, 0x34,                                            // Short
    0x00, 0x00, 0x00, 0x01,                                // Int
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,        // Price
    0x3f, 0x80, 0x00, 0x00,                                // Float 1.0
    0x7f, 0xef, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,        // Double, the largest
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe,        // SeqNo -2
    0xaa, 0xaa, 0xaa, 0xaa,                                // code 7: untouched
    0x41,                                                  // Flag
};

const CFieldDescribe& D() { return CTestAllTypesField::m_Describe; }

TEST(FieldDescribe, DescriptionPacksMembersWithoutGaps) {
  EXPECT_EQ(D().FieldID, 0x7e01);
  EXPECT_EQ(D().MemberCount, 9);
  EXPECT_EQ(D().StreamSize, 48);
  EXPECT_EQ(D().StructSize, static_cast<int>(sizeof(CTestAllTypesField)));
  EXPECT_LT(D().StreamSize, D().StructSize);
  EXPECT_STREQ(D().Name, "CTestAllTypesField");
  // Short sits at 10 in the structure but right after Text in the stream.
  EXPECT_EQ(D().Members[1].nStructOffset, 10);
  EXPECT_EQ(D().Members[1].nStreamOffset, 9);
  EXPECT_EQ(D().Members[5].nStructOffset, 32);
  EXPECT_EQ(D().Members[5].nStreamOffset, 27);
}

TEST(FieldDescribe, EncodesEveryTypeCodeToItsGoldenBytes) {
  CTestAllTypesField r = Sample();
  Bytes stream(D().StreamSize, 0xaa);
  D().StructToStream(reinterpret_cast<char*>(&r), reinterpret_cast<char*>(stream.data()));
  EXPECT_EQ(stream, kGolden);
}

TEST(FieldDescribe, DecodeRestoresMembersAndLeavesGapsAndCode7Alone) {
  CTestAllTypesField out;
  memset(&out, 0x33, sizeof(out));
  Bytes stream = kGolden;
  D().StreamToStruct(reinterpret_cast<char*>(&out), reinterpret_cast<char*>(stream.data()));

  CTestAllTypesField want = Sample();
  EXPECT_EQ(memcmp(out.Text, want.Text, 9), 0);
  EXPECT_EQ(out.Short, 0x1234);
  EXPECT_EQ(out.Int, 1);
  EXPECT_EQ(out.Price, 0x0102030405060708LL);
  EXPECT_EQ(out.Float, 1.0f);
  EXPECT_EQ(out.Double, DBL_MAX);
  EXPECT_EQ(out.SeqNo, -2);
  EXPECT_EQ(out.Flag, 'A');
  int skipped;
  memset(&skipped, 0x33, sizeof(skipped));
  EXPECT_EQ(out.Skipped, skipped);
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&out);
  EXPECT_EQ(raw[9], 0x33);  // gap between Text and Short
  for (int i = 28; i < 32; i++) EXPECT_EQ(raw[i], 0x33) << "gap byte " << i;
}

TEST(FieldDescribe, FullWidthTextArrivesUnterminated) {
  Bytes stream = kGolden;
  memcpy(stream.data(), "ABCDEFGHI", 9);
  CTestAllTypesField out;
  memset(&out, 0, sizeof(out));
  D().StreamToStruct(reinterpret_cast<char*>(&out), reinterpret_cast<char*>(stream.data()));
  EXPECT_EQ(memcmp(out.Text, "ABCDEFGHI", 9), 0);
}

// A body shorter than the stream size decodes as if its tail were zeros; the
// heap copy is exactly as long as the body, so a read past it shows under ASan.
TEST(FieldDescribe, ShortBodyDecodesWithZeroTail) {
  struct Case {
    int length;
    short wantShort;  // stream bytes 9..10
    int wantInt;      // stream bytes 11..14, here 0a 00 00 01
  };
  const Case cases[] = {
      {0, 0, 0},           {5, 0, 0},           {10, 0x1200, 0},     {11, 0x1234, 0},
      {12, 0x1234, 0x0a000000}, {14, 0x1234, 0x0a000000}, {15, 0x1234, 0x0a000001}, {47, 0x1234, 0x0a000001},
  };
  Bytes golden = kGolden;
  golden[11] = 0x0a;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::unique_ptr<char[]> body(new char[c.length > 0 ? c.length : 1]);
    memcpy(body.get(), golden.data(), c.length);
    CTestAllTypesField out;
    memset(&out, 0x77, sizeof(out));
    D().StreamToStruct(reinterpret_cast<char*>(&out), body.get(), c.length);
    EXPECT_EQ(out.Short, c.wantShort);
    EXPECT_EQ(out.Int, c.wantInt);
    for (int i = 0; i < 9; i++) {
      EXPECT_EQ(out.Text[i], i < c.length ? static_cast<char>(golden[i]) : 0) << "Text byte " << i;
    }
    EXPECT_EQ(out.Double, c.length >= 35 ? DBL_MAX : 0.0);
    EXPECT_EQ(out.Flag, 0);
    EXPECT_EQ(out.Skipped, 0x77777777);  // code 7 stays untouched
  }
}

TEST(FieldDescribe, ByteSwapHelpersReverse) {
  char src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  char dst[8] = {};
  ChangeEndianCopy2(dst, src);
  EXPECT_EQ(dst[0], 2);
  EXPECT_EQ(dst[1], 1);
  ChangeEndianCopy4(dst, src);
  EXPECT_EQ(memcmp(dst, "\4\3\2\1", 4), 0);
  ChangeEndianCopy8(dst, src);
  EXPECT_EQ(memcmp(dst, "\10\7\6\5\4\3\2\1", 8), 0);
}

TEST(FieldDescribe, DebugDumpWritesOneLinePerPrintedMember) {
  CTestAllTypesField r = Sample();
  CCaptureLogger logger;
  FIELD_DEBUG(reinterpret_cast<char*>(&r), &D(), &logger);
  // 64-bit members print their name only, so the next member continues
  // their line; the largest double prints as empty brackets.
  EXPECT_EQ(logger.All(),
            "\tFIELD [CTestAllTypesField] START\n"
            "\t\t\t[Text][0][AB]\n"
            "\t\t\t[Short][1][4660]\n"
            "\t\t\t[Int][2][1]\n"
            "\t\t\t[Price][3]"
            "\t\t\t[Float][4][1.000000]\n"
            "\t\t\t[Double][5][]\n"
            "\t\t\t[SeqNo][6]"
            "\t\t\t[Skipped][7]"
            "\t\t\t[Flag][0][65]\n"
            "\tFIELD [CTestAllTypesField] END\n");
  for (int level : logger.levels) EXPECT_EQ(level, 7);
}

}  // namespace

namespace {

struct CTwoIntsField {
  int A;
  int B;
  static CFieldDescribe m_Describe;
  static void Describe() {
    m_Describe.SetupMember(FT_INT, offsetof(CTwoIntsField, A), 4, "A");
    m_Describe.SetupMember(FT_INT, offsetof(CTwoIntsField, B), 4, "B");
    m_Describe.SetupMember(FT_CHAR_ARRAY, offsetof(CTwoIntsField, B), 0, "Empty");
  }
};
CFieldDescribe CTwoIntsField::m_Describe(0x7e02, sizeof(CTwoIntsField), "CTwoIntsField", "", &Describe);

// Neighbouring numbers are converted as one run; an empty text member takes
// no byte of the stream.
TEST(FieldDescribe, RunsOfNumbersAndEmptyMembersKeepTheirPlaces) {
  CTwoIntsField r{0x01020304, -1};
  unsigned char stream[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0x5a};
  const CFieldDescribe& d = CTwoIntsField::m_Describe;
  ASSERT_EQ(d.StreamSize, 8);
  d.StructToStream(reinterpret_cast<char*>(&r), reinterpret_cast<char*>(stream));
  const unsigned char want[9] = {1, 2, 3, 4, 0xff, 0xff, 0xff, 0xff, 0x5a};
  EXPECT_EQ(memcmp(stream, want, 9), 0);
  CTwoIntsField back{0, 0};
  d.StreamToStruct(reinterpret_cast<char*>(&back), reinterpret_cast<char*>(stream));
  EXPECT_EQ(back.A, 0x01020304);
  EXPECT_EQ(back.B, -1);
}

}  // namespace
