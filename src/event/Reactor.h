// An event dispatcher that also serves a list of IO handlers.
#ifndef QBNC_EVENT_REACTOR_H
#define QBNC_EVENT_REACTOR_H

#include <vector>

#include "event/EventDispatcher.h"
#include "event/EventHandler.h"

class CReactor : public CEventDispatcher {
 public:
  CReactor();
  ~CReactor() override;

  // No duplicate check: a handler registered twice is served twice.
  // Reactor thread only (or before the reactor runs).
  virtual void RegisterIO(CEventHandler* handler);
  // Safe during a pass: the entries are unlinked at the start of the next.
  virtual void RemoveIO(CEventHandler* handler);
  virtual void SetSpeciaFlag(bool flag);
  virtual bool GetSpeciaFlag();
  // True when events are queued or a timer is due.
  virtual bool HandleOtherTask();

 protected:
  std::vector<CEventHandler*> m_IOList;  // NULL entries once removed
  bool m_bIOListHasNull;
  bool m_bSpecialFlag;
};

#endif
