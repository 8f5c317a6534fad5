// Fatal stops and the error objects that library threads catch at their top.
#ifndef QBNC_UTILITY_ERROR_H
#define QBNC_UTILITY_ERROR_H

// Prints "DesignError:<message> in line <line> of file <path>" on standard
// output, flushes it and aborts the process. Never returns.
[[noreturn]] void FatalDesignError(const char* message, int line, const char* path);
// The same with "RuntimeError:".
[[noreturn]] void FatalRuntimeError(const char* message, int line, const char* path);
// A failed lock primitive: reports the call the way perror does on standard
// error, then stops as FatalDesignError with the call's name as message.
[[noreturn]] void FatalLockError(const char* call, int line, const char* path);

// Raised by pointer (throw new CDesignError(...)) and caught at thread tops.
class CDesignError {
 public:
  CDesignError(const char* message, const char* file, int line);
  ~CDesignError();
  CDesignError(const CDesignError&) = delete;
  CDesignError& operator=(const CDesignError&) = delete;

  const char* GetMsg() const { return m_pMsg; }
  const char* GetFile() const { return m_pFile; }
  int GetLineNo() const { return m_nLineNo; }

 private:
  char* m_pMsg;         // owned copy
  const char* m_pFile;  // not copied: callers pass literals
  int m_nLineNo;
};

class CRuntimeError {
 public:
  CRuntimeError(const char* message, const char* file, int line);
  ~CRuntimeError();
  CRuntimeError(const CRuntimeError&) = delete;
  CRuntimeError& operator=(const CRuntimeError&) = delete;

  const char* GetMsg() const { return m_pMsg; }
  const char* GetFile() const { return m_pFile; }
  int GetLineNo() const { return m_nLineNo; }

 private:
  char* m_pMsg;
  const char* m_pFile;
  int m_nLineNo;
};

// Exit status of a process ended by an error caught at the top of a thread.
// It is a failure: reporting success there would hide the error.
constexpr int kThreadErrorExitStatus = 1;

// What the top of every library thread does with an error object that
// reached it: print the report line and end the process with a failure
// status through the normal exit path. The object is freed first.
[[noreturn]] void ExitOnThreadError(CDesignError* error);
[[noreturn]] void ExitOnThreadError(CRuntimeError* error);

// Runs body() and hands any error object that leaves it to ExitOnThreadError.
template <class Body>
void RunCatchingErrors(Body&& body) {
  try {
    body();
  } catch (CDesignError* e) {
    ExitOnThreadError(e);
  } catch (CRuntimeError* e) {
    ExitOnThreadError(e);
  }
}

#endif
