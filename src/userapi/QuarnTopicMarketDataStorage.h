// The market-data caches of an API object: the latest depth record and the
// latest complete-depth record of every instrument heard of, each kept at a
// fixed address and found by (sequence series, instrument id). The stores
// take no lock: their owner guards them with its market-data cache lock.
#ifndef QBNC_USERAPI_QUARNTOPICMARKETDATASTORAGE_H
#define QBNC_USERAPI_QUARNTOPICMARKETDATASTORAGE_H

#include <cstring>
#include <cstdint>
#include <deque>
#include <type_traits>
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
  // Set by a store that left the copy rule of the members other than the
  // key for the next read (CQuarnTopicStorage); a copy is such a read.
  unsigned char IsCopyRulePending;

  CQuarnTopicDepthMarketDataField() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
  CQuarnTopicDepthMarketDataField(const CQuarnTopicDepthMarketDataField& other) {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    *this = other;
  }
  CQuarnTopicDepthMarketDataField& operator=(const CQuarnTopicDepthMarketDataField& other) {
    CopyRecord(this, &other);
    SequenceSeries = other.SequenceSeries;
    IsCopyRulePending = 0;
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
  // As in the depth record.
  unsigned char IsCopyRulePending;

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
    IsCopyRulePending = 0;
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

// The key of an instrument in the caches: the id cut to 30 characters,
// terminated and zero-filled, as four words, with their hash.
struct TQuarnInstrumentKey {
  uint64_t words[4];
  uint64_t hash;

  // From a text of any length.
  static TQuarnInstrumentKey OfText(const char* text) {
    TQuarnInstrumentKey key;
    memset(key.words, 0, sizeof(key.words));
    if (text != nullptr) memcpy(key.words, text, strnlen(text, 30));
    key.hash = HashOf(0, key.words);
    return key;
  }
  // From a record's 31-byte id, a word at a time: no byte of it is read
  // twice and none beyond it.
  template <size_t N>
  static TQuarnInstrumentKey OfId(const char (&id)[N]) {
    static_assert(N == 31, "an instrument id holds 30 characters");
    TQuarnInstrumentKey key;
    key.words[3] = 0;
    memcpy(key.words, id, N);
    CutWords(key.words);
    key.hash = HashOf(0, key.words);
    return key;
  }
  // The words of a stored id, which the copy rule keeps terminated and
  // zero-filled.
  static void LoadWords(uint64_t (&words)[4], const char (&id)[31]) {
    words[3] = 0;
    memcpy(words, id, sizeof(id));
  }

  // The words mixed into one, then spread over all bits (the low ones pick
  // the slot, and ids differ mostly in their last characters).
  static uint64_t HashOf(unsigned short series, const uint64_t (&words)[4]) {
    uint64_t h = words[0] + words[1] * 0x9E3779B97F4A7C15ull + words[2] * 0xBF58476D1CE4E5B9ull +
                 (words[3] | static_cast<uint64_t>(series) << 48) * 0x94D049BB133111EBull;
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
  }

 private:
  // Byte 30 becomes the terminator and every byte from the first NUL on
  // becomes 0, as the copy rule of a text does. Most ids end in their first
  // word.
  static void CutWords(uint64_t (&words)[4]) {
    reinterpret_cast<unsigned char*>(words)[30] = 0;
    if (CutWord(words[0])) {
      words[1] = words[2] = words[3] = 0;
    } else if (CutWord(words[1])) {
      words[2] = words[3] = 0;
    } else if (CutWord(words[2])) {
      words[3] = 0;
    } else {
      CutWord(words[3]);
    }
  }
  // Clears the word from its first zero byte on; whether it had one.
  static bool CutWord(uint64_t& w) {
    // The lowest flagged byte is the word's first zero byte.
    uint64_t zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
    if (zero == 0) return false;
    w &= ((zero & (0 - zero)) >> 7) - 1;
    return true;
  }
};

// Both caches are keyed by (SequenceSeries, InstrumentID); every store
// writes series 0. Find and FindOrCreate do the lookup every caller makes;
// beside the ordered index a hash of the same key serves them.
//
// Store puts a whole record from the front in place as it came, with only
// its key cut and terminated; the copy rule of its other members is applied
// when the record is next read. Every way to a record (Find, FindOrCreate,
// GetRecord, GetIndex, a copy) reads it under the rule, so what anyone sees
// is what a store under the rule would have left, while a store that
// nothing reads before the next costs one copy.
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
    m_nPending = 0;
  }

  // The cached record of the instrument (its first 30 characters), or NULL.
  // Like every use of the store, under its owner's lock. Found through the
  // hash: the index's tree walk costs a string compare per level, on every
  // notice.
  T* Find(const char* instrumentId) { return Find(TQuarnInstrumentKey::OfText(instrumentId)); }
  T* Find(const TQuarnInstrumentKey& key) { return Settled(Lookup(key)); }
  // The cached record, or a new one that is all zero but its key.
  T* FindOrCreate(const char* instrumentId) { return FindOrCreate(TQuarnInstrumentKey::OfText(instrumentId)); }
  T* FindOrCreate(const TQuarnInstrumentKey& key) {
    if (T* found = Find(key)) return found;
    return Create(key);
  }

  // A whole record into the cache of its instrument, created when missing;
  // the members of the cache record's own stay as they are. The record is
  // under the copy rule from its next read on.
  template <class TRecord>
  T* Store(const TRecord& record) {
    static_assert(std::is_base_of<TRecord, T>::value, "a record of the cached type");
    TQuarnInstrumentKey key = TQuarnInstrumentKey::OfId(record.InstrumentID);
    T* cached = Lookup(key);
    if (cached == nullptr) cached = Create(key);
    memcpy(static_cast<void*>(static_cast<TRecord*>(cached)), &record, sizeof(TRecord));
    // The key at once: the hash and the index read it.
    memcpy(cached->InstrumentID, key.words, sizeof(cached->InstrumentID));
    if (!cached->IsCopyRulePending) {
      cached->IsCopyRulePending = 1;
      m_nPending++;
    }
    return cached;
  }

  // In order of appending.
  T& GetRecord(size_t i) { return *Settled(&CStorage<T>::GetRecord(i)); }
  // The index hands out plain pointers: every record is settled first.
  CIndex* GetIndex(int i) {
    SettleAll();
    return CStorage<T>::GetIndex(i);
  }
  // Records whose copy rule is still owed.
  size_t GetPendingCount() const { return m_nPending; }

 private:
  // Without settling: for the store, which overwrites the whole record.
  T* Lookup(const TQuarnInstrumentKey& key) {
    if (m_slots.empty()) return nullptr;
    size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>(key.hash) & mask;; i = (i + 1) & mask) {
      T* slot = m_slots[i];
      if (slot == nullptr) return nullptr;
      if (slot->SequenceSeries != 0) continue;
      uint64_t words[4];
      TQuarnInstrumentKey::LoadWords(words, slot->InstrumentID);
      if (((words[0] ^ key.words[0]) | (words[1] ^ key.words[1]) | (words[2] ^ key.words[2]) |
           (words[3] ^ key.words[3])) == 0) {
        return slot;
      }
    }
  }
  T* Create(const TQuarnInstrumentKey& key) {
    T record;
    memcpy(record.InstrumentID, key.words, sizeof(record.InstrumentID));
    return AppendData(record);
  }
  T* Settled(T* record) {
    if (record != nullptr && record->IsCopyRulePending) {
      CopyRecord(record, record);
      record->IsCopyRulePending = 0;
      m_nPending--;
    }
    return record;
  }
  void SettleAll() {
    for (size_t i = 0; m_nPending > 0 && i < this->m_records.size(); i++) Settled(&this->m_records[i]);
  }
  static size_t HashOfRecord(const T* record) {
    uint64_t words[4];
    TQuarnInstrumentKey::LoadWords(words, record->InstrumentID);
    return static_cast<size_t>(TQuarnInstrumentKey::HashOf(record->SequenceSeries, words));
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
  size_t m_nPending = 0;
};

class CQuarnTopicDepthMarketDataStorage : public CQuarnTopicStorage<CQuarnTopicDepthMarketDataField> {};
class CQuarnTopicCmplDepthMarketDataStorage : public CQuarnTopicStorage<CQuarnTopicCmplDepthMarketDataField> {};

}  // namespace ZVKGlobal

#endif
