// An in-memory flow shared between appending threads and one reader,
// optionally backed by an under flow holding the objects it evicted.
#ifndef QBNC_DATASTRUCT_CACHEDFLOW_H
#define QBNC_DATASTRUCT_CACHEDFLOW_H

#include <pthread.h>

#include <atomic>

#include "datastruct/CacheList.h"
#include "datastruct/Flow.h"
#include "event/Mutex.h"

class CThread;

class CCachedFlow : public CFlow {
 public:
  // sync: write every new object through to the under flow.
  // cacheLimit: most objects held in memory; 0 or less for no limit.
  // largestObject: the longest object accepted (and the byte store's
  // block size).
  CCachedFlow(bool sync, int cacheLimit, int largestObject);
  ~CCachedFlow() override;
  CCachedFlow(const CCachedFlow&) = delete;
  CCachedFlow& operator=(const CCachedFlow&) = delete;

  int GetCount() override;
  // Read without the lock: a reader takes the phase before every read, and
  // it changes only under the lock, after the cache has been emptied.
  unsigned short GetCommPhaseNo() override;
  // Below the first cached id the under flow answers (-1 without one); an
  // id outside 0 .. count - 1 gives -1. A buffer shorter than the object
  // is fatal.
  int Get(int id, void* buffer, int length) override;
  // Get and GetCount for a caller that holds the lock.
  int GetNoLock(int id, void* buffer, int length);
  int GetCountNoLock() const { return m_nCount; }
  void SetCommPhaseNo(unsigned short phase) override;
  bool Truncate(int count) override;
  // Gives the new id, or -1 when refused: the cache is full and the under
  // flow lacks the objects it would evict, the object is longer than the
  // largest-object size, or the phase has no ids left. After a successful
  // append the notify thread is woken (CThread::Notify: SIGUSR1, or a
  // reactor's wake descriptor).
  int Append(void* object, int length) override;
  int* GetCountPtr() override;

  // Takes flow (and ownership) as under flow and reloads the cache from it.
  virtual int AttachUnderFlow(CFlow* flow);
  virtual int AttachUnderFlowNoLock(CFlow* flow);
  // Append for a caller that holds the lock (Lock/UnLock below).
  virtual int AppendNoLock(void* object, int length);

  int GetUnderCount();
  int GetUnderCountNoLock();
  // Appends object id to the under flow when it holds exactly the objects
  // before it; 0, else -1 (also when the under flow refuses it).
  int SyncUnderFlow(int id);
  int SyncUnderFlowNoLock(int id);
  // Drops the oldest object held in memory (its id stays counted).
  bool PopFront();
  bool PopFrontNoLock();
  // Empties the flow, keeping the phase. Not locked.
  void Clear();

  // The thread to wake after each append (not owned; NULL for none).
  void SetNotifyThread(CThread* thread) { m_pNotifyThread.store(thread); }
  // The notify thread's id as it recorded it; 0 before it runs or unset.
  pthread_t GetNotifyThreadID();

  void Lock() { m_lock.Lock(); }
  void UnLock() { m_lock.UnLock(); }

 private:
  struct TIndexEntry {
    void* object;
    int length;
  };
  static constexpr int kIndexBlocks = 4096;
  static constexpr int kBlockEntries = 65536;

  TIndexEntry* Entry(int id) { return &m_pIndex[id / kBlockEntries][id % kBlockEntries]; }
  int StoreNoLock(const void* object, int length);
  // Skips an id that the under flow holds but cannot give back: it counts
  // as evicted, so a reader asks the under flow for it.
  void SkipNoLock();
  void LoadUnderFlowNoLock();
  void FreeIndex();
  void Notify();

  std::atomic<CThread*> m_pNotifyThread;
  CMutex m_lock;
  bool m_bSyncFlag;
  CFlow* m_pUnderFlow;
  int m_nFirstID;
  int m_nMaxObjects;
  int m_nMaxObjectSize;
  CCacheList m_CacheList;
  int m_nCount;
  TIndexEntry* m_pIndex[kIndexBlocks];
  std::atomic<unsigned short> m_nCommPhaseNo;  // written under the lock
};

#endif
