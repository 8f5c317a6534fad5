/*
 * Each constructor creates its file flow and attaches it, which loads the cache from the files.
 * The sync flag makes every append write through to the files.
 */
#include "datastruct/CachedFileFlow.h"

#include "datastruct/FileFlow.h"
#include "utility/Error.h"

CCachedFileFlow::CCachedFileFlow(const char* name, const char* path, bool reuse, int cacheLimit, int largestObject)
    : CCachedFlow(true, cacheLimit, largestObject), m_pFileFlow(new CFileFlow(name, path, reuse)) {
  AttachUnderFlow(m_pFileFlow);
}

CCachedFileFlow::CCachedFileFlow(int id, const char* path, bool reuse, int cacheLimit, int largestObject)
    : CCachedFlow(true, cacheLimit, largestObject), m_pFileFlow(new CFileFlow(id, path, reuse)) {
  AttachUnderFlow(m_pFileFlow);
}

CCachedFileFlow::~CCachedFileFlow() {}

int CCachedFileFlow::AttachUnderFlow(CFlow* flow) {
  if (flow != m_pFileFlow) FatalDesignError("CCachedFileFlow can't attach under flow", 38, "datastruct/CachedFileFlow");
  return CCachedFlow::AttachUnderFlow(flow);
}

int CCachedFileFlow::AttachUnderFlowNoLock(CFlow* flow) {
  if (flow != m_pFileFlow) FatalDesignError("CCachedFileFlow can't attach under flow", 38, "datastruct/CachedFileFlow");
  return CCachedFlow::AttachUnderFlowNoLock(flow);
}

void CCachedFileFlow::SetCommPhaseNo(unsigned short phase) {
  Lock();
  m_pFileFlow->SetCommPhaseNo(phase);
  // The base call skips this class's check. With the lock held, it reloads the cache and takes the
  // file flow's phase, whatever that flow decided.
  CCachedFlow::AttachUnderFlowNoLock(m_pFileFlow);
  UnLock();
}
