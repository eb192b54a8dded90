// Whole IL programs translated into the compiler's graph: the entry loads of declarations, direct and expanded
// instructions with their operands, and the values that the translated program computes compared with the IL
// evaluator running the same program.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <vector>

#include "opengl/lwp/compiler/il_translator.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"
#include "tests/support/il_evaluator.h"

namespace zrv::gl {
namespace {

using Words = std::vector<uint32_t>;
// Combined with an operand word, this announces a modifier word, which has to follow the operand
// directly.
constexpr uint32_t kModifier = IlHasModifier::Encode(true);
// Gives access to opcodes by number; the tests below use 33 to close an if and 34 to close a loop.
constexpr IlOpcode Op(uint32_t number) { return IlOpcode(number); }
uint32_t Temp(uint32_t number) { return IlRegisterWord(kIlTemporary, number); }
uint32_t Const(uint32_t number) { return IlRegisterWord(kIlConstant, number); }
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// The mark, the version and the closing end word are supplied here, so the parts hold just what
// lies between them. A subroutine goes last, behind a final word of its own.
Words Program(std::initializer_list<Words> instructions) {
  Words words{kIlStreamMark, kIlGeneratedVertexVersion};
  for (const Words& part : instructions) words.insert(words.end(), part.begin(), part.end());
  words.push_back(IlOpcodeWord(IL_END));
  return words;
}

class IlTranslatorTest : public IrTest {
 protected:
  // Translates into the program that the fixture holds at the moment. A test with several streams
  // therefore calls Open(true) before each further one, or the block counts would mix.
  bool Translate(const Words& words) {
    IlReader reader = IlReader::OpenReader(words, Mem());
    const bool ok = LwpTranslateIL(*program, reader, nullptr);
    // The result is kept first so that the reader is closed on success and on failure alike.
    reader.CloseReader();
    return ok;
  }
  // The blocks in the order of the program's list, with the entry first and the exit last. The
  // tests pick blocks by their position here, so a change in the order in which the translator
  // adds blocks shows up in them.
  std::vector<IrBlock*> List() {
    std::vector<IrBlock*> list;
    for (IrBlock* block : program->blocks) list.push_back(block);
    return list;
  }
};

TEST_F(IlTranslatorTest, DeclarationsFillTheEntryBlockAndLeaveOneEmptyBlock) {
  const Words words = Program({
      {IlOpcodeWord(IL_DEF), Const(3), Bits(1.0f), Bits(2.0f), Bits(3.0f), Bits(4.0f)},
      {IlOpcodeWord(IL_DEF), Const(3), Bits(5.0f), Bits(6.0f), Bits(7.0f), Bits(8.0f)},
      {IlOpcodeWord(IL_DCLI), IlRegisterWord(kIlTexCoord, 0)},
  });
  ASSERT_TRUE(Translate(words));
  const std::vector<IrBlock*> list = List();
  // Entry, one block for the body and exit. The declarations put their loads in the entry, which
  // leaves the body empty but still linked between the other two.
  ASSERT_EQ(list.size(), 3u);
  IrBlock* block = list[1];
  EXPECT_TRUE(Instructions(block).empty());
  ASSERT_EQ(program->entry->successors.count, 1u);
  EXPECT_EQ(program->entry->successors[0], block);
  ASSERT_EQ(block->successors.count, 1u);
  EXPECT_EQ(block->successors[0], program->exit);

  std::vector<IrInstruction*> loads = Instructions(program->entry);
  // One load for each declaration, in program order. The repeated definition of constant 3 gets a
  // load of its own and is not folded into the first.
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads[0]->registerObject[0], loads[1]->registerObject[0]);  // one register for both definitions
  EXPECT_EQ(loads[1]->literal, (std::array<float, 4>{5, 6, 7, 8}));
  EXPECT_EQ(loads[2]->opcode, LOAD_INTERP);
  ASSERT_NE(loads[2]->registerObject[0], nullptr);
}

TEST_F(IlTranslatorTest, DirectOperandsTakeTheirSelectsNegationAndWriteMarks) {
  // The write mask has two bits for each component, so bits 2 and 3 belong to y. Clearing them
  // must give kMasked in the second place of the destination row and leave the other three
  // written.
  const uint32_t skipY = kIlWriteAll & ~(3u << 2);
  const Words words = Program({
      {IlOpcodeWord(IL_RCP), Temp(1), Const(0)},
      {IlOpcodeWord(IL_RCP), Temp(2), Const(0) | kModifier, 0x1111},
      {IlOpcodeWord(IL_ADD), Temp(3) | kModifier, skipY, Const(0) | kModifier, kIlIdentitySwizzle | kIlNegateAll,
       Const(1) | kModifier, kIlIdentitySwizzle | 0x0800},
  });
  ASSERT_TRUE(Translate(words));
  const std::vector<IrInstruction*> list = Instructions(List()[1]);
  // At least three, because the translator may put helper instructions in front of the addition;
  // that is why the addition is taken from the back of the list.
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0]->opcode, RECIP);
  // A reciprocal whose operand has no modifier reads w, code 3, in all four places. With the
  // modifier 0x1111 it reads y, code 1, instead.
  EXPECT_EQ(list[0]->component[1], (std::array<uint32_t, 4>{3, 3, 3, 3}));
  EXPECT_EQ(list[1]->component[1], (std::array<uint32_t, 4>{1, 1, 1, 1}));
  const IrInstruction* add = list.back();
  EXPECT_EQ(add->opcode, ADD_V);
  // Index 0 of the operand arrays is the destination and sources start at 1, so this is the first
  // source.
  EXPECT_EQ(add->negate[1], 1);
  EXPECT_EQ(add->component[0], (std::array<uint32_t, 4>{kWritten, kMasked, kWritten, kWritten}));
}

// Runs the translated blocks in list order; temporaries and constants by file and number.
Vec RunBlocks(const std::vector<IrInstruction*>& list, const std::map<uint32_t, Vec>& constants, int32_t result) {
  // Keyed by file and number. A register that is read before it is written comes into being here
  // with zeros.
  std::map<std::pair<uint32_t, int32_t>, Vec> registers;
  for (const auto& [number, value] : constants) registers[{kFileC, int32_t(number)}] = value;
  for (const IrInstruction* instruction : list) {
    // Pseudo instructions and exports compute nothing here. Since this leaves out literal loads,
    // literal operands are read from their register object below, and the result is read from a
    // temporary instead of an export.
    if (instruction->IsPseudo() || instruction->IsExport()) continue;
    std::vector<Vec> sources;
    for (uint32_t s = 1; s <= instruction->OperandSourceCount(); ++s) {
      const IrRegister* reg = instruction->registerObject[s];
      const Vec value = reg != nullptr && reg->IsLiteral()
                            ? reg->literalValue
                            : registers[{instruction->registerFile[s], instruction->registerNumber[s]}];
      Vec selected{};
      for (uint32_t c = 0; c < 4; ++c) {
        const uint32_t code = instruction->component[s][c];
        // Codes below 4 pick a component and kSelectZero gives 0; whatever else appears is taken
        // as the constant 1.
        float v = code < 4 ? value[code] : code == kSelectZero ? 0.0f : 1.0f;
        // The absolute value comes before the negation, so with both set -2 becomes 2 and then -2.
        // The other order would lose the sign.
        if (instruction->absolute[s]) v = std::fabs(v);
        selected[c] = instruction->negate[s] ? -v : v;
      }
      sources.push_back(selected);
    }
    // Fills up to three sources with zeros, so that the switch can read b and d for instructions
    // with fewer operands.
    sources.resize(3);
    Vec out{};
    for (uint32_t c = 0; c < 4; ++c) {
      const float a = sources[0][c], b = sources[1][c], d = sources[2][c];
      // Scalar opcodes are computed in all four places like vector ones; their selects decide
      // which component each place reads.
      switch (instruction->opcode) {
        case ADD_V: out[c] = a + b; break;
        case MUL_V: out[c] = a * b; break;
        case MULADD_V: out[c] = a * b + d; break;
        case MOV_V:
        case MOV: out[c] = a; break;
        case RECIP: out[c] = 1 / a; break;
        case MAX_V:
        case MAX: out[c] = std::max(a, b); break;
        case MIN: out[c] = std::min(a, b); break;
        case SETE_V: out[c] = a == b; break;
        case SETNE_V: out[c] = a != b; break;
        case CNDGT_V: out[c] = a > 0 ? b : d; break;
        case LOG: out[c] = std::log2(a); break;
        case EXP: out[c] = std::exp2(a); break;
        case MUL: out[c] = a * b; break;
        // An opcode without a case here fails the test instead of passing as a result of 0. A
        // translator change that emits a new opcode needs a case above.
        default: ADD_FAILURE() << "no operation for " << instruction->opcode; break;
      }
    }
    // The results are complete in out before this register is touched, so an instruction may
    // overwrite one of its own sources.
    Vec& written = registers[{instruction->registerFile[0], instruction->registerNumber[0]}];
    for (uint32_t c = 0; c < 4; ++c) {
      // Masked components keep their earlier value. The clamp applies to the finished result, so a
      // sum of 1.25 is stored as 1.
      if (instruction->component[0][c] == kWritten)
        written[c] = instruction->clamp ? std::clamp(out[c], 0.f, 1.f) : out[c];
    }
  }
  return registers[{kFileR, result}];
}

TEST_F(IlTranslatorTest, ATranslatedProgramComputesWhatTheStreamMeans) {
  const std::map<uint32_t, Vec> constants{{0, {0.5f, 0.25f, -1.0f, 2.0f}}, {1, {1.5f, -0.5f, 4.0f, 0.25f}}};
  // A chain in which each result feeds a later instruction, so that an error in one operand
  // reaches the end: t1 goes into t2, t2 into the clamped t3, t3 into its reciprocal t4, and t4
  // times t3 gives t5. The first instruction reads constant 0 twice, as factor and as addend.
  const Words body{
      IlOpcodeWord(IL_MAD),
      Temp(1),
      Const(0),
      Const(1) | kModifier,
      0x0123,
      Const(0),
      IlOpcodeWord(IL_LIT),
      Temp(2),
      Temp(1) | kModifier,
      kIlIdentitySwizzle | kIlNegateAll,
      IlOpcodeWord(IL_ADD),
      Temp(3) | kModifier,
      kIlWriteAll | IlClamp::Encode(true),
      Temp(2),
      Const(1),
      IlOpcodeWord(IL_RCP),
      Temp(4),
      Temp(3),
      IlOpcodeWord(IL_MUL),
      Temp(5),
      Temp(4),
      Temp(3),
  };
  // The evaluator hands back outputs, so t5 is copied to the position for it. RunBlocks reads
  // register 5 directly, which works as long as the translator keeps the numbers of temporaries.
  Words words = Program({body, {IlOpcodeWord(IL_MOV), IlRegisterWord(kIlPosition, 0), Temp(5)}});
  test::IlEvaluator evaluator;
  for (const auto& [number, value] : constants) evaluator.constants[number] = value;
  const Vec expected = evaluator.Run(words).outputs.at({kIlPosition, 0});

  ASSERT_TRUE(Translate(words));
  std::vector<IrInstruction*> list;
  // Joining the blocks in list order is the order of execution here because the program has no
  // branches.
  for (IrBlock* block : List()) {
    for (IrInstruction* instruction : Instructions(block)) list.push_back(instruction);
  }
  const Vec actual = RunBlocks(list, constants, 5);
  for (uint32_t c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], 1e-4f) << c;
}

TEST_F(IlTranslatorTest, AnIfBecomesBlocksAndFailingMemoryLeavesNothingBehind) {
  const Words words = Program({
      {IlOpcodeWord(IL_IF, 1), Temp(1), Const(0)},
      {IlOpcodeWord(IL_ADD), Temp(2), Const(0), Const(1)},
      {IlOpcodeWord(Op(33))},
      {IlOpcodeWord(IL_MOV), IlRegisterWord(kIlPosition, 0), Temp(2)},
  });
  ASSERT_TRUE(Translate(words));
  // entry, first, header, then, footer, after, exit
  const std::vector<IrBlock*> list = List();
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[2]->kind, IrBlockKind::kIfHeader);
  EXPECT_EQ(Instructions(list[3]).size(), 1u);
  EXPECT_EQ(list[4]->kind, IrBlockKind::kIfFooter);
  EXPECT_FALSE(Instructions(list[5]).empty());

  // Each round lets one more allocation succeed than the last, so the failure moves through the
  // translation step by step until a budget is large enough. An early failure must come back as
  // false and not as a crash.
  for (int budget = 0; budget < 200; ++budget) {
    SCOPED_TRACE(budget);
    Open(true);
    // Set after Open, so that the budget covers the translation and not the making of the new
    // program.
    memory.failAfter = budget;
    const bool ok = Translate(words);
    // Lifts the limit again before the next Open, which needs memory of its own.
    memory.failAfter = -1;
    if (ok) break;
  }
}

TEST_F(IlTranslatorTest, AnIfOrLoopLeftOpenOrClosedWithoutOpeningFailsTheProgram) {
  const Words kIf{IlOpcodeWord(IL_IF, 1), Temp(1), Const(0)};
  const Words kLoop{IlOpcodeWord(IL_LOOP), Const(0)};
  const Words kElse{IlOpcodeWord(IL_ELSE)}, kEndIf{IlOpcodeWord(Op(33))}, kEndLoop{IlOpcodeWord(Op(34))};
  const Words kAdd{IlOpcodeWord(IL_ADD), Temp(2), Const(0), Const(1)};
  // The first three streams use the same parts correctly paired, so the failures below them come
  // from the structure alone. In the last one both closers are present but crossed: the loop's
  // arrives while the if inside it is still open.
  const struct {
    std::vector<Words> parts;
    bool translates;
  } cases[] = {
      {{kIf, kAdd, kEndIf}, true},
      {{kIf, kAdd, kElse, kAdd, kEndIf}, true},
      {{kLoop, kAdd, kEndLoop}, true},
      {{kIf, kAdd}, false},
      {{kLoop, kAdd}, false},
      {{kAdd, kEndIf}, false},
      {{kAdd, kElse}, false},
      {{kAdd, kEndLoop}, false},
      {{kLoop, kIf, kAdd, kEndLoop, kEndIf}, false},
  };
  for (const auto& c : cases) {
    Open(true);
    // Put together by hand because Program takes an initializer list, which cannot be made from a
    // vector at run time.
    Words words{kIlStreamMark, kIlGeneratedVertexVersion};
    for (const Words& part : c.parts) words.insert(words.end(), part.begin(), part.end());
    words.push_back(IlOpcodeWord(IL_END));
    EXPECT_EQ(Translate(words), c.translates) << testing::PrintToString(words);
  }
}

// What a conditional jump skips runs where its relation to 0 does not hold: in the then-branch of an if on the
// opposite relation, which its target closes. A target that is not in the jump's own block fails the program.
TEST_F(IlTranslatorTest, AConditionalJumpSkipsToItsTargetAsAnIfOnTheOppositeRelation) {
  const Words kJump{IlOpcodeWord(IL_JUMP_IF, 2), Temp(1), 7};  // taken where t1 > 0
  const Words kTarget{IlOpcodeWord(IL_TARGET), 7}, kOtherTarget{IlOpcodeWord(IL_TARGET), 8};
  const Words kAdd{IlOpcodeWord(IL_ADD), Temp(2), Const(0), Const(1)};
  const Words kIf{IlOpcodeWord(IL_IF, 1), Temp(1), Const(0)}, kEndIf{IlOpcodeWord(Op(33))};
  const Words kMove{IlOpcodeWord(IL_MOV), IlRegisterWord(kIlPosition, 0), Temp(2)};
  // The first addition runs in any case. The next two lie between the jump and target 7 and must
  // land in the then-branch, and the move behind the target must come after the footer.
  ASSERT_TRUE(Translate(Program({kAdd, kJump, kAdd, kOtherTarget, kAdd, kTarget, kMove})));
  // entry, first, the jump's own block, header, then, footer, after, exit
  const std::vector<IrBlock*> list = List();
  ASSERT_EQ(list.size(), 8u);
  ASSERT_EQ(list[3]->kind, IrBlockKind::kIfHeader);
  EXPECT_EQ(list[3]->relationalOperator, 4u) << "not greater: less or equal";
  // Target 8 lies between the two additions and must neither close the branch nor split it.
  EXPECT_EQ(Instructions(list[4]).size(), 2u) << "both skipped additions";
  EXPECT_EQ(list[5]->kind, IrBlockKind::kIfFooter);
  EXPECT_FALSE(Instructions(list[6]).empty());

  // An unconditional jump without a target simply stops at the closer of its block; a conditional
  // one has opened an if that nothing closes, and so has to fail.
  for (const std::vector<Words>& parts :
       std::vector<std::vector<Words>>{{kJump, kAdd},                           // no target
                                       {kJump, kAdd, kOtherTarget},             // another's target
                                       {kJump, kIf, kAdd, kTarget, kEndIf},     // a target inside an if of its own
                                       {kIf, kJump, kAdd, kEndIf, kTarget}}) {  // the jump's block closes first
    Open(true);
    Words words{kIlStreamMark, kIlGeneratedVertexVersion};
    for (const Words& part : parts) words.insert(words.end(), part.begin(), part.end());
    words.push_back(IlOpcodeWord(IL_END));
    EXPECT_FALSE(Translate(words)) << testing::PrintToString(words);
  }
}

// A conditional call runs its subroutine where its relation to 0 holds: the subroutine is the then-branch of an if on
// that relation, which its return closes. A subroutine that leaves an if open, or closes the call's own, fails.
TEST_F(IlTranslatorTest, AConditionalCallRunsItsSubroutineInAnIfThatItsReturnCloses) {
  const Words kCall{IlOpcodeWord(IL_CALL_IF, 2), Temp(1), 7};  // taken where t1 > 0
  const Words kAdd{IlOpcodeWord(IL_ADD), Temp(2), Const(0), Const(1)};
  const Words kMove{IlOpcodeWord(IL_MOV), IlRegisterWord(kIlPosition, 0), Temp(2)};
  // The final word ends the main program and label 7 opens the subroutine. The body and the return
  // are added by each stream, and this part has to stand behind all of the main program.
  const Words kSubroutine{IlOpcodeWord(IL_FINAL), IlOpcodeWord(IL_LABEL), 7};
  const Words kRet{IlOpcodeWord(IL_RET)};
  const Words kIf{IlOpcodeWord(IL_IF, 1), Temp(1), Const(0)}, kEndIf{IlOpcodeWord(Op(33))};
  ASSERT_TRUE(Translate(Program({kAdd, kCall, kMove, kSubroutine, kAdd, kAdd, kRet})));
  // entry, the first add's, the call's own, header, then, footer, after, exit
  const std::vector<IrBlock*> list = List();
  ASSERT_EQ(list.size(), 8u);
  ASSERT_EQ(list[3]->kind, IrBlockKind::kIfHeader);
  EXPECT_EQ(Instructions(list[4]).size(), 2u) << "the subroutine's additions";
  EXPECT_EQ(list[5]->kind, IrBlockKind::kIfFooter);
  // The move stands before the subroutine in the stream but runs after it, so it has to be in the
  // block behind the footer, alone.
  ASSERT_EQ(Instructions(list[6]).size(), 1u);
  EXPECT_EQ(Instructions(list[6])[0]->opcode, MOV_V);

  // The relation of an if with the same control field, against 0, where a jump's is the opposite.
  Open(true);
  ASSERT_TRUE(Translate(Program({{IlOpcodeWord(IL_IF, 2), Temp(1), Const(0)}, kAdd, kEndIf})));
  // Goes through the blocks of whichever program is open when it is called and gives the relation
  // of the first if header, or ~0u if there is none.
  const auto headerRelation = [&] {
    for (IrBlock* block : List()) {
      if (block->kind == IrBlockKind::kIfHeader) return block->relationalOperator;
    }
    return ~0u;
  };
  // Kept in a variable because the next Open replaces the program it was read from.
  const uint32_t ifRelation = headerRelation();
  Open(true);
  ASSERT_TRUE(Translate(Program({{IlOpcodeWord(IL_CALL_IF, 2), Temp(1), 7}, kSubroutine, kAdd, kRet})));
  EXPECT_EQ(headerRelation(), ifRelation);
  Open(true);
  ASSERT_TRUE(Translate(Program({{IlOpcodeWord(IL_JUMP_IF, 2), Temp(1), 8}, kAdd, {IlOpcodeWord(IL_TARGET), 8}})));
  EXPECT_NE(headerRelation(), ifRelation);

  // The call opens an if that its return has to close, so every if inside the subroutine must be
  // balanced by then. The last stream calls label 7 while the only label is 8.
  for (const std::vector<Words>& parts : std::vector<std::vector<Words>>{
           {kCall, kSubroutine, kIf, kAdd, kRet},                                  // an if left open
           {kCall, kSubroutine, kAdd, kEndIf, kRet},                               // the call's if closed
           {kCall, kSubroutine, kCall, kRet},                                      // calls itself
           {kCall, {IlOpcodeWord(IL_FINAL), IlOpcodeWord(IL_LABEL), 8}, kRet}}) {  // no label
    Open(true);
    Words words{kIlStreamMark, kIlGeneratedVertexVersion};
    for (const Words& part : parts) words.insert(words.end(), part.begin(), part.end());
    words.push_back(IlOpcodeWord(IL_END));
    EXPECT_FALSE(Translate(words)) << testing::PrintToString(words);
  }
}

TEST_F(IlTranslatorTest, AnInstructionBeforeALabelledCallEndsItsBlock) {
  struct Case {
    uint32_t label;
    size_t blocks;
  };
  // Label 0 counts as no label: the addition stays in the first block, giving entry, block and
  // exit. With label 5 the first block stays empty and the addition opens a second one, giving
  // four.
  for (const Case& c : {Case{0, 3}, Case{5, 4}}) {
    SCOPED_TRACE(c.label);
    Open(true);
    const Words words{kIlStreamMark,
                      kIlGeneratedVertexVersion,
                      IlOpcodeWord(IL_ADD),
                      Temp(1),
                      Const(0),
                      Const(1),
                      IlOpcodeWord(IL_CALL),
                      c.label,
                      IlOpcodeWord(IL_FINAL),
                      IlOpcodeWord(IL_LABEL),
                      c.label,
                      IlOpcodeWord(IL_MOV),
                      Temp(2),
                      Temp(1),
                      IlOpcodeWord(IL_RET),
                      IlOpcodeWord(IL_END)};
    ASSERT_TRUE(Translate(words));
    const std::vector<IrBlock*> list = List();
    ASSERT_EQ(list.size(), c.blocks);
    // The add opens the new block; the subroutine's move follows it there.
    const std::vector<IrInstruction*> last = Instructions(list[list.size() - 2]);
    // The block before the exit holds both instructions in both cases, so the call with label 0 is
    // followed into its subroutine as well.
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0]->opcode, ADD_V);
    EXPECT_EQ(last[1]->opcode, MOV_V);
    if (c.blocks == 4) {
      EXPECT_TRUE(Instructions(list[1]).empty());
      ASSERT_EQ(list[1]->successors.count, 1u);
      EXPECT_EQ(list[1]->successors[0], list[2]);
    }
  }
}

}  // namespace
}  // namespace zrv::gl
