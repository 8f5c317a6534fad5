/*
 * Splits a line into tokens with one character of lookahead, and pairs a header line with a
 * content line. CCSVParser reads quoted or plain tokens into its own buffer and uses m_nStatus to
 * say whether more tokens follow. CCSVRecord copies the names and then the values into two fixed
 * stores. It keeps them in order in m_fields and by text in m_table, and converts values on
 * request in the C locale. AnalysisFieldName must run before AnalysisFieldContent, and each
 * content line voids the value pointers given out for the line before.
 */
#include "datastruct/CSVParser.h"

#include <locale.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "datastruct/FieldDescribe.h"
#include "utility/Logger.h"

namespace {

// Numbers in CSV files are written with a decimal point whatever locale the
// application has set.
locale_t CLocale() {
  // Built on the first call and kept for the whole process, so every conversion reuses one locale.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// With no end pointer, trailing text is ignored, and text without digits gives 0.
long ToLong(const char* text) { return strtol_l(text, nullptr, 10, CLocale()); }
long long ToLongLong(const char* text) { return strtoll_l(text, nullptr, 10, CLocale()); }
double ToDouble(const char* text) { return strtod_l(text, nullptr, CLocale()); }

}  // namespace

// The status is 1 before any Parse, so a loop that runs while the status is 0 reads nothing.
CCSVParser::CCSVParser()
    : m_nStatus(1), m_pLine(nullptr), m_nPos(0), m_chCurrent(0), m_chNext(0), m_chSeparator(','),
      m_nTokenLength(0) {
  m_szToken[0] = '\0';
}

CCSVParser::CCSVParser(const char* line) : CCSVParser() { Parse(line); }

void CCSVParser::Parse(const char* line) {
  m_pLine = line;
  m_nPos = 0;
  // A null line still gives one empty token with status 1: the current character stays 0, MakeWord
  // copies nothing, and GetNextToken sees the end.
  m_nStatus = 0;
  m_chCurrent = m_chNext = 0;
  if (line != nullptr) NextChar();
}

void CCSVParser::NextChar() {
  // A carriage return or newline ends the line like the terminator does, and the position does not
  // move past it, so further calls keep giving 0.
  if (m_pLine == nullptr || IsLineEnd(m_pLine[m_nPos])) {
    m_chCurrent = m_chNext = 0;
    return;
  }
  m_chCurrent = m_pLine[m_nPos++];
  char next = m_pLine[m_nPos];
  // The lookahead lets MakeWord tell a doubled quote from a closing one.
  m_chNext = IsLineEnd(next) ? 0 : next;
}

void CCSVParser::MakeWord(const char* stopSet) {
  m_nTokenLength = 0;
  // At most TOKEN_MAX bytes are copied. Any rest stays unread, and GetNextToken then finds neither
  // the separator nor the end and sets status 3.
  while (m_chCurrent != 0 && m_nTokenLength < TOKEN_MAX) {
    // A stop character ends the word, except that in a quoted token two quotes in a row become
    // one: the first is skipped and the second copied, so "a""b" yields a"b.
    if (strchr(stopSet, m_chCurrent) != nullptr) {
      if (m_chCurrent == '"' && m_chNext == '"') {
        NextChar();
      } else {
        break;
      }
    }
    m_szToken[m_nTokenLength++] = m_chCurrent;
    NextChar();
  }
  m_szToken[m_nTokenLength] = '\0';
}

// Example with separator ',' on a,,b: "a" with status 0, then "" with status 0, then "b" with
// status 1.
const char* CCSVParser::GetNextToken() {
  if (m_chCurrent == '"') {
    NextChar();
    // Inside quotes only a quote stops the word, so separators are kept as text.
    MakeWord("\"");
    if (m_chCurrent != '"') {
      m_nStatus = 2;
      return nullptr;
    }
    NextChar();
  } else {
    // Plain tokens stop only at the separator; quotes inside them are copied as they are.
    char stop[2] = {m_chSeparator, '\0'};
    MakeWord(stop);
  }
  if (m_chCurrent == 0) {
    m_nStatus = 1;
    return m_szToken;
  }
  if (m_chCurrent == m_chSeparator) {
    NextChar();
    m_nStatus = 0;
    return m_szToken;
  }
  // Something after the closing quote, as in "a"b, is neither the separator nor the end.
  m_nStatus = 3;
  return nullptr;
}

CCSVRecord::CCSVRecord() : m_nNameLength(0), m_nContentLength(0), m_chSeparator(',') {}

const char* CCSVRecord::Append(char* store, int& used, const char* token) {
  size_t length = strlen(token) + 1;
  // The length counts the terminator. With 4090 bytes used, a 6-character token needs 7 bytes and
  // is refused without writing anything.
  if (length > static_cast<size_t>(STORE_SIZE - used)) return nullptr;
  char* copy = store + used;
  memcpy(copy, token, length);
  used += static_cast<int>(length);
  return copy;
}

const char* CCSVRecord::AppendNameToken(const char* token) { return Append(m_names, m_nNameLength, token); }

const char* CCSVRecord::AppendContentToken(const char* token) {
  return Append(m_contents, m_nContentLength, token);
}

// The loop runs while tokens say more follow. A malformed token ends it with the names read so
// far, and the method still returns true.
bool CCSVRecord::AnalysisFieldName(const char* headerLine) {
  m_nNameLength = 0;
  m_fields.clear();
  // The table's keys point into the name store being reset.
  m_table.clear();
  m_nContentLength = 0;
  CCSVParser parser;
  parser.SetSeparator(m_chSeparator);
  parser.Parse(headerLine);
  while (parser.m_nStatus == 0) {
    const char* token = parser.GetNextToken();
    if (token == nullptr) break;
    const char* name = AppendNameToken(token);
    if (name == nullptr) {
      // A cut header would pair the values with the wrong names.
      m_fields.clear();
      m_nNameLength = 0;
      if (UseBizExceptionLog) CLogger::GetInstance()->output(7, "CSV header longer than %d bytes\n", STORE_SIZE);
      return false;
    }
    // The value stays null until a content line fills it.
    m_fields.push_back(TCSVField{name, nullptr});
  }
  return true;
}

bool CCSVRecord::AnalysisFieldContent(const char* contentLine) {
  m_nContentLength = 0;
  // Values of an earlier line pointed into the store just emptied.
  for (TCSVField& field : m_fields) field.content = nullptr;
  for (auto& entry : m_table) entry.second = nullptr;
  if (m_fields.empty()) return true;
  CCSVParser parser;
  parser.SetSeparator(m_chSeparator);
  parser.Parse(contentLine);
  // Values go to fields by position. Extra tokens are never read, and fields past the end of a
  // short line keep a null value.
  for (TCSVField& field : m_fields) {
    const char* token = parser.GetNextToken();
    if (token == nullptr) break;
    const char* content = AppendContentToken(token);
    if (content == nullptr) {
      for (TCSVField& f : m_fields) f.content = nullptr;
      for (auto& entry : m_table) entry.second = nullptr;
      m_nContentLength = 0;
      if (UseBizExceptionLog) CLogger::GetInstance()->output(7, "CSV line longer than %d bytes\n", STORE_SIZE);
      return false;
    }
    field.content = content;
    // The map compares texts, so when two columns share a name, the name gives the later column's
    // value.
    m_table[field.name] = content;
  }
  return true;
}

bool CCSVRecord::Analysis(const char* headerLine, const char* contentLine) {
  if (!AnalysisFieldName(headerLine)) return false;
  return AnalysisFieldContent(contentLine);
}

// Any text equal to a name finds it, not only the stored pointer.
const char* CCSVRecord::GetFieldAsString(const char* name) {
  auto it = m_table.find(name);
  return it == m_table.end() ? nullptr : it->second;
}

int CCSVRecord::GetFieldAsInt(const char* name) {
  const char* content = GetFieldAsString(name);
  return content == nullptr ? 0 : static_cast<int>(ToLong(content));
}

long long CCSVRecord::GetFieldAsInt64(const char* name) {
  const char* content = GetFieldAsString(name);
  return content == nullptr ? 0 : ToLongLong(content);
}

double CCSVRecord::GetFieldAsDouble(const char* name) {
  const char* content = GetFieldAsString(name);
  // DBL_MAX tells a missing or empty value apart from a real 0.
  if (content == nullptr || content[0] == '\0') return DBL_MAX;
  return ToDouble(content);
}

// Writes bytes at each member's offset with memcpy, so the target needs no alignment. When false
// is returned, members written before the missing field stay written, and types not listed are
// left untouched.
bool CCSVRecord::TransToStruct(CFieldDescribe* description, char* structure) {
  for (int i = 0; i < description->MemberCount; i++) {
    const TMemberDesc& member = description->Members[i];
    const char* content = GetFieldAsString(member.szName);
    if (content == nullptr) {
      if (UseBizExceptionLog) CLogger::GetInstance()->output(7, "Can't find field[%s]\n", member.szName);
      return false;
    }
    char* target = structure + member.nStructOffset;
    switch (member.nType) {
      // A one-byte member takes the first character, which is the terminator for an empty value.
      case FT_CHAR_ARRAY:
        if (member.nSize == 1) {
          *target = content[0];
        } else if (member.nSize > 1) {
          memset(target, 0, member.nSize);
          // At most nSize - 1 bytes are copied, so the last byte stays a terminator.
          memcpy(target, content, strnlen(content, member.nSize - 1));
          // Trailing spaces and zeros become terminators. With nSize 6 and "ab  ", bytes 5 down to
          // 2 are cleared and the loop stops at 'b', leaving "ab".
          for (int k = member.nSize - 1; k >= 0 && (target[k] == ' ' || target[k] == '\0'); k--) target[k] = '\0';
        }
        break;
      case FT_SHORT: {
        short value = static_cast<short>(ToLong(content));
        memcpy(target, &value, sizeof value);
        break;
      }
      case FT_INT: {
        int value = static_cast<int>(ToLong(content));
        memcpy(target, &value, sizeof value);
        break;
      }
      case FT_INT64: {
        long long value = ToLongLong(content);
        memcpy(target, &value, sizeof value);
        break;
      }
      case FT_FLOAT: {
        // An empty value is stored as infinity here, and as DBL_MAX for a double below.
        float value = content[0] == '\0' ? INFINITY : static_cast<float>(ToDouble(content));
        memcpy(target, &value, sizeof value);
        break;
      }
      case FT_DOUBLE: {
        double value = content[0] == '\0' ? DBL_MAX : ToDouble(content);
        memcpy(target, &value, sizeof value);
        break;
      }
      default:
        break;
    }
  }
  return true;
}
