// The direct translator through the link: programs of a few IL instructions become clauses of fetches and ALU
// instructions whose fields the microcode reader takes apart with its own shifts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "opengl/il/tokens.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/link/direct_translator.h"
#include "opengl/lwp/link/program_link.h"
#include "platform/adapter/engine/g4/shader_machine.h"
#include "tests/opengl/lwp/microcode/builders.h"
#include "tests/support/il_evaluator.h"
#include "tests/support/microcode_reader.h"

namespace zrv::test {
namespace {

using namespace gl;
using microcode::HostMemory;

using Words = std::vector<uint32_t>;

uint32_t Reg(IlRegisterType type, uint32_t number) { return IlRegisterWord(type, number); }
// Sets only the flag in the register token. The caller must put the modifier word right behind it,
// or the next word of the program is taken for the modifier.
uint32_t WithModifier(uint32_t token) { return IlHasModifier::With(token, true); }

// The version stands in the second word, where Translate looks to tell vertex programs from pixel
// programs.
Words Program(IlShaderKind kind, const Words& body) {
  Words words{kIlStreamMark, kind == kIlVertexShader ? kIlGeneratedVertexVersion : kIlPixelVersion};
  words.insert(words.end(), body.begin(), body.end());
  words.push_back(IlOpcodeWord(IL_END));
  return words;
}

// Takes exactly four words, which the overflow test relies on when it cuts a body down to a number
// of instructions.
Words Add(uint32_t destination, uint32_t a, uint32_t b) { return {IlOpcodeWord(IL_ADD), destination, a, b}; }

// One linker and one link record serve all translations of a test. State the linker keeps from one
// program therefore reaches the next, and some tests depend on that.
class Translator : public ::testing::Test {
 protected:
  Translator() { record.blocks.fill(nullptr); }
  ~Translator() override {
    // Blocks and linker go back in the destructor's body, while the host that supplied their
    // memory still exists.
    for (uint32_t* block : record.blocks) host.memory.Free(block);
    LwpDestroyLinker(linker);
  }

  // The code block of the program, translated alone.
  std::span<const uint32_t> Translate(const Words& program) {
    const bool vertex = IlShaderKindField::Get(program[1]) == kIlVertexShader;
    const uint32_t index = vertex ? kLwpVertexCodeBlock : kLwpPixelCodeBlock;
    // Frees the earlier block of the same kind, so a span returned for it is no longer valid after
    // this call. The other kind's block stays.
    host.memory.Free(std::exchange(record.blocks[index], nullptr));
    EXPECT_TRUE(vertex ? LwpTranslatePrograms(*linker, words.data(), record, program, {})
                       : LwpTranslatePrograms(*linker, words.data(), record, {}, program));
    const uint32_t* block = record.blocks[index];
    // The first word of a block is the length of the code in dwords; the span starts behind it and
    // does not own the words.
    return {block + 1, block[0]};
  }
  static std::span<const std::byte> Bytes(std::span<const uint32_t> code) { return std::as_bytes(code); }
  // A slot is three dwords: slot 5 starts at byte 60. Two control-flow entries share one slot, so
  // a program with three entries has its first instruction in slot 2.
  static std::span<const std::byte> SlotOf(std::span<const uint32_t> code, uint32_t slot) {
    return Bytes(code).subspan(12 * slot, 12);
  }

  // Stream s holds `format` elements of `stride` bytes from byte `offset`.
  void SetStream(uint32_t s, uint32_t format, uint32_t stride, uint32_t offset) {
    // For stream 2 these are words 1079, 1080 and 1081. Offset and stride are in bytes here, while
    // the fetch instructions hold them in dwords.
    words[1057 + 10 * s + 2] = offset;
    words[1057 + 10 * s + 3] = stride;
    words[1057 + 10 * s + 4] = format;
  }

  // The host must be declared before the linker, whose initializer already takes memory from it.
  HostMemory host;
  LwpLinker* linker = LwpCreateLinker(host.memory);
  std::vector<uint32_t> words = std::vector<uint32_t>(LWP_STATE_WORD_COUNT);
  LwpLinkRecord record{};
};

TEST_F(Translator, AnInputMovedToThePositionIsFetchedAllocatedAndExported) {
  // Offset 8 and stride 12 become 2 and 3 dwords in the fetches below.
  SetStream(2, 0, 12, 8);
  const std::span<const uint32_t> code = Translate(Program(kIlVertexShader, {
                                                                                IlOpcodeWord(IL_DCLV, 2),
                                                                                Reg(kIlInput, 0),
                                                                                IlOpcodeWord(IL_MOV),
                                                                                Reg(kIlPosition, 0),
                                                                                Reg(kIlInput, 0),
                                                                            }));
  // Three control-flow entries in two slots, three fetches of one float each, one move.
  ASSERT_EQ(code.size(), 3u * (2 + 3 + 1));
  const CfFields fetches = ReadCf(Bytes(code), 0), alloc = ReadCf(Bytes(code), 1), exec = ReadCf(Bytes(code), 2);
  EXPECT_EQ(fetches.opcode, 1u);
  EXPECT_EQ(fetches.count, 3u);
  EXPECT_EQ(fetches.address, 2u);
  // Each instruction has two bits in this field: 0b11 for a fetch and 0b10 for an ALU instruction,
  // so three fetches give six ones.
  EXPECT_EQ(fetches.serialize, 0b111111u);
  EXPECT_EQ(alloc.opcode, 12u);
  EXPECT_EQ(alloc.bufferSelect, 1u);
  EXPECT_EQ(alloc.allocSize, 0u);
  EXPECT_EQ(exec.opcode, 2u);  // the last one ends the program
  EXPECT_EQ(exec.count, 1u);
  // Two slots of control flow and three fetches come before the move, which puts it in slot 5.
  EXPECT_EQ(exec.address, 5u);
  EXPECT_EQ(exec.serialize, 0b10u);

  // A 7 keeps what an earlier fetch wrote. The first fetch brings x and fills the other three, the
  // second replaces y, the third z; w keeps its fill from the last one. Without the 7s a later
  // fetch would overwrite the components already loaded.
  const std::array<std::array<uint32_t, 4>, 3> selects{{{0, 4, 4, 5}, {7, 0, 4, 5}, {7, 7, 0, 5}}};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const FetchFields fetch = ReadFetch(SlotOf(code, 2 + i));
    EXPECT_EQ(fetch.opcode, 0u);
    EXPECT_EQ(fetch.dest, 16u);
    EXPECT_TRUE(fetch.fetchValid);
    // The declaration ties input 0 to stream 2, so the fetch constant follows the stream and not
    // the input's number.
    EXPECT_EQ(fetch.constant, 2u);
    EXPECT_EQ(fetch.stride, 3u);
    EXPECT_EQ(fetch.offset, 2u + i);  // in the offset field, not in byte 10
    EXPECT_EQ(fetch.dataFormat, 36u);
    EXPECT_TRUE(fetch.isSigned);
    EXPECT_TRUE(fetch.integer);
    EXPECT_THAT(fetch.destSelects, ::testing::ElementsAreArray(selects[i]));
  }
  const AluFields move = ReadAlu(SlotOf(code, 5));
  EXPECT_EQ(move.vectorOpcode, 2u);
  // Destination 62 is the position export; the machine test at the end reads its results from the
  // same place.
  EXPECT_EQ(move.vectorDest, 62u);
  EXPECT_EQ(move.scalarDest, 62u);
  EXPECT_TRUE(move.exported);
  EXPECT_EQ(move.vectorMask, 0xFu);
  EXPECT_EQ(move.scalarMask, 0u);
  // A move has one operand in the IL, but the vector operation used for it takes two, so both name
  // register 16.
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(move.sources[k].operand, 16u);
    EXPECT_TRUE(move.sources[k].temporary);
  }
}

TEST_F(Translator, APackedColourIsOneFetchAndAnInputReadTwiceIsFetchedOnce) {
  // Without a declaration input 0 reads stream 0. The four bytes arrive as one dword, so the
  // stride is 1 and offset 16 becomes 4.
  SetStream(0, 4, 4, 16);
  const std::span<const uint32_t> code =
      Translate(Program(kIlVertexShader, Add(Reg(kIlTemporary, 1), Reg(kIlInput, 0), Reg(kIlInput, 0))));
  // The fetch clause and the ALU clause share one control-flow slot, followed by one fetch and one
  // addition, although the input is named twice.
  ASSERT_EQ(code.size(), 3u * (1 + 1 + 1));
  EXPECT_EQ(ReadCf(Bytes(code), 0).count, 1u);
  const FetchFields fetch = ReadFetch(SlotOf(code, 1));
  EXPECT_EQ(fetch.dataFormat, 6u);
  EXPECT_FALSE(fetch.isSigned);
  EXPECT_FALSE(fetch.integer);
  // The first and third component change places, as the packed colour stores them the other way
  // round.
  EXPECT_THAT(fetch.destSelects, ::testing::ElementsAre(2, 1, 0, 3));
  EXPECT_EQ(fetch.stride, 1u);
  EXPECT_EQ(fetch.offset, 4u);
  const AluFields add = ReadAlu(SlotOf(code, 2));
  EXPECT_EQ(add.vectorOpcode, 0u);
  EXPECT_EQ(add.vectorDest, 1u);
  EXPECT_FALSE(add.exported);
}

TEST_F(Translator, TenInstructionsMakeClausesOfNineAndOne) {
  Words body;
  // The destinations are temporaries 0 to 9, so nothing is exported and no allocation entry comes
  // between the two clauses.
  for (int i = 0; i < 10; ++i) {
    const Words add = Add(Reg(kIlTemporary, i), Reg(kIlConstant, 0), Reg(kIlTemporary, 1));
    body.insert(body.end(), add.begin(), add.end());
  }
  const std::span<const uint32_t> code = Translate(Program(kIlPixelShader, body));
  ASSERT_EQ(code.size(), 3u * (1 + 10));
  const CfFields first = ReadCf(Bytes(code), 0), second = ReadCf(Bytes(code), 1);
  EXPECT_EQ(first.opcode, 1u);
  EXPECT_EQ(first.count, 9u);
  EXPECT_EQ(first.address, 1u);
  // Nine pairs of 0b10, one for each ALU instruction in the clause.
  EXPECT_EQ(first.serialize, 0b101010101010101010u);
  EXPECT_EQ(second.opcode, 2u);
  EXPECT_EQ(second.count, 1u);
  // One slot of control flow and nine instructions come first, so the tenth stands in slot 10.
  EXPECT_EQ(second.address, 10u);
  const AluFields add = ReadAlu(SlotOf(code, 1));
  EXPECT_FALSE(add.sources[0].temporary);  // a constant
  EXPECT_TRUE(add.sources[1].temporary);
  EXPECT_EQ(add.sources[1].operand, 1u);
}

TEST_F(Translator, AProgramThatOverflowsFailsWithNoBlock) {
  // Counts as a failure only if both blocks are null as well, so no half-finished code is left in
  // the record.
  const auto fails = [&](const Words& program) {
    const bool vertex = IlShaderKindField::Get(program[1]) == kIlVertexShader;
    const bool translated = vertex ? LwpTranslatePrograms(*linker, words.data(), record, program, {})
                                   : LwpTranslatePrograms(*linker, words.data(), record, {}, program);
    return !translated && record.blocks[kLwpVertexCodeBlock] == nullptr && record.blocks[kLwpPixelCodeBlock] == nullptr;
  };
  Words alu;
  // One more than fits: the same body cut to 256 additions of four words translates below.
  for (int i = 0; i < 257; ++i) {
    const Words add = Add(Reg(kIlTemporary, 0), Reg(kIlConstant, 0), Reg(kIlConstant, 1));
    alu.insert(alu.end(), add.begin(), add.end());
  }
  // The copy is made before the body is shortened, because the last check needs the long version
  // again.
  const Words overflowing = alu;
  EXPECT_TRUE(fails(Program(kIlPixelShader, alu)));
  alu.resize(4 * 256);
  // Also shows that the linker goes on working after a failed translation.
  EXPECT_FALSE(Translate(Program(kIlPixelShader, alu)).empty());

  // Six inputs of three floats each need 18 fetches.
  Words fetches;
  for (uint32_t v = 0; v < 6; ++v) {
    const Words add = Add(Reg(kIlTemporary, 0), Reg(kIlInput, v), Reg(kIlConstant, 0));
    fetches.insert(fetches.end(), add.begin(), add.end());
  }
  EXPECT_TRUE(fails(Program(kIlVertexShader, fetches)));
  // Five inputs need 15 fetches, which fit.
  fetches.resize(4 * 5);
  EXPECT_FALSE(Translate(Program(kIlVertexShader, fetches)).empty());

  // A pixel program that overflows takes the vertex program's block of the same link with it.
  const Words move{IlOpcodeWord(IL_MOV), Reg(kIlPosition, 0), Reg(kIlConstant, 0)};
  // The vertex program is a single move that would translate alone, so the failure comes from the
  // pixel program.
  EXPECT_FALSE(LwpTranslatePrograms(*linker, words.data(), record, Program(kIlVertexShader, move),
                                    Program(kIlPixelShader, overflowing)));
  EXPECT_EQ(record.blocks[kLwpVertexCodeBlock], nullptr);
}

TEST_F(Translator, AScalarOperationReadsItsOperandAsTheThirdSource) {
  // Each select takes four bits. Replacing the lowest four turns the x select into a negated y and
  // leaves the other three as they are.
  const uint32_t negatedY = (kIlIdentitySwizzle & ~0xFu) | (kIlSelectY | kIlNegateBit);
  const std::span<const uint32_t> code = Translate(Program(
      kIlPixelShader, {IlOpcodeWord(IL_RCP), Reg(kIlTemporary, 1), WithModifier(Reg(kIlTemporary, 2)), negatedY}));
  ASSERT_EQ(code.size(), 3u * 2);
  const AluFields rcp = ReadAlu(SlotOf(code, 1));
  EXPECT_EQ(rcp.scalarOpcode, 19u);
  EXPECT_EQ(rcp.scalarDest, 1u);
  EXPECT_EQ(rcp.scalarMask, 0xFu);
  EXPECT_EQ(rcp.vectorOpcode, 2u);
  // The scalar operation shares its slot with a vector operation; an empty mask keeps that one
  // from writing anything.
  EXPECT_EQ(rcp.vectorMask, 0u);
  EXPECT_EQ(rcp.sources[2].operand, 2u);
  EXPECT_TRUE(rcp.sources[2].temporary);
  EXPECT_TRUE(rcp.sources[2].negate);
  // A select is stored relative to its own position. Y is 1: at position 3 it becomes (1 - 3) & 3
  // = 2, at position 0 it stays 1, and together they make 2 << 6 | 1 = 129.
  EXPECT_EQ(rcp.sources[2].swizzle, (((1u - 3) & 3) << 6) | 1u);  // y, in both halves of the scalar selects
  EXPECT_EQ(rcp.sources[0].operand, 0u);
}

TEST_F(Translator, TheOperandsOfAnUnknownInstructionAreNotReadAsInstructions) {
  // A temporary numbered 3 reads as ADD if its word is taken for an opcode.
  const std::span<const uint32_t> code =
      Translate(Program(kIlPixelShader, {IlOpcodeWord(IL_COS), Reg(kIlTemporary, 3), Reg(kIlTemporary, 3),
                                         IlOpcodeWord(IL_MOV), Reg(kIlTemporary, 0), Reg(kIlTemporary, 1)}));
  // The unknown instruction yields no code of its own, leaving one slot of control flow and the
  // move.
  ASSERT_EQ(code.size(), 3u * 2);
  EXPECT_EQ(ReadAlu(SlotOf(code, 1)).vectorOpcode, 2u);
}

// Laid out as one straight run, a jump's skipped code would run, a call's subroutine would not, an untaken branch
// would run and a loop's body would run once: such a program fails instead, while code behind the main program's
// final word is never laid out.
TEST_F(Translator, AProgramThatCallsJumpsBranchesOrLoopsFailsAndSubroutinesAreNotLaidOutInline) {
  const Words move{IlOpcodeWord(IL_MOV), Reg(kIlPixelColor, 0), Reg(kIlConstant, 2)};
  const std::vector<Words> flows{
      {IlOpcodeWord(IL_JUMP), 7},
      {IlOpcodeWord(IL_JUMP_IF), Reg(kIlConstant, 1), 7},
      {IlOpcodeWord(IL_CALL), 7},
      {IlOpcodeWord(IL_CALL_IF), Reg(kIlConstant, 1), 7},
      {IlOpcodeWord(IL_IF, 2), Reg(kIlConstant, 1), Reg(kIlConstant, 0), IlOpcodeWord(IlOpcode(33))},
      {IlOpcodeWord(IL_LOOP), Reg(kIlConstantInt, 0), IlOpcodeWord(IlOpcode(34))},
  };
  for (const Words& flow : flows) {
    SCOPED_TRACE(IlOpcodeField::Get(flow[0]));
    Words body = flow;
    body.insert(body.end(), move.begin(), move.end());
    // The target 7 is present, so the jumps and calls do not fail for want of a place to go.
    body.insert(body.end(), {IlOpcodeWord(IL_TARGET), 7});
    EXPECT_FALSE(LwpTranslatePrograms(*linker, words.data(), record, {}, Program(kIlPixelShader, body)));
    // A failure must leave the block null, since a caller could otherwise run code laid out in the
    // wrong order.
    EXPECT_EQ(record.blocks[kLwpPixelCodeBlock], nullptr);
  }

  Words body = move;
  body.insert(body.end(), {IlOpcodeWord(IL_FINAL), IlOpcodeWord(IL_LABEL), 7});
  body.insert(body.end(), move.begin(), move.end());
  body.push_back(IlOpcodeWord(IL_RET));
  // ALLOC and one move.
  EXPECT_EQ(Translate(Program(kIlPixelShader, body)).size(), 3u * (1 + 1));
}

TEST_F(Translator, ATextureLoadIntoTheColourFetchesFromTheLastCoordinateAndMovesTheResultOut) {
  const Words vertex = Program(kIlVertexShader, {IlOpcodeWord(IL_MOV), Reg(kIlTexCoord, 1), Reg(kIlConstant, 4)});
  // Only the effect on the linker matters here: it remembers that coordinate 1 was exported, and
  // the pixel program translated next relies on it.
  Translate(vertex);
  const std::span<const uint32_t> code =
      Translate(Program(kIlPixelShader, {IlOpcodeWord(IL_TEX, 3), Reg(kIlPixelColor, 0), Reg(kIlTexCoord, 1)}));
  // ALLOC of the parameters, then the move's own clause; the fetch stays in the first.
  ASSERT_EQ(code.size(), 3u * (2 + 2));
  // Three entries take two slots, so the fetch stands in slot 2 and the move in slot 3.
  EXPECT_EQ(ReadCf(Bytes(code), 0).count, 1u);
  EXPECT_EQ(ReadCf(Bytes(code), 0).serialize, 0b11u);
  EXPECT_EQ(ReadCf(Bytes(code), 1).opcode, 12u);
  EXPECT_EQ(ReadCf(Bytes(code), 1).bufferSelect, 2u);
  EXPECT_EQ(ReadCf(Bytes(code), 2).opcode, 2u);
  const FetchFields fetch = ReadFetch(SlotOf(code, 2));
  EXPECT_EQ(fetch.opcode, 1u);
  // Texture stage 3 uses fetch constant 19, that is 16 plus the stage.
  EXPECT_EQ(fetch.constant, 16u + 3);
  EXPECT_EQ(fetch.dest, 32u);
  EXPECT_THAT(fetch.coordinates, ::testing::ElementsAre(0, 1, 2));
  EXPECT_THAT(fetch.destSelects, ::testing::ElementsAre(0, 1, 2, 3));
  const AluFields move = ReadAlu(SlotOf(code, 3));
  // The fetch cannot write the colour itself. It loads register 32, and this move exports that
  // register to colour 0.
  EXPECT_TRUE(move.exported);
  EXPECT_EQ(move.vectorDest, 0u);
  EXPECT_EQ(move.sources[0].operand, 32u);

  // The pixel program read the coordinate the vertex program last exported, to register 1 + 2.
  const Words other = Program(kIlVertexShader, {IlOpcodeWord(IL_MOV), Reg(kIlTexCoord, 4), Reg(kIlConstant, 4),
                                                IlOpcodeWord(IL_TEX, 0), Reg(kIlTemporary, 0), Reg(kIlTexCoord, 4)});
  const std::span<const uint32_t> again = Translate(other);
  // The allocation entry and the single clause share one slot; the move takes slot 1 and the fetch
  // slot 2.
  ASSERT_EQ(again.size(), 3u * (1 + 2));
  // Coordinate 4 lies in register 4 + 2 = 6.
  EXPECT_EQ(ReadFetch(SlotOf(again, 2)).source, 6u);
}

TEST_F(Translator, LaterRecordsOfTheDeviceStartFromWhatTheTranslatedProgramWrote) {
  // Creates a new record for the same linker, reads one word of it and frees it again, so the
  // value shows what the linker hands to records made later.
  const auto control = [&] {
    LwpLinkRecord* made = LwpCreateLinkRecord(host.memory, *linker);
    const uint32_t value = made->blocks[3][1];
    LwpFreeLinkRecord(host.memory, made);
    return value;
  };
  // Before anything is translated a record starts from this default, which no later check expects
  // again.
  EXPECT_EQ(control(), 0x10010104u);
  Translate(Program(kIlVertexShader, {IlOpcodeWord(IL_MOV), Reg(kIlColor1, 0), Reg(kIlConstant, 0)}));
  // The two parts combine to 0x10112424. In the checks below only the third hex digit changes: 1
  // after a colour, 2 after a texture coordinate and 0 after a position.
  EXPECT_EQ(control(), 0x00110024u | 0x10002400u);
  Translate(Program(kIlVertexShader, {IlOpcodeWord(IL_MOV), Reg(kIlTexCoord, 0), Reg(kIlConstant, 0)}));
  EXPECT_EQ(control(), 0x00210024u | 0x10002400u);
  Translate(Program(kIlVertexShader, {IlOpcodeWord(IL_MOV), Reg(kIlPosition, 0), Reg(kIlConstant, 0)}));
  // The digit falls back to 0 after a program that writes only the position, so the last program
  // replaces what the earlier ones left and nothing accumulates.
  EXPECT_EQ(control(), 0x00010024u | 0x10002400u);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// A source's absolute value holds whatever it is and wherever it stands: a temporary, a constant moved (also negated),
// a second constant, two constants, a scalar operation's operand, the rows of a matrix, and each source of the
// operations that take three. The translated code runs on the card's machine and gives what the IL gives.
TEST_F(Translator, AnAbsoluteSourceReadsTheMagnitudeWhereverItStands) {
  // The magnitude is taken before any negation: with kIlNegateAll added, a constant of -1.5 or 1.5
  // reads as -1.5.
  const uint32_t abs = kIlIdentitySwizzle | IlAbsolute::Encode(true);
  const auto c = [](uint32_t n) { return Reg(kIlConstant, n); };
  // Gives the register token alone; in the bodies below its modifier word must come directly after
  // it.
  const auto absC = [&](uint32_t n) { return WithModifier(c(n)); };
  const uint32_t out = Reg(kIlPosition, 0), r0 = Reg(kIlTemporary, 0);
  const uint32_t mov = IlOpcodeWord(IL_MOV);
  // Every body must end by writing the position, because that is the only output the two sides are
  // compared on.
  struct Road {
    const char* name;
    Words body;
  };
  const Road roads[] = {
      {"move of a constant", {mov, out, absC(0), abs}},
      {"negated move of a constant", {mov, out, absC(0), abs | kIlNegateAll}},
      {"operation on a temporary", {mov, r0, c(0), IlOpcodeWord(IL_ADD), out, WithModifier(r0), abs, c(1)}},
      {"second constant", {IlOpcodeWord(IL_ADD), out, c(0), absC(1), abs}},
      {"both constants", {IlOpcodeWord(IL_MUL), out, absC(0), abs, absC(1), abs | kIlNegateAll}},
      // The translator's scalar operations read x, the IL's w: a replicated source reads the same.
      {"scalar operation", {IlOpcodeWord(IL_RCP), r0, absC(0), IlAbsolute::Encode(true), mov, out, r0}},
      {"absolute operation of a negated one", {IlOpcodeWord(IL_ABS), out, absC(0), abs | kIlNegateAll}},
      {"subtraction", {IlOpcodeWord(IL_SUB), out, c(0), absC(1), abs}},
      {"multiply-add", {IlOpcodeWord(IL_MAD), out, absC(0), abs, c(1), absC(2), abs | kIlNegateAll}},
      {"interpolation", {IlOpcodeWord(IL_LRP), out, absC(0), abs, absC(1), abs, c(2)}},
      {"third source without a modifier", {IlOpcodeWord(IL_MAD), out, absC(0), abs, c(1), c(2)}},
      {"clamp", {IlOpcodeWord(IL_CLAMP), out, absC(0), abs, c(1), absC(2), abs}},
      {"matrix rows", {IlOpcodeWord(IL_MATRIX), out, absC(0), abs, absC(4), abs}},
  };
  std::mt19937 random(17);
  // Both signs must occur, since a lost absolute value shows only on negative inputs.
  std::uniform_real_distribution<float> value(-2.0f, 2.0f);
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const Words program = Program(kIlVertexShader, road.body);
    const std::span<const uint32_t> code = Translate(program);
    ASSERT_FALSE(code.empty());
    for (int trial = 0; trial < 20; ++trial) {
      // Both machines are new in each trial, so a register left over from the last run cannot hide
      // a missing write.
      IlEvaluator evaluator;
      sim::g4::ShaderMachine machine;
      // The matrix body reads its rows from constant 4 on, the others use constants 0 to 2, so
      // eight cover every body.
      for (uint32_t n = 0; n < 8; ++n) {
        for (float& x : evaluator.constants[n]) x = value(random);
        // Both sides get identical constants; any difference in the results then comes from the
        // translation or its execution.
        machine.constants[n] = evaluator.constants[n];
      }
      const IlEvaluator::Vector want = evaluator.Run(program).outputs.at({kIlPosition, 0});
      ASSERT_TRUE(machine.Run(Bytes(code))) << machine.fault;
      // The evaluator files the position under its register, the machine under export 62.
      const sim::g4::ShaderMachine::Vector got = machine.exports[62];
      for (int i = 0; i < 4; ++i) {
        // The tolerance grows with the expected value once that exceeds 1: for 50 it is 0.005. The
        // reciprocal of a constant near zero can be large, and a fixed 0.0001 would then ask for
        // more than float precision gives.
        EXPECT_NEAR(got[i], want[i], 1e-4f * std::fmax(1.0f, std::fabs(want[i])))
            << "trial " << trial << ", component " << i;
      }
    }
  }
}

}  // namespace
}  // namespace zrv::test
