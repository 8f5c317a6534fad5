/*
 * Checks the error helpers by how they end the process and what they print. Each fatal call prints
 * one line to standard output and raises SIGABRT, while an error thrown as a pointer and caught by
 * RunCatchingErrors at the top of a thread prints a three-line report and exits with
 * kThreadErrorExitStatus. The death statements first point standard output at standard error so
 * the regexes can see the text. The plain tests cover what an error object copies and when
 * checkType throws.
 */
#include "utility/Error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "utility/BaseObject.h"

namespace {

// The fatal texts go to standard output; death tests match standard error.
void StdoutToStderr() {
  // Flushing first sends pending buffered text to the old standard output instead of letting it
  // land in the death test's captured stream.
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

TEST(FatalStopDeathTest, DesignErrorPrintsItsLineAndAborts) {
  EXPECT_EXIT((StdoutToStderr(), FatalDesignError("Invalid thing", 23, "event/Mutex")),
              testing::KilledBySignal(SIGABRT), "^DesignError:Invalid thing in line 23 of file event/Mutex\n$");
}

TEST(FatalStopDeathTest, RuntimeErrorPrintsItsLineAndAborts) {
  EXPECT_EXIT((StdoutToStderr(), FatalRuntimeError("Insufficient buffer", 7, "datastruct/CachedFlow")),
              testing::KilledBySignal(SIGABRT),
              "^RuntimeError:Insufficient buffer in line 7 of file datastruct/CachedFlow\n$");
}

TEST(FatalStopDeathTest, LockErrorReportsTheCallFirst) {
  // The comma expression sets errno before the call; the expected output has the call name, a
  // colon and some non-empty text on a line of its own, before the DesignError line.
  EXPECT_EXIT((StdoutToStderr(), errno = EDEADLK, FatalLockError("pthread_spin_lock", 45, "event/Mutex")),
              testing::KilledBySignal(SIGABRT),
              "^pthread_spin_lock: [^\n]+\nDesignError:pthread_spin_lock in line 45 of file event/Mutex\n$");
}

// Errors that reach the top of a thread end the process with a failure
// status, never with 0.
TEST(ThreadTopDeathTest, DesignErrorFromAThreadExitsWithFailure) {
  auto run = [] {
    StdoutToStderr();
    // The constructor takes message, file, line, unlike FatalDesignError's message, line, file;
    // the report is lowercase and split over three lines.
    std::thread t([] { RunCatchingErrors([] { throw new CDesignError("x", "f", 3); }); });
    t.join();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(kThreadErrorExitStatus), "^design error:\nx\nin file f, line 3\n$");
  // Keeps the constant itself nonzero, so a thread's failure cannot pass for a normal exit.
  EXPECT_NE(kThreadErrorExitStatus, 0);
}

TEST(ThreadTopDeathTest, RuntimeErrorFromAThreadExitsWithFailure) {
  auto run = [] {
    StdoutToStderr();
    std::thread t([] { RunCatchingErrors([] { throw new CRuntimeError("no room", "datastruct/Flow", 99); }); });
    t.join();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(kThreadErrorExitStatus),
              "^runtime error:\nno room\nin file datastruct/Flow, line 99\n$");
}

TEST(ErrorObject, KeepsACopyOfTheMessageAndTheFilePointer) {
  char message[] = "changing";
  static const char kFile[] = "utility/Thing";
  CDesignError error(message, kFile, 12);
  // The copy already made keeps "changing"; the file, in contrast, is compared by pointer, so the
  // object keeps the caller's string and it must outlive the error.
  message[0] = 'X';
  EXPECT_STREQ(error.GetMsg(), "changing");
  EXPECT_EQ(error.GetFile(), kFile);
  EXPECT_EQ(error.GetLineNo(), 12);
}

// Overrides only output, so isA and getType are CBaseObject's.
class CPlainObject : public CBaseObject {
 public:
  void output(CLogger*, int) override {}
};

class CDerivedObject : public CPlainObject {
 public:
  // Falls back to the base isA so that "CBaseObject" still matches a derived object.
  bool isA(const char* name) override { return strcmp(name, "CDerivedObject") == 0 || CPlainObject::isA(name); }
  const char* getType() override { return "CDerivedObject"; }
};

TEST(BaseObject, CheckTypeAcceptsOwnAndBaseNamesAndThrowsOtherwise) {
  CDerivedObject object;
  EXPECT_NO_THROW(object.checkType("CBaseObject", "f", 1));
  EXPECT_NO_THROW(object.checkType("CDerivedObject", "f", 1));
  EXPECT_STREQ(object.getType(), "CDerivedObject");
  CPlainObject plain;
  // Whole names are compared: neither a prefix nor an extension of "CBaseObject" matches.
  EXPECT_FALSE(plain.isA("CBaseObjec"));
  EXPECT_FALSE(plain.isA("CBaseObjectX"));
  try {
    plain.checkType("CDerivedObject", "utility/Test", 42);
    FAIL() << "checkType did not throw";
  } catch (CDesignError* e) {
    EXPECT_STREQ(e->GetMsg(), "Invalid Object");
    EXPECT_STREQ(e->GetFile(), "utility/Test");
    EXPECT_EQ(e->GetLineNo(), 42);
    // The error was thrown as a heap pointer, so the catcher owns it and frees it.
    delete e;
  }
}

}  // namespace
