/*
 * Gives the default do-nothing callbacks of an event handler and forwards its timer and event
 * requests to its reactor. Without a reactor these are skipped, except SendEvent, which then
 * handles the event itself.
 */
#include "event/EventHandler.h"

#include "event/Reactor.h"

CEventHandler::CEventHandler(CReactor* reactor) : m_pReactor(reactor) {}

CEventHandler::~CEventHandler() {
  if (m_pReactor == nullptr) return;
  // Timer id 0 removes every timer of this handler, before its IO registration and queued events
  // are cleared.
  m_pReactor->RemoveTimer(this, 0);
  m_pReactor->RemoveIO(this);
  m_pReactor->ClearEvent(this);
}

int CEventHandler::HandleInput() { return 0; }

int CEventHandler::HandleOutput() { return 0; }

void CEventHandler::OnTimer(int) {}

int CEventHandler::HandleEvent(int, unsigned int, void*) { return 0; }

void CEventHandler::GetIds(int*, int*) {}

void CEventHandler::SetTimer(int timerId, int interval) {
  if (m_pReactor != nullptr) m_pReactor->RegisterTimer(this, timerId, interval);
}

void CEventHandler::KillTimer(int timerId) {
  if (m_pReactor != nullptr) m_pReactor->RemoveTimer(this, timerId);
}

bool CEventHandler::PostEvent(int eventId, unsigned int param, void* data) {
  if (m_pReactor == nullptr) return false;
  return m_pReactor->PostEvent(this, eventId, param, data);
}

int CEventHandler::SendEvent(int eventId, unsigned int param, void* data) {
  if (m_pReactor == nullptr) return HandleEvent(eventId, param, data);
  return m_pReactor->SendEvent(this, eventId, param, data);
}
