/*
 * Rewrites a path so that '\\', '/' and '$' all become '/', and opens files by the rewritten path.
 * Paths over kMaxPathLength characters are refused.
 */
#include "utility/platform.h"

#include <cerrno>
#include <cstring>

bool convertPath(char* destination, const char* path) {
  // Counting stops at kMaxPathLength + 1, which is enough to tell that a path is too long without
  // reading the rest of it.
  size_t length = strnlen(path, kMaxPathLength + 1);
  if (length > static_cast<size_t>(kMaxPathLength)) {
    destination[0] = '\0';
    fprintf(stderr, "path refused: longer than %d characters\n", kMaxPathLength);
    errno = ENAMETOOLONG;
    return false;
  }
  for (size_t i = 0; i < length; i++) {
    char c = path[i];
    destination[i] = (c == '\\' || c == '/' || c == '$') ? '/' : c;
  }
  destination[length] = '\0';
  return true;
}

FILE* mfopen(const char* path, const char* mode) {
  char converted[kMaxPathLength + 1];
  if (!convertPath(converted, path)) return nullptr;
  return fopen(converted, mode);
}

// checkSystem always returns true.
bool checkSystem() { return true; }
