/*
 * Keeps a cursor over one flow. GetNext reads the flow's phase first, so after a phase change the
 * id is reset to 0 before it is compared with the count. Only a successful read moves the id on,
 * and the package overload reuses this read and then cuts the package to the length read.
 */
#include "datastruct/FlowReader.h"

#include "datastruct/Package.h"

CFlowReader::CFlowReader() : m_pFlow(nullptr), m_nCommPhaseNo(0), m_nNextId(0) {}

CFlowReader::~CFlowReader() {}

int CFlowReader::AttachFlow(CReadOnlyFlow* flow, int id) {
  m_pFlow = flow;
  m_nNextId = id;
  m_nCommPhaseNo = flow != nullptr ? flow->GetCommPhaseNo() : 0;
  return 0;
}

CReadOnlyFlow* CFlowReader::DetachFlow() {
  CReadOnlyFlow* flow = m_pFlow;
  m_pFlow = nullptr;
  return flow;
}

int CFlowReader::GetNext(void* buffer, int length) {
  if (m_pFlow == nullptr) return -1;
  unsigned short phase = m_pFlow->GetCommPhaseNo();
  if (phase != m_nCommPhaseNo) {
    m_nCommPhaseNo = phase;
    m_nNextId = 0;
  }
  if (m_nNextId >= m_pFlow->GetCount()) return -1;
  int result = m_pFlow->Get(m_nNextId, buffer, length);
  if (result >= 0) m_nNextId++;
  return result;
}

bool CFlowReader::AtEnd() const {
  if (m_pFlow == nullptr) return true;
  // A changed phase means GetNext would restart at id 0 and may find objects, so this gives false
  // then even when the old id is past the count.
  return m_pFlow->GetCommPhaseNo() == m_nCommPhaseNo && m_nNextId >= m_pFlow->GetCount();
}

bool CFlowReader::GetNext(CPackage* package) {
  int result = GetNext(package->Address(), package->Length());
  if (result < 0) return false;
  package->Truncate(result);
  package->ValidPackage();
  return true;
}
