#include "userapi/QuarnQbncUserDialogFlow.h"

#include "event/Mutex.h"

CQuarnQbncUserDialogFlow::CQuarnQbncUserDialogFlow()
    : CCachedFlow(false, kMaxPending, kBlockSize), m_nCount(0), m_nRead(0) {}

CQuarnQbncUserDialogFlow::~CQuarnQbncUserDialogFlow() {}

int CQuarnQbncUserDialogFlow::Append(void* object, int length) {
  CLockGuard<CCachedFlow> guard(*this);
  if (m_nCount.load() - m_nRead >= kMaxPending) return -1;
  int id = AppendNoLock(object, length);
  m_nCount.store(GetCountNoLock());
  return id;
}

int CQuarnQbncUserDialogFlow::Get(int id, void* buffer, int length) {
  CLockGuard<CCachedFlow> guard(*this);
  int result = GetNoLock(id, buffer, length);
  m_nCount.store(GetCountNoLock());
  // Only a package actually read leaves memory; a failed read must not
  // drop the next one unsent.
  if (result >= 0 && PopFrontNoLock()) m_nRead++;
  return result;
}

int CQuarnQbncUserDialogFlow::GetCount() { return m_nCount.load(); }

bool CQuarnQbncUserDialogFlow::Truncate(int count) {
  // The base flow takes its lock itself.
  CCachedFlow::Truncate(count);
  CLockGuard<CCachedFlow> guard(*this);
  m_nCount.store(GetCountNoLock());
  return true;
}

int CQuarnQbncUserDialogFlow::GetPendingCount() {
  CLockGuard<CCachedFlow> guard(*this);
  return m_nCount.load() - m_nRead;
}
