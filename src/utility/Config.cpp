/*
 * Finds one setting by reading the file line by line through ReadConfigLine, and stops the process
 * on any problem through ConfigFatal, which puts file and name into a bounded message.
 * GetConfigInt reads through a 128-byte buffer, so its values hold at most 127 characters.
 */
#include "utility/Config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "utility/ConfigLine.h"
#include "utility/Error.h"
#include "utility/platform.h"

namespace {

const size_t kMaxLineLength = 127;
const int kMessageSize = 112;

[[noreturn]] void ConfigFatal(const char* format, const char* fileName, const char* name, int line) {
  char message[kMessageSize];
  int n = snprintf(message, sizeof(message), format, fileName, name);
  // A long file name cuts the message; the mark shows it was cut.
  if (n >= kMessageSize) memcpy(message + kMessageSize - 4, "...", 4);
  FatalRuntimeError(message, line, "utility/Config");
}

}  // namespace

void GetConfigString(const char* fileName, const char* name, char* buffer, int bufferLength) {
  FILE* file = mfopen(fileName, "r");
  // The empty name fills the second %s, which this format needs.
  if (file == nullptr) ConfigFatal("config file [%s] not found%s", fileName, "", 18);
  std::string entryName;
  std::string value;
  for (;;) {
    TConfigLineKind kind = ReadConfigLine(file, kMaxLineLength, &entryName, &value);
    if (kind == CONFIG_LINE_END) break;
    if (kind == CONFIG_LINE_BAD) {
      fclose(file);
      ConfigFatal("error in config file:[%s]-[%s]", fileName, name, 39);
    }
    // Comments, blank lines and other names are passed over; the first matching entry wins.
    if (kind != CONFIG_LINE_ENTRY || entryName != name) continue;
    fclose(file);
    // A value cut to the buffer would be another value.
    if (bufferLength <= 0 || value.size() >= static_cast<size_t>(bufferLength)) {
      ConfigFatal("config value too long:[%s]-[%s]", fileName, name, 55);
    }
    // As strncpy: the rest of the buffer is zeroed.
    memcpy(buffer, value.data(), value.size());
    memset(buffer + value.size(), 0, static_cast<size_t>(bufferLength) - value.size());
    return;
  }
  fclose(file);
  ConfigFatal("can not get this config:[%s]-[%s]", fileName, name, 60);
}

int GetConfigInt(const char* fileName, const char* name) {
  char buffer[128];
  GetConfigString(fileName, name, buffer, sizeof(buffer));
  // Leading blanks and a sign are taken, and reading stops at the first non-digit.
  return static_cast<int>(strtol(buffer, nullptr, 10));
}
