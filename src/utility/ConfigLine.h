// The line format shared by the configuration readers: name=value lines,
// "#" comments, lines of bounded length.
#ifndef QBNC_UTILITY_CONFIGLINE_H
#define QBNC_UTILITY_CONFIGLINE_H

#include <cstdio>
#include <string>

enum TConfigLineKind {
  CONFIG_LINE_END,      // no more lines
  CONFIG_LINE_SKIPPED,  // empty or a comment
  CONFIG_LINE_ENTRY,    // name and value set
  CONFIG_LINE_BAD,      // no name, or longer than the limit
};

// Reads the next line of at most maxLength characters before its line end
// ("\r", "\n"). A longer line is consumed whole and reported bad rather
// than split into entries of its pieces. The name is the text before the
// first '=' (blanks belong to it), the value the rest up to the line end;
// a line without '=' has an empty value.
TConfigLineKind ReadConfigLine(FILE* file, size_t maxLength, std::string* name, std::string* value);

#endif
