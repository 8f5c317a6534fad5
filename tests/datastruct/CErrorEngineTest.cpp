/*
 * Exercises the error engine: a fresh engine holds id 0 with a fixed text, a reported id stays
 * until getLastError reads it, table registration ends at the first row with id zero, and a
 * duplicate registration or an unknown reported id stops with a DesignError.
 */
#include "datastruct/CErrorEngine.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Fatal.h"

namespace {

TEST(ErrorEngine, RemembersTheLastErrorUntilItIsRead) {
  CErrorEngine engine;
  int id = -1;
  char* text = nullptr;
  engine.getLastErrorWithoutClear(&id, &text);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(std::string(text), "ZVK:\xD5\xFD\xC8\xB7");

  char five[] = "five";
  engine.registerErrorType(5, five);
  engine.reportError(5);
  engine.getLastErrorWithoutClear(&id, nullptr);
  EXPECT_EQ(id, 5);
  // getLastError gives what the peek gave, then clears to id 0 with a text unlike a fresh
  // engine's.
  engine.getLastError(&id, &text);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(text, five);
  engine.getLastError(&id, &text);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(std::string(text), "\xD5\xFD\xC8\xB7");
  // Both out pointers may be null.
  engine.getLastError(nullptr, nullptr);
}

TEST(ErrorEngine, TableStopsAtTheRowWithIdZero) {
  CErrorEngine engine;
  char one[] = "one", two[] = "two", never[] = "never";
  TErrorType table[] = {{1, one}, {2, two}, {0, nullptr}, {3, never}};
  engine.registerErrorType(table);
  EXPECT_EQ(engine.getErrorMsg(1), one);
  EXPECT_EQ(engine.getErrorMsg(2), two);
  EXPECT_EQ(engine.getErrorMsg(3), nullptr);
  EXPECT_EQ(engine.getErrorMsg(0), nullptr);
}

TEST(ErrorEngine, DuplicateAndUnknownIdsAreFatal) {
  CErrorEngine engine;
  char text[] = "t";
  engine.registerErrorType(7, text);
  EXPECT_FATAL(engine.registerErrorType(7, text),
               "DesignError:duplicate errorID definition:7 in line 28 of file datastruct/CErrorEngine");
  EXPECT_FATAL(engine.reportError(8), "DesignError:undefined error id 8 in line 54 of file datastruct/CErrorEngine");
}

}  // namespace
