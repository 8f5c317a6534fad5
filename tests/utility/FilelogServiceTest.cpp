/*
 * Exercises CFilelogService, built by Create from a program's argument list and a log path. Each
 * message becomes a line made of a 15-character time stamp, the host, the program name and id, and
 * the process id. A message with a null name is a rotation request: the current log moves into a
 * subdirectory with the value as its name, beside the log, and a fresh log is opened. Names that
 * would leave that directory are refused, and a log that cannot be opened silently drops
 * everything.
 */
#include "utility/FilelogService.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/RecordingSink.h"
#include "support/TempDir.h"

namespace {

// Builds a null-terminated argv as main receives it; args is taken by value so its strings live
// through the call, and the returned pointer is null when CreateInstance refuses.
std::unique_ptr<CFilelogService> Create(const std::string& logPath, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return std::unique_ptr<CFilelogService>(
      CFilelogService::CreateInstance(static_cast<int>(args.size()), argv.data(), logPath.c_str()));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "Mmm dd hh:mm:ss"
bool IsTimeStamp(const std::string& text) {
  // In the shape, A is an upper-case letter, a a lower-case letter, 0 a digit, and any other
  // character must match exactly.
  const char* shape = "Aaa 00 00:00:00";
  if (text.size() != strlen(shape)) return false;
  for (size_t i = 0; i < text.size(); i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool fits = shape[i] == 'A' ? isupper(c) : shape[i] == 'a' ? islower(c) : shape[i] == '0' ? isdigit(c) : c == shape[i];
    if (!fits) return false;
  }
  return true;
}

class FilelogServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Valid());
    ASSERT_EQ(mkdir(dir_.Path("logs").c_str(), 0775), 0);
    log_ = dir_.Path("logs/app.log");
  }
  CTempDir dir_;
  std::string log_;
};

TEST_F(FilelogServiceTest, WritesTimeStampedLines) {
  // The directory and everything from the first dot are dropped from argv[0], giving "trader"; the
  // second argument becomes the id.
  auto service = Create(log_, {"/opt/bin/trader.exe", "12"});
  ASSERT_NE(service, nullptr);
  EXPECT_STREQ(service->GetProgramName(), "trader");
  EXPECT_EQ(service->GetProgramId(), 12);
  service->SendProbeMessage("Count", 7);
  // A fraction is scaled by 100 and printed with two decimals: 0.5 gives "50.00%".
  service->SendPercentageProbeMessage("Usage", 0.5);

  char host[101] = {};
  gethostname(host, sizeof(host) - 1);
  // Everything after the 15-character time stamp.
  std::string rest = std::string(" ") + host + " trader 12[" + std::to_string(getpid()) + "]: ";
  auto lines = Lines(ReadWholeFile(log_));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(IsTimeStamp(lines[0].substr(0, 15))) << lines[0];
  EXPECT_EQ(lines[0].substr(15), rest + "Count 7");
  EXPECT_TRUE(IsTimeStamp(lines[1].substr(0, 15))) << lines[1];
  EXPECT_EQ(lines[1].substr(15), rest + "Usage 50.00%");
}

// "7x" yields 7 from its leading digits and "x" yields 0, "a.b.c" is cut at its first dot, and a
// dot in a directory does not count because only the last path component is used.
TEST_F(FilelogServiceTest, ProgramNameAndIdFromTheArguments) {
  struct {
    std::vector<std::string> args;
    const char* name;
    int id;
  } cases[] = {{{"/opt/bin/trader.exe"}, "trader", 0},
               {{"plain", "7x"}, "plain", 7},
               {{"a.b.c", "x"}, "a", 0},
               {{"dir.d/prog"}, "prog", 0}};
  for (const auto& c : cases) {
    auto service = Create(log_, c.args);
    ASSERT_NE(service, nullptr);
    EXPECT_STREQ(service->GetProgramName(), c.name) << c.args[0];
    EXPECT_EQ(service->GetProgramId(), c.id) << c.args[0];
  }
  // An empty log path, or no arguments at all, yields no service.
  EXPECT_EQ(Create("", {"prog"}), nullptr);
  EXPECT_EQ(CFilelogService::CreateInstance(0, nullptr, nullptr), nullptr);
}

TEST_F(FilelogServiceTest, UnopenableLogDropsMessages) {
  // Its directory does not exist, so opening fails; the service is still made.
  auto service = Create(dir_.Path("missing/app.log"), {"prog"});
  ASSERT_NE(service, nullptr);
  EXPECT_FALSE(service->IsOpen());
  service->SendProbeMessage("Count", 1);
  service->SendProbeMessage(nullptr, "20160812");
  // Rotating an unopened log creates no directory either.
  EXPECT_FALSE(FileExists(dir_.Path("missing")));
}

TEST_F(FilelogServiceTest, RotationMovesTheLogIntoTheArchiveDirectory) {
  auto service = Create(log_, {"prog"});
  service->SendProbeMessage("Before", "1");
  service->SendProbeMessage(nullptr, "20160812");
  service->SendProbeMessage("After", "2");
  // The rotation moved the whole earlier log into logs/<name>/app.log, and later lines start a
  // fresh logs/app.log.
  EXPECT_NE(ReadWholeFile(dir_.Path("logs/20160812/app.log")).find("Before 1"), std::string::npos);
  std::string current = ReadWholeFile(log_);
  EXPECT_EQ(current.find("Before"), std::string::npos);
  EXPECT_NE(current.find("After 2"), std::string::npos);

  // Into an archive that exists already.
  service->SendProbeMessage(nullptr, "20160812");
  // Moving into an archive directory that already exists works as well.
  EXPECT_NE(ReadWholeFile(dir_.Path("logs/20160812/app.log")).find("After 2"), std::string::npos);
}

TEST_F(FilelogServiceTest, RotationOfALogWithoutDirectory) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  // Working from the temporary directory makes the bare name "app.log" resolve inside it.
  ASSERT_EQ(chdir(dir_.Prefix().c_str()), 0);
  {
    auto service = Create("app.log", {"prog"});
    service->SendProbeMessage("Line", "1");
    // An empty name would make the archive "/app.log".
    service->SendProbeMessage(nullptr, "");
    service->SendProbeMessage(nullptr, "20160812");
  }
  // Restored before the checks, so a failing expectation does not leave the process in the
  // temporary directory.
  EXPECT_EQ(chdir(previous), 0);
  EXPECT_NE(ReadWholeFile(dir_.Path("20160812/app.log")).find("Line 1"), std::string::npos);
  // The fresh log was reopened after the rotation.
  EXPECT_TRUE(FileExists(dir_.Path("app.log")));
}

// The rotation name comes from an event text; it must stay a name within
// the log's own directory.
TEST_F(FilelogServiceTest, RotationNamesThatLeaveTheDirectoryAreRefused) {
  auto service = Create(log_, {"prog"});
  // A name of exactly kArchivePathSize characters is already too long.
  std::string tooLong(CFilelogService::kArchivePathSize, 'n');
  for (const std::string& name : {std::string("../up"), std::string(".."), std::string("a/b"), std::string("/abs"),
                                  std::string("a\\b"), std::string(""), tooLong}) {
    service->SendProbeMessage("Line", name.c_str());
    service->SendProbeMessage(nullptr, name.c_str());
  }
  EXPECT_TRUE(service->IsOpen());
  // Each name was logged as one line and none rotated, so all seven lines remain in the one log.
  EXPECT_EQ(Lines(ReadWholeFile(log_)).size(), 7u);
  EXPECT_FALSE(FileExists(dir_.Path("up")));
  EXPECT_FALSE(FileExists(dir_.Path("app.log")));
  EXPECT_FALSE(FileExists(dir_.Path("logs/a")));
}

// A level-7 event reaches the file log as a rotation request.
TEST_F(FilelogServiceTest, EventOfLevelSevenRotates) {
  auto service = Create(log_, {"prog"});
  CInstalledSink restore;
  // Events of every level now reach this service through the process-wide probe logger.
  CMonitorIndex::setProbeLogger(service.get());
  stdEventMonitor.report(2, "EnvError", "x");
  stdEventMonitor.report(7, "", "%s", "day1");
  stdEventMonitor.report(7, "", "%s", "../day2");
  // Cleared before the service is destroyed, so the event monitor holds no pointer to a freed
  // object.
  CMonitorIndex::setProbeLogger(nullptr);
  // The level-2 event was written as "event EnvError 2 x" and then archived by the first rotation;
  // the second rotation's name climbs out of the directory and is refused.
  EXPECT_NE(ReadWholeFile(dir_.Path("logs/day1/app.log")).find("event EnvError 2 x"), std::string::npos);
  EXPECT_FALSE(FileExists(dir_.Path("day2")));
}

}  // namespace
