/*
 * Checks two readers of name=value files. CConfig loads every entry into items and reports bad
 * lines as messages to an installed sink. GetConfigString and GetConfigInt scan a file for one
 * name and stop fatally on any problem. Each fixture writes its files into a temporary directory,
 * and messages are compared either exactly or as regular expressions.
 */
#include "datastruct/CConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/CaptureLogger.h"
#include "support/Fatal.h"
#include "support/RecordingSink.h"
#include "support/TempDir.h"
#include "utility/Config.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

typedef std::vector<std::pair<std::string, std::string>> TItems;

// Returns the name and value pairs in file order, so whole expected lists can be compared.
TItems ItemsOf(CConfig& config) {
  TItems items;
  for (int i = 0; i < config.getItemCount(); i++) {
    items.emplace_back(config.getItem(i)->getName(), config.getItem(i)->getValue());
  }
  return items;
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Valid()); }
  std::string Write(const std::string& bytes, const std::string& name = "test.cfg") {
    std::string path = dir_.Path(name);
    WriteWholeFile(path, bytes);
    return path;
  }
  CTempDir dir_;
};

TEST_F(ConfigFileTest, ReadsEntriesAndReportsBadLines) {
  // A 99-character line is still read. A 150-character line counts as one error and gives no
  // entry.
  std::string line150 = "Long=" + std::string(145, 'v');
  std::string line99 = "Edge=" + std::string(94, 'v');
  struct {
    const char* what;
    std::string bytes;
    TItems items;
    int errors;
  } cases[] = {
      {"value with equals signs", "Key=a=b\n", {{"Key", "a=b"}}, 0},
      {"no equals sign", "Key\n", {{"Key", ""}}, 0},
      {"comments and empty lines", "#Key=1\n\r\n\n #Key=1\n", {{" #Key", "1"}}, 0},
      {"blanks belong to name and value", "a = b \n", {{"a ", " b "}}, 0},
      {"line ends stripped", "K=v\r\nL=w", {{"K", "v"}, {"L", "w"}}, 0},
      {"empty value", "K=\n", {{"K", ""}}, 0},
      {"no name", "=x\n=\nK=1\n", {{"K", "1"}}, 2},
      {"line of 99 characters", line99 + "\n", {{"Edge", std::string(94, 'v')}}, 0},
      // Not split into two bogus entries.
      {"line of 150 characters", line150 + "\nK=1\n", {{"K", "1"}}, 1},
      {"duplicates kept in order", "K=1\nK=2\n", {{"K", "1"}, {"K", "2"}}, 0},
      {"empty file", "", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CInstalledSink sink;
    std::string path = Write(c.bytes);
    CConfig config(path.c_str());
    EXPECT_EQ(ItemsOf(config), c.items);
    // Each bad line gives one event message naming the file.
    std::vector<TProbeMessage> errors(c.errors, Message("event", "EnvError 2 error in config file " + path));
    EXPECT_THAT(sink.Messages(), ElementsAreArray(errors));
  }
}

TEST_F(ConfigFileTest, MissingFileGivesAnEmptyConfiguration) {
  CInstalledSink sink;
  std::string path = dir_.Path("absent.cfg");
  CConfig config(path.c_str());
  EXPECT_EQ(config.getItemCount(), 0);
  EXPECT_STREQ(config.getConfig("K"), "");
  EXPECT_THAT(sink.Messages(), ElementsAre(Message("event", "EnvError 2 can not open config file " + path)));
}

TEST_F(ConfigFileTest, LookupByPositionWalksItemsOfOneName) {
  std::string path = Write("Key=1\nOther=x\nKey=2\n");
  CConfig config(path.c_str());
  EXPECT_STREQ(config.getConfig("Key"), "1");
  // Names are matched with case counted.
  EXPECT_STREQ(config.getConfig("key"), "");

  // Searching starts at position, and a match sets position one past it: from 0 it finds index 0
  // and sets 1, then index 2 and sets 3. A miss from inside the list sets 4, one past the count of
  // 3, and each later miss adds one.
  int position = 0;
  EXPECT_STREQ(config.getConfig("Key", &position), "1");
  EXPECT_EQ(position, 1);
  EXPECT_STREQ(config.getConfig("Key", &position), "2");
  EXPECT_EQ(position, 3);
  EXPECT_STREQ(config.getConfig("Key", &position), "");
  EXPECT_EQ(position, 4);
  EXPECT_STREQ(config.getConfig("Key", &position), "");
  EXPECT_EQ(position, 5);

  position = 1;
  EXPECT_STREQ(config.getConfig("Missing", &position), "");
  EXPECT_EQ(position, 4);
  position = -1;  // compared unsigned: past the end
  EXPECT_STREQ(config.getConfig("Key", &position), "");
  EXPECT_EQ(position, 0);
}

TEST_F(ConfigFileTest, OutputListsTheItems) {
  std::string path = Write("a=1\nb=2\n");
  CConfig config(path.c_str());
  CCaptureLogger logger;
  config.output(&logger, 0);
  EXPECT_EQ(logger.All(), "\nCConfig\n{\n\tCConfigItem:a=1\n\tCConfigItem:b=2\n}");
  EXPECT_TRUE(config.isA("CConfig"));
  EXPECT_TRUE(config.isA("CBaseObject"));
  EXPECT_FALSE(config.isA("CConfigItem"));
}

TEST(ConfigItem, CopiesIntoTheArenaAndSetsPointers) {
  char name[] = "n";
  // The name is copied, so changes to the caller's buffer do not show. A null value reads as
  // empty.
  CConfigItem item(name, nullptr);
  name[0] = 'x';
  EXPECT_STREQ(item.getName(), "n");
  EXPECT_STREQ(item.getValue(), "");
  char value[] = "v";
  item.setValue(value);
  // setValue stores the given pointer itself rather than a copy.
  EXPECT_EQ(item.getValue(), value);
  EXPECT_STREQ(item.getType(), "CConfigItem");
}

TEST_F(ConfigFileTest, DirectReaderFindsTheFirstEntry) {
  std::string path = Write("#c\nA=12abc\nB=abc\nA=99\nName=text\n");
  char buffer[5];
  // The 5-byte buffer holds "text" and its terminator. Lines starting with # are skipped, and the
  // first A is the one read.
  GetConfigString(path.c_str(), "Name", buffer, sizeof(buffer));
  EXPECT_STREQ(buffer, "text");
  EXPECT_EQ(GetConfigInt(path.c_str(), "A"), 12);
  // GetConfigInt takes the leading digits, 12 from "12abc", and gives 0 where there are none.
  EXPECT_EQ(GetConfigInt(path.c_str(), "B"), 0);
}

// The value is copied as strncpy copies it: whatever the buffer held
// behind a shorter value is zeroed, to the buffer's end and no further.
TEST_F(ConfigFileTest, DirectReaderZeroesTheBufferBehindTheValue) {
  std::string path = Write("Short=ab\nEmpty=\nBare\n");
  for (const char* name : {"Short", "Empty", "Bare"}) {
    SCOPED_TRACE(name);
    char buffer[12];
    memset(buffer, '#', sizeof(buffer));
    // Only 8 of the 12 bytes are passed, so the last 4 keep their marker.
    GetConfigString(path.c_str(), name, buffer, 8);
    std::string value = strcmp(name, "Short") == 0 ? "ab" : "";
    EXPECT_EQ(std::string(buffer, 8), value + std::string(8 - value.size(), '\0'));
    EXPECT_EQ(std::string(buffer + 8, 4), "####");
  }
}

TEST_F(ConfigFileTest, DirectReaderStopsOnEveryProblem) {
  // The line "=x" has no name and is the bad line.
  std::string good = Write("A=1\n=x\nB=2\n");
  char buffer[16];
  // A name before the bad line is found; one after it is not reached.
  GetConfigString(good.c_str(), "A", buffer, sizeof(buffer));
  EXPECT_STREQ(buffer, "1");
  EXPECT_FATAL(GetConfigString(good.c_str(), "B", buffer, sizeof(buffer)),
               "RuntimeError:error in config file:\\[.*\\]-\\[B\\] in line 39 of file utility/Config");

  std::string missing = dir_.Path("absent.cfg");
  EXPECT_FATAL(GetConfigString(missing.c_str(), "A", buffer, sizeof(buffer)),
               "RuntimeError:config file \\[.*absent.cfg\\] not found in line 18 of file utility/Config");
  std::string plain = Write("A=1\n", "plain.cfg");
  // The name is missing from a file that is otherwise good.
  EXPECT_FATAL(GetConfigString(plain.c_str(), "C", buffer, 2), "can not get this config:\\[.*\\]-\\[C\\] in line 60");

  // A line of 127 characters, "A=" plus 125, is read, while the 132-character line for B is an
  // error.
  std::string longLine = Write("A=" + std::string(125, 'v') + "\nB=" + std::string(130, 'v') + "\n", "long.cfg");
  char wide[200];
  GetConfigString(longLine.c_str(), "A", wide, sizeof(wide));
  EXPECT_EQ(std::string(wide), std::string(125, 'v'));
  EXPECT_FATAL(GetConfigString(longLine.c_str(), "B", wide, sizeof(wide)), "error in config file:");

  // A value cut to the buffer would be another value.
  std::string value = Write("A=12345\n", "value.cfg");
  // 5 bytes cannot hold "12345" and its terminator, but 6 bytes can.
  EXPECT_FATAL(GetConfigString(value.c_str(), "A", buffer, 5), "config value too long:");
  GetConfigString(value.c_str(), "A", buffer, 6);
  EXPECT_STREQ(buffer, "12345");

  // The message is bounded, whatever the length of the names in it.
  std::string longName(300, 'n');
  EXPECT_FATAL(GetConfigString(value.c_str(), longName.c_str(), buffer, 6),
               "RuntimeError:can not get this config:\\[.*\\.\\.\\. in line 60");
}

}  // namespace
