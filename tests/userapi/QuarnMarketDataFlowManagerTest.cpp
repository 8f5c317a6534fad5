/*
 * Tests the market-data flow manager, which keeps one counting flow per topic id, each backed by a
 * file named from the prefix and the id in hex. Each test runs in a fresh temporary directory.
 * File records every path the manager will create so TearDown can remove them. The main test
 * registers topics, loads stored counts, checks that ids in the same bucket stay apart, and reads
 * the files after deleting the manager.
 */
#include "userapi/QuarnMarketDataFlowManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

class QuarnMarketDataFlowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    // TMPDIR is used when set and non-empty, otherwise /tmp. mkdtemp rewrites the XXXXXX in place,
    // which is why it gets a writable buffer.
    std::string pattern = std::string(base != NULL && *base != '\0' ? base : "/tmp") + "/qbnc-mdflow-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    m_dir = buffer.data();
    m_prefix = m_dir + "/md-";
  }
  void TearDown() override {
    for (const std::string& file : m_files) unlink(file.c_str());
    // rmdir only succeeds on an empty directory, so every file the manager creates has to be
    // requested through File first.
    rmdir(m_dir.c_str());
  }
  // The name the manager is expected to use: prefix, eight lowercase hex digits and ".con", so
  // topic 58 maps to md-0000003a.con.
  std::string File(const char* hex) {
    m_files.push_back(m_prefix + hex + ".con");
    return m_files.back();
  }

  std::string m_dir;
  std::string m_prefix;
  std::vector<std::string> m_files;
};

TEST_F(QuarnMarketDataFlowManagerTest, RegistersOneCountingFileNamedAfterEachTopic) {
  std::string file1a2b = File("00001a2b");
  std::string fileTop = File("ffffffff");
  std::string file5 = File("00000005");
  std::string file58 = File("0000003a");
  {
    std::ofstream stored(fileTop, std::ios::binary);
    // The first two bytes, 0x42 0xFF, should load as comm phase 0x42FF. The last four, 0 0 0 9,
    // should load as count 9. Both are read big-endian.
    stored << Bytes({0x42, 0xFF, 0, 0, 0, 9});
  }

  CQuarnMarketDataFlowManager* manager = new CQuarnMarketDataFlowManager(m_prefix.c_str());
  EXPECT_EQ(manager->GetFlow(0x1A2B), nullptr);
  EXPECT_TRUE(manager->RegisterTopic(0x1A2B));
  EXPECT_EQ(ReadAll(file1a2b), Bytes({0, 0, 0, 0, 0, 0}));
  CFlow* flow = manager->GetFlow(0x1A2B);
  ASSERT_NE(flow, nullptr);
  // An empty append returns index 0 and raises the count to 1, which the file shows once the
  // manager is deleted.
  EXPECT_EQ(flow->Append(NULL, 0), 0);

  // A second registration keeps the flow and its count.
  EXPECT_FALSE(manager->RegisterTopic(0x1A2B));
  EXPECT_EQ(manager->GetFlow(0x1A2B), flow);
  EXPECT_EQ(flow->GetCount(), 1);

  // Stored values are loaded.
  EXPECT_TRUE(manager->RegisterTopic(0xFFFFFFFFu));
  EXPECT_EQ(manager->GetFlow(0xFFFFFFFFu)->GetCount(), 9);
  EXPECT_EQ(manager->GetFlow(0xFFFFFFFFu)->GetCommPhaseNo(), 0x42FF);

  // Ids sharing a bucket (5 and 58 modulo 53) stay apart.
  EXPECT_TRUE(manager->RegisterTopic(5));
  EXPECT_TRUE(manager->RegisterTopic(58));
  // 5 and 58 both leave remainder 5 when divided by 53, so they share a bucket.
  ASSERT_NE(manager->GetFlow(5), manager->GetFlow(58));
  manager->GetFlow(58)->Truncate(3);
  EXPECT_EQ(manager->GetFlow(5)->GetCount(), 0);
  EXPECT_EQ(manager->GetFlow(111), nullptr);

  // Deleting the manager closes the files, which keep their last bytes.
  delete manager;
  EXPECT_EQ(ReadAll(file1a2b), Bytes({0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ReadAll(file58), Bytes({0, 0, 0, 0, 0, 3}));
  EXPECT_EQ(ReadAll(file5), Bytes({0, 0, 0, 0, 0, 0}));
}

}  // namespace
