#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "network/Channel.h"

namespace {

const int kOperations = 3000;

// Reads hand out 'r' bytes and writes take everything, with no socket.
class CBusyChannel : public CChannel {
 public:
  CBusyChannel() : CChannel(CT_STREAM, 5) {}

 protected:
  int ReadImp(int size, char* buffer) override {
    memset(buffer, 'r', size);
    return size;
  }
  int WriteImp(int length, char*) override { return length; }
  bool AvailableImp() override { return true; }
  bool DisconnectImp() override { return false; }
  bool CheckConnectionImp() override { return true; }
};

// The reactor thread reads a channel while an application thread writes to
// it: each log record must still be one header followed by its own bytes.
TEST(ChannelThreaded, LogRecordsOfAReaderAndAWriterStayWhole) {
  FILE* log = tmpfile();
  ASSERT_NE(log, nullptr);
  CBusyChannel channel;
  channel.SetLogFile(log);
  std::thread reader([&channel] {
    char buffer[300];
    for (int i = 0; i < kOperations; i++) channel.Read(1 + i % 300, buffer);
  });
  std::thread writer([&channel] {
    std::string data(300, 'w');
    for (int i = 0; i < kOperations; i++) channel.Write(1 + (i * 7) % 300, &data[0]);
  });
  reader.join();
  writer.join();
  channel.SetLogFile(nullptr);

  rewind(log);
  unsigned char header[16];
  int counts[3] = {0, 0, 0};
  std::string data;
  while (fread(header, 1, sizeof(header), log) == sizeof(header)) {
    int type = (header[10] << 8) | header[11];
    int length = (header[12] << 8) | header[13];
    ASSERT_TRUE(type >= 0 && type <= 2) << "record " << counts[0] + counts[1] + counts[2];
    data.resize(length);
    ASSERT_EQ(fread(&data[0], 1, length, log), static_cast<size_t>(length));
    if (type != 0) {
      ASSERT_EQ(data, std::string(length, type == 1 ? 'r' : 'w'));
    }
    counts[type]++;
  }
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], kOperations);
  EXPECT_EQ(counts[2], kOperations);
  fclose(log);
}

}  // namespace
