// Number sequences.
#ifndef QBNC_DATASTRUCT_CSEQUENCEINTERFACE_H
#define QBNC_DATASTRUCT_CSEQUENCEINTERFACE_H

#include "utility/BaseObject.h"

class CSequenceInterface : public CBaseObject {
 public:
  ~CSequenceInterface() override;
  virtual int getNextValue() = 0;
  virtual int getCurrentValue() = 0;
  virtual void initValue(int value) = 0;

  bool isA(const char* className) override;
  const char* getType() override { return "CSequenceInterface"; }
};

// A sequence in memory: each next value is one more than the current.
class CMemorySequence : public CSequenceInterface {
 public:
  explicit CMemorySequence(int start);
  ~CMemorySequence() override;

  int getNextValue() override { return ++m_current; }
  int getCurrentValue() override { return m_current; }
  // The start value stays.
  void initValue(int value) override { m_current = value; }

  bool isA(const char* className) override;
  const char* getType() override { return "CMemorySequence"; }
  void output(CLogger* logger, int indent = 0) override;

 private:
  int m_start;
  int m_current;
};

#endif
