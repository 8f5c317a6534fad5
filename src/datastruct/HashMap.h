// A small map from an integer key to a value (in practice a pointer): a
// fixed table of 53 buckets of singly linked nodes cut from a pool. The map
// owns its nodes, never the values. A word with a bit for each bucket that
// holds a node lets iteration skip the empty buckets: a reactor walks its
// maps of two or three entries on every pass.
#ifndef QBNC_DATASTRUCT_HASHMAP_H
#define QBNC_DATASTRUCT_HASHMAP_H

#include <cstddef>
#include <cstdint>

// Integer keys hash to themselves.
struct HashInt {
  unsigned int operator()(unsigned int key) const { return key; }
};

template <class K, class V>
struct CHashNode {
  K key;
  V value;
  CHashNode* next;
};

template <class K, class V, class H = HashInt>
class CHashMap {
 public:
  typedef CHashNode<K, V> TNode;

  CHashMap()
      : m_pBuckets(new TNode*[kBucketCount]()),
        m_pChunks(new TChunk),
        m_nChunkUsed(0),
        m_pFreeList(NULL),
        m_nBucketCount(kBucketCount),
        m_nCount(0),
        m_nUsedBuckets(0) {
    m_pChunks->next = NULL;
  }

  // Values are left alone: owners delete them first.
  virtual ~CHashMap() {
    delete[] m_pBuckets;
    while (m_pChunks != NULL) {
      TChunk* next = m_pChunks->next;
      delete m_pChunks;
      m_pChunks = next;
    }
  }

  CHashMap(const CHashMap&) = delete;
  CHashMap& operator=(const CHashMap&) = delete;

  // The newest node with this key, or NULL.
  TNode* Find(K key) const {
    for (TNode* node = m_pBuckets[Bucket(key)]; node != NULL; node = node->next) {
      if (node->key == key) return node;
    }
    return NULL;
  }

  // Does not look for the key: a second insertion of a key shadows the
  // first until it is erased.
  TNode* Insert(K key, V value) {
    TNode* node = AllocNode();
    node->key = key;
    node->value = value;
    int bucket = Bucket(key);
    TNode*& head = m_pBuckets[bucket];
    node->next = head;
    head = node;
    m_nUsedBuckets |= BucketBit(bucket);
    m_nCount++;
    return node;
  }

  // Removes the newest node with this key; nothing when there is none.
  void Erase(K key) {
    int bucket = Bucket(key);
    for (TNode** link = &m_pBuckets[bucket]; *link != NULL; link = &(*link)->next) {
      TNode* node = *link;
      if (node->key == key) {
        *link = node->next;
        FreeNode(node);
        if (m_pBuckets[bucket] == NULL) m_nUsedBuckets &= ~BucketBit(bucket);
        m_nCount--;
        return;
      }
    }
  }

  // Empties the map; its nodes stay in the pool for reuse.
  void Clear() {
    for (int i = 0; i < m_nBucketCount; i++) {
      while (m_pBuckets[i] != NULL) {
        TNode* node = m_pBuckets[i];
        m_pBuckets[i] = node->next;
        FreeNode(node);
      }
    }
    m_nUsedBuckets = 0;
    m_nCount = 0;
  }

  // Buckets in index order, each chain newest first.
  TNode* Begin() const { return FirstFrom(0); }
  TNode* Next(TNode* node) const {
    if (node->next != NULL) return node->next;
    return FirstFrom(Bucket(node->key) + 1);
  }

  int GetCount() const { return m_nCount; }

 private:
  enum { kBucketCount = 53, kChunkNodes = 21 };
  static_assert(kBucketCount <= 64, "one bit a bucket in m_nUsedBuckets");
  struct TChunk {
    TNode nodes[kChunkNodes];
    TChunk* next;
  };

  int Bucket(K key) const { return static_cast<int>(H()(static_cast<unsigned int>(key)) % kBucketCount); }

  static uint64_t BucketBit(int bucket) { return uint64_t(1) << bucket; }

  // The first node of the first used bucket at or after this one.
  TNode* FirstFrom(int bucket) const {
    if (bucket >= m_nBucketCount) return NULL;
    uint64_t used = m_nUsedBuckets >> bucket;
    if (used == 0) return NULL;
    return m_pBuckets[bucket + __builtin_ctzll(used)];
  }

  TNode* AllocNode() {
    if (m_pFreeList != NULL) {
      TNode* node = m_pFreeList;
      m_pFreeList = node->next;
      return node;
    }
    if (m_nChunkUsed == kChunkNodes) {
      TChunk* chunk = new TChunk;
      chunk->next = m_pChunks;
      m_pChunks = chunk;
      m_nChunkUsed = 0;
    }
    return &m_pChunks->nodes[m_nChunkUsed++];
  }

  void FreeNode(TNode* node) {
    node->next = m_pFreeList;
    m_pFreeList = node;
  }

  TNode** m_pBuckets;
  TChunk* m_pChunks;  // newest chunk first; nodes are cut from it
  int m_nChunkUsed;
  TNode* m_pFreeList;
  int m_nBucketCount;
  int m_nCount;
  uint64_t m_nUsedBuckets;  // bit i set while bucket i holds a node
};

#endif
