/*
 * Base of the reactors. It keeps IO handlers in m_IOList; RemoveIO writes null over entries and
 * sets m_bIOListHasNull rather than erasing them. HandleOtherTask reports queued events before
 * asking the timers.
 */
#include "event/Reactor.h"

CReactor::CReactor() : m_bIOListHasNull(false), m_bSpecialFlag(false) {}

CReactor::~CReactor() {}

void CReactor::RegisterIO(CEventHandler* handler) { m_IOList.push_back(handler); }

void CReactor::RemoveIO(CEventHandler* handler) {
  for (CEventHandler*& entry : m_IOList) {
    if (entry == handler) {
      entry = nullptr;
      m_bIOListHasNull = true;
    }
  }
}

void CReactor::SetSpeciaFlag(bool flag) { m_bSpecialFlag = flag; }

bool CReactor::GetSpeciaFlag() { return m_bSpecialFlag; }

bool CReactor::HandleOtherTask() {
  if (!m_queueEvent.Empty()) return true;
  return CheckTimer();
}
