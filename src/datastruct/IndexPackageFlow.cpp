/*
 * Holds an ordered list of ids into an attached flow, and Get looks up the id at a place and reads
 * the under flow there. The phase is taken from the under flow when one is attached, and a
 * different phase set through SetCommPhaseNo clears the list.
 */
#include "datastruct/IndexPackageFlow.h"

#include <cstddef>

CIndexPackageFlow::CIndexPackageFlow() : m_pUnderFlow(nullptr), m_nCommPhaseNo(0) {}

CIndexPackageFlow::~CIndexPackageFlow() {}

void CIndexPackageFlow::AttachUnderFlow(CReadOnlyFlow* flow) {
  m_pUnderFlow = flow;
  if (flow != nullptr) m_nCommPhaseNo = flow->GetCommPhaseNo();
}

CReadOnlyFlow* CIndexPackageFlow::DeatchUnderFlow() {
  CReadOnlyFlow* flow = m_pUnderFlow;
  m_pUnderFlow = nullptr;
  return flow;
}

int CIndexPackageFlow::GetPackageIndex(int i) {
  if (i < 0 || static_cast<size_t>(i) >= m_ids.size()) return -1;
  return static_cast<int>(m_ids[i]);
}

int CIndexPackageFlow::Get(int i, void* buffer, int length) {
  int id = GetPackageIndex(i);
  if (id < 0 || m_pUnderFlow == nullptr) return -1;
  return m_pUnderFlow->Get(id, buffer, length);
}

int CIndexPackageFlow::Append(int id) {
  m_ids.push_back(static_cast<uint32_t>(id));
  return static_cast<int>(m_ids.size()) - 1;
}

bool CIndexPackageFlow::Truncate(int count) {
  // A negative count, or one at or beyond the current size, leaves the list as it is; true is
  // given in every case.
  if (count >= 0 && static_cast<size_t>(count) < m_ids.size()) m_ids.resize(count);
  return true;
}

void CIndexPackageFlow::SetCommPhaseNo(unsigned short phase) {
  if (phase == m_nCommPhaseNo) return;
  m_nCommPhaseNo = phase;
  m_ids.clear();
}
