// A flow that keeps only its count and phase, in a six-byte file
// "<path><name>.con": the phase (2 bytes) and the count (4 bytes), both
// big-endian. Objects are not kept.
#ifndef QBNC_DATASTRUCT_COUNTERFLOW_H
#define QBNC_DATASTRUCT_COUNTERFLOW_H

#include <cstdio>

#include "datastruct/Flow.h"

class CCounterFlow : public CFlow {
 public:
  // With reuse a whole six-byte file gives the phase and count; otherwise
  // (or for a shorter file) phase 0 and count 0 are written. A name or
  // path too long for a file name is fatal, as is a file that cannot be
  // opened or initialised.
  CCounterFlow(const char* name, const char* path, bool reuse);
  CCounterFlow(int id, const char* path, bool reuse);
  ~CCounterFlow() override;
  CCounterFlow(const CCounterFlow&) = delete;
  CCounterFlow& operator=(const CCounterFlow&) = delete;

  int GetCount() override { return m_nCount; }
  unsigned short GetCommPhaseNo() override { return m_nCommPhaseNo; }
  // Objects are not kept: fatal.
  int Get(int id, void* buffer, int length) override;
  // The count goes up by one and the file is rewritten; -1, with the
  // count unchanged and a line on standard error, when the write fails.
  int Append(void* object, int length) override;
  bool Truncate(int count) override;
  void SetCommPhaseNo(unsigned short phase) override;
  int* GetCountPtr() override { return &m_nCount; }

  void SetCount(int count);
  // Rewrites the file; false when a write fails.
  bool WriteFile();
  void CloseFile();

 private:
  void Open(const char* name, const char* path, bool reuse);
  // WriteFile with a line on standard error when it fails.
  bool WriteOrReport();

  FILE* m_fpFile;
  int m_nCount;
  unsigned short m_nCommPhaseNo;
};

#endif
