// A table of error ids and their texts that remembers the last error
// reported.
#ifndef QBNC_DATASTRUCT_CERRORENGINE_H
#define QBNC_DATASTRUCT_CERRORENGINE_H

#include <map>

// A table row; a table ends with a row whose id is 0.
struct TErrorType {
  int id;
  char* text;
};

class CErrorEngine {
 public:
  CErrorEngine();
  // Texts are the callers' and are not freed.
  virtual ~CErrorEngine();
  CErrorEngine(const CErrorEngine&) = delete;
  CErrorEngine& operator=(const CErrorEngine&) = delete;

  // Stores through the pointers that are not NULL, then resets the last
  // error to 0 and the word for correct.
  virtual void getLastError(int* id, char** text);
  virtual void getLastErrorWithoutClear(int* id, char** text);

  // A duplicate id is fatal. The text is kept by pointer.
  void registerErrorType(int id, char* text);
  void registerErrorType(TErrorType* table);
  // An id that is not registered is fatal.
  void reportError(int id);
  // NULL for an id that is not registered.
  char* getErrorMsg(int id);

 private:
  std::map<int, char*> m_errors;
  int m_lastErrorId;
  char* m_lastErrorText;
};

#endif
