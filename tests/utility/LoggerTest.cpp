#include "utility/Logger.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// A reactor's lines go out once they have waited the delay by its clock,
// counted from the first pass end that found them: one write serves the
// passes in between. The clock may wrap.
TEST(Logger, DeferredLinesGoOutOnceTheyHaveWaitedTheDelay) {
  if (__flbf(stdout) != 0) GTEST_SKIP() << "standard output is line-buffered";
  ASSERT_EQ(CStdLogger::kDeferMs, 1u);
  int file = AnonymousFile();
  ASSERT_GE(file, 0);
  std::vector<std::string> seen;
  {
    CStdoutTo redirect(file);
    CStdLogger::DeferFlushes(true);
    CStdLogger::FlushDeferredAfter(500);  // nothing pending: nothing dated
    CLogger::GetInstance()->output(7, "%s", "one\n");
    CStdLogger::FlushDeferredAfter(1000);
    seen.push_back(FileContents(file));
    CLogger::GetInstance()->output(7, "%s", "two\n");
    CStdLogger::FlushDeferredAfter(1000);
    seen.push_back(FileContents(file));
    CStdLogger::FlushDeferredAfter(1001);
    seen.push_back(FileContents(file));
    // Dated afresh after a flush, and across the clock's wrap.
    CLogger::GetInstance()->output(7, "%s", "three\n");
    CStdLogger::FlushDeferredAfter(1002);
    seen.push_back(FileContents(file));
    CStdLogger::FlushDeferred();
    CLogger::GetInstance()->output(7, "%s", "four\n");
    CStdLogger::FlushDeferredAfter(0xFFFFFFFFu);
    seen.push_back(FileContents(file));
    CStdLogger::FlushDeferredAfter(0);
    seen.push_back(FileContents(file));
    CStdLogger::DeferFlushes(false);
  }
  close(file);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "", "one\ntwo\n", "one\ntwo\n", "one\ntwo\nthree\n",
                                            "one\ntwo\nthree\nfour\n"}));
}

// An application may make standard output line-buffered once output has
// begun: a deferring thread's plain lines then go out at each line end, as
// every other writer's do.
TEST(Logger, PlainLinesFollowABufferingModeSetAfterOutputBegan) {
  bool wasLineBuffered = __flbf(stdout) != 0;
  int file = AnonymousFile();
  ASSERT_GE(file, 0);
  std::string afterLine;
  {
    CStdoutTo redirect(file);
    CStdLogger::DeferFlushes(true);
    setvbuf(stdout, nullptr, _IOFBF, 0);
    CLogger::GetInstance()->output(7, "%s", "begun\n");
    CStdLogger::FlushDeferred();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    CLogger::GetInstance()->output(7, "%s", "line buffered\n");
    afterLine = FileContents(file);
    CStdLogger::DeferFlushes(false);
    setvbuf(stdout, nullptr, wasLineBuffered ? _IOLBF : _IOFBF, 0);
  }
  close(file);
  EXPECT_EQ(afterLine, "begun\nline buffered\n");
}

TEST(Logger, SwitchesStartOn) {
  for (bool flag : {UseProcessLog, UseNetExceptionLog, UseNetCompressLog, UseNetPackageLog, UseNetIOLog,
                    UseNetConnectLog, UseNetStatusLog, UseBizExceptionLog, UseBizOperationLog, UseBizStatusLog}) {
    EXPECT_TRUE(flag);
  }
}

}  // namespace
