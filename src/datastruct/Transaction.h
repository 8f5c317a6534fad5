// Transactions of the in-memory-database kit: an ordered log of resources,
// each able to make one change permanent or undo it, committed in priority
// classes and rolled back completely or to a save point.
#ifndef QBNC_DATASTRUCT_TRANSACTION_H
#define QBNC_DATASTRUCT_TRANSACTION_H

#include <cstddef>
#include <vector>

class CResource {
 public:
  explicit CResource(const void* target = nullptr) : m_pTarget(target) {}
  virtual ~CResource() {}
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual void free() { delete this; }
  // 1 when this resource has absorbed the newer one for the same target.
  virtual int merge(CResource* newer) = 0;
  virtual int getPriority() { return 1; }
  virtual bool isControl() { return false; }

  const void* getTarget() const { return m_pTarget; }

 protected:
  const void* m_pTarget;
};

// Reusable objects handed out from the top. Release may come in any order:
// the released object is swapped to the top first, so an object still in use
// is never handed out again.
template <class T>
class CMemoryStack {
 public:
  CMemoryStack() : m_nUsed(0) {}
  // Objects still in use belong to their holders; only the idle ones go.
  ~CMemoryStack() {
    for (size_t i = static_cast<size_t>(m_nUsed); i < m_objects.size(); i++) delete m_objects[i];
  }
  CMemoryStack(const CMemoryStack&) = delete;
  CMemoryStack& operator=(const CMemoryStack&) = delete;

  T* alloc() {
    if (m_nUsed == static_cast<int>(m_objects.size())) m_objects.push_back(new T());
    return m_objects[m_nUsed++];
  }
  // False, changing nothing, for an object that is not in use.
  bool free(T* object) {
    for (int i = m_nUsed - 1; i >= 0; i--) {
      if (m_objects[i] == object) {
        m_objects[i] = m_objects[m_nUsed - 1];
        m_objects[m_nUsed - 1] = object;
        m_nUsed--;
        return true;
      }
    }
    return false;
  }
  int getUsedCount() const { return m_nUsed; }
  int getCreatedCount() const { return static_cast<int>(m_objects.size()); }

 private:
  std::vector<T*> m_objects;
  int m_nUsed;
};

class CTransactionSavePoint;

class CTransaction : public CResource {
 public:
  CTransaction() : m_nSavePointCount(0) {}
  ~CTransaction() override;
  CTransaction(const CTransaction&) = delete;
  CTransaction& operator=(const CTransaction&) = delete;

  void commit() override;
  void rollback() override;
  int merge(CResource*) override { return 2; }
  // Undoes everything logged after the point; NULL, or a point not in the
  // log, undoes everything.
  virtual void rollbackToSavePoint(CTransactionSavePoint* point);
  virtual void setSavePoint(CTransactionSavePoint* point);

  // The transaction owns the resource from here on.
  void addResource(CResource* resource) { m_resources.push_back(resource); }
  int getResourceCount() const { return static_cast<int>(m_resources.size()); }
  // NULL for an index outside the log.
  CResource* getResource(int index) const;
  int getSavePointCount() const { return m_nSavePointCount; }

 private:
  friend class CTransactionSavePoint;

  std::vector<CResource*> m_resources;
  int m_nSavePointCount;
};

class CTransactionSavePoint : public CResource {
 public:
  CTransactionSavePoint() : m_pOwner(nullptr) {}
  ~CTransactionSavePoint() override;

  void commit() override {}
  void rollback() override {}
  // Back to the stack, lowering the owner's count.
  void free() override;
  int merge(CResource*) override { return 3; }
  bool isControl() override { return true; }

  static CTransactionSavePoint* alloc(CTransaction* transaction);
  CTransaction* getOwner() const { return m_pOwner; }

  static CMemoryStack<CTransactionSavePoint> resourceList;

 private:
  void leaveOwner();

  // NULL once released, so the owner's count is lowered once only.
  CTransaction* m_pOwner;
};

#endif
