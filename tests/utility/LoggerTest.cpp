#include "utility/Logger.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <string>

#include "support/CaptureLogger.h"
#include "support/Deadline.h"
#include "support/StdoutRedirect.h"

namespace {

TEST(Logger, WritesTheTextUnchangedToStdout) {
  testing::internal::CaptureStdout();
  CLogger::GetInstance()->output(7, "a%db\n", 5);
  CLogger::GetInstance()->output(0, "x%s", "y");
  CLogger::GetInstance()->output("lvl7=%d\n", 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a5b\nxylvl7=7\n");
}

TEST(Logger, IndentingOutputMakesSeparateWrites) {
  CCaptureLogger logger;
  logger.output(2, 7, "x=%d", 1);
  EXPECT_EQ(logger.writes, (std::vector<std::string>{"\n", "\t", "\t", "x=1"}));
  EXPECT_EQ(logger.levels, (std::vector<int>{7, 7, 7, 7}));

  logger.writes.clear();
  logger.output(-1, 3, "y");
  EXPECT_EQ(logger.writes, (std::vector<std::string>{"\n", "y"}));
}

TEST(Logger, PlainOutputGoesThroughLevelSeven) {
  CCaptureLogger logger;
  logger.output("n=%d", 9);
  ASSERT_EQ(logger.writes.size(), 1u);
  EXPECT_EQ(logger.writes[0], "n=9");
  EXPECT_EQ(logger.levels[0], 7);
}

// A deferring thread's lines wait in the stream until it flushes them, in
// the order written; a terminal gets each line at once all the same.
TEST(Logger, DeferredLinesReachAFileAtTheFlushAndATerminalAtOnce) {
  // A line-buffered stream writes at every line end whatever we do.
  if (__flbf(stdout) != 0) GTEST_SKIP() << "standard output is line-buffered";
  int file = AnonymousFile();
  ASSERT_GE(file, 0);
  {
    CStdoutTo redirect(file);
    CStdLogger::DeferFlushes(true);
    CLogger::GetInstance()->output(7, "%s", "one\n");
    CLogger::GetInstance()->output(7, "%s", "two\n");
    EXPECT_EQ(FileContents(file), "");
    CStdLogger::FlushDeferred();
    EXPECT_EQ(FileContents(file), "one\ntwo\n");
    CLogger::GetInstance()->output(7, "%s", "three\n");
    CStdLogger::DeferFlushes(false);
    EXPECT_EQ(FileContents(file), "one\ntwo\nthree\n");
    CLogger::GetInstance()->output(7, "%s", "four\n");
    EXPECT_EQ(FileContents(file), "one\ntwo\nthree\nfour\n");
  }
  close(file);

  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    CStdoutTo redirect(slave);
    CStdLogger::DeferFlushes(true);
    CLogger::GetInstance()->output(7, "%s", "seen\n");
    pollfd readable{master, POLLIN, 0};
    EXPECT_EQ(poll(&readable, 1, kWaitMs), 1);
    CStdLogger::DeferFlushes(false);
  }
  char buffer[16] = {0};
  EXPECT_GT(read(master, buffer, sizeof(buffer) - 1), 0);
  EXPECT_EQ(std::string(buffer).substr(0, 4), "seen");
  close(slave);
  close(master);
}

TEST(Logger, SwitchesStartOn) {
  for (bool flag : {UseProcessLog, UseNetExceptionLog, UseNetCompressLog, UseNetPackageLog, UseNetIOLog,
                    UseNetConnectLog, UseNetStatusLog, UseBizExceptionLog, UseBizOperationLog, UseBizStatusLog}) {
    EXPECT_TRUE(flag);
  }
}

}  // namespace
