/*
 * Schedules the instructions of one block and checks their new order and which of them share a
 * slot. The fixture puts that block between entry and exit, the tests fill it, and the SSA pass
 * runs first because the dependences are followed through its operand links. An instruction with
 * coIssued set shares its slot with the one right after it. The small tests compare exact orders;
 * the random test runs the block before and after scheduling and compares the values, and the last
 * one lets allocations fail at successive points.
 */
#include <algorithm>
#include <random>

#include "opengl/lwp/compiler/scheduler.h"
#include "opengl/lwp/compiler/ssa.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

class Scheduler : public IrTest {
 protected:
  // The random test calls this again for each round; opening a program destroys the previous one,
  // so block must be set anew each time.
  void SetUp() override {
    IrTest::SetUp();
    block = Block();
    Edge(program->entry, block);
    Edge(block, program->exit);
  }

  // The default sources are constants, so instructions made with them do not depend on each other
  // and are free to pair.
  IrInstruction* Vector(int32_t destination, std::vector<Operand> sources = {{kFileC, 0}, {kFileC, 1}}) {
    return Emit(block, ADD_V, {kFileR, destination}, sources);
  }
  IrInstruction* Scalar(int32_t destination, std::vector<Operand> sources = {{kFileC, 0}, {kFileC, 1}}) {
    return Emit(block, ADD, {kFileR, destination}, sources);
  }
  IrInstruction* Fetch(int32_t destination) {
    return Emit(block, FETCHTEXTUREMAP, {kFileR, destination}, {{kFileC, 0}});
  }

  // The block's own instructions after scheduling, with the loads of its constants left out.
  std::vector<IrInstruction*> Schedule() {
    // The pass also adds a load for the constants that the block reads, which is why the loop
    // below filters them out.
    EXPECT_TRUE(LwpBuildSsa(*program));
    EXPECT_TRUE(LwpScheduleBlocks(*program));
    std::vector<IrInstruction*> list;
    for (IrInstruction* instruction : Instructions(block)) {
      if (!instruction->IsLoadConst()) list.push_back(instruction);
    }
    return list;
  }

  IrBlock* block = nullptr;
};

using List = std::vector<IrInstruction*>;

TEST_F(Scheduler, AVectorAndAScalarShareASlot) {
  IrInstruction* v1 = Vector(0);
  IrInstruction* v2 = Vector(1);
  IrInstruction* s = Scalar(2);
  // The scalar moves up past the second vector to fill the slot of the first. The mark sits on the
  // first of the pair alone.
  EXPECT_EQ(Schedule(), (List{v1, s, v2}));
  EXPECT_TRUE(v1->coIssued);
  EXPECT_FALSE(s->coIssued);
  EXPECT_FALSE(v2->coIssued);
}

TEST_F(Scheduler, AFetchIssuesAlone) {
  IrInstruction* fetch = Fetch(0);
  IrInstruction* s = Scalar(1);
  IrInstruction* v = Vector(2);
  // Nothing joins the fetch. In the pair that follows, the vector stands first although the scalar
  // was written first.
  EXPECT_EQ(Schedule(), (List{fetch, v, s}));
  EXPECT_FALSE(fetch->coIssued);
  EXPECT_TRUE(v->coIssued);
}

TEST_F(Scheduler, AnInstructionOfThreeSourcesSharesItsSlotWithNone) {
  // The scalar half reads the third source's fields, which a three-source vector operation fills.
  IrInstruction* mad = Emit(block, MULADD_V, {kFileR, 0}, {{kFileC, 0}, {kFileC, 1}, {kFileC, 2}});
  IrInstruction* s = Scalar(1);
  Schedule();
  EXPECT_FALSE(mad->coIssued);
  EXPECT_FALSE(s->coIssued);
}

TEST_F(Scheduler, ADependentChainNeverPairs) {
  IrInstruction* a = Vector(0);
  // Each instruction reads the result of the one before, so the vector and the scalar at the end
  // cannot share a slot although their kinds would allow it.
  IrInstruction* b = Vector(1, {{kFileR, 0}, {kFileC, 0}});
  IrInstruction* c = Scalar(2, {{kFileR, 1}, {kFileR, 0}});
  EXPECT_EQ(Schedule(), (List{a, b, c}));
  for (IrInstruction* instruction : {a, b, c}) EXPECT_FALSE(instruction->coIssued);
}

TEST_F(Scheduler, TheLongerPathGoesFirstAndEqualOnesKeepTheOrderTheyBecameReady) {
  // Four vector operations cannot pair with each other, so each takes a slot of its own and the
  // order is decided by path length and waiting time alone.
  IrInstruction* lone = Vector(0);
  IrInstruction* head = Vector(1);
  IrInstruction* tail = Vector(2, {{kFileR, 1}, {kFileC, 0}});
  IrInstruction* other = Vector(3);
  // All wait one cycle for the loads of their constants; then the head of the chain goes first, and its tail, ready a
  // cycle later, comes before the two that had to wait for a free slot.
  EXPECT_EQ(Schedule(), (List{head, tail, lone, other}));
}

TEST_F(Scheduler, PseudoInstructionsGoBeforeOrAfterTheGroups) {
  IrInstruction* compare = CreateCompare(Mem(), program->counters);
  // No instruction writes R 5, so the SSA pass has to supply a LOAD_ZERO_ONE for it.
  compare->BindRegister(1, Reg(kFileR, 5));
  compare->BindRegister(2, Reg(kFileC, 3));
  BlockAppend(block, compare);
  IrInstruction* v = Vector(0, {{kFileC, 7}, {kFileC, 7}});
  ASSERT_TRUE(LwpBuildSsa(*program));
  ASSERT_TRUE(LwpScheduleBlocks(*program));
  List list = Instructions(block);
  // Three loads, the compare and the vector: both sources of v read C 7 and share one load. The
  // compare was appended first and still ends last.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]->opcode, LOAD_CONST) << "used in the block";
  EXPECT_EQ(list[1]->opcode, LOAD_CONST);
  EXPECT_EQ(list[2]->opcode, LOAD_ZERO_ONE) << "an implicit definition that the compare reads";
  EXPECT_EQ(list[3], v);
  EXPECT_EQ(list[4], compare) << "nothing in the block reads it";
}

TEST_F(Scheduler, ABlockOfMarkersIsLeftAlone) {
  LwpScheduler scheduler;
  scheduler.memory = &program->memory;
  ASSERT_TRUE(LwpScheduleBlocks(*program));
  EXPECT_EQ(block->instructions.ListCount(), 2u);
  // Edges that carry a value and edges that only keep an order both cost one cycle; another kind
  // costs none.
  EXPECT_EQ(LwpEdgeLatency(nullptr, nullptr, kValueEdge), 1);
  EXPECT_EQ(LwpEdgeLatency(nullptr, nullptr, kOrderEdge), 1);
  EXPECT_EQ(LwpEdgeLatency(nullptr, nullptr, 2), 0);
}

// Runs the block in list order with every register read by its name, and returns the values it exports and the
// registers it leaves.
std::pair<std::vector<Vec>, std::map<IrRegister*, Vec>> RunByName(const List& list) {
  std::map<IrRegister*, Vec> registers;
  std::vector<Vec> exported;
  auto read = [&](IrRegister* reg) {
    // The test for presence matters: indexing a missing entry would create 0 0 0 0, while a
    // temporary that was never written reads as 0 0 0 1.
    if (!registers.contains(reg)) registers[reg] = reg->IsPreloaded() ? ConstantValue(reg->registerNumber) : kUnwritten;
    return registers[reg];
  };
  for (IrInstruction* instruction : list) {
    if (instruction->IsPseudo()) continue;
    std::vector<Vec> sources;
    for (uint32_t s = 1; s <= instruction->SourceCount(); ++s) sources.push_back(read(instruction->registerObject[s]));
    if (instruction->opcode == LOAD_ZERO_ONE) {
      registers[instruction->registerObject[0]] = kUnwritten;
    } else if (instruction->IsExport()) {
      exported.push_back(sources[0]);
    } else {
      registers[instruction->registerObject[0]] = Compute(*instruction, sources);
    }
  }
  return {exported, registers};
}

TEST_F(Scheduler, RandomBlocksComputeTheSameAndFormValidGroups) {
  // A fixed seed gives the same blocks in each run, so a failing round can be repeated by its
  // number.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    SetUp();
    const uint32_t opcodes[] = {ADD_V, MUL_V, MOV_V, ADD, MUL, MAX, FETCHTEXTUREMAP};
    auto operand = [&]() -> Operand {
      // Few registers, five temporaries and three constants, make reads after writes, writes after
      // reads and repeated writes frequent.
      Operand o = random() % 4 == 0 ? Operand{kFileC, int32_t(random() % 3)} : Operand{kFileR, int32_t(random() % 5)};
      if (random() % 3 == 0) o.select = {uint32_t(random() % 4), 1, uint32_t(random() % 4), 0};
      return o;
    };
    int count = 1 + int(random() % 12);
    for (int k = 0; k < count; ++k) {
      if (random() % 6 == 0) {
        Export(block, operand());
        continue;
      }
      uint32_t opcode = opcodes[random() % 7];
      std::array<bool, 4> writes{true, true, true, true};
      // A partial write always leaves z out, so the old value of the destination becomes one more
      // source and another dependence.
      if (random() % 3 == 0) writes = {true, random() % 2 == 0, false, random() % 2 == 0};
      std::vector<Operand> sources{operand()};
      if (opcode != MOV_V && opcode != FETCHTEXTUREMAP) sources.push_back(operand());
      Emit(block, opcode, {kFileR, int32_t(random() % 5)}, sources, writes);
    }
    MarkGlobalTemporaries();
    ASSERT_TRUE(LwpBuildSsa(*program));
    List before = Instructions(block);
    // Taken before scheduling, since the pass reorders the same instructions in place.
    auto expected = RunByName(before);
    ASSERT_TRUE(LwpScheduleBlocks(*program));
    List after = Instructions(block);

    List sortedBefore = before, sortedAfter = after;
    // Sorted by address, the two lists are compared without regard to order; a lost, added or
    // doubled instruction shows up.
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    ASSERT_EQ(sortedAfter, sortedBefore) << "the same instructions";
    for (size_t i = 0; i < after.size(); ++i) {
      IrInstruction* instruction = after[i];
      for (uint32_t s = 1; s <= instruction->SourceCount(); ++s) {
        IrInstruction* producer = instruction->GetOperandLink(s);
        auto at = std::find(after.begin(), after.end(), producer);
        // A producer outside this block has no position to compare.
        if (at == after.end()) continue;
        EXPECT_LT(at - after.begin(), ptrdiff_t(i)) << "a value is read before it is made";
        // If the producer stands at index 3 with coIssued set and the reader at 4, they form one
        // pair and the reader would not yet see the result.
        EXPECT_FALSE(size_t(at - after.begin()) + 1 == i && producer->coIssued) << "a pair reads its own result";
      }
      if (!instruction->coIssued) continue;
      // An instruction marked as paired must have a partner after it; the assertion also guards
      // the index used below.
      ASSERT_LT(i + 1, after.size());
      EXPECT_FALSE(instruction->IsScalar() || instruction->IsFetch() || instruction->IsPseudo());
      EXPECT_TRUE(after[i + 1]->IsScalar() && !after[i + 1]->IsFetch()) << "a pair is a vector and a scalar";
      // The partner does not open another pair, so a group never holds three instructions.
      EXPECT_FALSE(after[i + 1]->coIssued);
    }
    auto actual = RunByName(after);
    // Exports are collected in list order, so this also requires that they keep their order among
    // themselves. Exact comparison of floats is sound because the same operations run on the same
    // operands.
    EXPECT_EQ(actual.first, expected.first) << "the exports";
    EXPECT_EQ(actual.second, expected.second) << "the registers";
    if (HasFailure()) return;
  }
}

TEST_F(Scheduler, RunningOutOfMemoryKeepsTheBlockWhole) {
  // Each vector after the first reads the scalar before it, as R 2 reads R 1, so there are
  // dependences as well as candidates for pairs. The first one reads number -1, which nothing
  // writes.
  for (int k = 0; k < 6; ++k) (k % 2 == 0 ? Vector(k, {{kFileR, k - 1}, {kFileC, 0}}) : Scalar(k));
  ASSERT_TRUE(LwpBuildSsa(*program));
  List before = Instructions(block);
  for (int budget = 0; budget < 30; ++budget) {
    // Budget n lets n allocations succeed and fails the next. The same block is scheduled in every
    // round, so each round starts from whatever order the last one left.
    memory.failAfter = budget;
    bool ok = LwpScheduleBlocks(*program);
    memory.failAfter = -1;
    List after = Instructions(block);
    std::sort(after.begin(), after.end());
    List sorted = before;
    std::sort(sorted.begin(), sorted.end());
    // The same set of instructions is required whether the call succeeded or not.
    EXPECT_EQ(after, sorted) << budget << (ok ? " scheduled" : " failed");
  }
}

}  // namespace
}  // namespace zrv::gl
