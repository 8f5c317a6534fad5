#include "userapi/QuarnQbncUserDialogFlow.h"

CQuarnQbncUserDialogFlow::CQuarnQbncUserDialogFlow()
    : CCachedFlow(false, kMaxPending, kBlockSize), m_nCount(0), m_nRead(0) {}

CQuarnQbncUserDialogFlow::~CQuarnQbncUserDialogFlow() {}

int CQuarnQbncUserDialogFlow::Append(void* object, int length) {
  CLockGuard<CMutex> guard(m_lock);
  if (m_nCount.load() - m_nRead >= kMaxPending) return -1;
  int id = CCachedFlow::Append(object, length);
  m_nCount.store(CCachedFlow::GetCount());
  return id;
}

int CQuarnQbncUserDialogFlow::Get(int id, void* buffer, int length) {
  CLockGuard<CMutex> guard(m_lock);
  int result = CCachedFlow::Get(id, buffer, length);
  m_nCount.store(CCachedFlow::GetCount());
  // Only a package actually read leaves memory; a failed read must not
  // drop the next one unsent.
  if (result >= 0 && PopFront()) m_nRead++;
  return result;
}

int CQuarnQbncUserDialogFlow::GetCount() { return m_nCount.load(); }

bool CQuarnQbncUserDialogFlow::Truncate(int count) {
  CLockGuard<CMutex> guard(m_lock);
  CCachedFlow::Truncate(count);
  m_nCount.store(CCachedFlow::GetCount());
  return true;
}

int CQuarnQbncUserDialogFlow::GetPendingCount() {
  CLockGuard<CMutex> guard(m_lock);
  return m_nCount.load() - m_nRead;
}
