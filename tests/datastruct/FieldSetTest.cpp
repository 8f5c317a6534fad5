/*
 * Checks how packed fields are walked and stored. Each field is a four-byte header, a big-endian
 * id then a big-endian body length, followed by that many body bytes. The helpers build such
 * ranges by hand and collect the ids that CFieldTypeIterator (every field) or CNamedFieldIterator
 * (only fields matching one description) visit. The iterator tests cover cut-off headers, lengths
 * that overrun the range and bodies shorter than the record. The fixture tests cover how CFieldSet
 * places fields in a fixed buffer and finds the first match.
 */
#include "datastruct/FieldSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/TestRecord.h"

namespace {

using Bytes = std::vector<char>;

// Writes the header as given and then bodyBytes of fill, so the declared length and the bytes that
// follow can disagree; id 0x0101 with length 2 gives 01 01 00 02 and two fill bytes.
void AppendField(Bytes& out, unsigned short id, unsigned short declaredLength, int bodyBytes, char fill) {
  out.push_back(static_cast<char>(id >> 8));
  out.push_back(static_cast<char>(id));
  out.push_back(static_cast<char>(declaredLength >> 8));
  out.push_back(static_cast<char>(declaredLength));
  out.insert(out.end(), bodyBytes, fill);
}

// Returns ids in walk order: all fields without a filter, only matching ones with it.
std::vector<unsigned short> VisitAll(Bytes& range, const CFieldDescribe* filter = nullptr) {
  std::vector<unsigned short> ids;
  if (filter == nullptr) {
    for (CFieldTypeIterator it(range.data(), range.data() + range.size()); !it.IsEnd(); it.Next())
      ids.push_back(it.GetFieldID());
  } else {
    for (CNamedFieldIterator it(range.data(), range.data() + range.size(), filter); !it.IsEnd(); it.Next())
      ids.push_back(it.GetFieldID());
  }
  return ids;
}

const CFieldDescribe* kRecord = &CTestAllTypesField::m_Describe;  // id 0x7e01

// Up to three trailing bytes cannot hold a four-byte header, so the walk ends after the last whole
// field. A range made only of them is at its end from the start. The empty-bodied 0x0202 field
// still counts.
TEST(FieldIterator, ZeroToThreeLeftoverBytesEndTheWalk) {
  for (int leftover = 0; leftover <= 3; leftover++) {
    SCOPED_TRACE(leftover);
    Bytes range;
    AppendField(range, 0x0101, 2, 2, 'a');
    AppendField(range, 0x0202, 0, 0, 0);
    range.insert(range.end(), leftover, '\x7e');
    EXPECT_EQ(VisitAll(range), (std::vector<unsigned short>{0x0101, 0x0202}));

    Bytes only(leftover, '\x7e');
    CFieldTypeIterator it(only.data(), only.data() + only.size());
    EXPECT_TRUE(it.IsEnd());
  }
}

TEST(FieldIterator, LengthRunningPastTheEndStopsThere) {
  Bytes range;
  AppendField(range, 0x7e01, 3, 3, 'a');
  // Only 10 bytes follow a header claiming 50, so both iterators stop before this field and never
  // reach the one after it.
  AppendField(range, 0x7e01, 50, 10, 'b');  // claims more than is left
  AppendField(range, 0x7e01, 0, 0, 0);      // hidden behind the lie
  EXPECT_EQ(VisitAll(range), (std::vector<unsigned short>{0x7e01}));
  EXPECT_EQ(VisitAll(range, kRecord), (std::vector<unsigned short>{0x7e01}));
}

// For a match, Retrieve returns the record's stream size of 48; once the walk has ended it returns
// 0.
TEST(FieldIterator, FilterSkipsOtherIdsIncludingEmptyFields) {
  Bytes range;
  AppendField(range, 0x0001, 0, 0, 0);
  AppendField(range, 0x7e01, 48, 48, 'x');
  AppendField(range, 0x0002, 0, 0, 0);
  AppendField(range, 0x0003, 5, 5, 'y');
  AppendField(range, 0x7e01, 48, 48, 'z');
  EXPECT_EQ(VisitAll(range, kRecord), (std::vector<unsigned short>{0x7e01, 0x7e01}));
  EXPECT_EQ(VisitAll(range), (std::vector<unsigned short>{0x0001, 0x7e01, 0x0002, 0x0003, 0x7e01}));

  CNamedFieldIterator it(range.data(), range.data() + range.size(), kRecord);
  CTestAllTypesField out;
  ASSERT_EQ(it.Retrieve(&out), 48);
  EXPECT_EQ(out.Text[0], 'x');
  it.Next();
  ASSERT_EQ(it.Retrieve(&out), 48);
  EXPECT_EQ(out.Text[0], 'z');
  it.Next();
  EXPECT_TRUE(it.IsEnd());
  EXPECT_EQ(it.Retrieve(&out), 0);
}

// A field shorter than its record never makes the reader run past it, even
// when it is the last thing in the buffer.
TEST(FieldIterator, ShortFieldAtTheEndOfTheBufferIsReadWithinIt) {
  // The header claims 6 bytes and exactly 6 follow, with no slack in the heap copy. The decoded
  // record gets QRSTUV and then zeros for every later member.
  Bytes golden;
  AppendField(golden, 0x7e01, 6, 0, 0);
  const char body[6] = {'Q', 'R', 'S', 'T', 'U', 'V'};
  golden.insert(golden.end(), body, body + 6);
  std::unique_ptr<char[]> exact(new char[golden.size()]);
  memcpy(exact.get(), golden.data(), golden.size());

  CTestAllTypesField out;
  memset(&out, 0x55, sizeof(out));
  CFieldTypeIterator it(exact.get(), exact.get() + golden.size());
  ASSERT_FALSE(it.IsEnd());
  EXPECT_EQ(it.Retrieve(kRecord, &out), 48);
  EXPECT_EQ(memcmp(out.Text, "QRSTUV\0\0\0", 9), 0);
  EXPECT_EQ(out.Int, 0);
  EXPECT_EQ(out.Flag, 0);
}

class FieldSetTest : public testing::Test {
 protected:
  // Leaves length 0 with the whole 100-byte buffer available, so each test starts from an empty
  // package of known room.
  void SetUp() override {
    set_.ConstructAllocate(100, 20);
    set_.AllocateMax();
    set_.Truncate(0);
  }
  CFieldSet set_;
};

// A 96-byte body needs 4 + 96 = 100 bytes, all of the buffer, and is refused. 95 fits, using 99
// bytes with 0x5f in the header. The one byte left cannot hold another header.
TEST_F(FieldSetTest, AllocFieldRefusesAFieldEndingExactlyAtTheBufferEnd) {
  char* tail = set_.GetTail();
  EXPECT_EQ(set_.AllocField(0x0101, 96), nullptr);
  EXPECT_EQ(set_.GetTail(), tail);
  EXPECT_EQ(set_.Length(), 0);

  char* body = set_.AllocField(0x0101, 95);
  ASSERT_EQ(body, tail + 4);
  EXPECT_EQ(set_.Length(), 99);
  EXPECT_EQ(memcmp(set_.Address(), "\x01\x01\x00\x5f", 4), 0);
  EXPECT_EQ(set_.AllocField(0x0102, 0), nullptr);
}

TEST_F(FieldSetTest, AddFieldWithoutRoomLeavesTheTail) {
  CTestAllTypesField r;
  memset(&r, 1, sizeof(r));
  // One record takes 4 + 48 = 52 of the 100 bytes, so a second (104 in all) does not fit.
  EXPECT_EQ(set_.AddField(kRecord, &r), 0);  // 52 of 100
  char* tail = set_.GetTail();
  EXPECT_EQ(set_.AddField(kRecord, &r), -1);
  EXPECT_EQ(set_.GetTail(), tail);
}

TEST_F(FieldSetTest, RoundTripAndFirstMatchWins) {
  CTestAllTypesField first, second, copy;
  memset(&first, 0, sizeof(first));
  memset(&second, 0, sizeof(second));
  strcpy(first.Text, "first");
  first.Int = -7;
  first.Double = 2.5;
  strcpy(second.Text, "second");
  ASSERT_EQ(set_.AddField(kRecord, &first), 0);
  ASSERT_EQ(set_.AddField(kRecord, &second), -1);  // no room for two in 100
  ASSERT_EQ(set_.GetSingleField(kRecord, &copy), 48);
  EXPECT_STREQ(copy.Text, "first");
  EXPECT_EQ(copy.Int, -7);
  EXPECT_EQ(copy.Double, 2.5);

  // In 400 bytes a 7-byte field with another id comes first and is skipped by the search.
  CFieldSet big;
  big.ConstructAllocate(400, 0);
  big.AllocateMax();
  big.Truncate(0);
  ASSERT_NE(big.AllocField(0x0055, 3), nullptr);
  ASSERT_EQ(big.AddField(kRecord, &first), 0);
  ASSERT_EQ(big.AddField(kRecord, &second), 0);
  ASSERT_EQ(big.GetSingleField(kRecord, &copy), 48);
  EXPECT_STREQ(copy.Text, "first");
}

TEST_F(FieldSetTest, GetSingleFieldOnlySeesFieldsBeforeALyingLength) {
  CTestAllTypesField r, copy;
  memset(&r, 0, sizeof(r));
  char* body = set_.AllocField(0x0055, 2);
  ASSERT_NE(body, nullptr);
  // This is the high byte of the length just written, which becomes 0x7f02 and runs past the
  // package. The walk stops there, so the record added after it is never reached.
  body[-2] = 0x7f;  // the header now claims far more than the package holds
  ASSERT_EQ(set_.AddField(kRecord, &r), 0);
  memset(&copy, 0x44, sizeof(copy));
  EXPECT_EQ(set_.GetSingleField(kRecord, &copy), 0);
  EXPECT_EQ(copy.Int, 0x44444444);  // untouched

  // A set that was only constructed holds no fields, so nothing is found.
  CFieldSet empty;
  empty.ConstructAllocate(10, 0);
  EXPECT_EQ(empty.GetSingleField(kRecord, &copy), 0);
}

}  // namespace
