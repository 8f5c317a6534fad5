// Periodic timers of a reactor, kept in a heap ordered by expiry.
#ifndef QBNC_EVENT_TIMERHEAP_H
#define QBNC_EVENT_TIMERHEAP_H

#include <queue>
#include <vector>

class CEventHandler;

struct CTimerHeapNode {
  CEventHandler* pTimer;  // NULL once removed; dropped when it comes due
  int nTimerID;
  int nElapse;            // interval in milliseconds
  unsigned int nExpire;   // milliseconds relative to the heap's base
};

// Earliest expiry on top; a node rises above its parent only when its
// expiry is strictly smaller.
struct CCompareTimerHeapNode {
  bool operator()(const CTimerHeapNode& a, const CTimerHeapNode& b) const {
    return a.nExpire > b.nExpire;
  }
};

class CTimerQueue {
 public:
  virtual void RegisterTimer(CEventHandler* handler, int timerId, int interval) = 0;
  virtual void RemoveTimer(CEventHandler* handler, int timerId) = 0;
  // Fires the due timers at clock (the reactor's millisecond clock).
  virtual void Expire(unsigned int clock) = 0;
  // Whether a timer is due at the time of the last Expire.
  virtual bool CheckExpire(unsigned int clock) = 0;
  virtual ~CTimerQueue() {}
};

class CTimerHeap : public CTimerQueue,
                   public std::priority_queue<CTimerHeapNode, std::vector<CTimerHeapNode>,
                                              CCompareTimerHeapNode> {
 public:
  explicit CTimerHeap(unsigned int base);

  void RegisterTimer(CEventHandler* handler, int timerId, int interval) override;
  // Marks the handler's nodes of that id (0: all of them) as removed.
  void RemoveTimer(CEventHandler* handler, int timerId) override;
  void Expire(unsigned int clock) override;
  bool CheckExpire(unsigned int clock) override;

  unsigned int GetCurrentTime() const { return m_nCurrTime; }
  unsigned int GetBase() const { return m_nBase; }

 private:
  // Moves the base up to clock once more than a day has passed, so that
  // relative expiries never wrap.
  void SyncTime(unsigned int clock);

  unsigned int m_nCurrTime;  // milliseconds since the base
  unsigned int m_nBase;      // a value of the reactor's millisecond clock
};

#endif
