// Every record's compiled codec against its member table, which stays the
// reference: the same stream bytes from random records, the same structure
// bytes from random streams, and short bodies read as the body with a zero
// tail, through the descriptor and by static type alike.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "datastruct/FieldSet.h"
#include "qbndata/QbnCodec.h"
#include "qbndata/QbnData.h"

namespace {

struct TRecordCodec {
  const CFieldDescribe* describe;
  void (*encode)(const char*, char*);
  void (*decode)(char*, const char*);
  void (*decodeBody)(char*, const char*, int);
  int streamSize;
};

const TRecordCodec kRecords[] = {
#define QBN_RECORD(name, fid, comment, twin, copy)                                               \
  {&CQBN##name##Field::m_Describe, &TQbnCodec<CQBN##name##Field>::Encode,                        \
   &TQbnCodec<CQBN##name##Field>::Decode, &TQbnCodec<CQBN##name##Field>::Decode, \
   TQbnCodec<CQBN##name##Field>::kStreamSize},
#define QBN_END(name)
#include "qbndata/QbnNoMembers.h"
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"
};
constexpr int kRecordCount = sizeof(kRecords) / sizeof(kRecords[0]);

// Guard bytes behind every output, so a write past the stream or the
// structure shows.
constexpr int kGuard = 16;

std::vector<char> RandomBytes(std::mt19937& random, int n) {
  std::vector<char> bytes(n);
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

TEST(QbnCompiledCodec, EveryDescriptorHoldsItsRecordsCodec) {
  ASSERT_EQ(kRecordCount, g_nQBNFieldDescribeCount);
  for (int i = 0; i < kRecordCount; i++) {
    const CFieldDescribe& d = *kRecords[i].describe;
    SCOPED_TRACE(d.Name);
    EXPECT_EQ(&d, g_QBNFieldDescribes[i]);
    EXPECT_TRUE(d.HasCompiledCodec());
    EXPECT_EQ(kRecords[i].streamSize, d.StreamSize);
  }
}

TEST(QbnCompiledCodec, EncodesTheTablesBytes) {
  std::mt19937 random(22);
  for (const TRecordCodec& r : kRecords) {
    const CFieldDescribe& d = *r.describe;
    SCOPED_TRACE(d.Name);
    for (int round = 0; round < 8; round++) {
      std::vector<char> record = RandomBytes(random, d.StructSize);
      std::vector<char> byTable(d.StreamSize + kGuard, '\x5a');
      std::vector<char> byType(byTable), byDescriptor(byTable);
      d.StructToStreamByTable(record.data(), byTable.data());
      r.encode(record.data(), byType.data());
      d.StructToStream(record.data(), byDescriptor.data());
      ASSERT_EQ(byType, byTable);
      ASSERT_EQ(byDescriptor, byTable);
    }
  }
}

// Decoding into a structure full of other random bytes: the structure's gaps
// must keep them in both codecs.
TEST(QbnCompiledCodec, DecodesTheTablesStructure) {
  std::mt19937 random(23);
  for (const TRecordCodec& r : kRecords) {
    const CFieldDescribe& d = *r.describe;
    SCOPED_TRACE(d.Name);
    for (int round = 0; round < 8; round++) {
      std::vector<char> stream = RandomBytes(random, d.StreamSize);
      std::vector<char> byTable = RandomBytes(random, d.StructSize + kGuard);
      std::vector<char> byType(byTable), byDescriptor(byTable);
      d.StreamToStructByTable(byTable.data(), stream.data());
      r.decode(byType.data(), stream.data());
      d.StreamToStruct(byDescriptor.data(), stream.data());
      ASSERT_EQ(byType, byTable);
      ASSERT_EQ(byDescriptor, byTable);
    }
  }
}

// A body shorter than the record decodes as if zero-padded and is read no
// further than its length (the body sits in a buffer of exactly that size,
// where the address sanitizer sees any read past it); a longer one decodes
// from its first bytes.
TEST(QbnCompiledCodec, ShortAndLongBodies) {
  std::mt19937 random(24);
  for (const TRecordCodec& r : kRecords) {
    const CFieldDescribe& d = *r.describe;
    SCOPED_TRACE(d.Name);
    const int size = d.StreamSize;
    std::uniform_int_distribution<int> anyShort(0, size - 1);
    for (int length : {0, 1, size / 2, size - 1, anyShort(random), size + 5}) {
      SCOPED_TRACE(length);
      std::vector<char> full = RandomBytes(random, size + 5);
      std::vector<char> padded(full.begin(), full.begin() + size);
      if (length < size) std::fill(padded.begin() + length, padded.end(), '\0');
      std::vector<char> body(full.begin(), full.begin() + length);
      const char* bodyBytes = length > 0 ? body.data() : nullptr;

      std::vector<char> expected = RandomBytes(random, d.StructSize);
      std::vector<char> byType(expected), byDescriptor(expected);
      d.StreamToStructByTable(expected.data(), padded.data());
      r.decodeBody(byType.data(), bodyBytes, length);
      d.StreamToStruct(byDescriptor.data(), bodyBytes, length);
      ASSERT_EQ(byType, expected);
      ASSERT_EQ(byDescriptor, expected);
    }
  }
}

// The typed field helpers agree with the descriptor's: the same field bytes,
// only fields of their own record, the same results at the end and on a
// short field.
TEST(QbnCompiledCodec, TypedFieldHelpersMatchTheDescriptors) {
  typedef CQBNInputOrderField R;
  CFieldSet byType, byDescriptor;
  for (CFieldSet* set : {&byType, &byDescriptor}) {
    set->ConstructAllocate(4000, 0);
    set->AllocateMax();
    set->Truncate(0);
  }
  std::mt19937 random(25);
  std::vector<std::vector<char>> orders;
  for (int i = 0; i < 3; i++) {
    orders.push_back(RandomBytes(random, sizeof(R)));
    std::vector<char> info = RandomBytes(random, sizeof(CQBNRspInfoField));
    ASSERT_EQ(AddRecordField<R>(&byType, orders.back().data()), 0);
    ASSERT_EQ(byDescriptor.AddField(&R::m_Describe, orders.back().data()), 0);
    ASSERT_EQ(AddRecordField<CQBNRspInfoField>(&byType, info.data()), 0);
    ASSERT_EQ(byDescriptor.AddField(&CQBNRspInfoField::m_Describe, info.data()), 0);
  }
  // A short order last: its tail decodes as zeros.
  for (CFieldSet* set : {&byType, &byDescriptor}) {
    char* body = set->AllocField(R::FIELD_ID, 7);
    ASSERT_NE(body, nullptr);
    memcpy(body, "\x01\x02\x03\x04\x05\x06\x07", 7);
  }
  ASSERT_EQ(byType.Length(), byDescriptor.Length());
  ASSERT_EQ(memcmp(byType.Address(), byDescriptor.Address(), byType.Length()), 0);

  CRecordFieldIterator<R> typed(byType.Address(), byType.GetTail());
  CNamedFieldIterator named(byType.Address(), byType.GetTail(), &R::m_Describe);
  int count = 0;
  for (; !typed.IsEnd(); typed.Next(), named.Next(), count++) {
    ASSERT_FALSE(named.IsEnd());
    std::vector<char> a(sizeof(R), '\x11'), b(sizeof(R), '\x11');
    EXPECT_EQ(typed.Retrieve(a.data()), R::m_Describe.StreamSize);
    EXPECT_EQ(named.Retrieve(b.data()), R::m_Describe.StreamSize);
    EXPECT_EQ(a, b) << "order " << count;
  }
  EXPECT_TRUE(named.IsEnd());
  EXPECT_EQ(count, 4);
  std::vector<char> untouched(sizeof(R), '\x22');
  EXPECT_EQ(typed.Retrieve(untouched.data()), 0);
  EXPECT_EQ(untouched, std::vector<char>(sizeof(R), '\x22'));

  CQBNRspInfoField a, b;
  memset(&a, 0x33, sizeof(a));
  memset(&b, 0x33, sizeof(b));
  EXPECT_EQ(GetSingleRecordField<CQBNRspInfoField>(&byType, &a), byType.GetSingleField(&CQBNRspInfoField::m_Describe, &b));
  EXPECT_EQ(memcmp(&a, &b, sizeof(a)), 0);

  // A field that does not fit writes nothing.
  CFieldSet small;
  small.ConstructAllocate(16, 0);
  small.AllocateMax();
  small.Truncate(0);
  EXPECT_EQ(AddRecordField<R>(&small, orders[0].data()), -1);
  EXPECT_EQ(small.Length(), 0);
}

}  // namespace
