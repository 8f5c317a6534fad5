// The in-memory-database kit's fixed-unit pool against malloc, and a
// chained hash table on the hash index's buckets and pool-held nodes
// against std::unordered_map, each on the same work; the ratios are
// printed at the end (of the medians when the runs are repeated).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastruct/CFixMem.h"
#include "RatioReporter.h"
#include "datastruct/CHashIndex.h"

namespace {

const int kUnits = 4096;
const int kUnitSize = 40;  // a tree node

// One heap area for every benchmark, set up once.
CNormalMemoryAllocator* Area() {
  static CNormalMemoryAllocator* area = [] {
    CNormalMemoryAllocator* a = new CNormalMemoryAllocator();
    dwMemorySize = 64ULL << 20;
    maxBlockCount = 4096;
    a->init(false);
    return a;
  }();
  return area;
}

// Free order: shuffled, the same for both allocators.
const std::vector<int>& FreeOrder() {
  static std::vector<int> order = [] {
    std::vector<int> o(kUnits);
    for (int i = 0; i < kUnits; i++) o[i] = i;
    std::shuffle(o.begin(), o.end(), std::mt19937(114));
    return o;
  }();
  return order;
}

// Allocate every unit and touch it, free them in shuffled order, allocate
// again and free in allocation order.
template <class Alloc, class Free>
void AllocFreeRound(std::vector<void*>& units, Alloc alloc, Free release) {
  for (int i = 0; i < kUnits; i++) {
    units[i] = alloc();
    memset(units[i], i, 8);
  }
  for (int i : FreeOrder()) release(units[i]);
  for (int i = 0; i < kUnits; i++) units[i] = alloc();
  for (int i = 0; i < kUnits; i++) release(units[i]);
}

void BM_PoolAllocFree(benchmark::State& state) {
  CFixMem pool(kUnitSize, kUnits, Area());
  std::vector<void*> units(kUnits);
  for (auto _ : state) {
    AllocFreeRound(units, [&] { return pool.alloc(); }, [&](void* u) { pool.free(u); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kUnits * 2);
}
BENCHMARK(BM_PoolAllocFree);

void BM_MallocFree(benchmark::State& state) {
  std::vector<void*> units(kUnits);
  for (auto _ : state) {
    AllocFreeRound(units, [] { return malloc(kUnitSize); }, [](void* u) { free(u); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kUnits * 2);
}
BENCHMARK(BM_MallocFree);

const int kKeys = 4096;

struct THash {
  size_t operator()(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 29); }
};

const std::vector<uint64_t>& Keys() {
  static std::vector<uint64_t> keys = [] {
    std::vector<uint64_t> k;
    std::mt19937_64 random(115);
    std::unordered_map<uint64_t, bool> seen;
    while (k.size() < static_cast<size_t>(kKeys)) {
      uint64_t key = random();
      if (seen.emplace(key, true).second) k.push_back(key);
    }
    return k;
  }();
  return keys;
}

// Chains hang from the first word of each bucket; the nodes are pool units.
struct TNode {
  uint64_t key;
  uint64_t value;
  TNode* next;
};

class CPooledTable {
 public:
  CPooledTable() : m_index(kKeys, Area()), m_nodes(sizeof(TNode), kKeys, Area()) {}

  TNode** Bucket(uint64_t key) {
    return static_cast<TNode**>(m_index.getBucket(static_cast<int>(THash()(key) % m_index.getBucketCount())));
  }
  void Insert(uint64_t key, uint64_t value) {
    TNode** head = Bucket(key);
    TNode* node = static_cast<TNode*>(m_nodes.alloc());
    *node = {key, value, *head};
    *head = node;
  }
  const TNode* Find(uint64_t key) {
    for (TNode* node = *Bucket(key); node != nullptr; node = node->next)
      if (node->key == key) return node;
    return nullptr;
  }
  void Erase(uint64_t key) {
    for (TNode** link = Bucket(key); *link != nullptr; link = &(*link)->next) {
      if ((*link)->key == key) {
        TNode* node = *link;
        *link = node->next;
        m_nodes.free(node);
        return;
      }
    }
  }

 private:
  CHashIndex m_index;
  CFixMem m_nodes;
};

// The same calls on the standard map, with the buckets made beforehand.
class CStandardTable {
 public:
  CStandardTable() { m_map.reserve(CHashIndex::BucketCountFor(kKeys)); }
  void Insert(uint64_t key, uint64_t value) { m_map.emplace(key, value); }
  const uint64_t* Find(uint64_t key) {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
  }
  void Erase(uint64_t key) { m_map.erase(key); }

 private:
  std::unordered_map<uint64_t, uint64_t, THash> m_map;
};

inline uint64_t ValueOf(const TNode* node) { return node->value; }
inline uint64_t ValueOf(const uint64_t* value) { return *value; }

// Insert every key, find every key, erase every key.
template <class Table>
void BM_Table(benchmark::State& state) {
  Table table;
  const std::vector<uint64_t>& keys = Keys();
  for (auto _ : state) {
    for (int i = 0; i < kKeys; i++) table.Insert(keys[i], i);
    uint64_t sum = 0;
    for (uint64_t key : keys) sum += ValueOf(table.Find(key));
    benchmark::DoNotOptimize(sum);
    for (uint64_t key : keys) table.Erase(key);
  }
  state.SetItemsProcessed(state.iterations() * kKeys * 3);
}
BENCHMARK_TEMPLATE(BM_Table, CPooledTable)->Name("BM_HashIndexTable");
BENCHMARK_TEMPLATE(BM_Table, CStandardTable)->Name("BM_UnorderedMap");

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* const kPairs[][3] = {{"BM_PoolAllocFree", "BM_MallocFree", "pool / malloc"},
                                   {"BM_HashIndexTable", "BM_UnorderedMap", "hash index table / std::unordered_map"}};
  for (const auto& pair : kPairs) {
    double ratio = reporter.Ratio(pair[0], pair[1]);
    if (ratio >= 0) printf("%s: %.2fx\n", pair[2], ratio);
  }
  benchmark::Shutdown();
  return 0;
}
