// A table-driven finite-state machine of at most 32 states.
#ifndef QBNC_DATASTRUCT_CFINITESTATE_H
#define QBNC_DATASTRUCT_CFINITESTATE_H

#include "utility/BaseObject.h"

class CFiniteState : public CBaseObject {
 public:
  // Bit j of transitions[i] set: state i may go to state j. The tables are
  // kept by pointer and must outlive the machine. More than 32 states or
  // an initial state out of range is fatal.
  CFiniteState(int n, int* transitions, char** names, int initialState);

  // False for a state out of range, the current state, or a transition
  // the table does not allow; otherwise shiftAction runs and the state
  // changes.
  bool shiftState(int to);
  int getState() const { return m_state; }

  bool isA(const char* className) override;
  const char* getType() override { return "CFiniteState"; }
  void output(CLogger* logger, int indent = 0) override;

  // Runs on every accepted transition, before the state changes.
  virtual void shiftAction(int from, int to);

 private:
  int m_n;
  int* m_transitions;
  char** m_names;
  int m_state;
};

#endif
