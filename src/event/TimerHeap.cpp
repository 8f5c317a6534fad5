/*
 * Keeps a reactor's periodic timers in a min-heap by expiry, in milliseconds counted from m_nBase.
 * Expire syncs the time, pops the due nodes, drops removed ones, and pushes each live one back
 * with a new expiry before calling OnTimer. Removal only marks nodes.
 */
#include "event/TimerHeap.h"

#include <cstddef>

#include "event/EventHandler.h"

namespace {
constexpr unsigned int kRebaseAfterMs = 86400000;  // one day
}

CTimerHeap::CTimerHeap(unsigned int base) : m_nCurrTime(0), m_nBase(base) {}

void CTimerHeap::RegisterTimer(CEventHandler* handler, int timerId, int interval) {
  push(CTimerHeapNode{handler, timerId, interval, m_nCurrTime + static_cast<unsigned int>(interval)});
}

void CTimerHeap::RemoveTimer(CEventHandler* handler, int timerId) {
  for (CTimerHeapNode& node : c) {
    if (node.pTimer == handler && (timerId == 0 || node.nTimerID == timerId)) {
      node.pTimer = nullptr;
    }
  }
}

void CTimerHeap::SyncTime(unsigned int clock) {
  // Unsigned subtraction still gives the elapsed milliseconds when the clock has wrapped past the
  // base.
  m_nCurrTime = clock - m_nBase;
  if (m_nCurrTime <= kRebaseAfterMs) return;
  // Subtracting the same amount from every expiry (floored at 0) keeps the
  // heap order.
  for (CTimerHeapNode& node : c) {
    node.nExpire = node.nExpire > m_nCurrTime ? node.nExpire - m_nCurrTime : 0;
  }
  // With base 1000 and clock 86401001, the current time 86400001 exceeds a day. Expiries shift
  // down by that amount, the base becomes 86401001 and the current time 0.
  m_nBase += m_nCurrTime;
  m_nCurrTime = 0;
}

void CTimerHeap::Expire(unsigned int clock) {
  SyncTime(clock);
  // Bounded by the starting size: a timer of interval 0 is re-armed at the current time and would
  // otherwise come back to the top forever.
  for (size_t n = size(); n > 0 && !empty(); --n) {
    CTimerHeapNode node = top();
    if (node.nExpire > m_nCurrTime) break;
    pop();
    if (node.pTimer == nullptr) continue;
    // Re-armed before the handler runs, so the handler may kill or reset it.
    node.nExpire = m_nCurrTime + static_cast<unsigned int>(node.nElapse);
    push(node);
    node.pTimer->OnTimer(node.nTimerID);
  }
}

bool CTimerHeap::CheckExpire(unsigned int) { return !empty() && top().nExpire <= m_nCurrTime; }
