/*
 * Checks the log that CChannel writes. Each public call goes through the scripted Imp methods and
 * appends a record to the log file: a 16-byte header, then its data. The header carries the
 * channel id big-endian in bytes 0-3, a 16-bit type in bytes 10-11 and the data length in bytes
 * 12-13. The test expects one exact sequence of record types and data for a fixed series of reads,
 * writes, disconnects and checks.
 */
#include "network/Channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A channel whose transport results are scripted by the test.
class CScriptedChannel : public CChannel {
 public:
  // The fixed id lets every record header be checked against 0x01020304.
  CScriptedChannel() : CChannel(CT_STREAM, 0x01020304) {}
  const char* GetRemoteName() override { return "192.0.2.7"; }
  int readResult = 0;
  int writeResult = 0;
  int disconnects = 0;

 protected:
  int ReadImp(int size, char* buffer) override {
    // A read result of 3 fills "abc", which is what the log must then show.
    for (int i = 0; i < readResult && i < size; i++) buffer[i] = static_cast<char>('a' + i);
    return readResult;
  }
  int WriteImp(int, char*) override { return writeResult; }
  bool AvailableImp() override { return true; }
  bool DisconnectImp() override {
    disconnects++;
    // Disconnect is called twice, but this is expected to run only once.
    return false;
  }
  bool CheckConnectionImp() override { return true; }
};

struct TRecord {
  unsigned id;
  int type;
  std::string data;
};

// Bytes 01 02 03 04 decode to 0x01020304.
unsigned Big32(const unsigned char* p) {
  return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3];
}

// Stops at the first short header or truncated payload, so only whole records are returned.
std::vector<TRecord> ReadRecords(FILE* file) {
  std::vector<TRecord> records;
  rewind(file);
  unsigned char header[16];
  while (fread(header, 1, sizeof(header), file) == sizeof(header)) {
    TRecord record;
    record.id = Big32(header);
    record.type = (header[10] << 8) | header[11];
    int length = (header[12] << 8) | header[13];
    record.data.resize(length);
    if (length > 0 && fread(&record.data[0], 1, length, file) != static_cast<size_t>(length)) break;
    records.push_back(record);
  }
  return records;
}

TEST(ChannelTest, LogRecordsFollowEveryOperation) {
  FILE* log = tmpfile();
  ASSERT_NE(log, nullptr);
  CScriptedChannel channel;
  channel.SetLogFile(log);
  char buffer[16];

  channel.readResult = 0;
  EXPECT_EQ(channel.Read(sizeof(buffer), buffer), 0);
  channel.readResult = 3;
  EXPECT_EQ(channel.Read(sizeof(buffer), buffer), 3);
  channel.readResult = -1;
  EXPECT_EQ(channel.Read(sizeof(buffer), buffer), -1);
  channel.writeResult = 2;
  EXPECT_EQ(channel.Write(5, const_cast<char*>("vwxyz")), 2);
  channel.writeResult = -1;
  EXPECT_EQ(channel.Write(5, const_cast<char*>("vwxyz")), -1);
  EXPECT_FALSE(channel.Disconnect());
  EXPECT_FALSE(channel.Disconnect());
  EXPECT_EQ(channel.disconnects, 1);
  EXPECT_EQ(channel.Read(sizeof(buffer), buffer), -1);
  EXPECT_EQ(channel.Write(1, buffer), -1);
  EXPECT_FALSE(channel.Available());
  EXPECT_FALSE(channel.CheckConnection());

  std::vector<TRecord> records = ReadRecords(log);
  // The first record holds the remote name with its terminating NUL, 10 bytes for 9 characters. A
  // write record holds only what the transport accepted, "vw" of five bytes.
  const std::pair<int, std::string> expected[] = {
      {0, std::string("192.0.2.7", 10)}, {1, ""}, {1, "abc"}, {3, ""}, {2, "vw"}, {4, ""}, {5, ""}, {6, ""}, {7, ""},
  };
  ASSERT_EQ(records.size(), sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < records.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].id, 0x01020304u);
    EXPECT_EQ(records[i].type, expected[i].first);
    EXPECT_EQ(records[i].data, expected[i].second);
  }

  // Without a log nothing is written.
  channel.SetLogFile(nullptr);
  // With no log file, a failing read adds no record, so the count stays the same.
  EXPECT_EQ(channel.Read(sizeof(buffer), buffer), -1);
  EXPECT_EQ(ReadRecords(log).size(), records.size());
  fclose(log);
}

}  // namespace
