#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "userapi/QuarnUserFlow.h"

namespace {

// The login request reads the count on an application thread while the
// reactor thread counts packages: it sees a count as it stands, never a
// torn or falling one.
TEST(QuarnUserFlowThreadedTest, CountReadWhileAnotherThreadAppends) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != NULL && *base != '\0' ? base : "/tmp") + "/qbnc-flowmt-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  ASSERT_NE(mkdtemp(buffer.data()), nullptr);
  std::string prefix = std::string(buffer.data()) + "/";

  const int kPackages = 2000;
  {
    CQuarnUserFlow flow;
    flow.OpenFile("Public", prefix.c_str(), true);
    std::atomic<bool> done(false);
    bool monotonic = true;
    std::thread reader([&] {
      int last = 0;
      while (!done.load()) {
        int count = flow.GetCount();
        if (count < last || count > kPackages) monotonic = false;
        last = count;
      }
    });
    for (int i = 0; i < kPackages; i++) flow.Append(NULL, 0);
    done.store(true);
    reader.join();
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(flow.GetCount(), kPackages);
  }
  unlink((prefix + "Public.con").c_str());
  rmdir(buffer.data());
}

}  // namespace
