// Small platform helpers: path conversion and file opening.
#ifndef QBNC_UTILITY_PLATFORM_H
#define QBNC_UTILITY_PLATFORM_H

#include <cstdio>

// Longest path, in characters, that the helpers accept.
constexpr int kMaxPathLength = 200;

// Copies path into destination (kMaxPathLength + 1 bytes) with every '\\',
// '/' and '$' turned into '/'. A longer path is refused rather than cut,
// since a cut path names another file: destination is then left empty, a
// line goes to standard error and the result is false.
bool convertPath(char* destination, const char* path);

// fopen of the converted path; NULL when the path is refused or fopen fails.
FILE* mfopen(const char* path, const char* mode);

bool checkSystem();

#endif
