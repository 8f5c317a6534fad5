// Splitting one line of separated text into tokens, and reading a header
// line and a content line into a name -> value table that can fill a field
// record through its description.
#ifndef QBNC_DATASTRUCT_CSVPARSER_H
#define QBNC_DATASTRUCT_CSVPARSER_H

#include <cstring>
#include <map>
#include <vector>

class CFieldDescribe;

class CCSVParser {
 public:
  enum { TOKEN_MAX = 8192 };

  CCSVParser();
  explicit CCSVParser(const char* line);
  virtual ~CCSVParser() {}

  void Parse(const char* line);
  void SetSeparator(char separator) { m_chSeparator = separator; }
  void NextChar();
  void MakeWord(const char* stopSet);
  // The next token (valid until the next call), or NULL with status 2
  // (unclosed quote) or 3 (text after a closing quote).
  const char* GetNextToken();

  // 0 more tokens follow, 1 last token of the line, 2 and 3 errors.
  int m_nStatus;

 private:
  static bool IsLineEnd(char c) { return c == '\0' || c == '\r' || c == '\n'; }

  const char* m_pLine;
  int m_nPos;
  char m_chCurrent;
  char m_chNext;
  char m_chSeparator;
  int m_nTokenLength;
  char m_szToken[TOKEN_MAX + 1];
};

struct TCSVField {
  const char* name;
  const char* content;
};

class CCSVRecord {
 public:
  enum { STORE_SIZE = 4096 };

  CCSVRecord();
  virtual ~CCSVRecord() {}
  CCSVRecord(const CCSVRecord&) = delete;
  CCSVRecord& operator=(const CCSVRecord&) = delete;

  void SetSeparator(char separator) { m_chSeparator = separator; }

  // False only when the line's names or values do not fit the 4096-byte
  // store; the record then holds no names (or no values) rather than a cut
  // line.
  bool AnalysisFieldName(const char* headerLine);
  bool AnalysisFieldContent(const char* contentLine);
  bool Analysis(const char* headerLine, const char* contentLine);

  // A copy in the store, or NULL when it does not fit.
  const char* AppendNameToken(const char* token);
  const char* AppendContentToken(const char* token);

  const char* GetFieldAsString(const char* name);
  int GetFieldAsInt(const char* name);
  long long GetFieldAsInt64(const char* name);
  double GetFieldAsDouble(const char* name);

  // Writes every member of the description from the same-named field; false
  // at the first member without a value.
  bool TransToStruct(CFieldDescribe* description, char* structure);

  int GetFieldCount() const { return static_cast<int>(m_fields.size()); }

 private:
  struct LessText {
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
  };
  static const char* Append(char* store, int& used, const char* token);

  std::vector<TCSVField> m_fields;
  std::map<const char*, const char*, LessText> m_table;
  char m_names[STORE_SIZE];
  int m_nNameLength;
  char m_contents[STORE_SIZE];
  int m_nContentLength;
  char m_chSeparator;
};

#endif
