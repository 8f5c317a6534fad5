// The market-data caches of an API object: the latest depth record and the
// latest complete-depth record of every instrument heard of, each kept at a
// fixed address and found by (sequence series, instrument id). The stores
// take no lock: their owner guards them with its market-data cache lock.
#ifndef QBNC_USERAPI_QUARNTOPICMARKETDATASTORAGE_H
#define QBNC_USERAPI_QUARNTOPICMARKETDATASTORAGE_H

#include <cstring>
#include <cstdint>
#include <deque>
#include <vector>

#include "datastruct/Index.h"
#include "qbndata/QbnData.h"

namespace ZVKGlobal {

// A text cut to N characters and terminated, compared byte-wise: the key of
// the conflation maps (InstrumentID) and of the exchange filters.
template <int N>
struct CUFStringType {
  char text[N + 1];

  CUFStringType() { memset(text, 0, sizeof(text)); }
  explicit CUFStringType(const char* source) {
    memset(text, 0, sizeof(text));
    if (source != nullptr) memcpy(text, source, strnlen(source, N));
  }
  const char* c_str() const { return text; }
  bool operator<(const CUFStringType& other) const { return strcmp(text, other.text) < 0; }
  bool operator==(const CUFStringType& other) const { return strcmp(text, other.text) == 0; }
};

// A cached depth record. Copies follow the record's copy rule (texts cut and
// terminated, doubles within 1e-9 of zero become 0.0); a pointer to one is a
// pointer to its record, which callbacks receive as the public twin.
struct CQuarnTopicDepthMarketDataField : CQBNDepthMarketDataField {
  unsigned short SequenceSeries;

  CQuarnTopicDepthMarketDataField() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
  CQuarnTopicDepthMarketDataField(const CQuarnTopicDepthMarketDataField& other) {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    *this = other;
  }
  CQuarnTopicDepthMarketDataField& operator=(const CQuarnTopicDepthMarketDataField& other) {
    CopyRecord(this, &other);
    SequenceSeries = other.SequenceSeries;
    return *this;
  }
};

struct CQuarnTopicCmplDepthMarketDataField : CQBNCmplDepthMarketDataField {
  unsigned short SequenceSeries;
  // Set once the gap unsubscribe went out; a whole complete record or a
  // lost session clears it.
  unsigned char IsResyncPending;
  // Unsubscribe answers owed to the engine's own gap unsubscribes.
  unsigned short ResyncAnswersAwaited;

  CQuarnTopicCmplDepthMarketDataField() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
  CQuarnTopicCmplDepthMarketDataField(const CQuarnTopicCmplDepthMarketDataField& other) {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    *this = other;
  }
  CQuarnTopicCmplDepthMarketDataField& operator=(const CQuarnTopicCmplDepthMarketDataField& other) {
    CopyRecord(this, &other);
    SequenceSeries = other.SequenceSeries;
    IsResyncPending = other.IsResyncPending;
    ResyncAnswersAwaited = other.ResyncAnswersAwaited;
    return *this;
  }
};

// Entries of the conflation maps: the record, whose layout is its public
// twin's, and whether it changed since the last flush.
struct CInterQBNDepthMarketDataField : CQBNDepthMarketDataField {
  unsigned char IsUpdated;
  CInterQBNDepthMarketDataField() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct CInterQBNCmplDepthMarketDataField : CQBNCmplDepthMarketDataField {
  unsigned char IsUpdated;
  CInterQBNCmplDepthMarketDataField() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// Records appended at the back of a deque, which never moves them, ordered
// by up to ten indexes holding plain pointers to them.
template <class T>
class CStorage {
 public:
  enum { MAX_INDEX_COUNT = 10 };

  CStorage() : m_nIndexCount(0), m_pFreeList(nullptr) {
    for (int i = 0; i < MAX_INDEX_COUNT; i++) m_pIndexes[i] = nullptr;
  }
  virtual ~CStorage() {
    for (int i = 0; i < m_nIndexCount; i++) delete m_pIndexes[i];
  }
  CStorage(const CStorage&) = delete;
  CStorage& operator=(const CStorage&) = delete;

  // Stores a copy (under the record's copy rule) and enters it in every
  // index; the stored copy keeps its address until Clear.
  T* AppendData(const T& record) {
    m_records.push_back(record);
    T* stored = &m_records.back();
    for (int i = 0; i < m_nIndexCount; i++) m_pIndexes[i]->addObject(stored);
    return stored;
  }
  // Drops every record; the indexes stay, empty.
  void Clear() {
    std::deque<T>().swap(m_records);
    for (int i = 0; i < m_nIndexCount; i++) m_pIndexes[i]->clear();
    m_pFreeList = nullptr;
  }

  int GetIndexCount() const { return m_nIndexCount; }
  CIndex* GetIndex(int i) const { return i >= 0 && i < m_nIndexCount ? m_pIndexes[i] : nullptr; }
  size_t GetCount() const { return m_records.size(); }
  // In order of appending.
  T& GetRecord(size_t i) { return m_records[i]; }

 protected:
  void AddIndex(CIndex* index) {
    if (m_nIndexCount < MAX_INDEX_COUNT) m_pIndexes[m_nIndexCount++] = index;
  }

  int m_nIndexCount;
  CIndex* m_pIndexes[MAX_INDEX_COUNT];
  std::deque<T> m_records;
  T* m_pFreeList;  // nothing gives records back: stays empty
};

// Both caches are keyed by (SequenceSeries, InstrumentID); every store
// writes series 0. Find and FindOrCreate do the lookup every caller makes;
// beside the ordered index a hash of the same key serves them.
template <class T>
class CQuarnTopicStorage : public CStorage<T> {
 public:
  CQuarnTopicStorage() { this->AddIndex(new CIndex(&CompareFuncBySequenceSeriesInstrumentID)); }

  // Series first, then InstrumentID by strcmp; exactly -1, 0 or 1.
  static int CompareFuncBySequenceSeriesInstrumentID(const void* lhs, const void* rhs) {
    const T* a = static_cast<const T*>(lhs);
    const T* b = static_cast<const T*>(rhs);
    if (a->SequenceSeries != b->SequenceSeries) return a->SequenceSeries < b->SequenceSeries ? -1 : 1;
    int order = strcmp(a->InstrumentID, b->InstrumentID);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }

  // Stores a copy as the base does, and enters it in the hash: the first
  // record of a key is the one found, as in the index.
  T* AppendData(const T& record) {
    T* stored = CStorage<T>::AppendData(record);
    if ((m_nHashed + 1) * 2 > m_slots.size()) Rehash(m_slots.empty() ? 64 : m_slots.size() * 2);
    InsertHashed(stored);
    return stored;
  }
  void Clear() {
    CStorage<T>::Clear();
    std::vector<T*>().swap(m_slots);
    m_nHashed = 0;
  }

  // The cached record of the instrument (its first 30 characters), or NULL.
  // Like every use of the store, under its owner's lock. Found through the
  // hash: the index's tree walk costs a string compare per level, on every
  // notice.
  T* Find(const char* instrumentId) {
    if (m_slots.empty()) return nullptr;
    if (instrumentId == nullptr) instrumentId = "";
    size_t length = strnlen(instrumentId, 30);
    size_t mask = m_slots.size() - 1;
    for (size_t i = HashOf(0, instrumentId, length) & mask;; i = (i + 1) & mask) {
      T* slot = m_slots[i];
      if (slot == nullptr) return nullptr;
      if (slot->SequenceSeries == 0 && memcmp(slot->InstrumentID, instrumentId, length) == 0 &&
          slot->InstrumentID[length] == '\0') {
        return slot;
      }
    }
  }
  // The cached record, or a new one that is all zero but its key.
  T* FindOrCreate(const char* instrumentId) {
    if (T* found = Find(instrumentId)) return found;
    T record;
    if (instrumentId != nullptr) memcpy(record.InstrumentID, instrumentId, strnlen(instrumentId, 30));
    return AppendData(record);
  }

 private:
  // FNV-1a over the series and the text of the key.
  static size_t HashOf(unsigned short series, const char* text, size_t length) {
    uint64_t h = 14695981039346656037ull;
    h = (h ^ (series & 0xFF)) * 1099511628211ull;
    h = (h ^ (series >> 8)) * 1099511628211ull;
    for (size_t i = 0; i < length; i++) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
  // A stored record's text is cut and terminated by the copy rule.
  static size_t HashOfRecord(const T* record) {
    return HashOf(record->SequenceSeries, record->InstrumentID, strnlen(record->InstrumentID, 30));
  }
  void InsertHashed(T* record) {
    size_t mask = m_slots.size() - 1;
    for (size_t i = HashOfRecord(record) & mask;; i = (i + 1) & mask) {
      T* slot = m_slots[i];
      if (slot == nullptr) {
        m_slots[i] = record;
        m_nHashed++;
        return;
      }
      if (slot->SequenceSeries == record->SequenceSeries && strcmp(slot->InstrumentID, record->InstrumentID) == 0) {
        return;
      }
    }
  }
  void Rehash(size_t size) {
    std::vector<T*> old(size, nullptr);
    old.swap(m_slots);
    m_nHashed = 0;
    for (T* record : old) {
      if (record != nullptr) InsertHashed(record);
    }
  }

  // Open addressing, a power of two of slots, at most half in use.
  std::vector<T*> m_slots;
  size_t m_nHashed = 0;
};

class CQuarnTopicDepthMarketDataStorage : public CQuarnTopicStorage<CQuarnTopicDepthMarketDataField> {};
class CQuarnTopicCmplDepthMarketDataStorage : public CQuarnTopicStorage<CQuarnTopicCmplDepthMarketDataField> {};

}  // namespace ZVKGlobal

#endif
