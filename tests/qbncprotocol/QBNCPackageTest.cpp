/*
 * Checks the QBNC package. MakePackage writes the header into the head room in front of the body
 * and fills in the field count and content length. ValidPackage parses a received header and
 * accepts only a content length equal to the bytes that follow it. PreparePackage resets the
 * length, the head room and the header fields. Expected bytes come from literal tables or from the
 * test codec's QbncBytes.
 */
#include "qbncprotocol/QBNCPackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/CaptureLogger.h"
#include "support/FrontCodec.h"
#include "support/TestRecord.h"

namespace {

// Copies the bytes from Address for Length: the body alone before MakePackage, the whole package
// after it.
std::string Window(CPackage& package) { return std::string(package.Address(), package.Length()); }

TEST(QBNCPackageTest, BuildsTheHeaderBigEndian) {
  CQBNCPackage package;
  package.ConstructAllocate(4000, 155);
  package.PreparePackage(0x3000, 'L', 0x14);
  package.m_QBNCHeader.RequestId = 7;
  // The head room of 155 is larger than one header, so MakePackage returns 0.
  ASSERT_EQ(package.MakePackage(), 0);
  const unsigned char expected[20] = {0x14, 0x4C, 0, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  EXPECT_EQ(Window(package), std::string(reinterpret_cast<const char*>(expected), 20));
}

TEST(QBNCPackageTest, CountsTheRecordsAndTheirLength) {
  CQBNCPackage package;
  package.ConstructAllocate(4000, 20);
  package.PreparePackage(0x1234, 'C', 0x14);
  CTestAllTypesField record;
  memset(&record, 0, sizeof(record));
  strcpy(record.Text, "abc");
  ASSERT_EQ(package.AddField(&CTestAllTypesField::m_Describe, &record), 0);
  ASSERT_EQ(package.AddField(&CTestAllTypesField::m_Describe, &record), 0);
  // Taken before MakePackage, so this is the body without its header.
  std::string body = Window(package);
  package.m_QBNCHeader.SequenceSeries = 4;
  package.m_QBNCHeader.SequenceNumber = 0x01020304;
  ASSERT_EQ(package.MakePackage(), 0);
  // Each AddField call counts as one field, so two calls give a FieldCount of 2.
  EXPECT_EQ(package.m_QBNCHeader.FieldCount, 2);
  EXPECT_EQ(package.m_QBNCHeader.ContentLength, body.size());

  front::TPackage p;
  p.chain = 'C';
  p.series = 4;
  p.tid = 0x1234;
  p.number = 0x01020304;
  p.body = body;
  // The codec builds the same package independently, so any byte difference shows up here.
  EXPECT_EQ(Window(package), front::QbncBytes(p));
  // No head room left for another header.
  EXPECT_EQ(package.MakePackage(), -1);
}

TEST(QBNCPackageTest, ValidatesTheContentLengthExactly) {
  CInstalledCaptureLogger logger;
  front::TPackage p;
  p.tid = 0x8001;
  p.series = 2;
  p.number = 9;
  p.requestId = 0xFFFFFFFF;
  p.body = front::Field(0x7e01, "xyz");
  struct {
    int delta;
    int result;
  } cases[] = {{0, 27}, {-1, -2}, {1, -2}};
  // For delta 0 the result is 27, the whole package: a 20-byte header plus the 7-byte "xyz" field.
  // A delta of -1 or +1 returns -2 and logs one line.
  for (const auto& c : cases) {
    p.contentLength = static_cast<int>(p.body.size()) + c.delta;
    std::string bytes = front::QbncBytes(p);
    CQBNCPackage package;
    package.ConstructAllocate(static_cast<int>(bytes.size()), 0);
    // Allocate claims the bytes in the package and returns where to write them.
    memcpy(package.Allocate(static_cast<int>(bytes.size())), bytes.data(), bytes.size());
    logger.writes.clear();
    EXPECT_EQ(package.ValidPackage(), c.result) << c.delta;
    // The header is parsed before the length check, so these fields hold even when ValidPackage
    // fails.
    EXPECT_EQ(package.m_QBNCHeader.TransactionId, 0x8001u);
    EXPECT_EQ(package.m_QBNCHeader.SequenceSeries, 2);
    EXPECT_EQ(package.m_QBNCHeader.SequenceNumber, 9u);
    EXPECT_EQ(package.m_QBNCHeader.RequestId, 0xFFFFFFFFu);
    if (c.result > 0) {
      EXPECT_EQ(Window(package), p.body);
      EXPECT_TRUE(logger.writes.empty());
    } else {
      ASSERT_EQ(logger.writes.size(), 1u);
      // The line reports the real body length of 7 next to the claimed 7 + delta.
      EXPECT_EQ(logger.writes[0], "QBNPackage Length Inconsistent: TransactionId=00008001,Length()-QBNCHLEN=7 "
                                  "m_QBNCHeader.ContentLength=" + std::to_string(7 + c.delta) + "\n");
    }
  }
  CQBNCPackage shortPackage;
  shortPackage.ConstructAllocate(19, 0);
  shortPackage.AllocateMax();
  // 19 bytes are one short of a header, so the result is -1 before any length comparison.
  EXPECT_EQ(shortPackage.ValidPackage(), -1);
}

TEST(QBNCPackageTest, PrepareEmptiesAndClears) {
  // A package from CreatePackage starts with Chain 'L', Version 0 and a head room of 155.
  CQBNCPackage* package = CQBNCPackage::CreatePackage(155);
  EXPECT_EQ(package->m_QBNCHeader.Chain, 'L');
  EXPECT_EQ(package->m_QBNCHeader.Version, 0);
  package->PreparePackage(1, 'L', 0x14);
  ASSERT_NE(package->AllocField(1, 10), nullptr);
  package->m_QBNCHeader.RequestId = 5;
  package->m_QBNCHeader.SequenceSeries = 3;
  package->m_QBNCHeader.SequenceNumber = 8;
  CQBNCPackage response;
  response.ConstructAllocate(100, 20);
  response.PrepareResponse(package, 2, 'L', 0x14);
  // PrepareResponse takes the request's RequestId.
  EXPECT_EQ(response.m_QBNCHeader.RequestId, 5u);
  package->PreparePackage(0x3000, 'L', 0x14);
  // A second PreparePackage empties the body, restores the head room of 155 and zeroes the request
  // and sequence fields.
  EXPECT_EQ(package->Length(), 0);
  EXPECT_EQ(package->HeadRoom(), 155);
  EXPECT_EQ(package->m_QBNCHeader.RequestId, 0u);
  EXPECT_EQ(package->m_QBNCHeader.SequenceSeries, 0);
  EXPECT_EQ(package->m_QBNCHeader.SequenceNumber, 0u);
  EXPECT_EQ(package->m_QBNCHeader.TransactionId, 0x3000u);
  delete package;
}

}  // namespace
