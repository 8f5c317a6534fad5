// Fatal stops print on standard output; a death test reads standard error.
#ifndef QBNC_TESTS_SUPPORT_FATAL_H
#define QBNC_TESTS_SUPPORT_FATAL_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#define EXPECT_FATAL(statement, regex) \
  EXPECT_DEATH(                        \
      {                                \
        fflush(stdout);                \
        dup2(STDERR_FILENO, STDOUT_FILENO); \
        statement;                     \
      },                               \
      regex)

#endif
