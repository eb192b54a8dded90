/*
 * Checks how blocks of instructions become one image: control-flow entries first, then instruction
 * slots of 12 bytes. A test builds instructions, wraps them in blocks, calls Emit and reads the
 * copied bytes back through ControlFlow and InstructionSlot. The fixture's program outlives each
 * Emit, so free registers, streams and flags set for one emission still hold in the next. The
 * image goes back to the host memory as soon as it is copied, so blocks still live after an
 * emission were left by the emitter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "opengl/lwp/microcode/emitter.h"
#include "tests/opengl/lwp/microcode/builders.h"
#include "tests/support/microcode_reader.h"

namespace zrv::test::microcode {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kNopCf = 0, kExec = 1, kExecEnd = 2, kLoop = 7, kLoopEnd = 8, kAlloc = 12;

class Emitter : public ::testing::Test {
 protected:
  // Registers start as taken, so a test whose blocks need spare ones, such as a loop or an if, has
  // to free some first.
  Emitter() { program.gprFree.fill(false); }

  // Emits the blocks and keeps the image, read back through the format's own reader.
  bool Emit(std::vector<Block> blocks) {
    // Kept in the fixture so that the blocks outlast this call even if the program merely refers
    // to them.
    blocks_ = std::move(blocks);
    program.blocks = blocks_;
    std::optional<MicrocodeImage> result = EmitProgram(program, host.memory);
    // After a failure, image and bytes still hold the previous successful result.
    if (!result) return false;
    image = *result;
    // The copy has to come before the release. Afterwards the slot counts in image are still good,
    // but its byte pointer is not.
    bytes.assign(image.bytes, image.bytes + size_t{image.slots} * 12);
    host.memory.Free(image.bytes);
    return true;
  }

  std::vector<CfFields> ControlFlow() const {
    std::vector<CfFields> entries;
    // Two entries share a 12-byte slot, so 6 control-flow slots give entries 0 to 11.
    for (uint32_t e = 0; e < 2 * image.controlFlowSlots; ++e) entries.push_back(ReadCf(bytes, e));
    return entries;
  }
  std::vector<uint32_t> Opcodes() const {
    std::vector<uint32_t> opcodes;
    for (const CfFields& entry : ControlFlow()) opcodes.push_back(entry.opcode);
    return opcodes;
  }
  std::span<const std::byte> InstructionSlot(uint32_t k) const {
    return std::span(bytes).subspan(size_t{image.controlFlowSlots + k} * 12, 12);
  }

  static Block Simple(std::vector<Instruction>& instructions, BlockKind kind = BlockKind::kSimple) {
    Block block;
    block.kind = kind;
    block.instructions = instructions;
    return block;
  }

  // The destinations differ and sync keeps its default, which is on, so a test clears it where it
  // wants no wait.
  static std::vector<Instruction> Adds(int count) {
    std::vector<Instruction> adds;
    for (int i = 0; i < count; ++i) adds.push_back(Alu(ADD_V, Dest(i), {Source(1), Source(2)}));
    return adds;
  }

  HostMemory host;
  Program program;
  MicrocodeImage image;
  std::vector<std::byte> bytes;

 private:
  std::vector<Block> blocks_;
};

// The second instruction is a scalar one, which could fit beside a vector operation. The load uses
// both halves, zeros through the scalar mask and ones through the vector mask, so two slots are
// expected.
TEST_F(Emitter, ALoadOfZerosAndOnesKeepsItsSlotFromTheNextInstruction) {
  Instruction load;
  load.kind = InstructionKind::kLoadZeroOne;
  load.destination = Dest(5, kFileR, {kComponentZero, kComponentOne, kComponentOne, kComponentZero});
  std::vector<Instruction> instructions{load, Alu(ADD, Dest(6, kFileR, {0, 1, 1, 1}), {Source(1), Source(2)})};
  ASSERT_TRUE(Emit({Simple(instructions)}));
  EXPECT_EQ(image.slots - image.controlFlowSlots, 2u);
  const AluFields first = ReadAlu(InstructionSlot(0));
  EXPECT_EQ(first.scalarDest, 5u);
  EXPECT_EQ(first.scalarMask, 0b1001u);
  EXPECT_EQ(first.vectorMask, 0b0110u);
  EXPECT_EQ(ReadAlu(InstructionSlot(1)).scalarDest, 6u);
}

TEST_F(Emitter, GroupsABlockIntoClausesOfNine) {
  struct Case {
    int instructions;
    std::vector<uint32_t> counts;
  };
  const Case cases[] = {{1, {1}}, {9, {9}}, {10, {9, 1}}, {19, {9, 9, 1}}};
  for (const Case& c : cases) {
    std::vector<Instruction> adds = Adds(c.instructions);
    adds[0].sync = false;
    ASSERT_TRUE(Emit({Simple(adds)}));
    std::vector<CfFields> entries = ControlFlow();
    ASSERT_EQ(entries.size(), 2 * c.counts.size());
    // Each clause costs one control-flow slot, its entry and a NOP, so the code starts at the
    // clause count. With 19 instructions the clauses start at slots 3, 12 and 21.
    uint32_t address = static_cast<uint32_t>(c.counts.size());
    for (size_t k = 0; k < c.counts.size(); ++k) {
      const CfFields& exec = entries[2 * k];
      EXPECT_EQ(exec.opcode, k + 1 == c.counts.size() ? kExecEnd : kExec);
      EXPECT_EQ(exec.count, c.counts[k]);
      EXPECT_EQ(exec.address, address) << "addresses count slots from the start of the image";
      // Dividing by 3 leaves the low bit of each pair, and doubling moves it to the high one: for
      // two instructions 16 / 3 * 2 is 10, or 0b1010. The first instruction had its sync cleared,
      // hence the exception below.
      uint32_t syncs = (1u << (2 * c.counts[k])) / 3 * 2;  // Every high bit of the pairs.
      if (k == 0) syncs &= ~2u;
      EXPECT_EQ(exec.serialize, syncs);
      EXPECT_EQ(entries[2 * k + 1].raw, 0u) << "each entry is followed by a NOP_CF";
      address += c.counts[k];
    }
    EXPECT_EQ(image.slots, c.counts.size() + c.instructions);
    EXPECT_EQ(image.Words(), 3 * image.slots);
  }
}

TEST_F(Emitter, FillsTheUnusedHalfOfEachSlotWithAnIdleOperation) {
  std::vector<Instruction> code = {Alu(ADD_V, Dest(3), {Source(1), Source(2)}),
                                   Alu(RECIP, Dest(4, kFileR, {0, 1, 1, 1}), {Source(1)})};
  ASSERT_TRUE(Emit({Simple(code)}));
  AluFields vector = ReadAlu(InstructionSlot(0));
  // The zero mask makes the half idle, whatever its opcode. Its source must still be marked as a
  // temporary, so that it does not count as a constant.
  EXPECT_EQ(vector.scalarOpcode, 5u);
  EXPECT_EQ(vector.scalarMask, 0u);
  EXPECT_TRUE(vector.sources[2].temporary);
  AluFields scalar = ReadAlu(InstructionSlot(1));
  EXPECT_EQ(scalar.vectorOpcode, 2u);
  EXPECT_EQ(scalar.vectorMask, 0u);
  EXPECT_TRUE(scalar.sources[0].temporary && scalar.sources[1].temporary);
  EXPECT_EQ(scalar.scalarOpcode, 19u);
  EXPECT_EQ(scalar.scalarMask, 1u);
}

TEST_F(Emitter, WritesACoIssuedPairIntoOneSlotOfTheClause) {
  std::vector<Instruction> code = {Alu(ADD_V, Dest(3), {Source(1), Source(2)}),
                                   Alu(RECIP, Dest(4, kFileR, {0, 1, 1, 1}), {Source(5)}),
                                   Alu(MUL_V, Dest(6), {Source(1), Source(2)})};
  // The flag sits on the first of the two and joins it to the instruction after it.
  code[0].coIssued = true;
  code[0].sync = false;
  code[2].sync = false;
  ASSERT_TRUE(Emit({Simple(code)}));
  CfFields exec = ControlFlow()[0];
  EXPECT_EQ(exec.count, 2u);
  // Bit 1 is the sync bit of the first slot. It comes from the scalar half, the one instruction
  // here whose sync was left on.
  EXPECT_EQ(exec.serialize, 0b10u) << "the pair takes one entry of the clause";
  AluFields pair = ReadAlu(InstructionSlot(0));
  EXPECT_EQ(pair.vectorOpcode, 0u);
  EXPECT_EQ(pair.vectorMask, 0xfu);
  EXPECT_EQ(pair.scalarOpcode, 19u);
  EXPECT_EQ(pair.sources[2].operand, 5u);
  EXPECT_EQ(ReadAlu(InstructionSlot(1)).vectorOpcode, 1u);
}

// Position exports use buffer 1, and the two kinds of interpolant export share buffer 2, so the
// last export starts a clause without a new allocation.
TEST_F(Emitter, StartsAClauseAtEachExportAndAllocatesEachBufferOnce) {
  program.interpolantCount = 3;
  program.positionExportCount = 1;
  std::vector<Instruction> code = {Alu(ADD_V, Dest(3), {Source(1), Source(2)}), Export(Dest(0, kFileEP), Source(3)),
                                   Export(Dest(0, kFileTEX), Source(3)), Export(Dest(1, kFileINT), Source(4))};
  ASSERT_TRUE(Emit({Simple(code)}));
  EXPECT_THAT(Opcodes(), ElementsAre(kExec, kNopCf, kAlloc, kNopCf, kExec, kNopCf, kAlloc, kNopCf, kExec, kNopCf,
                                     kExecEnd, kNopCf));
  std::vector<CfFields> entries = ControlFlow();
  EXPECT_EQ(entries[2].bufferSelect, 1u);
  // Sizes are stored less one: 1 position gives 0, and 3 interpolants give 2.
  EXPECT_EQ(entries[2].allocSize, 0u);
  EXPECT_EQ(entries[6].bufferSelect, 2u);
  EXPECT_EQ(entries[6].allocSize, 2u);
  const uint32_t cf = 6;
  EXPECT_EQ(entries[0].address, cf + 0);
  EXPECT_EQ(entries[4].address, cf + 1);
  EXPECT_EQ(entries[8].address, cf + 2);
  EXPECT_EQ(entries[10].address, cf + 3);
  for (int k : {0, 4, 8, 10}) EXPECT_EQ(entries[k].count, 1u);
}

TEST_F(Emitter, MarksFetchesInTheClauseAndNotesAFirstFetch) {
  VertexStream stream{0, 16, 0, false, false, 1};
  program.streams = std::span(&stream, 1);
  std::vector<Instruction> code = {VertexFetch(2, 0), Alu(ADD_V, Dest(3), {Source(2), Source(2)}),
                                   TextureFetch(FETCHTEXTUREMAP, 4, 3, 0)};
  code[0].sync = false;
  code[1].sync = false;
  ASSERT_TRUE(Emit({Simple(code)}));
  EXPECT_TRUE(program.firstFetch);
  CfFields exec = ControlFlow()[0];
  EXPECT_EQ(exec.count, 3u);
  // Two bits for each instruction, the first one lowest: the low bit marks a fetch and the high
  // bit a sync. So this reads as a fetch, an ALU operation, and a fetch that waits.
  EXPECT_EQ(exec.serialize, 0b11'00'01u);
  EXPECT_EQ(ReadFetch(InstructionSlot(0)).opcode, 0u);
  EXPECT_EQ(ReadFetch(InstructionSlot(2)).opcode, 1u);

  // The program is reused, so the flag is reset before the code is rotated to begin with the
  // addition.
  program.firstFetch = false;
  std::rotate(code.begin(), code.begin() + 1, code.end());
  ASSERT_TRUE(Emit({Simple(code)}));
  EXPECT_FALSE(program.firstFetch);
}

TEST_F(Emitter, StoresLiteralsAndWritesNoWordForPseudoInstructions) {
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> stored;
  program.literals = {&stored, [](void* data, uint32_t vector, uint32_t component, uint32_t value) {
                        (*static_cast<decltype(stored)*>(data))[{vector, component}] = value;
                      }};
  Instruction literal;
  literal.kind = InstructionKind::kLoadLiteral;
  literal.destination = Dest(7, kFileK);
  literal.literal = {0x3f800000, 0, 0x40000000, 0xbf800000};
  Instruction marker;
  marker.kind = InstructionKind::kPseudo;
  std::vector<Instruction> code = {marker, literal, Alu(ADD_V, Dest(3), {Source(1), Source(2)}), marker};
  ASSERT_TRUE(Emit({Simple(code)}));
  // One control-flow slot and the addition; the markers and the literal take none.
  EXPECT_EQ(image.slots, 2u);
  // Zero components are stored as well. The count is checked before the lookups below, because
  // operator[] would add a missing key.
  EXPECT_EQ(stored.size(), 4u);
  EXPECT_EQ((stored[{7, 0}]), 0x3f800000u);
  EXPECT_EQ((stored[{7, 3}]), 0xbf800000u);
}

TEST_F(Emitter, TurnsTheLastExecIntoTheEndWhateverFollowsIt) {
  std::vector<Instruction> body = Adds(2);
  std::vector<Instruction> empty;
  Block header = Simple(empty, BlockKind::kLoopHeader);
  header.loopCounter = 4;
  Block footer = Simple(empty, BlockKind::kLoopFooter);
  footer.loopCounter = 4;
  // The loop takes 10 for the predicate and 11 for its own state, as the checks at the end show.
  program.gprFree[10] = program.gprFree[11] = program.gprFree[12] = true;
  ASSERT_TRUE(Emit({header, Simple(body), footer}));
  // The header's push of the predicate register, LOOP, the body, the end of an iteration, LOOP_END, then the
  // footer's restore and pop.
  EXPECT_THAT(Opcodes(), ElementsAre(kExec, kNopCf, kLoop, kNopCf, kExec, kNopCf, kExec, kNopCf, kLoopEnd, kNopCf,
                                     kExecEnd, kNopCf));
  std::vector<CfFields> entries = ControlFlow();
  // After 6 control-flow slots come the header in slots 0 to 2, the body in 3 and 4, the end of an
  // iteration in 5 and the footer in 6 and 7.
  const uint32_t cf = 6;
  EXPECT_EQ(entries[0].count, 3u);
  EXPECT_EQ(entries[2].loopConstant, 4u);
  EXPECT_EQ(entries[2].address, cf + 6) << "LOOP names the slot after the loop";
  EXPECT_EQ(entries[4].address, cf + 3);
  EXPECT_EQ(entries[6].address, cf + 5);
  EXPECT_EQ(entries[8].address, cf + 3) << "LOOP_END names the body's first slot";
  EXPECT_EQ(entries[8].loopConstant, 4u);
  EXPECT_EQ(entries[10].address, cf + 6);
  EXPECT_EQ(entries[10].count, 2u);
  const AluFields restore = ReadAlu(InstructionSlot(6));
  EXPECT_EQ(restore.scalarDest, 10u) << "the predicate register";
  EXPECT_EQ(restore.sources[2].operand, 11u) << "from the loop register";
  const AluFields advance = ReadAlu(InstructionSlot(7));
  EXPECT_EQ(advance.vectorDest, 11u) << "the loop keeps its state in a free register";
  EXPECT_EQ(advance.sources[0].operand, 11u);
}

TEST_F(Emitter, BuildsTheConditionOfAnIfFromItsRelation) {
  struct Case {
    Relation relation;
    uint32_t opcode;
    uint32_t first, second;
  };
  // The condition reads its first operand against its second: 8 > 9 is setgt 8, 9 and 8 <= 9 is setge 9, 8.
  const Case cases[] = {{Relation::kEqual, 4, 8, 9},
                        {Relation::kGreater, 5, 8, 9},
                        {Relation::kLessEqual, 6, 9, 8},
                        {Relation::kLess, 5, 9, 8}};
  // Freed once for all the cases. The same registers are expected each time, so an emission must
  // not use them up for the next.
  program.gprFree[20] = program.gprFree[21] = program.gprFree[22] = true;
  for (const Case& c : cases) {
    std::vector<Instruction> empty;
    Block header = Simple(empty, BlockKind::kIfHeader);
    header.relation = c.relation;
    header.condition = {Source(8), Source(9)};
    ASSERT_TRUE(Emit({header}));
    AluFields set = ReadAlu(InstructionSlot(0));
    EXPECT_EQ(set.vectorOpcode, c.opcode);
    EXPECT_EQ(set.sources[0].operand, c.first);
    EXPECT_EQ(set.sources[1].operand, c.second);
    // Register 22 carries the comparison's result to the push, which reads it as its second source
    // and writes the predicate register, 20.
    EXPECT_EQ(set.vectorDest, 22u);
    AluFields push = ReadAlu(InstructionSlot(1));
    EXPECT_EQ(push.vectorOpcode, 21u);
    EXPECT_EQ(push.vectorDest, 20u);
    EXPECT_EQ(push.sources[1].operand, 22u);
  }
}

TEST_F(Emitter, RefusesAProgramLargerThanTheImage) {
  // These need 45 clauses, so 446 slots in all.
  std::vector<Instruction> code = Adds(401);
  EXPECT_FALSE(Emit({Simple(code)}));
  code.resize(356);  // With its 40 clauses, 396 slots.
  EXPECT_TRUE(Emit({Simple(code)}));
  EXPECT_TRUE(host.live.empty());
}

// LOOP_END has to name the body's first slot, which is unknown without a header, so the emission
// fails as a whole.
TEST_F(Emitter, RefusesALoopFooterWithoutItsHeader) {
  std::vector<Instruction> code = Adds(1);
  EXPECT_FALSE(Emit({Simple(code, BlockKind::kLoopFooter)}));
  EXPECT_TRUE(host.live.empty());
}

TEST_F(Emitter, FailsCleanlyWhenMemoryRunsOut) {
  std::vector<Instruction> code = Adds(3);
  // Failing at the first and then at the second allocation covers the case where one block is
  // already held and has to be given back.
  for (size_t allowed : {0, 1}) {
    host.failAfter = allowed;
    EXPECT_FALSE(Emit({Simple(code)}));
    EXPECT_TRUE(host.live.empty());
  }
}

// Having nothing to run is a success with zero slots, not a failure: not even a control-flow entry
// is written.
TEST_F(Emitter, AProgramWithoutInstructionsHasNoEnd) {
  std::vector<Instruction> code = {Instruction{.kind = InstructionKind::kPseudo}};
  ASSERT_TRUE(Emit({Simple(code)}));
  EXPECT_EQ(image.slots, 0u);
}

}  // namespace
}  // namespace zrv::test::microcode
