/*
 * Builds small control-flow graphs, runs the SSA pass on them and checks the operand links, PHIs
 * and implicit loads it creates. The random test is an equivalence check: Remember saves the
 * instructions before the pass, RunOriginal evaluates a path by register names, RunSsa evaluates
 * the same path by links, and the two traces must agree step by step. The other tests fix single
 * rules, such as where a missing value is supplied and in which order blocks are visited. Global
 * temporaries have to be marked before the pass in programs where a block reads a temporary it has
 * not yet defined.
 */
#include <random>

#include "opengl/lwp/compiler/ssa.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

class Ssa : public IrTest {
 protected:
  // The program's own instructions, before the pass adds PHIs and implicit definitions.
  void Remember() {
    original.clear();
    // The lists are copied because the pass inserts its own instructions into the same blocks.
    for (IrBlock* block : program->blocks) original[block] = Instructions(block);
  }

  using Trace = std::vector<std::pair<IrInstruction*, Vec>>;

  // What the program computes along a path, reading every register by its name.
  Trace RunOriginal(const std::vector<IrBlock*>& path) {
    std::map<IrRegister*, Vec> registers;
    auto read = [&](IrRegister* reg) {
      // A missing register must be filled in explicitly, since a default entry would have w 0
      // where an unwritten temporary reads 1.
      if (!registers.contains(reg))
        registers[reg] = reg->IsPreloaded() ? ConstantValue(reg->registerNumber) : kUnwritten;
      return registers[reg];
    };
    Trace trace;
    for (IrBlock* block : path) {
      for (IrInstruction* instruction : original[block]) {
        std::vector<Vec> sources;
        for (uint32_t s = 1; s <= instruction->SourceCount(); ++s)
          sources.push_back(read(instruction->registerObject[s]));
        Vec value = Compute(*instruction, sources);
        // An export has no destination; it changes no register but still enters the trace, so its
        // value is compared.
        if (instruction->DestinationCount() != 0) registers[instruction->registerObject[0]] = value;
        trace.push_back({instruction, value});
      }
    }
    return trace;
  }

  // The same path through the SSA form: every source is the value of the instruction its link names, and a PHI takes
  // the link of the edge that was followed.
  Trace RunSsa(const std::vector<IrBlock*>& path) {
    std::map<IrInstruction*, Vec> values;
    Trace trace;
    auto valueOf = [&](IrInstruction* producer) {
      // Fails when a link names a producer that the path has not run, which means that the
      // definition does not cover this use.
      EXPECT_TRUE(values.contains(producer)) << "a link to an instruction that has not run on this path";
      return values[producer];
    };
    IrBlock* previous = nullptr;
    for (IrBlock* block : path) {
      // PHIs take effect together at block entry. Their new values are gathered here and stored
      // only after the loop, because a PHI in a loop may read another PHI of the same block and
      // must see its value from the previous iteration.
      std::map<IrInstruction*, Vec> phis;
      for (IrInstruction* instruction : block->instructions) {
        if (!instruction->IsPhi()) continue;
        EXPECT_NE(previous, nullptr) << "a PHI in the entry block";
        int32_t edge = PredecessorIndex(block, previous);
        // Operand 0 is the destination, so the value arriving from predecessor 0 is link 1.
        phis[instruction] = valueOf(instruction->GetOperandLink(uint32_t(edge) + 1));
      }
      for (auto& [phi, value] : phis) values[phi] = value;
      for (IrInstruction* instruction : block->instructions) {
        if (instruction->IsMarker() || instruction->IsPhi()) continue;
        Vec value{};
        // The three kinds of load that the pass adds get their values here and stay out of the
        // trace, as do PHIs; otherwise its length could not match that of the original.
        if (instruction->opcode == LOAD_ZERO_ONE) {
          for (uint32_t c = 0; c < 4; ++c)
            value[c] = instruction->GetComponent(0, c) == int32_t(kForcedOne) ? 1.0f : 0.0f;
        } else if (instruction->opcode == LOAD_TEMP) {
          value = kUnwritten;
        } else if (instruction->opcode == LOAD_CONST) {
          value = ConstantValue(instruction->registerNumber[0]);
        } else {
          std::vector<Vec> sources;
          for (uint32_t s = 1; s <= instruction->SourceCount(); ++s)
            sources.push_back(valueOf(instruction->GetOperandLink(s)));
          value = Compute(*instruction, sources);
          trace.push_back({instruction, value});
        }
        values[instruction] = value;
      }
      previous = block;
    }
    return trace;
  }

  std::vector<IrBlock*> RandomPath(std::mt19937& random) {
    std::vector<IrBlock*> path{program->entry};
    // Random edges may form loops, so a path is cut at 40 blocks. It may then end before the exit,
    // which does no harm because both evaluations follow the same path.
    while (path.size() < 40 && path.back()->HasSuccessors()) {
      IrBlock* block = path.back();
      path.push_back(block->successors[random() % block->successors.count]);
      if (path.back() == program->exit) break;
    }
    return path;
  }

  std::map<IrBlock*, std::vector<IrInstruction*>> original;
};

TEST_F(Ssa, RandomProgramsComputeTheSameInSsaForm) {
  std::mt19937 random(99);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    Open(true);
    int count = 1 + int(random() % 8);
    std::vector<IrBlock*> b{program->entry};
    for (int i = 0; i < count; ++i) b.push_back(Block());
    // Index 0 is the entry, 1 to count are the blocks made here, and count + 1 is the exit.
    b.push_back(program->exit);
    Edge(b[0], b[1]);
    for (int i = 1; i <= count; ++i) {
      int edges = 1 + int(random() % 2);
      // The target index runs from 1 to count + 1: a block may lead to itself, back, forward or to
      // the exit, but never to the entry, which therefore needs no PHI.
      for (int e = 0; e < edges; ++e) Edge(b[i], b[1 + random() % (count + 1)]);
    }
    // May repeat an edge drawn above, which AddEdge has to accept.
    Edge(b[count], b.back());
    const uint32_t opcodes[] = {ADD_V, MUL_V, MAX_V, MOV_V};
    auto operand = [&]() -> Operand {
      Operand o = random() % 4 == 0 ? Operand{kFileC, int32_t(random() % 3)} : Operand{kFileR, int32_t(random() % 4)};
      if (random() % 3 == 0) o.select = {uint32_t(random() % 4), uint32_t(random() % 4), 2, uint32_t(random() % 4)};
      return o;
    };
    for (IrBlock* block : b) {
      if (block == program->exit) continue;
      int instructions = int(random() % 4);
      for (int k = 0; k < instructions; ++k) {
        uint32_t opcode = opcodes[random() % 4];
        std::array<bool, 4> writes{true, true, true, true};
        // A partial write always writes y and never w, so the previous value of the register stays
        // in use and has to be linked.
        if (random() % 3 == 0) writes = {random() % 2 == 0, true, random() % 2 == 0, false};
        std::vector<Operand> sources{operand()};
        if (opcode != MOV_V) sources.push_back(operand());
        Emit(block, opcode, {kFileR, int32_t(random() % 4)}, sources, writes);
      }
    }
    // The exit reads all four temporaries, so a wrong value that no other instruction used still
    // reaches the trace.
    for (int32_t r = 0; r < 4; ++r) Export(program->exit, {kFileR, r});
    MarkGlobalTemporaries();
    // Has to follow the exports, so that they are in the saved lists, and precede the pass.
    Remember();
    ASSERT_TRUE(LwpBuildSsa(*program));
    for (IrRegister* reg : program->registers.registers) EXPECT_EQ(reg->renameStack, nullptr) << "stacks end empty";
    for (int walk = 0; walk < 6; ++walk) {
      std::vector<IrBlock*> path = RandomPath(random);
      Trace expected = RunOriginal(path);
      Trace actual = RunSsa(path);
      // Stops here on a difference in length, since the loop indexes both traces by the same i.
      ASSERT_EQ(actual.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first);
        EXPECT_EQ(actual[i].second, expected[i].second) << "step " << i;
      }
      if (HasFailure()) return;
    }
  }
}

TEST_F(Ssa, AnUnwrittenTemporaryGetsOneZeroOneLoadBeforeItsFirstRead) {
  IrBlock* block = Block();
  Edge(program->entry, block);
  Edge(block, program->exit);
  IrInstruction* constant = Emit(block, MOV_V, {kFileR, 1}, {{kFileC, 0}});
  // Reads R 1 and writes it too: its second link must go to the earlier definition and not to
  // itself.
  IrInstruction* first = Emit(block, ADD_V, {kFileR, 1}, {{kFileR, 0}, {kFileR, 1}});
  IrInstruction* second = Emit(block, MUL_V, {kFileR, 2}, {{kFileR, 0}, {kFileR, 0}});
  MarkGlobalTemporaries();
  ASSERT_TRUE(LwpBuildSsa(*program));
  std::vector<IrInstruction*> list = Instructions(block);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]->opcode, LOAD_CONST);
  EXPECT_EQ(constant->GetOperandLink(1), list[0]);
  EXPECT_EQ(list[1], constant);
  // The load stands right before the first reader and not at the top of the block. Both later
  // reads of R 0 use it, so there is a single definition at the end.
  IrInstruction* load = list[2];
  EXPECT_EQ(load->opcode, LOAD_ZERO_ONE);
  EXPECT_EQ(load->registerObject[0], Reg(kFileR, 0));
  EXPECT_EQ(list[3], first);
  EXPECT_EQ(first->GetOperandLink(1), load);
  EXPECT_EQ(first->GetOperandLink(2), constant);
  EXPECT_EQ(second->GetOperandLink(1), load);
  EXPECT_EQ(second->GetOperandLink(2), load);
  EXPECT_EQ(Reg(kFileR, 0)->DefinitionCount(), 1u);
}

TEST_F(Ssa, AReadAfterThreePartialWritesLinksToTheLast) {
  IrBlock* block = Block();
  Edge(program->entry, block);
  // Each partial write takes the old R 3 as an extra source, so x, then y, then z are carried
  // along a chain and the reader needs a link to the last write alone.
  Emit(block, MOV_V, {kFileR, 3}, {{kFileC, 0}}, {true, false, false, false});
  Emit(block, MOV_V, {kFileR, 3}, {{kFileC, 1}}, {false, true, false, false});
  IrInstruction* third = Emit(block, MOV_V, {kFileR, 3}, {{kFileC, 2}}, {false, false, true, false});
  IrInstruction* reader = Emit(block, ADD_V, {kFileR, 4}, {{kFileR, 3}, {kFileR, 3}});
  MarkGlobalTemporaries();
  ASSERT_TRUE(LwpBuildSsa(*program));
  EXPECT_EQ(reader->GetOperandLink(1), third);
  EXPECT_EQ(reader->GetOperandLink(2), third);
  // The sources of the third write are C 2 and the old R 3, so link 2 leads to the second write.
  EXPECT_EQ(third->GetOperandLink(2)->registerObject[0], Reg(kFileR, 3)) << "the earlier write it completes";
}

TEST_F(Ssa, TheWalkVisitsChildrenFirstThenFromTheLast) {
  std::vector<IrBlock*> children;
  for (int i = 0; i < 4; ++i) {
    children.push_back(Block());
    Edge(program->entry, children.back());
    Emit(children.back(), MOV_V, {kFileR, i}, {{kFileC, i}});
  }
  ASSERT_TRUE(LwpBuildSsa(*program));
  ASSERT_EQ(program->entry->children.count, 4u);
  // Each child gets the load of its constant when the walk reaches it.
  std::vector<uint32_t> serial;
  // Serials grow as instructions are created, so the serial of each child's constant load tells
  // when the walk got there. The expected order is child 0, then 3, 2 and 1.
  for (IrBlock* child : children) serial.push_back(Instructions(child)[0]->instructionSerial);
  EXPECT_LT(serial[0], serial[3]);
  EXPECT_LT(serial[3], serial[2]);
  EXPECT_LT(serial[2], serial[1]);
}

TEST_F(Ssa, AHeaderThatReadsBeforeItWritesTakesTheValueAroundTheLoop) {
  IrBlock* header = CreateLoop(*program, 0, nullptr);
  // The blocks of the loop are put in the program's list here, in the order header, footer,
  // post-loop footer.
  IrBlock* blocks[] = {header, header->loopFooter, header->postLoopFooter};
  for (IrBlock* block : blocks) program->blocks.ListInsertBefore(program->exit, block);
  Edge(program->entry, header);
  // The edge from the footer back to the header is not added here, yet the last lookup below
  // counts on it: it comes from CreateLoop.
  Edge(header, header->loopFooter);
  Edge(header->postLoopFooter, program->exit);
  IrInstruction* start = Emit(program->entry, MOV_V, {kFileR, 0}, {{kFileC, 1}});
  IrInstruction* step = Emit(header, ADD_V, {kFileR, 0}, {{kFileR, 0}, {kFileC, 2}});
  MarkGlobalTemporaries();
  ASSERT_TRUE(LwpBuildSsa(*program));
  IrInstruction* phi = Instructions(header)[0];
  ASSERT_TRUE(phi->IsPhi());
  EXPECT_EQ(step->GetOperandLink(1), phi);
  // Each link belongs to one predecessor: the value from before the loop arrives from the entry,
  // and the sum of the previous iteration from the footer.
  EXPECT_EQ(phi->GetOperandLink(PredecessorIndex(header, program->entry) + 1), start);
  EXPECT_EQ(phi->GetOperandLink(PredecessorIndex(header, header->loopFooter) + 1), step);
  EXPECT_EQ(phi->SourceCount(), 2u);
}

TEST_F(Ssa, APathThatNeverWritesATemporaryBringsItsZeroOneValue) {
  IrBlock* header = CreateIf(*program, 0, 0, kFileC, 0, kFileC, nullptr);
  IrBlock* then = CreateBlock(*program);
  IrBlock* blocks[] = {header, then, header->ifFooter};
  for (IrBlock* block : blocks) program->blocks.ListInsertBefore(program->exit, block);
  Edge(program->entry, header);
  Edge(header, then);
  // The direct edge skips the block that writes R 0, so the two ways into the footer bring
  // different values and the reader there needs a PHI.
  Edge(header, header->ifFooter);
  Edge(then, header->ifFooter);
  Emit(then, MOV_V, {kFileR, 0}, {{kFileC, 1}});
  IrInstruction* reader = Emit(header->ifFooter, MOV_V, {kFileR, 1}, {{kFileR, 0}});
  MarkGlobalTemporaries();
  ASSERT_TRUE(LwpBuildSsa(*program));
  IrInstruction* phi = reader->GetOperandLink(1);
  ASSERT_TRUE(phi->IsPhi());
  IrInstruction* around = phi->GetOperandLink(PredecessorIndex(header->ifFooter, header) + 1);
  ASSERT_NE(around, nullptr);
  EXPECT_EQ(around->opcode, LOAD_ZERO_ONE);
  // The load is placed in the predecessor from which the value is missing and not in the footer,
  // where it would also replace the value written on the other path.
  EXPECT_EQ(around->block, header);
}

TEST_F(Ssa, AnOutputReadBeforeItIsWrittenFails) {
  IrBlock* block = Block();
  Edge(program->entry, block);
  Emit(block, MOV_V, {kFileR, 0}, {{kFileEZ, 0}});
  // An output has no implicit initial value as a temporary has, so the pass fails. TearDown still
  // requires that everything allocated up to then is released.
  EXPECT_FALSE(LwpBuildSsa(*program));
}

TEST_F(Ssa, RunningOutOfMemoryFailsWithoutLeaks) {
  int failures = 0;
  for (int budget = 0; budget < 60; ++budget) {
    // Destroys the program of the previous round, including one whose pass stopped halfway. The
    // count of outstanding blocks runs on over all rounds, so a leak in any of them shows in
    // TearDown.
    Open(true);
    IrBlock* a = Block();
    IrBlock* b = Block();
    Edge(program->entry, a);
    Edge(a, b);
    // Makes a loop of the two blocks, and both read a temporary before writing it, so the
    // allocations for PHIs are among those that can fail.
    Edge(b, a);
    Edge(b, program->exit);
    Emit(a, ADD_V, {kFileR, 0}, {{kFileR, 0}, {kFileC, 0}});
    Emit(b, MUL_V, {kFileR, 1}, {{kFileR, 0}, {kFileR, 1}});
    MarkGlobalTemporaries();
    // Set only after the program is complete, so that the whole budget goes to the pass.
    memory.failAfter = budget;
    failures += LwpBuildSsa(*program) ? 0 : 1;
    memory.failAfter = -1;
  }
  // Both outcomes must occur: no failure would mean that the budgets never reached the pass, and
  // 60 failures that none of them was enough to finish it.
  EXPECT_GT(failures, 0);
  EXPECT_LT(failures, 60);
}

}  // namespace
}  // namespace zrv::gl
