#include "datastruct/HashMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

typedef CHashMap<unsigned int, const char*, HashInt> TMap;

std::vector<unsigned int> Keys(const TMap& map) {
  std::vector<unsigned int> keys;
  for (TMap::TNode* n = map.Begin(); n != NULL; n = map.Next(n)) keys.push_back(n->key);
  return keys;
}

TEST(HashMapTest, DuplicateKeysShadowInInsertionOrder) {
  TMap map;
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.Begin(), nullptr);
  EXPECT_EQ(map.Find(7), nullptr);

  const char* a = "a";
  const char* b = "b";
  map.Insert(7, a);
  map.Insert(7, b);
  EXPECT_EQ(map.GetCount(), 2);
  ASSERT_NE(map.Find(7), nullptr);
  EXPECT_EQ(map.Find(7)->value, b);
  EXPECT_EQ(Keys(map), (std::vector<unsigned int>{7, 7}));

  map.Erase(8);  // missing
  EXPECT_EQ(map.GetCount(), 2);
  map.Erase(7);
  EXPECT_EQ(map.GetCount(), 1);
  ASSERT_NE(map.Find(7), nullptr);
  EXPECT_EQ(map.Find(7)->value, a);
  map.Erase(7);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.Find(7), nullptr);
  EXPECT_EQ(map.Begin(), nullptr);
}

TEST(HashMapTest, IterationFollowsBucketsThenChains) {
  TMap map;
  // 54 and 107 share bucket 1 with 1; 53 and 0 are bucket 0; 52 the last.
  for (unsigned int key : {3u, 1u, 2u, 54u, 52u, 53u, 107u, 0u}) map.Insert(key, NULL);
  EXPECT_EQ(Keys(map), (std::vector<unsigned int>{0, 53, 107, 54, 1, 2, 3, 52}));
  EXPECT_EQ(map.GetCount(), 8);

  // A key whose unsigned value is large still lands in key mod 53.
  CHashMap<unsigned short, int, HashInt> small;
  small.Insert(65535, 1);  // 65535 mod 53 = 27
  small.Insert(27, 2);
  EXPECT_EQ(small.Begin()->key, 27);
  EXPECT_EQ(small.Next(small.Begin())->key, 65535);
  EXPECT_EQ(small.Find(65535)->value, 1);
}

// Random inserts and erases over colliding keys against a model keeping,
// per key, its values oldest first.
TEST(HashMapTest, MatchesModelUnderRandomOperations) {
  std::mt19937 rng(53);
  CHashMap<unsigned int, int, HashInt> map;
  std::map<unsigned int, std::vector<int>> model;
  int total = 0;
  for (int step = 0; step < 3000; step++) {
    unsigned int key = (rng() % 8) * 53 + rng() % 3;
    if (rng() % 3 != 0) {
      map.Insert(key, step);
      model[key].push_back(step);
      total++;
    } else {
      map.Erase(key);
      if (!model[key].empty()) {
        model[key].pop_back();
        total--;
      }
    }
    ASSERT_EQ(map.GetCount(), total);
    CHashMap<unsigned int, int, HashInt>::TNode* found = map.Find(key);
    if (model[key].empty()) {
      ASSERT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      ASSERT_EQ(found->value, model[key].back());
    }
  }
  // Iteration visits every node once, each key's values newest first.
  std::map<unsigned int, std::vector<int>> seen;
  int visited = 0;
  for (auto* n = map.Begin(); n != NULL; n = map.Next(n), visited++) seen[n->key].insert(seen[n->key].begin(), n->value);
  EXPECT_EQ(visited, total);
  for (auto& entry : model) {
    if (!entry.second.empty()) {
      EXPECT_EQ(seen[entry.first], entry.second) << entry.first;
    }
  }
}

// Inserts, erases and clears over every bucket against a model of the
// buckets' chains: after each step every entry is found and iteration gives
// exactly the model's nodes, buckets in index order and each chain newest
// first, including buckets that emptied and filled again.
TEST(HashMapTest, FindsAndIteratesEveryEntryAfterRemovals) {
  typedef CHashMap<unsigned short, int, HashInt> TShortMap;
  struct TEntry {
    unsigned short key;
    int value;
  };
  std::mt19937 rng(7);
  TShortMap map;
  std::vector<std::vector<TEntry>> chains(53);  // newest first
  auto expected = [&] {
    std::vector<std::pair<unsigned short, int>> nodes;
    for (auto& chain : chains)
      for (auto& e : chain) nodes.emplace_back(e.key, e.value);
    return nodes;
  };
  for (int step = 0; step < 6000; step++) {
    // Mostly few entries, as in the end-point maps; keys in every bucket,
    // several to a bucket, up to the largest key.
    unsigned short key = static_cast<unsigned short>(rng() % 8 == 0 ? 65535 - rng() % 3 : rng() % 53 + 53 * (rng() % 3));
    std::vector<TEntry>& chain = chains[key % 53];
    unsigned int op = rng() % 100;
    if (op < 45) {
      map.Insert(key, step);
      chain.insert(chain.begin(), TEntry{key, step});
    } else if (op < 99) {
      map.Erase(key);
      for (auto it = chain.begin(); it != chain.end(); ++it) {
        if (it->key == key) {
          chain.erase(it);
          break;
        }
      }
    } else {
      map.Clear();
      for (auto& c : chains) c.clear();
    }
    std::vector<std::pair<unsigned short, int>> want = expected();
    ASSERT_EQ(map.GetCount(), static_cast<int>(want.size())) << "step " << step;
    std::vector<std::pair<unsigned short, int>> got;
    for (TShortMap::TNode* n = map.Begin(); n != NULL && got.size() <= want.size(); n = map.Next(n)) {
      got.emplace_back(n->key, n->value);
    }
    ASSERT_EQ(got, want) << "step " << step;
    for (auto& c : chains) {
      for (auto& e : c) {
        TShortMap::TNode* found = map.Find(e.key);
        ASSERT_NE(found, nullptr) << "step " << step << " key " << e.key;
        // The newest node of the key.
        for (auto& f : c) {
          if (f.key == e.key) {
            ASSERT_EQ(found->value, f.value) << "step " << step;
            break;
          }
        }
      }
    }
  }
}

// The end-point maps' case: series 1 and 4, the second removed and put
// back, the first removed.
TEST(HashMapTest, TwoEntriesSurviveRemovalAndReinsertion) {
  TMap map;
  const char* dialog = "dialog";
  const char* query = "query";
  map.Insert(1, dialog);
  map.Insert(4, query);
  EXPECT_EQ(Keys(map), (std::vector<unsigned int>{1, 4}));
  map.Erase(4);
  EXPECT_EQ(Keys(map), (std::vector<unsigned int>{1}));
  EXPECT_EQ(map.Find(4), nullptr);
  map.Insert(4, query);
  map.Erase(1);
  EXPECT_EQ(Keys(map), (std::vector<unsigned int>{4}));
  EXPECT_EQ(map.Find(1), nullptr);
  ASSERT_NE(map.Find(4), nullptr);
  EXPECT_EQ(map.Find(4)->value, query);
  map.Clear();
  map.Insert(52, dialog);
  EXPECT_EQ(Keys(map), (std::vector<unsigned int>{52}));
}

TEST(HashMapTest, NodesAreRecycled) {
  TMap map;
  std::set<TMap::TNode*> nodes;
  for (unsigned int key = 0; key < 30; key++) nodes.insert(map.Insert(key, NULL));  // more than one chunk
  for (unsigned int key = 0; key < 30; key++) map.Erase(key);
  EXPECT_EQ(map.GetCount(), 0);
  for (unsigned int key = 100; key < 130; key++) EXPECT_EQ(nodes.count(map.Insert(key, NULL)), 1u);
  map.Clear();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.Begin(), nullptr);
  for (unsigned int key = 0; key < 30; key++) EXPECT_EQ(nodes.count(map.Insert(key, NULL)), 1u);
  EXPECT_EQ(map.GetCount(), 30);
}

}  // namespace
