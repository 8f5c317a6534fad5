// A request flow of one session: an in-memory queue of finished request
// packages that the session's publisher sends from the API reactor thread.
// Each package is dropped as soon as the publisher has read it, and at most
// kMaxPending packages wait unsent. Its operations hold the base flow's
// lock once and do the base flow's work without it, so that a request and
// its publishing each take one lock of the flow.
#ifndef QBNC_USERAPI_QUARNQBNCUSERDIALOGFLOW_H
#define QBNC_USERAPI_QUARNQBNCUSERDIALOGFLOW_H

#include "datastruct/CachedFlow.h"

class CQuarnQbncUserDialogFlow : public CCachedFlow {
 public:
  static constexpr int kMaxPending = 10000;
  static constexpr int kBlockSize = 10000;

  CQuarnQbncUserDialogFlow();
  ~CQuarnQbncUserDialogFlow() override;

  // The new package's number, or -1 with kMaxPending packages unsent.
  int Append(void* object, int length) override;
  // Reads the package and drops it from memory.
  int Get(int id, void* buffer, int length) override;
  // The number of packages appended; no lock, so it may lag an append.
  int GetCount() override;
  bool Truncate(int count) override;
  // Packages appended and not yet read.
  int GetPendingCount();

 private:
  std::atomic<int> m_nCount;
  int m_nRead;  // packages read, under the base flow's lock
};

#endif
