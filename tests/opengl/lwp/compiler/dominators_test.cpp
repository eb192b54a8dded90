/*
 * Checks what ComputeDominators leaves in the blocks of a program: immediate dominators, child
 * lists, dominance frontiers and depth-first numbers. A test builds blocks and edges first, then
 * calls Compute, and reads the block fields afterwards. Small hand-made graphs pin exact results,
 * while ExpectMatchesDefinition derives the same facts from plain reachability and compares them
 * with the blocks. That second derivation shares no code with the pass, so it also serves for
 * random graphs.
 */
#include <random>
#include <set>

#include "opengl/lwp/compiler/dominators.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

class Dominators : public IrTest {
 protected:
  // The state is released before a test looks at anything, so the results have to live in the
  // blocks. ASSERT_NE leaves just this helper on failure; the calling test goes on.
  void Compute() {
    DominatorState* state = CreateDominatorState(*program);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(ComputeDominators(*state));
    ReleaseDominatorState(state);
  }

  std::vector<IrBlock*> All() {
    std::vector<IrBlock*> blocks;
    for (IrBlock* block : program->blocks) blocks.push_back(block);
    return blocks;
  }

  // The blocks that the entry reaches without passing through the one left out.
  std::set<IrBlock*> Reached(IrBlock* leftOut) {
    // Passing nullptr leaves nothing out and gives all reachable blocks. Leaving out the entry
    // gives an empty set, which is how the entry comes to dominate each reachable block.
    std::set<IrBlock*> reached;
    std::vector<IrBlock*> work;
    if (program->entry != leftOut) work.push_back(program->entry);
    while (!work.empty()) {
      IrBlock* block = work.back();
      work.pop_back();
      // A block can be on the work list several times, since it is marked when popped and not when
      // pushed. Skipping marked blocks is what ends the walk on a cycle.
      if (!reached.insert(block).second) continue;
      for (IrBlock* successor : block->successors) {
        if (successor != leftOut) work.push_back(successor);
      }
    }
    return reached;
  }

  // d dominates b when every path from the entry to b passes d.
  std::map<IrBlock*, std::set<IrBlock*>> BruteForceDominators() {
    std::map<IrBlock*, std::set<IrBlock*>> dominators;
    std::set<IrBlock*> reachable = Reached(nullptr);
    for (IrBlock* d : reachable) {
      std::set<IrBlock*> without = Reached(d);
      for (IrBlock* b : reachable) {
        // With edges E to A, E to B, A to F and B to F, leaving out A still reaches E, B and F, so
        // A dominates just itself.
        if (b == d || !without.contains(b)) dominators[b].insert(d);
      }
    }
    return dominators;
  }

  void ExpectMatchesDefinition() {
    auto dominators = BruteForceDominators();
    // The immediate dominator is the strict dominator that every other strict dominator dominates.
    std::map<IrBlock*, IrBlock*> idom;
    for (auto& [block, set] : dominators) {
      IrBlock* closest = nullptr;
      for (IrBlock* d : set) {
        // The strict dominators of a block form a chain, so the one with the most dominators of
        // its own is the nearest. In a chain e, a, b the sets of e and a have sizes 1 and 2, and b
        // gets a. The entry has no strict dominator and keeps nullptr.
        if (d != block && (closest == nullptr || dominators[d].size() > dominators[closest].size())) closest = d;
      }
      idom[block] = closest;
    }
    for (IrBlock* block : All()) {
      SCOPED_TRACE(testing::Message() << "block " << block->number);
      if (!dominators.contains(block)) {
        EXPECT_EQ(block->immediateDominator, nullptr) << "unreachable";
        EXPECT_TRUE(block->frontier.Empty());
        continue;
      }
      EXPECT_EQ(block->immediateDominator, idom[block]);
      std::set<IrBlock*> children(block->children.begin(), block->children.end());
      std::set<IrBlock*> expectedChildren;
      for (auto& [other, dominator] : idom) {
        if (dominator == block) expectedChildren.insert(other);
      }
      EXPECT_EQ(children, expectedChildren);
      // The set above would hide a child listed twice; comparing the sizes shows it.
      EXPECT_EQ(children.size(), block->children.count);
      // Y is in the frontier of X when X dominates a predecessor of Y but does not strictly dominate Y.
      std::set<IrBlock*> frontier(block->frontier.begin(), block->frontier.end());
      // Frontiers are compared as sets because one block may rightly be listed more than once.
      std::set<IrBlock*> expectedFrontier;
      for (auto& [y, yDominators] : dominators) {
        bool strictly = y != block && yDominators.contains(block);
        for (IrBlock* p : y->predecessors) {
          // Unreachable predecessors have no dominators and must not count. When y is the block
          // itself, strictly is false, so a loop header can be in its own frontier.
          if (dominators.contains(p) && dominators[p].contains(block) && !strictly) expectedFrontier.insert(y);
        }
      }
      EXPECT_EQ(frontier, expectedFrontier);
    }
  }

  // Adds no edges. Index 0 is the entry, 1 to count are new blocks and count + 1 is the exit, so
  // Chain(3) has its exit at b[4].
  std::vector<IrBlock*> Chain(int count) {
    std::vector<IrBlock*> blocks{program->entry};
    for (int i = 0; i < count; ++i) blocks.push_back(Block());
    blocks.push_back(program->exit);
    return blocks;
  }
};

TEST_F(Dominators, AChainDominatesDownward) {
  std::vector<IrBlock*> b = Chain(1);
  Edge(b[0], b[1]);
  Edge(b[1], b[2]);
  Compute();
  EXPECT_EQ(b[0]->immediateDominator, nullptr);
  EXPECT_EQ(b[1]->immediateDominator, b[0]);
  EXPECT_EQ(b[2]->immediateDominator, b[1]);
  for (IrBlock* block : b) EXPECT_TRUE(block->frontier.Empty());
  EXPECT_TRUE(b[0]->HasListC());
  EXPECT_FALSE(b[2]->HasListC());
  // Numbers start at 1, so the exit of this three-block chain gets 3.
  EXPECT_EQ(b[0]->depthFirstNumber, 1u);
  EXPECT_EQ(b[2]->depthFirstNumber, 3u);
}

TEST_F(Dominators, BothBranchesOfAnIfHaveTheFooterInTheirFrontier) {
  IrBlock* header = CreateIf(*program, 0, 0, kFileC, 1, kFileC, nullptr);
  IrBlock* footer = header->ifFooter;
  IrBlock* then = CreateBlock(*program);
  IrBlock* otherwise = CreateBlock(*program);
  for (IrBlock* block : {header, then, otherwise, footer}) program->blocks.ListInsertBefore(program->exit, block);
  Edge(program->entry, header);
  Edge(header, then);
  Edge(header, otherwise);
  Edge(then, footer);
  Edge(otherwise, footer);
  Edge(footer, program->exit);
  Compute();
  EXPECT_EQ(footer->immediateDominator, header);
  ASSERT_EQ(then->frontier.count, 1u);
  EXPECT_EQ(then->frontier[0], footer);
  ASSERT_EQ(otherwise->frontier.count, 1u);
  EXPECT_EQ(otherwise->frontier[0], footer);
  EXPECT_FALSE(header->HasListD());
  ExpectMatchesDefinition();
}

TEST_F(Dominators, ALoopHeaderIsInTheFrontierOfItsFooterAndItself) {
  // No edge is added here from loopFooter back to the header or into postLoopFooter, yet the
  // checks below need both in the graph.
  IrBlock* header = CreateLoop(*program, 0, nullptr);
  IrBlock* body = CreateBlock(*program);
  IrBlock* blocks[] = {header, body, header->loopFooter, header->postLoopFooter};
  for (IrBlock* block : blocks) program->blocks.ListInsertBefore(program->exit, block);
  Edge(program->entry, header);
  Edge(header, body);
  Edge(body, header->loopFooter);
  Edge(header->postLoopFooter, program->exit);
  Compute();
  std::set<IrBlock*> footerFrontier(header->loopFooter->frontier.begin(), header->loopFooter->frontier.end());
  EXPECT_TRUE(footerFrontier.contains(header));
  std::set<IrBlock*> headerFrontier(header->frontier.begin(), header->frontier.end());
  EXPECT_TRUE(headerFrontier.contains(header));
  EXPECT_EQ(header->postLoopFooter->immediateDominator, header);
  ExpectMatchesDefinition();
}

TEST_F(Dominators, TwoEdgesToOneBlockListItTwice) {
  std::vector<IrBlock*> b = Chain(3);
  Edge(b[0], b[1]);
  Edge(b[1], b[3]);
  Edge(b[1], b[3]);
  Edge(b[0], b[2]);
  Edge(b[2], b[3]);
  Edge(b[3], b[4]);
  Compute();
  // b[3] is reached through b[1] and through b[2], so their common ancestor b[0] is its immediate
  // dominator.
  EXPECT_EQ(b[3]->immediateDominator, b[0]);
  std::vector<IrBlock*> frontier(b[1]->frontier.begin(), b[1]->frontier.end());
  EXPECT_EQ(frontier, (std::vector<IrBlock*>{b[3], b[3]}));
  ExpectMatchesDefinition();
}

TEST_F(Dominators, UnreachableBlocksAreLeftOut) {
  // b[2] and b[3] hang off nothing, yet b[3] leads into two reachable blocks. Counting it as a
  // predecessor would disturb the result for b[1] and b[4].
  std::vector<IrBlock*> b = Chain(3);
  Edge(b[0], b[1]);
  Edge(b[1], b[4]);
  Edge(b[2], b[3]);  // a footer that no branch reaches
  Edge(b[3], b[1]);
  Edge(b[3], b[4]);
  Compute();
  EXPECT_EQ(b[4]->immediateDominator, b[1]);
  EXPECT_EQ(b[2]->depthFirstNumber, kUnnumbered);
  EXPECT_EQ(b[3]->immediateDominator, nullptr);
  ExpectMatchesDefinition();
}

TEST_F(Dominators, RandomGraphsMatchTheDefinition) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(1234);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    Open(true);
    int count = 2 + int(random() % 14);
    std::vector<IrBlock*> b = Chain(count);
    Edge(b[0], b[1]);
    for (int i = 1; i <= count; ++i) {
      int edges = 1 + int(random() % 3);
      // Targets run from b[1] to the exit and never include the entry: with count 2 the index is
      // 1, 2 or 3. Self-loops, double edges and unreachable blocks can all arise.
      for (int e = 0; e < edges; ++e) Edge(b[i], b[1 + random() % (count + 1)]);
    }
    Edge(b[count], b.back());
    Compute();
    ExpectMatchesDefinition();
    // A second computation over the same graph gives the same tree.
    std::vector<IrBlock*> before;
    for (IrBlock* block : b) before.push_back(block->immediateDominator);
    Compute();
    for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i]->immediateDominator, before[i]);
  }
}

TEST_F(Dominators, RunningOutOfMemoryIsReported) {
  std::vector<IrBlock*> b = Chain(4);
  for (size_t i = 0; i + 1 < b.size(); ++i) Edge(b[i], b[i + 1]);
  Edge(b[1], b[3]);
  int failures = 0;
  for (int budget = 0; budget < 40; ++budget) {
    memory.failAfter = budget;
    DominatorState* state = CreateDominatorState(*program);
    bool ok = state != nullptr && ComputeDominators(*state);
    // Runs after a failed creation too, when state is null.
    ReleaseDominatorState(state);
    memory.failAfter = -1;
    failures += ok ? 0 : 1;
  }
  // Without at least one failure the loop would have tested nothing.
  EXPECT_GT(failures, 0);
  // After all the aborted attempts the same graph must still give correct results.
  Compute();
  ExpectMatchesDefinition();
}

}  // namespace
}  // namespace zrv::gl
