/*
 * Holds a current state and moves it only along transitions that per-state bitmasks allow, calling
 * the overridable shiftAction hook before each change.
 */
#include "datastruct/CFiniteState.h"

#include <cstring>

#include "utility/Error.h"

CFiniteState::CFiniteState(int n, int* transitions, char** names, int initialState)
    : m_n(n), m_transitions(transitions), m_names(names), m_state(initialState) {
  if (n > 32 || initialState >= n || initialState < 0) {
    FatalDesignError("invalid finite state machine", 20, "datastruct/CFiniteState");
  }
}

bool CFiniteState::isA(const char* className) {
  return strcmp(className, "CFiniteState") == 0 || CBaseObject::isA(className);
}

void CFiniteState::shiftAction(int, int) {}

bool CFiniteState::shiftState(int to) {
  if (to < 0 || to >= m_n) {
    if (UseBizExceptionLog) CLogger::GetInstance()->output(7, "%s", "state out of range\n");
    return false;
  }
  if (to == m_state) return false;
  // With transitions[0] == 6 (bits 1 and 2), state 0 may go to 1 or 2; asking for 2 tests 6 & 4,
  // which is set.
  if ((static_cast<unsigned>(m_transitions[m_state]) & (1u << to)) == 0) return false;
  shiftAction(m_state, to);
  m_state = to;
  return true;
}

void CFiniteState::output(CLogger* logger, int indent) {
  checkType("CFiniteState", "datastruct/CFiniteState", 42);
  logger->output(indent, 0, "CFiniteState");
  for (int i = 0; i < m_n; i++) {
    logger->output(indent + 1, 0, "%s", m_names[i]);
    // The current state's name is followed by an asterisk.
    if (i == m_state) logger->output("*");
  }
}
