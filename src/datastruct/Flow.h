// Flows: numbered sequences of objects within one communication phase.
// Ids start at 0 in each phase and grow by one per appended object.
#ifndef QBNC_DATASTRUCT_FLOW_H
#define QBNC_DATASTRUCT_FLOW_H

class CReadOnlyFlow {
 public:
  virtual ~CReadOnlyFlow() {}
  // Ids 0 to GetCount() - 1 exist in the current phase.
  virtual int GetCount() = 0;
  virtual unsigned short GetCommPhaseNo() = 0;
  // Copies object id into the buffer and gives its length; negative when
  // the object cannot be read.
  virtual int Get(int id, void* buffer, int length) = 0;
};

class CFlow : public CReadOnlyFlow {
 public:
  // A phase other than the current one empties the flow.
  virtual void SetCommPhaseNo(unsigned short phase) = 0;
  // Cuts the flow to its first count objects where the flow can.
  virtual bool Truncate(int count) = 0;
  // Stores a copy and gives its id, or -1 when refused.
  virtual int Append(void* object, int length) = 0;
  // The address of a live count of the flow, or NULL.
  virtual int* GetCountPtr() = 0;
};

#endif
