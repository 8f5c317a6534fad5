#include "utility/Logger.h"

#include <gtest/gtest.h>

#include "support/CaptureLogger.h"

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

TEST(Logger, SwitchesStartOn) {
  for (bool flag : {UseProcessLog, UseNetExceptionLog, UseNetCompressLog, UseNetPackageLog, UseNetIOLog,
                    UseNetConnectLog, UseNetStatusLog, UseBizExceptionLog, UseBizOperationLog, UseBizStatusLog}) {
    EXPECT_TRUE(flag);
  }
}

}  // namespace
