/*
 * Commits or undoes a log of resources, with save points drawn from one shared stack. Commit walks
 * the log newest first. It frees save points and folds changes made after a save point into older
 * changes of the same target, then commits the rest by priority class. Rollback undoes and frees
 * resources newest first, down to a save point or to the start.
 */
#include "datastruct/Transaction.h"

CMemoryStack<CTransactionSavePoint> CTransactionSavePoint::resourceList;

CTransaction::~CTransaction() {
  // Whatever is still logged is undone.
  rollbackToSavePoint(nullptr);
  m_nSavePointCount = 0;
}

CResource* CTransaction::getResource(int index) const {
  if (index < 0 || index >= static_cast<int>(m_resources.size())) return nullptr;
  return m_resources[index];
}

void CTransaction::setSavePoint(CTransactionSavePoint* point) { m_resources.push_back(point); }

void CTransaction::commit() {
  std::vector<CResource*> classes[3];
  for (int i = static_cast<int>(m_resources.size()) - 1; i >= 0; i--) {
    CResource* resource = m_resources[i];
    if (resource->isControl()) {
      resource->free();
      continue;
    }
    // Example: for a log of A(t), a save point and B(t), B meets a count of 1, and A absorbs it
    // when A->merge(B) gives 1. The save point is freed next, dropping the count to 0, so A is
    // then classed by priority.
    bool absorbed = false;
    // Changes made after a save point may be folded into an older change of
    // the same target.
    if (m_nSavePointCount > 0 && resource->getTarget() != nullptr) {
      for (int j = i - 1; j >= 0; j--) {
        CResource* older = m_resources[j];
        if (older->getTarget() != resource->getTarget()) continue;
        if (older->merge(resource) == 1) {
          absorbed = true;
          break;
        }
      }
    }
    if (absorbed) {
      resource->free();
      continue;
    }
    // Priorities are clamped into classes 0 to 2, and the classes are committed from 0 up.
    int priority = resource->getPriority();
    if (priority < 0) priority = 0;
    if (priority > 2) priority = 2;
    classes[priority].push_back(resource);
  }
  m_resources.clear();
  for (std::vector<CResource*>& list : classes) {
    // Collected newest first; committed oldest first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      (*it)->commit();
      (*it)->free();
    }
  }
  m_nSavePointCount = 0;
}

void CTransaction::rollbackToSavePoint(CTransactionSavePoint* point) {
  while (!m_resources.empty()) {
    CResource* resource = m_resources.back();
    // The point itself stays in the log, so later rollbacks can return to it.
    if (point != nullptr && resource == point) return;
    m_resources.pop_back();
    resource->rollback();
    resource->free();
  }
}

void CTransaction::rollback() {
  rollbackToSavePoint(nullptr);
  m_nSavePointCount = 0;
}

CTransactionSavePoint* CTransactionSavePoint::alloc(CTransaction* transaction) {
  CTransactionSavePoint* point = resourceList.alloc();
  point->m_pOwner = transaction;
  transaction->setSavePoint(point);
  // free or destruction lowers this count again, once only.
  transaction->m_nSavePointCount++;
  return point;
}

void CTransactionSavePoint::leaveOwner() {
  if (m_pOwner != nullptr) {
    m_pOwner->m_nSavePointCount--;
    m_pOwner = nullptr;
  }
}

void CTransactionSavePoint::free() {
  resourceList.free(this);
  leaveOwner();
}

CTransactionSavePoint::~CTransactionSavePoint() {
  resourceList.free(this);
  leaveOwner();
}
