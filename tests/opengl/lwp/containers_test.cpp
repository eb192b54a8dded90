/*
 * Exercises the pool, hash table, id stack, id table, ternary tree and content hash directly,
 * without the library around them. The containers take their memory from a test client that counts
 * allocations and can make them fail. A container is made with Create, used, and given back with
 * Destroy, after which the client must have no live allocations. Results are compared with literal
 * values, or for the long random run with a std::map that receives the same operations.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "opengl/lwp/containers/content_hash.h"
#include "opengl/lwp/containers/hash_table.h"
#include "opengl/lwp/containers/ids.h"
#include "opengl/lwp/containers/ternary_tree.h"
#include "tests/opengl/lwp/lwp_client.h"

namespace zrv::test {
namespace {

using namespace gl;

// GoogleTest builds a new fixture for each test, so the counts start afresh and a zero at the end
// speaks for that test's containers alone.
class LwpContainers : public ::testing::Test {
 protected:
  LwpMemory memory() { return LwpMemory::Of(client.record()); }
  LwpTestClient client;
};

TEST_F(LwpContainers, APoolTakesAnotherExtentOnlyWhenItsItemsAreAllInUse) {
  LwpPool* pool = LwpPool::Create(memory(), 10, 12);
  // Creation has already paid for the first extent. Ten takes therefore add nothing, and the
  // eleventh costs the same number of allocations once more.
  const size_t extentAllocations = client.Allocations();
  std::set<void*> items;
  for (int i = 0; i < 10; ++i) items.insert(pool->Take());
  EXPECT_EQ(items.size(), 10u);
  EXPECT_EQ(client.Allocations(), extentAllocations);
  void* eleventh = pool->Take();
  EXPECT_EQ(client.Allocations(), 2 * extentAllocations);
  EXPECT_FALSE(items.contains(eleventh));

  int foreign = 0;
  // The address of a local variable belongs to no extent, so the pool refuses it with 1; an
  // accepted item gives 0.
  EXPECT_EQ(pool->Give(&foreign), 1u);
  void* first = *items.begin();
  EXPECT_EQ(pool->Give(first), 0u);
  // The item given back comes out ahead of the unused ones in the second extent, and so no further
  // extent is needed.
  EXPECT_EQ(pool->Take(), first);
  EXPECT_EQ(client.Allocations(), 2 * extentAllocations);
  // Eleven items are still taken here; destroying the pool frees the extents without waiting for
  // them.
  pool->Destroy();
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

TEST_F(LwpContainers, AHashTableKeepsEqualKeysInTheOrderTheyCame) {
  // With 100 buckets, 107 leaves remainder 7 and shares a chain with key 7. The chain then holds
  // values 1, 2 and 3, and a lookup of 7 has to pass over the 2 in the middle.
  LwpHashTable* table = LwpHashTable::Create(memory(), 100, 10);
  ASSERT_TRUE(table->Insert(7, 1));
  ASSERT_TRUE(table->Insert(107, 2));  // The same bucket.
  ASSERT_TRUE(table->Insert(7, 3));
  EXPECT_EQ(table->Find(7)->value, 1u);
  EXPECT_EQ(table->FindAll(7).count, 2u);
  EXPECT_EQ(table->FindAll(7).Value(1), 3u);
  // One call removes one entry, the oldest of its key, so the second value surfaces only on the
  // next call. The neighbour with key 107 must survive both.
  EXPECT_EQ(table->Remove(7), 1u);
  EXPECT_EQ(table->Remove(7), 3u);
  EXPECT_EQ(table->Remove(7), std::nullopt);
  EXPECT_EQ(table->Find(107)->value, 2u);

  ASSERT_TRUE(table->Insert(9, 9));
  // Keys 107 and 9 are left. Only the presence of a value is checked, because the test does not
  // fix which of them comes first.
  EXPECT_EQ(table->TakeAny().has_value(), true);
  EXPECT_EQ(table->TakeAny().has_value(), true);
  EXPECT_EQ(table->TakeAny(), std::nullopt);
  table->Destroy();
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

TEST_F(LwpContainers, IdsComeLowestFirstAndReleasedIdsComeBackMostRecentFirst) {
  LwpIdStack* stack = LwpIdStack::Create(memory(), 0, 255);
  EXPECT_EQ(stack->Pop(), 0u);
  EXPECT_EQ(stack->Pop(), 1u);
  // A pushed id goes on top, so 7 comes before 2, the next one in the rising order.
  stack->Push(7);
  EXPECT_EQ(stack->Pop(), 7u);
  EXPECT_EQ(stack->Pop(), 2u);
  stack->Destroy();

  LwpIdTable* table = LwpIdTable::Create(memory(), 3);
  // The bound is inclusive: a table made with 3 has the four ids 0 to 3, and a fifth registration
  // finds none.
  for (uint32_t id = 0; id <= 3; ++id) EXPECT_EQ(table->Register(100 + id), id);
  EXPECT_EQ(table->Register(200), std::nullopt) << "every id is in use";
  EXPECT_EQ(table->Remove(1), 101u);
  EXPECT_EQ(table->Remove(2), 102u);
  // A second removal must not release the id again; otherwise the registration of 302 below would
  // be handed an id already in use.
  EXPECT_EQ(table->Remove(2), std::nullopt);
  EXPECT_EQ(table->Register(300), 2u);
  EXPECT_EQ(table->Register(301), 1u);
  EXPECT_EQ(table->Register(302), std::nullopt);
  table->Destroy();
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

TEST_F(LwpContainers, ATernaryTreeKeepsTheFirstValueOfAKey) {
  LwpTernaryTree* tree = LwpTernaryTree::Create(memory(), 1000);
  const std::array<uint32_t, 3> key{5, 6, 7};
  EXPECT_EQ(tree->Insert(key, 1), LwpTreeInsert::kInserted);
  // The second insert reports the key as present and leaves its value at 1, as the next lookup
  // shows.
  EXPECT_EQ(tree->Insert(key, 2), LwpTreeInsert::kPresent);
  EXPECT_EQ(tree->Find(key), 1u);
  EXPECT_EQ(tree->Delete(key), 1u);
  EXPECT_EQ(tree->Find(key), std::nullopt);
  EXPECT_EQ(tree->Delete(key), std::nullopt);
  // With its only key deleted the tree must have given up the nodes on the path as well, not just
  // the value.
  EXPECT_EQ(tree->nodeCount, 0u);
  tree->Destroy();
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

// Keys from a small alphabet share long prefixes and fill the lower and higher links, so deletions must rebuild
// every shape of subtree.
TEST_F(LwpContainers, ATernaryTreeAgreesWithAMapUnderInsertsAndDeletes) {
  LwpTernaryTree* tree = LwpTernaryTree::Create(memory(), 16);
  std::map<std::array<uint32_t, 3>, uintptr_t> model;
  // A fixed seed repeats the same sequence in every run, so a failing step can be reproduced.
  std::mt19937 random(12);
  for (int step = 0; step < 4000; ++step) {
    std::array<uint32_t, 3> key{};
    // Three words of four values make only 64 keys. Over 4000 steps, repeated inserts and deletes
    // of absent keys are therefore frequent, and both results get tested.
    for (uint32_t& word : key) word = random() % 4;
    const uintptr_t value = step + 1;
    // About two inserts for each delete keep the tree well filled while branches are still being
    // removed.
    if (random() % 3 != 0) {
      const bool fresh = model.emplace(key, value).second;
      EXPECT_EQ(tree->Insert(key, value), fresh ? LwpTreeInsert::kInserted : LwpTreeInsert::kPresent);
    } else {
      const auto it = model.find(key);
      EXPECT_EQ(tree->Delete(key), it == model.end() ? std::nullopt : std::optional(it->second));
      if (it != model.end()) model.erase(it);
    }
    // A deletion can damage a key other than its own, so the whole model is compared every 200
    // steps, not just the key at hand.
    if (step % 200 == 0) {
      for (const auto& [stored, expected] : model) ASSERT_EQ(tree->Find(stored), expected);
    }
  }
  for (const auto& [stored, expected] : model) EXPECT_EQ(tree->Find(stored), expected);
  tree->Clear();
  EXPECT_EQ(tree->nodeCount, 0u);
  // The key was found just before the clear, so its absence is the work of Clear.
  EXPECT_EQ(tree->Find(model.begin()->first), std::nullopt);
  tree->Destroy();
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

TEST_F(LwpContainers, ATernaryTreeThatRanOutOfMemoryCompletesTheKeyLater) {
  LwpTernaryTree* tree = LwpTernaryTree::Create(memory(), 2);
  const std::array<uint32_t, 4> key{1, 2, 3, 4};
  // The four-word key does not fit in what a tree created with 2 already holds, so the insert has
  // to allocate and fails at once.
  client.FailAllocationsAfter(0);
  EXPECT_EQ(tree->Insert(key, 1), LwpTreeInsert::kNoMemory);
  EXPECT_EQ(tree->Find(key), std::nullopt);
  client.StopFailing();
  // Anything the failed attempt left in the tree must not count as a stored key: the retry has to
  // answer inserted, not present.
  EXPECT_EQ(tree->Insert(key, 1), LwpTreeInsert::kInserted);
  EXPECT_EQ(tree->Find(key), 1u);
  tree->Destroy();
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

TEST_F(LwpContainers, TheContentHashSeesEveryDwordTheLengthAndTheInitialValue) {
  const std::vector<uint32_t> base{1, 2, 3, 4, 5, 6, 7};
  const uint32_t hash = LwpContentHash(base, 0);
  // The copy lies at another address, so an equal hash shows that only the contents matter.
  EXPECT_EQ(LwpContentHash(std::vector<uint32_t>(base), 0), hash);
  for (size_t i = 0; i < base.size(); ++i) {
    std::vector<uint32_t> changed = base;
    // Flips one bit of a single dword; a hash that skipped position i would come out unchanged.
    changed[i] ^= 0x100;
    EXPECT_NE(LwpContentHash(changed, 0), hash) << i;
  }
  EXPECT_NE(LwpContentHash(std::span(base).first(6), 0), hash);
  // A single zero dword adds nothing to a plain sum, so telling it from empty input requires the
  // length to enter the hash.
  EXPECT_NE(LwpContentHash(std::vector<uint32_t>{0}, 0), LwpContentHash(std::vector<uint32_t>{}, 0));
  EXPECT_NE(LwpContentHash(base, 1), hash);
}

}  // namespace
}  // namespace zrv::test
