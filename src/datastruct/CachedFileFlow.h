// A cached flow whose under flow is a file flow of its own: every append
// is written through to the files at once, and the newest objects, up to
// the cache limit, are kept in memory.
#ifndef QBNC_DATASTRUCT_CACHEDFILEFLOW_H
#define QBNC_DATASTRUCT_CACHEDFILEFLOW_H

#include "datastruct/CachedFlow.h"

class CFileFlow;

class CCachedFileFlow : public CCachedFlow {
 public:
  CCachedFileFlow(const char* name, const char* path, bool reuse, int cacheLimit, int largestObject);
  CCachedFileFlow(int id, const char* path, bool reuse, int cacheLimit, int largestObject);
  // The file flow goes with the cached flow, which owns its under flow.
  ~CCachedFileFlow() override;

  // Only its own file flow may be attached (again, which reloads the
  // cache); any other flow is fatal.
  int AttachUnderFlow(CFlow* flow) override;
  int AttachUnderFlowNoLock(CFlow* flow) override;
  // The files decide: when they keep their phase (no backup could be
  // made), so does the cache, which is reloaded from them either way.
  void SetCommPhaseNo(unsigned short phase) override;

  CFileFlow* GetFileFlow() const { return m_pFileFlow; }

 private:
  CFileFlow* m_pFileFlow;  // owned through the cached flow
};

#endif
