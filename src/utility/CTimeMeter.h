// A nestable stopwatch: nested starts share the outermost interval.
#ifndef QBNC_UTILITY_CTIMEMETER_H
#define QBNC_UTILITY_CTIMEMETER_H

#include <cstdint>
#include <cstdio>

#include "utility/BaseObject.h"

class CTimeMeter : public CBaseObject {
 public:
  // The name is kept by pointer.
  CTimeMeter(char* name, int allowed);
  ~CTimeMeter() override;

  // Both do nothing while the meter is not allowed. An outermost start and
  // stop each count as a call. Stopping an idle meter is fatal.
  void start();
  void stop();
  void allow(int allowed) { m_allowed = allowed; }
  // Milliseconds measured so far.
  int getTime() const { return m_time; }
  int getCallCount() const { return m_callCount; }
  char* getName() const { return m_name; }
  void display(FILE* file);

  bool isA(const char* className) override;
  const char* getType() override { return "CTimeMeter"; }
  void output(CLogger* logger, int indent = 0) override;

 private:
  char* m_name;
  int m_time;
  int m_depth;
  int64_t m_start;
  int m_allowed;
  int m_callCount;
};

#endif
