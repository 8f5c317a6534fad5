// A read-only view that selects objects of another flow by their ids.
#ifndef QBNC_DATASTRUCT_INDEXPACKAGEFLOW_H
#define QBNC_DATASTRUCT_INDEXPACKAGEFLOW_H

#include <cstdint>
#include <vector>

#include "datastruct/Flow.h"

class CIndexPackageFlow : public CReadOnlyFlow {
 public:
  CIndexPackageFlow();
  ~CIndexPackageFlow() override;

  int GetCount() override { return static_cast<int>(m_ids.size()); }
  unsigned short GetCommPhaseNo() override { return m_nCommPhaseNo; }
  // The under flow's object at place i; -1 for a place out of range or
  // without an under flow.
  int Get(int i, void* buffer, int length) override;

  // Not owned; its phase is taken.
  virtual void AttachUnderFlow(CReadOnlyFlow* flow);
  virtual CReadOnlyFlow* DeatchUnderFlow();
  // Keeps the first count places; always true.
  virtual bool Truncate(int count);
  // Adds an under-flow id at the end; gives its place.
  virtual int Append(int id);
  // A different phase empties the list.
  virtual void SetCommPhaseNo(unsigned short phase);

  // The under flow's id at place i, -1 out of range.
  int GetPackageIndex(int i);

 private:
  std::vector<uint32_t> m_ids;
  CReadOnlyFlow* m_pUnderFlow;
  unsigned short m_nCommPhaseNo;
};

#endif
