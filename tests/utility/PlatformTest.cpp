/*
 * Checks mfopen and convertPath in a fresh temporary directory per test. Backslashes and dollar
 * signs become slashes, and a path longer than kMaxPathLength is refused with ENAMETOOLONG rather
 * than truncated.
 */
#include "utility/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

class PathTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so afterwards the array holds the directory's name.
    char pattern[] = "/tmp/qbnc-path-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Removes the directory together with everything the test made in it; the command's result is
  // ignored.
  void TearDown() override { (void)system(("rm -rf " + dir_).c_str()); }
  std::string dir_;
};

TEST_F(PathTest, SeparatorsAndDollarsBecomeSlashes) {
  ASSERT_EQ(mkdir((dir_ + "/a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir_ + "/a/b").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir_ + "/a/b/c").c_str(), 0700), 0);
  // This converts to a/b/c/d, which is why the three directories are made first.
  std::string path = dir_ + "/a\\b$c/d";
  FILE* f = mfopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(access((dir_ + "/a/b/c/d").c_str(), F_OK), 0);

  char converted[kMaxPathLength + 1];
  EXPECT_TRUE(convertPath(converted, "x\\y$z/w"));
  EXPECT_STREQ(converted, "x/y/z/w");
}

// A path that does not fit is refused, not cut into the name of another file.
TEST_F(PathTest, PathLongerThanTheLimitIsRefused) {
  std::string base = dir_ + "/";
  // Padded to exactly kMaxPathLength characters; the assertion below shows that this is 200.
  std::string fits = base + std::string(kMaxPathLength - base.size(), 'f');
  // 250 characters, 50 past the limit.
  std::string tooLong = base + std::string(250 - base.size(), 'g');
  ASSERT_EQ(fits.size(), 200u);

  char converted[kMaxPathLength + 1];
  EXPECT_TRUE(convertPath(converted, fits.c_str()));
  EXPECT_EQ(std::string(converted), fits);

  errno = 0;
  EXPECT_FALSE(convertPath(converted, (fits + "g").c_str()));
  // On refusal the output buffer is left as an empty string.
  EXPECT_STREQ(converted, "");
  EXPECT_EQ(mfopen(tooLong.c_str(), "w"), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
  // The first 200 characters of the long path must not exist, so nothing was opened under a
  // truncated name.
  EXPECT_NE(access(tooLong.substr(0, kMaxPathLength).c_str(), F_OK), 0) << "a cut path was created";

  FILE* f = mfopen(fits.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

}  // namespace
