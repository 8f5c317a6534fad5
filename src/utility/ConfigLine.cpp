#include "utility/ConfigLine.h"

TConfigLineKind ReadConfigLine(FILE* file, size_t maxLength, std::string* name, std::string* value) {
  std::string line;
  int c = getc(file);
  if (c == EOF) return CONFIG_LINE_END;
  for (; c != EOF && c != '\n'; c = getc(file)) {
    if (line.size() < maxLength + 1) line.push_back(static_cast<char>(c));
  }
  // Everything from the first line-end character (or a stray NUL) on is
  // not part of the entry.
  size_t end = line.find_first_of(std::string("\r\n\0", 3));
  if (end != std::string::npos) line.resize(end);
  if (line.size() > maxLength) return CONFIG_LINE_BAD;
  if (line.empty() || line[0] == '#') return CONFIG_LINE_SKIPPED;
  size_t equals = line.find('=');
  if (equals == 0) return CONFIG_LINE_BAD;
  if (equals == std::string::npos) {
    *name = line;
    value->clear();
  } else {
    *name = line.substr(0, equals);
    *value = line.substr(equals + 1);
  }
  return CONFIG_LINE_ENTRY;
}
