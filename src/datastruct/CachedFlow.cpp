/*
 * Object bytes live in a CCacheList whose block size is the largest object. An index of up to 4096
 * blocks of 65536 entries, allocated as ids reach them, maps each id to its bytes. Ids from
 * m_nFirstID to m_nCount - 1 are held in memory, and lower ones are answered by the owned under
 * flow. m_lock guards the members: the NoLock methods expect the caller to hold it, and the phase
 * is also read without it.
 */
#include "datastruct/CachedFlow.h"

#include <cstdlib>
#include <cstring>

#include "event/Thread.h"
#include "utility/Error.h"

CCachedFlow::CCachedFlow(bool sync, int cacheLimit, int largestObject)
    : m_pNotifyThread(nullptr),
      m_bSyncFlag(sync),
      m_pUnderFlow(nullptr),
      m_nFirstID(0),
      m_nMaxObjects(cacheLimit),
      m_nMaxObjectSize(largestObject),
      m_CacheList(largestObject),
      m_nCount(0),
      m_pIndex(),
      m_nCommPhaseNo(0) {}

CCachedFlow::~CCachedFlow() {
  delete m_pUnderFlow;
  FreeIndex();
}

// Index blocks come from calloc, so they go back with free.
void CCachedFlow::FreeIndex() {
  for (TIndexEntry*& block : m_pIndex) {
    free(block);
    block = nullptr;
  }
}

// Ids restart at 0; the phase is left as it is.
void CCachedFlow::Clear() {
  m_nCount = 0;
  m_nFirstID = 0;
  FreeIndex();
  m_CacheList.Clear();
}

int CCachedFlow::GetCount() {
  CLockGuard<CMutex> guard(m_lock);
  return m_nCount;
}

unsigned short CCachedFlow::GetCommPhaseNo() { return m_nCommPhaseNo.load(std::memory_order_acquire); }

int CCachedFlow::Get(int id, void* buffer, int length) {
  CLockGuard<CMutex> guard(m_lock);
  return GetNoLock(id, buffer, length);
}

int CCachedFlow::GetNoLock(int id, void* buffer, int length) {
  // With first id 5 and count 8: id 3 goes to the under flow, id 6 is copied from memory, and id 8
  // gives -1.
  if (id < 0 || id >= m_nCount) return -1;
  if (id < m_nFirstID) {
    return m_pUnderFlow != nullptr ? m_pUnderFlow->Get(id, buffer, length) : -1;
  }
  TIndexEntry* entry = Entry(id);
  if (length < entry->length) {
    FatalRuntimeError("Insufficient buffer length while reading CFlow", 177,
                      "datastruct/CachedFlow");
  }
  if (entry->length > 0) memcpy(buffer, entry->object, entry->length);
  return entry->length;
}

void CCachedFlow::SetCommPhaseNo(unsigned short phase) {
  CLockGuard<CMutex> guard(m_lock);
  // Only a different phase empties the cache, but the under flow is told every time.
  if (phase != m_nCommPhaseNo.load(std::memory_order_relaxed)) {
    Clear();
    m_nCommPhaseNo.store(phase, std::memory_order_release);
  }
  if (m_pUnderFlow != nullptr) m_pUnderFlow->SetCommPhaseNo(phase);
}

bool CCachedFlow::Truncate(int count) {
  CLockGuard<CMutex> guard(m_lock);
  if (m_pUnderFlow == nullptr) return true;
  if (!m_pUnderFlow->Truncate(count)) return false;
  // The cache is rebuilt from the cut under flow, so both agree on the count.
  LoadUnderFlowNoLock();
  return true;
}

int* CCachedFlow::GetCountPtr() {
  CLockGuard<CMutex> guard(m_lock);
  return m_pUnderFlow != nullptr ? m_pUnderFlow->GetCountPtr() : nullptr;
}

int CCachedFlow::StoreNoLock(const void* object, int length) {
  if (length < 0 || length > m_nMaxObjectSize || (length > 0 && object == nullptr)) return -1;
  // 4096 × 65536 = 268435456 ids per phase at most.
  if (m_nCount >= kIndexBlocks * kBlockEntries) return -1;
  if (m_nMaxObjects > 0 && m_nCount - m_nFirstID >= m_nMaxObjects) {
    // Evicting is only allowed when the under flow already holds the
    // object, or when there is no under flow at all: an under flow of
    // first-id objects lacks the very one that would be dropped.
    if (m_pUnderFlow != nullptr && m_pUnderFlow->GetCount() <= m_nFirstID) return -1;
    if (m_nFirstID < m_nCount) PopFrontNoLock();
  }
  if (m_nCount % kBlockEntries == 0) {
    TIndexEntry*& block = m_pIndex[m_nCount / kBlockEntries];
    if (block == nullptr) {
      block = static_cast<TIndexEntry*>(calloc(kBlockEntries, sizeof(TIndexEntry)));
      if (block == nullptr) return -1;
    }
  }
  void* copy = m_CacheList.PushBack(object, length);
  if (copy == nullptr) return -1;
  int id = m_nCount;
  *Entry(id) = TIndexEntry{copy, length};
  m_nCount++;
  // The sync result is not checked, so the append counts as done even when the under flow refuses
  // it.
  if (m_bSyncFlag) SyncUnderFlowNoLock(id);
  return id;
}

void CCachedFlow::Notify() {
  CThread* thread = m_pNotifyThread.load();
  // A plain thread gets SIGUSR1, never before it has begun or after it
  // has ended; a reactor is woken through its wake descriptor.
  if (thread != nullptr) thread->Notify();
}

int CCachedFlow::Append(void* object, int length) {
  m_lock.Lock();
  int id = StoreNoLock(object, length);
  m_lock.UnLock();
  // The reader is woken only after the lock is released.
  if (id >= 0) Notify();
  return id;
}

int CCachedFlow::AppendNoLock(void* object, int length) {
  int id = StoreNoLock(object, length);
  if (id >= 0) Notify();
  return id;
}

// Example: loading three objects where id 1 cannot be read. Id 0 is stored; the skip pops it and
// sets both count and first id to 2; then id 2 is stored. Ids 0 and 1 then come from the under
// flow.
void CCachedFlow::SkipNoLock() {
  while (PopFrontNoLock()) {
  }
  if (m_nCount % kBlockEntries == 0) {
    TIndexEntry*& block = m_pIndex[m_nCount / kBlockEntries];
    if (block == nullptr) block = static_cast<TIndexEntry*>(calloc(kBlockEntries, sizeof(TIndexEntry)));
  }
  m_nCount++;
  m_nFirstID = m_nCount;
}

void CCachedFlow::LoadUnderFlowNoLock() {
  // Emptied before the new phase shows: a reader that sees it finds the
  // reloaded objects once it gets the lock.
  Clear();
  m_nCommPhaseNo.store(m_pUnderFlow->GetCommPhaseNo(), std::memory_order_release);
  int count = m_pUnderFlow->GetCount();
  if (count > kIndexBlocks * kBlockEntries) count = kIndexBlocks * kBlockEntries;
  // One buffer of the largest object size is reused for every object read.
  char* scratch = new char[m_nMaxObjectSize > 0 ? m_nMaxObjectSize : 1];
  for (int id = 0; id < count; id++) {
    int length = m_pUnderFlow->Get(id, scratch, m_nMaxObjectSize);
    // During a reload the appends write nothing back: the under flow already holds more than id
    // objects, so SyncUnderFlowNoLock refuses.
    if (length < 0 || length > m_nMaxObjectSize || AppendNoLock(scratch, length) < 0) {
      SkipNoLock();
    }
  }
  delete[] scratch;
}

int CCachedFlow::AttachUnderFlowNoLock(CFlow* flow) {
  // Attaching the same flow again only reloads. A null flow deletes the old one and leaves the
  // cache as it is.
  if (m_pUnderFlow != flow) delete m_pUnderFlow;
  m_pUnderFlow = flow;
  if (m_pUnderFlow != nullptr) LoadUnderFlowNoLock();
  return 0;
}

int CCachedFlow::AttachUnderFlow(CFlow* flow) {
  CLockGuard<CMutex> guard(m_lock);
  return AttachUnderFlowNoLock(flow);
}

int CCachedFlow::GetUnderCountNoLock() {
  return m_pUnderFlow != nullptr ? m_pUnderFlow->GetCount() : -1;
}

int CCachedFlow::GetUnderCount() {
  CLockGuard<CMutex> guard(m_lock);
  return GetUnderCountNoLock();
}

int CCachedFlow::SyncUnderFlowNoLock(int id) {
  if (m_pUnderFlow == nullptr || id < m_nFirstID || id >= m_nCount) return -1;
  // The under flow must hold exactly ids 0 .. id - 1, which keeps an object from being written
  // twice.
  if (m_pUnderFlow->GetCount() != id) return -1;
  TIndexEntry* entry = Entry(id);
  return m_pUnderFlow->Append(entry->object, entry->length) < 0 ? -1 : 0;
}

int CCachedFlow::SyncUnderFlow(int id) {
  CLockGuard<CMutex> guard(m_lock);
  return SyncUnderFlowNoLock(id);
}

bool CCachedFlow::PopFrontNoLock() {
  if (m_nFirstID >= m_nCount) return false;
  TIndexEntry* entry = Entry(m_nFirstID);
  // Pieces leave the byte store in the order they were stored and are never split, so the first
  // block's unread bytes start with this object.
  m_CacheList.PopFront(entry->length);
  entry->object = nullptr;
  entry->length = 0;
  m_nFirstID++;
  return true;
}

bool CCachedFlow::PopFront() {
  CLockGuard<CMutex> guard(m_lock);
  return PopFrontNoLock();
}

pthread_t CCachedFlow::GetNotifyThreadID() {
  CThread* thread = m_pNotifyThread.load();
  // Gives 0 when no notify thread is set.
  return thread != nullptr ? thread->GetRunningThreadID() : 0;
}
