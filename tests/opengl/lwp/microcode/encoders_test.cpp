/*
 * Checks how one instruction is packed into a 96-bit slot, along with the bit helpers and the
 * opcode map. Most tests build an instruction, pass it through Encode, which starts from a zeroed
 * slot, and compare the fields that ReadAlu or ReadFetch finds. Two tests call EmitMicrocode
 * directly, because they look at what the slot held before or at the instruction afterwards.
 * Source lanes in ALU words are stored relative to their own position, while fetch words store
 * them as they are.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "opengl/lwp/microcode/encoders.h"
#include "opengl/lwp/microcode/format.h"
#include "tests/opengl/lwp/microcode/builders.h"
#include "tests/support/microcode_reader.h"

namespace zrv::test::microcode {
namespace {

using Slot = std::array<std::byte, 12>;

// The instruction is taken by value, so a change that the encoder makes to it does not reach the
// caller. Streams matter for vertex fetches; other kinds can leave them empty.
Slot Encode(Instruction instruction, std::span<const VertexStream> streams = {}) {
  Slot slot{};
  EmitMicrocode(instruction, slot, streams);
  return slot;
}

TEST(MicrocodeBits, WritingAFieldChangesOnlyItsBitsAndReadsBack) {
  struct Case {
    uint32_t position, width, value;
  };
  // Positions count from 1. Position 8 with width 2 covers bits 7 and 8 and so crosses a byte,
  // position 17 with width 18 crosses a 32-bit word, and position 90 with width 7 ends at the
  // slot's last bit, 95.
  const Case cases[] = {{1, 5, 0x1f}, {8, 2, 2},         {17, 18, 0x2a5a5}, {45, 4, 0xc},
                        {42, 2, 3},   {9, 24, 0xabcdef}, {33, 1, 1},        {90, 7, 0x55}};
  // A fixed seed gives the same background bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const Case& c : cases) {
    std::array<std::byte, 12> before;
    for (auto& b : before) b = std::byte(random() & 0xff);
    std::array<std::byte, 12> after = before;
    // The bits above the width are set on purpose: WriteBits has to cut them off, or they would
    // spill into the next field. The shift needs a width below 32.
    gl::microcode::WriteBits(after, c.position, c.width, c.value | (~0u << c.width));
    EXPECT_EQ(gl::microcode::ReadBits(after, c.position, c.width), c.value) << c.position;
    for (uint32_t bit = 0; bit < 96; ++bit) {
      bool inside = bit >= c.position - 1 && bit < c.position - 1 + c.width;
      auto get = [&](const auto& bytes) { return (std::to_integer<uint32_t>(bytes[bit / 8]) >> (bit % 8)) & 1; };
      if (!inside) {
        EXPECT_EQ(get(after), get(before)) << "field at " << c.position << " touched bit " << bit;
      }
    }
  }
}

// Position 45 is bit 44, the upper half of the last of six bytes. Reading a whole 32-bit word from
// there would run past the array.
TEST(MicrocodeBits, AFieldAtTheEndOfTheBytesReadsNothingPastThem) {
  std::array<std::byte, 6> entry{};
  gl::microcode::WriteBits(entry, 45, 4, 0xf);
  EXPECT_EQ(gl::microcode::ReadBits(entry, 45, 4), 0xfu);
  EXPECT_EQ(std::to_integer<uint32_t>(entry[5]), 0xf0u);
}

// Codes repeat between groups: ADD_V, ADD and FETCHVERTEX are all 0. A code therefore means
// something only together with the kind of instruction, and 255 stands where there is no hardware
// code.
TEST(OpcodeMap, GivesEachInstructionItsHardwareCode) {
  const std::pair<IrOpcode, uint32_t> cases[] = {
      {OP_UNKNOWN, 255}, {ALLOC, 12},      {ADD_V, 0}, {MULADD_V, 11},   {DST_V, 28},       {PRED_SETGE_PUSH_V, 23},
      {NOP_V, 178},      {ADD, 0},         {SUB, 25},  {LOG, 15},        {SQRT, 40},        {PRED_SET_RST, 34},
      {SUB_PREV, 26},    {MOVA_FLOOR, 24}, {NOP, 182}, {FETCHVERTEX, 0}, {GETWEIGHTSV, 26}, {SETFILTER4WEIGHTS, 27},
      {LAST_OP, 255},
  };
  for (auto [code, hardware] : cases) EXPECT_EQ(HardwareOpcode(code), hardware) << static_cast<uint32_t>(code);
}

TEST(AluEncoder, WritesAVectorOperationWithItsSourcesAndDestination) {
  Instruction add = Alu(MUL_V, Dest(7, kFileR, {0, 1, 0, 1}), {Source(3, kFileR, {3, 2, 1, 0}), Source(4)});
  add.sources[0].negate = true;
  add.clamp = true;
  add.predicate = PredicateMode::kWhereFalse;
  AluFields f = ReadAlu(Encode(add));
  EXPECT_EQ(f.vectorOpcode, 1u);
  EXPECT_EQ(f.vectorDest, 7u);
  // Lanes marked 0 are written, so {0, 1, 0, 1} sets bits 0 and 2.
  EXPECT_EQ(f.vectorMask, 0b0101u);
  EXPECT_TRUE(f.vectorClamp);
  EXPECT_FALSE(f.exported);
  // The predicate takes two bits, one for whether it applies and one for the value it must have,
  // so where-false sets just the first.
  EXPECT_TRUE(f.predicated);
  EXPECT_FALSE(f.predicateCondition);
  EXPECT_EQ(f.sources[0].operand, 3u);
  EXPECT_TRUE(f.sources[0].temporary);
  EXPECT_TRUE(f.sources[0].negate);
  // Component i reads (i + field) mod 4: w z y x is 3, 1, 3, 1.
  EXPECT_EQ(f.sources[0].swizzle, 3u | 1u << 2 | 3u << 4 | 1u << 6);
  EXPECT_EQ(f.sources[1].operand, 4u);
  // Each lane reads its own component, so its distance is 0.
  EXPECT_EQ(f.sources[1].swizzle, 0u);
  EXPECT_FALSE(f.sources[1].negate);
}

// The bits follow the order of the constants, not of the sources: in the first case the constant
// is source 1 and still gets the first bit. The A0 bit belongs to the whole instruction and is set
// if one of its constants uses A0.
TEST(AluEncoder, GivesTheFirstConstantSourceTheFirstRelativeBit) {
  struct Case {
    std::vector<Operand> sources;
    bool first, second, a0;
  };
  const Case cases[] = {
      {{Source(1), Constant(5, IndexMode::kA0)}, true, false, true},
      {{Constant(2), Constant(5, IndexMode::kLoopIndex)}, false, true, false},
      {{Source(1), Constant(5, IndexMode::kLoopIndex), Constant(6, IndexMode::kA0)}, true, true, true},
      {{Constant(5, IndexMode::kLoopIndex), Source(1)}, true, false, false},
  };
  for (const Case& c : cases) {
    IrOpcode opcode = c.sources.size() == 3 ? MULADD_V : ADD_V;
    AluFields f = ReadAlu(Encode(Alu(opcode, Dest(0), c.sources)));
    EXPECT_EQ(f.firstConstantRelative, c.first);
    EXPECT_EQ(f.secondConstantRelative, c.second);
    EXPECT_EQ(f.relativeA0, c.a0);
    for (size_t k = 0; k < c.sources.size(); ++k) {
      bool constant = c.sources[k].file == kFileC;
      EXPECT_EQ(f.sources[k].temporary, !constant);
      // Bit 0x40 of a constant's operand marks it as relative; the indices used here are too small
      // to reach that bit.
      EXPECT_EQ(f.sources[k].operand & 0x40, c.sources[k].indexMode != IndexMode::kDirect ? 0x40u : 0u);
    }
  }
}

TEST(AluEncoder, AThreeSourceOperationLeavesNoScalarHalf) {
  Slot slot{};
  // The mask is filled beforehand to show that the encoder clears it. The third source is where a
  // scalar operation reads its operands, so a vector operation that needs it leaves no room for
  // one.
  alu::kScalarMask.Set(slot, 0xf);
  Instruction muladd = Alu(MULADD_V, Dest(2), {Source(1), Source(2), Source(3, kFileR, {1, 1, 1, 1})});
  EmitMicrocode(muladd, slot, {});
  AluFields f = ReadAlu(slot);
  EXPECT_EQ(f.scalarMask, 0u);
  EXPECT_EQ(f.vectorOpcode, 11u);
  EXPECT_EQ(f.sources[2].operand, 3u);
  EXPECT_TRUE(f.sources[2].temporary);
  // All lanes read component 1, yet the stored distances differ: lane 2 holds 3, since (2 + 3) mod
  // 4 is 1.
  EXPECT_EQ(f.sources[2].swizzle, 1u | 0u << 2 | 3u << 4 | 2u << 6);
}

TEST(AluEncoder, AMarkedLiteralOverridesRelativeAddressing) {
  Operand literal = Source(3, kFileK);
  literal.marked = true;
  AluFields f = ReadAlu(Encode(Alu(ADD_V, Dest(0), {Constant(1, IndexMode::kA0), literal})));
  // The constant asks for A0 addressing, but with a marked literal in the instruction the top
  // three bits of the word are 0b001 instead.
  EXPECT_EQ(f.words[1] >> 29, 0b001u);
}

TEST(AluEncoder, TheAbsoluteFirstConstantMarksTheWord) {
  // The first constant is counted among constants alone, so it may stand as the second source.
  Operand constant = Constant(9);
  constant.absolute = true;
  AluFields f = ReadAlu(Encode(Alu(MAX_V, Dest(1), {Source(2), constant})));
  EXPECT_TRUE(f.constantAbsolute);
  // A constant's operand byte is its whole index: the absolute value is the instruction's flag alone.
  EXPECT_EQ(f.sources[1].operand, 9u);
}

TEST(AluEncoder, AScalarOperationReadsItsOperandsThroughTheThirdSource) {
  struct Case {
    std::vector<Operand> sources;
    uint32_t swizzle;
  };
  // The first operand goes through lane 3 and the second through lane 0, both as distances.
  // Component 3 in lane 3 is 0, component 0 there is 1 as (3 + 1) mod 4 is 0, and component 2 in
  // lane 0 is 2.
  const Case cases[] = {
      {{Source(4, kFileR, {3, 3, 3, 3})}, 0u},
      {{Source(4, kFileR, {0, 0, 0, 0})}, 1u << 6},
      {{Source(4, kFileR, {1, 1, 1, 1}), Source(5, kFileR, {2, 2, 2, 2})}, (2u << 6) | 2u},
  };
  for (const Case& c : cases) {
    IrOpcode opcode = c.sources.size() == 2 ? MUL : RECIP;
    Instruction scalar = Alu(opcode, Dest(6, kFileR, {1, 0, 1, 1}), c.sources);
    scalar.predicate = PredicateMode::kWhereTrue;
    AluFields f = ReadAlu(Encode(scalar));
    EXPECT_EQ(f.scalarOpcode, HardwareOpcode(opcode));
    EXPECT_EQ(f.scalarDest, 6u);
    EXPECT_EQ(f.scalarMask, 0b0010u);
    EXPECT_EQ(f.sources[2].swizzle, c.swizzle);
    // The later source's register is the one read.
    EXPECT_EQ(f.sources[2].operand, static_cast<uint32_t>(c.sources.back().number));
    // Alone in its slot, the scalar half would otherwise run outside its branch.
    EXPECT_TRUE(f.predicated);
    EXPECT_TRUE(f.predicateCondition);
    EXPECT_EQ(f.vectorMask, 0u);
  }
}

// The export bit is worked out from the destination's register file; the opcode and the number are
// the same in both halves of this test.
TEST(AluEncoder, ADestinationOutsideTheTemporariesIsAnExport) {
  AluFields f = ReadAlu(Encode(Alu(ADD_V, Dest(1, kFileEF), {Source(1), Source(2)})));
  EXPECT_TRUE(f.exported);
  f = ReadAlu(Encode(Alu(ADD_V, Dest(1, kFileR), {Source(1), Source(2)})));
  EXPECT_FALSE(f.exported);
}

// The larger of a value and itself is that value, so a move needs no opcode of its own. The source
// is written twice and takes both constant places, which is why both relative bits are set.
TEST(MoveEncoder, WritesMaxOfTheSourceWithItself) {
  Instruction move = Alu(MOV_V, Dest(3), {Constant(12, IndexMode::kA0)});
  move.kind = InstructionKind::kMove;
  move.sources[0].components = {1, 1, 2, 3};
  move.sources[0].negate = true;
  AluFields f = ReadAlu(Encode(move));
  EXPECT_EQ(f.vectorOpcode, 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(f.sources[k].operand, 12u | 0x40u);
    EXPECT_FALSE(f.sources[k].temporary);
    EXPECT_TRUE(f.sources[k].negate);
    // Only lane 0 departs from the identity: it reads component 1, at distance 1.
    EXPECT_EQ(f.sources[k].swizzle, 1u);
  }
  EXPECT_TRUE(f.firstConstantRelative && f.secondConstantRelative && f.relativeA0);
  EXPECT_EQ(f.vectorDest, 3u);
  EXPECT_EQ(f.vectorMask, 0xfu);
}

// The destination's number, 5, is dropped for a position, which goes to register 62. A colour
// keeps its number.
TEST(ExportEncoder, WritesThePositionToItsOwnRegister) {
  AluFields f = ReadAlu(Encode(Export(Dest(5, kFileEP), Source(9))));
  EXPECT_EQ(f.vectorDest, 62u);
  EXPECT_TRUE(f.exported);
  EXPECT_EQ(f.vectorOpcode, 2u);
  EXPECT_EQ(f.sources[0].operand, 9u);
  EXPECT_EQ(f.sources[1].operand, 9u);
  EXPECT_TRUE(f.sources[0].temporary && f.sources[1].temporary);
  EXPECT_FALSE(f.vectorClamp);

  f = ReadAlu(Encode(Export(Dest(1, kFileCL1), Source(2))));
  EXPECT_EQ(f.vectorDest, 1u);
  EXPECT_TRUE(f.vectorClamp) << "colours are clamped";
}

TEST(ExportEncoder, AScalarExportWritesTheScalarHalf) {
  AluFields f = ReadAlu(Encode(Export(Dest(4, kFileEF, {0, 1, 1, 1}), Source(2, kFileR, {1, 1, 1, 1}), true)));
  EXPECT_EQ(f.scalarOpcode, 5u);
  EXPECT_EQ(f.scalarDest, 4u);
  EXPECT_EQ(f.scalarMask, 0b0001u);
  EXPECT_TRUE(f.exported);
  EXPECT_EQ(f.sources[2].operand, 2u);
  // Both operands read component 1 of the same register: distance 2 from lane 3, and distance 1
  // from lane 0.
  EXPECT_EQ(f.sources[2].swizzle, (2u << 6) | 1u);
}

// The vector half exports the first source and the scalar half the second, both to register 16, so
// one slot serves for two exports.
TEST(FogColorExportEncoder, PutsColourAndFogIntoOneExport) {
  Instruction exportBoth = Export(Dest(0, kFileCL0), Source(3));
  exportBoth.kind = InstructionKind::kFogColorExport;
  exportBoth.sourceCount = 2;
  exportBoth.sources[1] = Source(7, kFileK, {2, 2, 2, 2});
  exportBoth.sources[1].marked = true;
  AluFields f = ReadAlu(Encode(exportBoth));
  EXPECT_EQ(f.vectorDest, 16u);
  EXPECT_EQ(f.scalarDest, 16u);
  EXPECT_EQ(f.scalarMask, 0xfu);
  EXPECT_TRUE(f.vectorClamp && f.scalarClamp && f.exported);
  EXPECT_EQ(f.sources[0].operand, 3u);
  EXPECT_EQ(f.sources[2].operand, 7u);
  EXPECT_FALSE(f.sources[2].temporary);
  EXPECT_EQ(f.words[1] >> 29, 0b001u);
}

// No constant is needed: a register less itself gives 0 in the scalar half, and a register
// compared with itself gives 1 in the vector half. Lane 1 asks for neither, so it is in neither
// mask.
TEST(LoadZeroOneEncoder, ForcesComponentsFromTheRegisterItselfInBothHalvesOfItsOwnSlot) {
  Instruction load;
  load.kind = InstructionKind::kLoadZeroOne;
  load.opcode = static_cast<uint32_t>(OP_UNKNOWN);
  load.destination = Dest(5, kFileR, {kComponentZero, 0, kComponentOne, kComponentZero});
  Slot slot{};
  EmitMicrocode(load, slot, {});
  AluFields f = ReadAlu(slot);
  EXPECT_EQ(f.scalarOpcode, 25u);
  EXPECT_EQ(f.scalarMask, 0b1001u);
  EXPECT_EQ(f.vectorOpcode, 4u);
  EXPECT_EQ(f.vectorMask, 0b0100u);
  EXPECT_EQ(f.vectorDest, 5u);
  EXPECT_EQ(f.scalarDest, 5u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.sources[k].operand, 5u);
  // Distance 1 from lane 3 and distance 0 from lane 0 both reach component 0, so the subtraction
  // takes a value from itself.
  EXPECT_EQ(f.sources[2].swizzle, 1u << 6);
  // Both halves are in use, so the load must not be joined to a neighbour.
  EXPECT_FALSE(load.coIssued);
  EXPECT_FALSE(PairsInSlot(load));
}

TEST(VertexFetchEncoder, ChoosesTheFormatByTheStreamsDataType) {
  struct Case {
    uint32_t type;
    bool isSigned, normalized;
    uint32_t components;
    uint32_t format;
    bool wantSigned, wantInteger;
  };
  // Bytes and 16-bit values keep the stream's sign; 16-bit elements of more than two components are read whole.
  const Case cases[] = {
      {0, true, false, 4, 36, false, false},  {5, false, false, 4, 6, false, true},
      {6, false, false, 2, 25, true, true},   {9, false, false, 2, 25, true, false},
      {12, true, true, 2, 25, false, false},  {14, false, false, 2, 31, false, false},
      {16, false, false, 4, 7, true, true},   {19, false, false, 4, 6, false, true},
      {19, false, true, 4, 6, false, false},  {19, true, true, 3, 6, true, false},
      {19, true, false, 1, 6, true, true},    {20, true, false, 2, 25, true, true},
      {20, false, true, 1, 25, false, false}, {20, false, true, 3, 26, false, false},
      {20, true, true, 4, 26, true, false},   {22, true, true, 4, 7, true, false},
      {21, true, false, 4, 0, false, false},
  };
  for (const Case& c : cases) {
    // The first two streams stay zeroed, so the values below can only come from the entry that the
    // fetch names.
    VertexStream streams[3]{};
    streams[2] = {8, 24, c.type, c.isSigned, c.normalized, c.components};
    FetchFields f = ReadFetch(Encode(VertexFetch(11, 2, 1), streams));
    EXPECT_EQ(f.dataFormat, c.format) << c.type << " of " << c.components;
    EXPECT_EQ(f.isSigned, c.wantSigned) << c.type;
    EXPECT_EQ(f.integer, c.wantInteger) << c.type;
    EXPECT_EQ(f.opcode, 0u);
    EXPECT_EQ(f.dest, 11u);
    EXPECT_EQ(f.constant, 2u);
    EXPECT_TRUE(f.fetchValid);
    // Streams give bytes and the fetch word counts 32-bit words: a stride of 24 becomes 6, and an
    // offset of 8 becomes 2, plus 1 for the element.
    EXPECT_EQ(f.stride, 6u);
    EXPECT_EQ(f.offset, 3u) << "the byte offset and the element both count words";
  }
}

TEST(VertexFetchEncoder, MapsDestinationCodesAndPredicates) {
  VertexStream stream{0, 16, 0, false, false, 1};
  Instruction fetch = VertexFetch(1, 0);
  // A lane left out is stored as 7, codes 2 and 3 become 4 and 5, and codes from 4 up lose 4, so 6
  // selects fetched component 2.
  fetch.destination.components = {1, 2, 3, 6};
  const std::pair<PredicateMode, std::pair<bool, bool>> modes[] = {
      {PredicateMode::kAlways, {false, false}},
      {PredicateMode::kWhereFalse, {true, false}},
      {PredicateMode::kWhereTrue, {true, true}},
  };
  for (auto [mode, bits] : modes) {
    fetch.predicate = mode;
    FetchFields f = ReadFetch(Encode(fetch, std::span(&stream, 1)));
    EXPECT_EQ(f.destSelects[0], 7u);
    EXPECT_EQ(f.destSelects[1], 4u);
    EXPECT_EQ(f.destSelects[2], 5u);
    EXPECT_EQ(f.destSelects[3], 2u);
    EXPECT_EQ(f.predicated, bits.first);
    EXPECT_EQ(f.predicateCondition, bits.second);
  }
}

TEST(TextureFetchEncoder, WritesTheSamplerCoordinatesAndDefaultFilters) {
  // Sampler 3 is checked below as fetch constant 3. Unlike a vertex fetch, this one leaves the
  // fetch-valid bit clear.
  Instruction fetch = TextureFetch(FETCHSHADOWMAP, 4, 6, 3);
  fetch.sources[0].components = {2, 0, 1, 3};
  fetch.destination.components = {0, 0, 1, 3};
  fetch.destination.reserved = 1;
  fetch.ownWords[1] = 1;
  fetch.predicate = PredicateMode::kWhereTrue;
  FetchFields f = ReadFetch(Encode(fetch));
  EXPECT_EQ(f.opcode, 3u);
  EXPECT_EQ(f.source, 6u);
  EXPECT_EQ(f.dest, 4u);
  EXPECT_TRUE(f.destRelative);
  EXPECT_FALSE(f.fetchValid);
  EXPECT_EQ(f.constant, 3u);
  // The coordinates are stored as the components themselves, not as distances from their lanes.
  EXPECT_EQ(f.coordinates[0], 2u);
  EXPECT_EQ(f.coordinates[1], 0u);
  EXPECT_EQ(f.coordinates[2], 1u);
  EXPECT_EQ(f.destSelects[0], 0u);
  EXPECT_EQ(f.destSelects[1], 1u) << "a written lane takes its own component";
  EXPECT_EQ(f.destSelects[2], 7u);
  EXPECT_EQ(f.destSelects[3], 5u);
  // The 17 filter bits from bit 12 up are all ones by default; the two bits above them take the
  // instruction's second own word.
  EXPECT_EQ((f.words[1] >> 12) & 0x1ffff, 0x1ffffu);
  EXPECT_EQ((f.words[1] >> 29) & 3, 1u);
  EXPECT_EQ(f.words[2], 2u);
  EXPECT_FALSE(f.predicated) << "texture fetches are never predicated";
}

}  // namespace
}  // namespace zrv::test::microcode
