// The reader presents a program as one straight run of instructions: comments stepped over, calls followed into
// their subroutines and back, forward jumps taken, and malformed programs refused.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "opengl/layers/g4/programs/il_writer.h"
#include "opengl/lwp/compiler/il_program.h"
#include "opengl/lwp/compiler/il_reader.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"
#include "tests/support/il_evaluator.h"

namespace zrv::gl {
namespace {

using Words = std::vector<uint32_t>;

// The byte at bits 16 to 23 gives the shader type: 0 in this word, 1 in the pixel word below.
// ReadsTheShaderTypeFromTheVersionWord puts 2 there to get a word that does not count as a
// version.
constexpr uint32_t kVertexVersion = 0x00000101;
constexpr uint32_t kPixelVersion = 0x00010001;

Words Join(std::initializer_list<Words> parts) {
  Words words;
  for (const Words& part : parts) words.insert(words.end(), part.begin(), part.end());
  return words;
}
// The stream mark and version go in front, so the first instruction starts at word 2. No end word
// is added: a caller writes its own, or leaves it out to build a broken program.
Words Program(std::initializer_list<Words> instructions, uint32_t version = kVertexVersion) {
  return Join({{kIlStreamMark, version}, Join(instructions)});
}
uint32_t Temp(uint32_t number) { return IlRegisterWord(kIlTemporary, number); }
uint32_t Const(uint32_t number) { return IlRegisterWord(kIlConstant, number); }
// This flag and the one below announce extra words, which the caller has to write behind the
// operand, the modifier before the index. An operand with both takes three words, as in {source,
// kIlIdentitySwizzle, 0}.
uint32_t WithModifier(uint32_t token) { return token | IlHasModifier::Encode(true); }
uint32_t WithIndex(uint32_t token) { return token | IlHasRelative::Encode(true); }

// One instruction of each kind; the destination number tells instructions of one opcode apart.
Words Mov(uint32_t tag) { return {IlOpcodeWord(IL_MOV), Temp(tag), Const(0)}; }
Words Add(uint32_t tag) { return {IlOpcodeWord(IL_ADD), Temp(tag), Const(0), Const(1)}; }
// The second word counts the text words behind it, so the instruction takes 2 + length words:
// Comment(3) takes five. A reader that strayed into the text would meet a return and report
// kStrayReturn.
Words Comment(uint32_t length) {
  Words words{IlOpcodeWord(IL_COMMENT), length};
  words.resize(2 + length, IlOpcodeWord(IL_RET));  // text that would read as instructions
  return words;
}
Words Call(uint32_t label) { return {IlOpcodeWord(IL_CALL), label}; }
Words Label(uint32_t label) { return {IlOpcodeWord(IL_LABEL), label}; }
Words Jump(uint32_t label) { return {IlOpcodeWord(IL_JUMP), label}; }
Words Target(uint32_t label) { return {IlOpcodeWord(IL_TARGET), label}; }
Words If() { return {IlOpcodeWord(IL_IF), Const(0), Const(1)}; }
Words Else() { return {IlOpcodeWord(IL_ELSE)}; }
Words EndIf() { return {IlOpcodeWord(IlOpcode(33))}; }
Words Ret() { return {IlOpcodeWord(IL_RET)}; }
Words End() { return {IlOpcodeWord(IL_END)}; }
Words Final() { return {IlOpcodeWord(IL_FINAL)}; }

class IlReaderTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(memory.outstanding, 0) << "the reader left call cells behind"; }

  // What the translator meets: each instruction's opcode and its first operand word, stepped over whole.
  std::vector<std::pair<uint32_t, uint32_t>> Walk(const Words& words, IlReadFault expected = IlReadFault::kNone) {
    IlReader reader = IlReader::OpenReader(words, memory.Memory());
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    // NextInstruction moves the cursor to the next instruction to present and gives false at the
    // end or on a fault; SkipInstruction is what moves past it. The guard stops a run that would
    // not end by itself after 1000 instructions.
    for (int guard = 0; reader.NextInstruction() && guard < 1000; ++guard) {
      // Where an instruction has no operands, this second word is the opcode word of whatever
      // follows it.
      seen.emplace_back(IlOpcodeOf(reader.Word()), reader.WordAt(reader.Cursor() + 1));
      reader.SkipInstruction();
    }
    // A walk that names no fault still has to end with kNone. Closing the reader comes after a
    // failed walk too, since TearDown expects no cell to be outstanding.
    EXPECT_EQ(reader.fault, expected);
    reader.CloseReader();
    return seen;
  }

  CountingMemory memory;
};

using Seen = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(IlReaderTest, PresentsStraightLineInstructionsAndStopsAtTheEnd) {
  EXPECT_EQ(Walk(Program({End(), Mov(1)})), Seen{});
  EXPECT_EQ(Walk(Program({Mov(1), Add(2), End()})), (Seen{{IL_MOV, Temp(1)}, {IL_ADD, Temp(2)}}));
  // Outside a subroutine the final word ends the run just as the end word does, so the second move
  // is not presented.
  EXPECT_EQ(Walk(Program({Mov(1), Final(), Mov(2)})), (Seen{{IL_MOV, Temp(1)}}));
  // Comments in a row, whose text would read as returns, and a comment before the end.
  EXPECT_EQ(Walk(Program({Comment(2), Comment(3), Mov(1), Comment(1), End()})), (Seen{{IL_MOV, Temp(1)}}));
}

TEST_F(IlReaderTest, FollowsCallsIntoTheirSubroutinesAndBack) {
  // The main program closes with the final word; its subroutines follow, up to the end word.
  const Words nested = Program({Mov(1), Call(5), Add(2), Call(6), Mov(3), Final(),  //
                                Label(6), Mov(60), Ret(),                           //
                                Label(5), Add(50), Call(6), Add(51), Ret(), End()});
  // Label 6 stands before label 5 but is called after it, so labels are found by number and not by
  // position. Its move appears twice, once from inside subroutine 5 and once from the main
  // program, and each return has to lead back to its own call. Calls, labels and returns
  // themselves are not presented.
  EXPECT_EQ(Walk(nested), (Seen{{IL_MOV, Temp(1)},
                                {IL_ADD, Temp(50)},
                                {IL_MOV, Temp(60)},
                                {IL_ADD, Temp(51)},
                                {IL_ADD, Temp(2)},
                                {IL_MOV, Temp(60)},
                                {IL_MOV, Temp(3)}}));
}

TEST_F(IlReaderTest, TakesForwardJumpsOverNestedBlocksToTheirOwnTarget) {
  // The if block holds a target of another label and an else; the jump lands on its own target behind them.
  const Words overIf =
      Program({Mov(1), Jump(7), If(), Target(3), Mov(2), Else(), Mov(3), EndIf(), Mov(4), Target(7), Add(5), End()});
  // The end-if of the nested block must not end the search: the move to register 4 behind it is
  // skipped as well, and the addition behind target 7 comes next.
  EXPECT_EQ(Walk(overIf), (Seen{{IL_MOV, Temp(1)}, {IL_ADD, Temp(5)}}));
  // Targets of other labels are stepped over; a jump with no target stops at the closer of its block.
  const Words noTarget = Program({Jump(9), Target(2), Mov(1), EndIf(), Add(2), End()});
  // The search for label 9 passes Target(2) and the move and ends at the end-if, which is
  // presented itself and raises no fault. Having no operands, it is recorded with the addition's
  // opcode word.
  EXPECT_EQ(Walk(noTarget), (Seen{{33, IlOpcodeWord(IL_ADD)}, {IL_ADD, Temp(2)}}));
}

TEST_F(IlReaderTest, RefusesMalformedPrograms) {
  struct Case {
    const char* what;
    Words words;
    IlReadFault fault;
  };
  // Calls are followed inside NextInstruction, and this program has nothing else to present, so
  // the guard in Walk cannot end it. The reader has to limit the depth itself.
  Words recursive = Program({Call(1), Final(), Label(1), Call(1), Ret(), End()});
  // Each program breaks one rule. The lone addition has one of its three operands, and the second
  // comment claims 40 words of text where none follow. Instructions before the fault may still be
  // presented, so only the fault is compared.
  const std::vector<Case> cases{
      {"no end", Program({Mov(1)}), IlReadFault::kTruncated},
      {"an operand past the last word", Program({{IlOpcodeWord(IL_ADD), Temp(1)}}), IlReadFault::kTruncated},
      {"a comment longer than the program", Program({Comment(1), {IlOpcodeWord(IL_COMMENT), 40}}),
       IlReadFault::kTruncated},
      {"only the stream mark", {kIlStreamMark}, IlReadFault::kTruncated},
      {"a return without a call", Program({Mov(1), Ret(), Mov(2), End()}), IlReadFault::kStrayReturn},
      {"a call to a missing label", Program({Call(4), Final(), Label(3), Ret(), End()}), IlReadFault::kMissingLabel},
      {"a subroutine that calls itself", recursive, IlReadFault::kTooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walk(c.words, c.fault);
  }
}

TEST_F(IlReaderTest, FailsACallWhenNoCallCellCanBeHad) {
  // With a budget of 0 the first allocation fails. The program itself is well formed, which leaves
  // the missing cell as the reason for the fault.
  memory.failAfter = 0;
  Walk(Program({Call(1), Final(), Label(1), Ret(), End()}), IlReadFault::kNoMemory);
}

TEST_F(IlReaderTest, StepsOverWholeInstructions) {
  const uint32_t dest = WithModifier(Temp(1));
  const uint32_t source = WithIndex(WithModifier(Const(2)));
  struct Case {
    const char* what;
    Words instruction;
  };
  // The length depends on the opcode, on the flags of each operand and, for a data block, on a
  // count: the block with count 2 takes four words. The four words of a literal definition are raw
  // values and must not be read as operands.
  const std::vector<Case> cases{
      {"plain", Mov(1)},
      {"modified destination and a modified indexed source",
       {IlOpcodeWord(IL_MOV), dest, kIlWriteAll, source, kIlIdentitySwizzle, 0}},
      {"an indexed source without a modifier", {IlOpcodeWord(IL_MOV), Temp(1), WithIndex(Const(0)), 0}},
      {"literal definition", {IlOpcodeWord(IL_DEF), Const(3), 1, 2, 3, 4}},
      {"data block", {IlOpcodeWord(IL_DATA), 2, 7, 7}},
      {"conditional call", {IlOpcodeWord(IL_CALL_IF), WithModifier(Const(0)), kIlIdentitySwizzle, 9}},
      {"label", Label(9)},
      {"three sources", {IlOpcodeWord(IL_MAD), Temp(1), Const(0), source, 0, 0, Const(2)}},
      {"opcode field past the table reads as opcode 0", {0x0000FFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Words words = Program({c.instruction, End()});
    IlReader reader = IlReader::OpenReader(words, memory.Memory());
    reader.SkipInstruction();
    // Opening has already consumed the mark and the version, hence the 2. The move with modified
    // operands is six words long, so the cursor must stand at 8.
    EXPECT_EQ(reader.Cursor(), 2 + c.instruction.size());
    EXPECT_FALSE(reader.Failed());
  }
}

TEST_F(IlReaderTest, FindsTheLabelOfCallsAndJumps) {
  // The label of a conditional call or jump lies behind its source operand and that operand's
  // extra words: 12 is four words behind its opcode, 13 only two.
  const Words words = Program({Call(3),
                               {IlOpcodeWord(IL_JUMP_IF), WithIndex(WithModifier(Const(0))), 0, 0, 12},
                               {IlOpcodeWord(IL_CALL_IF), Const(0), 13},
                               Jump(0),
                               Label(14),
                               End()});
  IlReader reader = IlReader::OpenReader(words, memory.Memory());
  std::vector<uint32_t> labels;
  std::vector<bool> hasLabel;
  for (int i = 0; i < 5; ++i) {
    labels.push_back(reader.LabelId(reader.Cursor()));
    hasLabel.push_back(reader.HasLabel());
    // Stepping this way passes over calls and jumps; NextInstruction would follow them.
    reader.SkipInstruction();
  }
  EXPECT_EQ(labels, (std::vector<uint32_t>{3, 12, 13, 0, 0}));
  // A jump to label 0 counts as having no label. The label instruction gives 0 and false too,
  // though it carries 14, because it names a place and does not lead to one.
  EXPECT_EQ(hasLabel, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_FALSE(reader.Failed());
}

TEST_F(IlReaderTest, ReadsTheShaderTypeFromTheVersionWord) {
  struct Case {
    uint32_t version;
    IlShaderKind previous;
    IlShaderKind expected;
    uint32_t first;
  };
  // A second word whose type byte is neither vertex nor pixel is the first instruction, and the type stays.
  const uint32_t notVersion = IlOpcodeWord(IL_MOV) | 0x00020000;
  // The first two cases start from the opposite type, so a reader that kept the previous one would
  // fail them. Without a version the cursor stays at word 1, because that word is itself an
  // instruction.
  for (const Case& c :
       {Case{kVertexVersion, kIlPixelShader, kIlVertexShader, 2},
        Case{kPixelVersion, kIlVertexShader, kIlPixelShader, 2}, Case{notVersion, kIlVertexShader, kIlVertexShader, 1},
        Case{notVersion, kIlPixelShader, kIlPixelShader, 1}}) {
    const Words words{kIlStreamMark, c.version, IlOpcodeWord(IL_END)};
    IlReader reader = IlReader::OpenReader(words, memory.Memory(), c.previous);
    EXPECT_EQ(reader.shaderType, c.expected);
    EXPECT_EQ(reader.Cursor(), c.first);
  }
}

}  // namespace
}  // namespace zrv::gl

namespace zrv::gl {
namespace {

// A program from the layer's own writer reads as the instructions that the reference evaluator runs.
TEST_F(IlReaderTest, WalksTheLayersOwnPrograms) {
  OwnedArray<uint32_t> array;
  uint32_t count = 0;
  IlWriter writer({array, count});
  writer.Word(kIlStreamMark);
  writer.Word(kIlGeneratedVertexVersion);
  for (uint32_t word : IlInputDeclaration(0)) writer.Word(word);
  writer.Opcode(IL_MOV);
  writer.Operand(kIlTemporary, 0, IlWriteModifier(0b0111));
  writer.Operand(kIlInput, 0, 0x1032 | kIlNegateAll);
  writer.Opcode(IL_MAD);
  writer.Operand(kIlTemporary, 1, std::nullopt);
  writer.Operand(kIlTemporary, 0, std::nullopt);
  writer.Operand(kIlConstant, 4, IlInvert::Encode(true) | kIlIdentitySwizzle);
  writer.Operand(kIlConstant, 5, std::nullopt);
  writer.Opcode(IL_DP4);
  writer.Operand(kIlPosition, 0, std::nullopt);
  writer.Operand(kIlTemporary, 1, std::nullopt);
  writer.Operand(kIlConstant, 6, std::nullopt);
  writer.Opcode(IL_END);
  ASSERT_FALSE(writer.Failed());
  // Only the first count words belong to the program, so the copy goes by count and not by the
  // length of the span.
  const Words words(array.Span().begin(), array.Span().begin() + count);

  test::IlEvaluator evaluator;
  // The inputs and constants just let the evaluator run; the comparison uses its instruction count
  // and not its outputs.
  evaluator.inputs[{kIlInput, 0}] = {1, 2, 3, 4};
  for (uint32_t c = 4; c <= 6; ++c) evaluator.constants[c] = {0.5f, 0.5f, 0.5f, 0.5f};
  const test::IlEvaluator::Result result = evaluator.Run(words);

  const Seen seen = Walk(words);
  // The evaluator must arrive at 4 as well: the input declaration is counted, the end word is not.
  EXPECT_EQ(seen.size(), result.instructions);
  std::vector<uint32_t> opcodes;
  for (auto [opcode, operand] : seen) opcodes.push_back(opcode);
  EXPECT_EQ(opcodes, (std::vector<uint32_t>{IL_DCLV, IL_MOV, IL_MAD, IL_DP4}));
}

}  // namespace
}  // namespace zrv::gl
