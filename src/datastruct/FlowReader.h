// Reads a flow in order and starts again at id 0 when its phase changes.
// Used by one thread.
#ifndef QBNC_DATASTRUCT_FLOWREADER_H
#define QBNC_DATASTRUCT_FLOWREADER_H

#include "datastruct/Flow.h"

class CPackage;

class CFlowReader {
 public:
  CFlowReader();
  virtual ~CFlowReader();

  // Reads flow (not owned) from id on; gives 0.
  int AttachFlow(CReadOnlyFlow* flow, int id);
  CReadOnlyFlow* DetachFlow();
  // The next object's length, or negative without a flow, at the end of the
  // flow or when the read fails (the reader then stays at that id).
  int GetNext(void* buffer, int length);
  // The same into the package's data window, which is then cut to the
  // object and validated. False when nothing was read.
  bool GetNext(CPackage* package);
  // Whether GetNext would find nothing (no flow, or the end of an unchanged
  // phase), told without reading.
  bool AtEnd() const;

  int GetId() const { return m_nNextId; }
  void SetId(int id) { m_nNextId = id; }

 private:
  CReadOnlyFlow* m_pFlow;
  unsigned short m_nCommPhaseNo;
  int m_nNextId;
};

#endif
