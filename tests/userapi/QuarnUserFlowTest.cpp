/*
 * Tests the counting files of the user flows. Each flow name maps to prefix plus name plus ".con",
 * a six-byte file holding a big-endian 16-bit phase and then a big-endian signed 32-bit count. The
 * file is rewritten after each change. OpenFile either loads the stored values or starts at zero
 * and writes zeros at once. A new phase restarts the count. Failures while opening end the
 * process, while later write failures are reported once on standard error. Each test runs in a
 * fresh temporary directory.
 */
#include "userapi/QuarnUserFlow.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "datastruct/Date.h"

namespace {

// Values above 127 become the chars of the same byte, so 0xFF stands for the raw byte FF.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// The image of phase 0 and count 0.
const std::string kZeros = Bytes({0, 0, 0, 0, 0, 0});

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A fresh directory per test, removed with everything in it.
class QuarnUserFlowTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern. TMPDIR is used when it is set and not empty.
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != NULL && *base != '\0' ? base : "/tmp") + "/qbnc-flow-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    m_dir = buffer.data();
    // The trailing slash matters: OpenFile adds no separator of its own.
    m_prefix = m_dir + "/";
  }
  void TearDown() override {
    // unlink removes a symlink itself, never the device it points to.
    for (const std::string& name : Entries()) unlink((m_dir + "/" + name).c_str());
    rmdir(m_dir.c_str());
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* dir = opendir(m_dir.c_str());
    if (dir == NULL) return names;
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
  }

  std::string File(const std::string& name) const { return m_prefix + name + ".con"; }

  // OpenFile's failures end the process, so tests that expect them use EXPECT_DEATH instead of
  // this helper.
  std::unique_ptr<CQuarnUserFlow> Open(const char* name, bool readStored) {
    std::unique_ptr<CQuarnUserFlow> flow(new CQuarnUserFlow());
    flow->OpenFile(name, m_prefix.c_str(), readStored);
    return flow;
  }

  std::string m_dir;
  std::string m_prefix;
};

TEST_F(QuarnUserFlowTest, FreshDirectoryCreatesEveryFileWithPhaseAndCountZero) {
  struct Case {
    const char* name;
    bool readStored;
  } cases[] = {{"DialogRsp", false}, {"QueryRsp", false}, {"TradingDay", true}, {"Private", true}, {"Public", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CQuarnUserFlow> flow = Open(c.name, c.readStored);
    EXPECT_EQ(flow->GetCount(), 0);
    EXPECT_EQ(flow->GetCommPhaseNo(), 0);
    EXPECT_EQ(ReadAll(File(c.name)), kZeros);
    EXPECT_EQ(flow->GetFileName(), File(c.name));
  }
}

TEST_F(QuarnUserFlowTest, CountsAreWrittenBigEndianAfterEveryChange) {
  std::unique_ptr<CQuarnUserFlow> flow = Open("Private", true);
  int* live = flow->GetCountPtr();
  EXPECT_EQ(flow->Append(NULL, 0), 0);
  // Append returns the index before it counts up. The data pointer and the length play no part in
  // the count.
  EXPECT_EQ(flow->Append(NULL, 123), 1);
  EXPECT_EQ(flow->Append(NULL, 0), 2);
  EXPECT_EQ(*live, 3);
  EXPECT_EQ(ReadAll(File("Private")), Bytes({0, 0, 0, 0, 0, 3}));

  // Truncate moves the count either way.
  EXPECT_TRUE(flow->Truncate(41));
  EXPECT_EQ(flow->Append(NULL, 0), 41);
  EXPECT_EQ(flow->GetCount(), 42);
  EXPECT_EQ(ReadAll(File("Private")), Bytes({0, 0, 0, 0, 0, 42}));

  // 0x01020304 comes out as 1 2 3 4, showing the byte order. The phase bytes stay 0 0.
  EXPECT_TRUE(flow->Truncate(0x01020304));
  EXPECT_EQ(ReadAll(File("Private")), Bytes({0, 0, 1, 2, 3, 4}));
  EXPECT_TRUE(flow->Truncate(5));
  EXPECT_EQ(ReadAll(File("Private")), Bytes({0, 0, 0, 0, 0, 5}));

  // The count is signed 32-bit two's complement in the file.
  EXPECT_TRUE(flow->Truncate(-2));
  EXPECT_EQ(ReadAll(File("Private")), Bytes({0, 0, 0xFF, 0xFF, 0xFF, 0xFE}));
  // At the top the count wraps instead of overflowing.
  EXPECT_TRUE(flow->Truncate(0x7FFFFFFF));
  // Append returns the old top value, and the stored count is then 0x80000000.
  EXPECT_EQ(flow->Append(NULL, 0), 0x7FFFFFFF);
  EXPECT_EQ(ReadAll(File("Private")), Bytes({0, 0, 0x80, 0, 0, 0}));
}

TEST_F(QuarnUserFlowTest, NewTradingDayRestartsTheCountAndTheSameDayKeepsIt) {
  // 2026-12-15 is day 17151 (0x42FF) counting 1980-01-01 as day 1.
  const unsigned short day = static_cast<unsigned short>(CDate::DateToLong("20261215"));
  ASSERT_EQ(day, 0x42FF);
  std::unique_ptr<CQuarnUserFlow> flow = Open("Public", true);
  flow->Append(NULL, 0);
  flow->Append(NULL, 0);

  flow->SetCommPhaseNo(day);
  EXPECT_EQ(flow->GetCommPhaseNo(), day);
  EXPECT_EQ(flow->GetCount(), 0);
  EXPECT_EQ(ReadAll(File("Public")), Bytes({0x42, 0xFF, 0, 0, 0, 0}));

  flow->Append(NULL, 0);
  // The same phase again leaves the count of 1 alone.
  flow->SetCommPhaseNo(day);
  EXPECT_EQ(flow->GetCount(), 1);
  EXPECT_EQ(ReadAll(File("Public")), Bytes({0x42, 0xFF, 0, 0, 0, 1}));

  // The phase keeps all 16 bits in the file.
  flow->SetCommPhaseNo(0xABCD);
  EXPECT_EQ(ReadAll(File("Public")), Bytes({0xAB, 0xCD, 0, 0, 0, 0}));
}

TEST_F(QuarnUserFlowTest, ReopeningContinuesStoredCountsButRestartsResponseCounts) {
  for (const char* name : {"DialogRsp", "TradingDay", "Private"}) {
    // Each flow is destroyed at the end of its iteration, so the files are left at phase 0x42FF
    // and count 7.
    std::unique_ptr<CQuarnUserFlow> flow = Open(name, true);
    flow->SetCommPhaseNo(0x42FF);
    flow->Truncate(7);
  }
  for (const char* name : {"DialogRsp", "TradingDay", "Private"}) {
    EXPECT_EQ(ReadAll(File(name)), Bytes({0x42, 0xFF, 0, 0, 0, 7})) << name;
  }

  // Response counts are opened without reading: a new object starts at 0.
  std::unique_ptr<CQuarnUserFlow> dialog = Open("DialogRsp", false);
  EXPECT_EQ(dialog->GetCount(), 0);
  EXPECT_EQ(dialog->GetCommPhaseNo(), 0);
  EXPECT_EQ(ReadAll(File("DialogRsp")), kZeros);

  // Stored counts are loaded as they stand; nothing is written on opening.
  std::unique_ptr<CQuarnUserFlow> tradingDay = Open("TradingDay", true);
  EXPECT_EQ(tradingDay->GetCommPhaseNo(), 0x42FF);
  EXPECT_EQ(tradingDay->GetCount(), 7);
  std::unique_ptr<CQuarnUserFlow> priv = Open("Private", true);
  EXPECT_EQ(priv->GetCount(), 7);
  // The loaded count continues: the next index is 7 and the file then holds 8.
  EXPECT_EQ(priv->Append(NULL, 0), 7);
  EXPECT_EQ(ReadAll(File("Private")), Bytes({0x42, 0xFF, 0, 0, 0, 8}));
  // A login on the stored day keeps the count; another day restarts it.
  priv->SetCommPhaseNo(0x42FF);
  EXPECT_EQ(priv->GetCount(), 8);
  priv->SetCommPhaseNo(0x4300);
  EXPECT_EQ(ReadAll(File("Private")), Bytes({0x43, 0x00, 0, 0, 0, 0}));
}

TEST_F(QuarnUserFlowTest, FileShorterThanSixBytesStartsAfreshAndLongerKeepsItsTail) {
  for (int length = 0; length < 6; length++) {
    SCOPED_TRACE(length);
    // Each truncated image, from 0 to 5 bytes long, is too short to load and is replaced by six
    // zeros.
    WriteAll(File("Private"), Bytes({0x42, 0xFF, 0, 0, 0, 9}).substr(0, length));
    std::unique_ptr<CQuarnUserFlow> flow = Open("Private", true);
    EXPECT_EQ(flow->GetCount(), 0);
    EXPECT_EQ(flow->GetCommPhaseNo(), 0);
    EXPECT_EQ(ReadAll(File("Private")), kZeros);
  }

  WriteAll(File("Public"), Bytes({0x42, 0xFF, 0, 0, 1, 0, 'a', 'b', 'c'}));
  std::unique_ptr<CQuarnUserFlow> flow = Open("Public", true);
  // Only the first six bytes are read: 0x00000100 gives 256. The rewrite changes only those bytes
  // and leaves "abc" behind them.
  EXPECT_EQ(flow->GetCount(), 256);
  flow->Append(NULL, 0);
  EXPECT_EQ(ReadAll(File("Public")), Bytes({0x42, 0xFF, 0, 0, 1, 1, 'a', 'b', 'c'}));
}

// A count with its top bit set was never written by a flow: the file is
// named as corrupt and the series starts over in its stored phase, so the
// next login asks for everything again instead of resuming from nonsense.
TEST_F(QuarnUserFlowTest, NegativeStoredCountIsReportedAndStartsTheSeriesAgain) {
  for (unsigned top : {0xFFu, 0x80u}) {
    SCOPED_TRACE(top);
    // With top byte 0xFF the count reads as -5, and with 0x80 it is a large negative. Both are
    // refused, and only the phase survives.
    WriteAll(File("Private"), Bytes({0x42, 0xFF, static_cast<int>(top), 0xFF, 0xFF, 0xFB}));
    ::testing::internal::CaptureStderr();
    std::unique_ptr<CQuarnUserFlow> flow = Open("Private", true);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("counting file " + File("Private") + " is corrupt"), std::string::npos) << errors;
    EXPECT_EQ(flow->GetCount(), 0);
    EXPECT_EQ(flow->GetCommPhaseNo(), 0x42FF);
    EXPECT_EQ(ReadAll(File("Private")), Bytes({0x42, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(flow->Append(NULL, 0), 0);
  }
  // The largest count there can be is taken as it stands, without a word.
  WriteAll(File("Public"), Bytes({0, 1, 0x7F, 0xFF, 0xFF, 0xFF}));
  ::testing::internal::CaptureStderr();
  std::unique_ptr<CQuarnUserFlow> flow = Open("Public", true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(flow->GetCount(), 0x7FFFFFFF);
}

TEST_F(QuarnUserFlowTest, PrefixIsUsedUnchanged) {
  // No separator is added: the files become siblings named after the prefix.
  CQuarnUserFlow flow;
  flow.OpenFile("Private", (m_dir + "/flow").c_str(), true);
  flow.Append(NULL, 0);
  EXPECT_EQ(ReadAll(m_dir + "/flowPrivate.con"), Bytes({0, 0, 0, 0, 0, 1}));
}

TEST_F(QuarnUserFlowTest, PathOfTwoHundredCharactersIsTheLongestAccepted) {
  const std::string suffix = "DialogRsp.con";
  ASSERT_LT(m_prefix.size() + suffix.size(), 200u);
  // Both names fit one directory entry, so only the length rule decides.
  std::string fits = m_prefix + std::string(200 - m_prefix.size() - suffix.size(), 'a');
  std::string tooLong = fits + "b";
  ASSERT_LT(200 - m_prefix.size(), 255u);

  CQuarnUserFlow flow;
  flow.OpenFile("DialogRsp", fits.c_str(), false);
  EXPECT_EQ(ReadAll(fits + suffix), kZeros);
  EXPECT_EQ(std::string(flow.GetFileName()).size(), 200u);

  // stdout is flushed so that buffered output is not written twice by the child, then joined to
  // stderr so that messages printed on either stream are matched.
  EXPECT_DEATH(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        CQuarnUserFlow other;
        other.OpenFile("DialogRsp", tooLong.c_str(), false);
      },
      "counting file DialogRsp.con refused: its path is longer than 200 characters\n"
      "RuntimeError:can not open CFlow file in line 258 of file userapi/QuarnQbncUserApiImplBase\n");
  // Nothing was created under a cut name: the only file is the one that fits.
  EXPECT_EQ(Entries(), std::vector<std::string>{fits.substr(m_prefix.size()) + suffix});
}

TEST_F(QuarnUserFlowTest, VeryLongPrefixIsRefusedWithoutOverrun) {
  std::string prefix = m_prefix + std::string(5000, 'p');
  EXPECT_DEATH(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        CQuarnUserFlow flow;
        flow.OpenFile("Private", prefix.c_str(), true);
      },
      "refused.*\nRuntimeError:can not open CFlow file in line 258");
  // The refusal happens before any file is created.
  EXPECT_TRUE(Entries().empty());
}

TEST_F(QuarnUserFlowTest, MissingDirectoryEndsTheProcess) {
  std::string prefix = m_dir + "/no-such-dir/";
  EXPECT_DEATH(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        CQuarnUserFlow flow;
        flow.OpenFile("DialogRsp", prefix.c_str(), false);
      },
      "open of counting file .*no-such-dir/DialogRsp.con failed: No such file or directory\n"
      "RuntimeError:can not open CFlow file in line 258 of file userapi/QuarnQbncUserApiImplBase\n");
}

TEST_F(QuarnUserFlowTest, GetIsNotSupported) {
  std::unique_ptr<CQuarnUserFlow> flow = Open("QueryRsp", false);
  char buffer[16];
  EXPECT_DEATH(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        flow->Get(0, buffer, sizeof buffer);
      },
      "RuntimeError:Can't use this function - CQuarnUserFlow::Get\n in line 211 of file "
      "userapi/QuarnQbncUserApiImplBase\n");
}

// The counting file is a link to /dev/full: it opens and reads (zeros), but
// every write that reaches it fails with ENOSPC.
TEST_F(QuarnUserFlowTest, FailedWritesAreReportedOnStandardError) {
  // The test depends on the platform having /dev/full and is skipped otherwise.
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", File("Private").c_str()), 0);
  std::unique_ptr<CQuarnUserFlow> flow = Open("Private", true);
  ASSERT_EQ(flow->GetCount(), 0);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(flow->Append(NULL, 0), 0);
  EXPECT_EQ(flow->Append(NULL, 0), 1);
  EXPECT_FALSE(flow->Truncate(5));
  // The new phase restarts the count, which is why it reads 0 below instead of the 5 set by
  // Truncate.
  flow->SetCommPhaseNo(0x42FF);
  std::string errors = ::testing::internal::GetCapturedStderr();
  // Memory keeps the new values.
  EXPECT_EQ(flow->GetCount(), 0);
  EXPECT_EQ(flow->GetCommPhaseNo(), 0x42FF);
  // One line for the run of failures, not one per package.
  EXPECT_EQ(errors, "write of counting file " + File("Private") + " failed: No space left on device\n");
}

TEST_F(QuarnUserFlowTest, FailedInitialWriteEndsTheProcess) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", File("DialogRsp").c_str()), 0);
  EXPECT_DEATH(
      {
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Open("DialogRsp", false);
      },
      "write of counting file .*DialogRsp.con failed: No space left on device\n"
      "RuntimeError:can not init CFlow file in line 275 of file userapi/QuarnQbncUserApiImplBase\n");
}

}  // namespace
