// Operand modifiers lowered into instructions compute what the IL program computes, and literal vectors share one
// register for each distinct set of values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "opengl/lwp/compiler/il_modifiers.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"
#include "tests/support/il_evaluator.h"

namespace zrv::gl {
namespace {

// Each test lowers the modifier word of an IL operand into instructions, runs them on a small
// interpreter, and compares the registers with what an evaluator of IL words gives for the same
// modifier, or with values worked out by hand. For a source, the lowered instructions run first,
// then a move reads the rewritten operand into register 99, where the result is picked up. For a
// destination, the test fills the temporary that the rewritten operand names, then runs the
// instructions that must follow. The last tests cover refused registers, shared literals and
// exhausted resources.
constexpr uint32_t kModifier = IlHasModifier::Encode(true);
// All four values differ, so a wrong select shows. One is negative, for signs and clamps, and none
// is zero, so dividing by any component stays finite.
constexpr Vec kC3{0.25f, -2.0f, 4.0f, 0.5f};

// Runs instructions of the lowering on registers by (file, number); literal registers read their values.
class Machine {
 public:
  explicit Machine(IrProgram& program) : program_(program) {}

  std::map<std::pair<uint32_t, int32_t>, Vec> registers;

  // Applies the select first, then the absolute value, then the negation. With both flags set, -2
  // therefore reads as -2: it becomes 2, then is negated. Literals come from the program's
  // register table, so a test need not load them into the map.
  Vec Read(const IrInstruction& instruction, uint32_t s) {
    const uint32_t file = instruction.registerFile[s];
    const int32_t number = instruction.registerNumber[s];
    Vec raw{};
    if (file == kFileK) {
      const IrRegister* literal = program_.registers.Find(kFileK, number);
      EXPECT_NE(literal, nullptr);
      // EXPECT records the failure but does not return, so the pointer is tested again and a
      // missing literal reads as zeros.
      if (literal != nullptr) raw = literal->literalValue;
    } else {
      auto found = registers.find({file, number});
      EXPECT_NE(found, registers.end()) << "a read of a register that holds nothing";
      if (found != registers.end()) raw = found->second;
    }
    Vec value{};
    for (uint32_t c = 0; c < 4; ++c) {
      const uint32_t code = instruction.component[s][c];
      value[c] = code < 4 ? raw[code] : code == kSelectZero ? 0.0f : 1.0f;
      if (instruction.absolute[s]) value[c] = std::fabs(value[c]);
      if (instruction.negate[s]) value[c] = -value[c];
    }
    return value;
  }

  // All sources are read before anything is stored, so an instruction that writes a register it
  // also reads sees the old contents.
  void Run(const IrInstruction& instruction) {
    std::vector<Vec> in;
    for (uint32_t s = 1; s <= instruction.sourceCount; ++s) in.push_back(Read(instruction, s));
    Vec result{};
    for (uint32_t c = 0; c < 4; ++c) {
      switch (instruction.opcode) {
        case MOV_V: result[c] = in[0][c]; break;
        case ADD_V: result[c] = in[0][c] + in[1][c]; break;
        case MUL_V: result[c] = in[0][c] * in[1][c]; break;
        case CNDGT_V: result[c] = in[0][c] > 0 ? in[1][c] : in[2][c]; break;
        case CNDGE_V: result[c] = in[0][c] >= 0 ? in[1][c] : in[2][c]; break;
        // The reciprocal takes the first selected component of its source and repeats it in all
        // four results. Dividing by w thus depends on that first select naming w.
        case RECIP: result[c] = 1.0f / in[0][0]; break;
        default: ADD_FAILURE() << "an opcode the lowering does not make: " << instruction.opcode;
      }
    }
    // An existing register keeps its contents, and a new one starts as kUnwritten. Components that
    // no instruction writes stay recognisable instead of reading as zero.
    Vec& stored =
        registers.try_emplace({instruction.registerFile[0], instruction.registerNumber[0]}, kUnwritten).first->second;
    for (uint32_t c = 0; c < 4; ++c) {
      // For the destination, index 0, the component entries are a write mask and not selects.
      if (instruction.component[0][c] != kWritten) continue;
      stored[c] = instruction.clamp ? std::clamp(result[c], 0.0f, 1.0f) : result[c];
    }
  }
  void Run(const IrList<IrInstruction>& list) {
    for (IrInstruction* instruction : list) Run(*instruction);
  }

 private:
  IrProgram& program_;
};

// A move that reads the operand as the instruction itself would: its selects, whole negation and absolute value.
IrInstruction* ReadOperand(IrProgram& program, const IlOperand& operand) {
  // The move is in no list, so the caller must delete it. Only whole negation is copied: if the
  // lowering left a partial negation on the operand, it would be lost here and the comparison
  // would fail.
  IrInstruction* move = CreateInstruction(program.memory, program.counters, MOV_V);
  // Temporaries from the lowering get negative numbers, so 99 does not collide with them.
  move->SetRegisterNumber(0, 99);
  move->sourceCount = 1;
  move->SetRegisterNumber(1, operand.RegisterNumber());
  move->SetRegisterFile(1, IlRegisterFile(operand.RegisterType()));
  static constexpr std::array<uint32_t, 8> kSelect{0, 1, 2, 3, kSelectZero, kSelectOne, 1, 0};
  for (uint32_t c = 0; c < 4; ++c) move->component[1][c] = kSelect[operand.Select(c)];
  move->negate[1] = operand.NegatesAll();
  move->absolute[1] = operand.TakesAbsolute();
  return move;
}

// What the IL program `o0 = c3 with the modifier` gives, with c3 = kC3.
Vec IlSourceValue(uint32_t modifier) {
  test::IlEvaluator evaluator;
  evaluator.constants[3] = kC3;
  // The operand word carries the modifier bit, which announces that the next word is its modifier.
  // Without that bit, the modifier word would be taken for the next part of the program.
  const std::vector<uint32_t> words{kIlStreamMark,
                                    kIlGeneratedVertexVersion,
                                    IlOpcodeWord(IL_MOV),
                                    IlRegisterWord(kIlPosition, 0),
                                    IlRegisterWord(kIlConstant, 3) | kModifier,
                                    modifier,
                                    IlOpcodeWord(IL_END)};
  return evaluator.Run(words).outputs.at({kIlPosition, 0});
}

class IlModifiersTest : public IrTest {
 protected:
  void TearDown() override {
    // The instructions must go back to the fixture's memory before the base class tears down.
    before.ListDestroyAll(Mem());
    IrTest::TearDown();
  }

  // Lowers the modifier of a read of c3 and runs the result.
  Vec LowerSource(uint32_t modifier, IlOperand* lowered = nullptr) {
    IlOperand operand{IlRegisterWord(kIlConstant, 3) | kModifier, modifier};
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns one.
    EXPECT_TRUE(LowerSourceModifiers(*program, before, operand, temporaries, false));
    Machine machine(*program);
    machine.registers[{kFileC, 3}] = kC3;
    machine.Run(before);
    IrInstruction* read = ReadOperand(*program, operand);
    machine.Run(*read);
    Mem().Delete(read);
    if (lowered != nullptr) *lowered = operand;
    return machine.registers.at({kFileR, 99});
  }

  std::vector<uint32_t> Opcodes() {
    std::vector<uint32_t> opcodes;
    for (IrInstruction* instruction : before) opcodes.push_back(instruction->opcode);
    return opcodes;
  }

  IrList<IrInstruction> before;
  // Persists across calls within a test. Starting from 1, the first temporary is register -1 and
  // the next is -2.
  int32_t temporaries = 1;
};

// Components that the program leaves unwritten are NaN in its result and not compared.
void ExpectNear(const Vec& actual, const Vec& expected) {
  for (uint32_t c = 0; c < 4; ++c) {
    // Only an expected NaN skips the check; a NaN in the lowered result alone still fails.
    if (std::isnan(expected[c])) continue;
    EXPECT_NEAR(actual[c], expected[c], 1e-5f) << "component " << c;
  }
}

TEST_F(IlModifiersTest, LoweredSourcesComputeWhatTheProgramComputes) {
  struct Case {
    const char* what;
    uint32_t modifier;
  };
  // A modifier holds one hex digit per component, x in the lowest. The low three bits select, with
  // 4 for zero and 5 for one, and the digit's top bit negates. So 0x0123 turns c3 into (0.5, 4,
  // -2, 0.25), and 0x354A selects negated z, zero, one and w.
  const std::vector<Case> cases{
      {"swizzle only", 0x0123},
      {"constant selects", 0x3540},
      {"constant selects among other components", 0x1452},
      {"complement", kIlIdentitySwizzle | IlInvert::Encode(true)},
      {"complement and bias", kIlIdentitySwizzle | IlInvert::Encode(true) | IlBias::Encode(true)},
      {"bias and times 2 on a swizzle", 0x2301 | IlBias::Encode(true) | IlTimes2::Encode(true)},
      {"divide by w", kIlIdentitySwizzle | IlDivideField::Encode(kIlDivideW)},
      {"divide by y", kIlIdentitySwizzle | IlDivideField::Encode(kIlDivideY)},
      {"negate x and z", kIlIdentitySwizzle | 0x0808},
      {"negate all", kIlIdentitySwizzle | kIlNegateAll},
      {"partial negation of a swizzled complement", 0x0B98 | IlInvert::Encode(true)},
      {"constant selects, times 2 and partial negation", 0x354A | IlTimes2::Encode(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectNear(LowerSource(c.modifier), IlSourceValue(c.modifier));
    before.ListDestroyAll(Mem());
  }
}

TEST_F(IlModifiersTest, SignGivesOneZeroOrMinusOne) {
  IlOperand operand{IlRegisterWord(kIlConstant, 3) | kModifier, 0x0123 | IlSign::Encode(true)};
  EXPECT_TRUE(LowerSourceModifiers(*program, before, operand, temporaries, false));
  EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{CNDGT_V, CNDGE_V}));
  // The lowering does not depend on values, so one lowering serves both vectors. They cover zero,
  // negative zero and a small negative number, which must still give -1.
  for (const Vec& value : {Vec{0.25f, -2.0f, 0.0f, 7.0f}, Vec{-0.0f, -1e-3f, 3.0f, -8.0f}}) {
    Machine machine(*program);
    machine.registers[{kFileC, 3}] = value;
    machine.Run(before);
    IrInstruction* read = ReadOperand(*program, operand);
    machine.Run(*read);
    Mem().Delete(read);
    Vec expected{};
    for (uint32_t c = 0; c < 4; ++c) {
      // The swizzle 0x0123 reverses the components: the first vector is read as (7, 0, -2, 0.25)
      // and must give (1, 0, -1, 1).
      const float v = value[3 - c];
      expected[c] = v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f;
    }
    ExpectNear(machine.registers.at({kFileR, 99}), expected);
  }
}

TEST_F(IlModifiersTest, LowersSourcesIntoTheFewestInstructions) {
  IlOperand lowered;
  LowerSource(0x3540, &lowered);  // x, 0.0, 1.0, w
  EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{MOV_V, MOV_V, MOV_V}));
  EXPECT_EQ(lowered.RegisterType(), uint32_t{kIlTemporary});
  EXPECT_EQ(lowered.RegisterNumber(), -1);
  // The moves have already applied the selects, so the operand must read the temporary straight
  // through; keeping the old ones would swizzle twice.
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(lowered.Select(c), c);
  before.ListDestroyAll(Mem());

  LowerSource(kIlIdentitySwizzle | IlInvert::Encode(true) | IlBias::Encode(true), &lowered);
  EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{ADD_V, ADD_V}));
  // Both steps work in place on a single temporary. It is -2 because the lowering above already
  // took -1.
  for (IrInstruction* add : before) EXPECT_EQ(add->registerNumber[0], -2);
  EXPECT_EQ(before.Last()->registerNumber[1], -2);  // the bias reads the complement
  before.ListDestroyAll(Mem());

  // Whole negation and absolute value stay with the instruction; partial negation takes both.
  LowerSource(kIlIdentitySwizzle | kIlNegateAll | IlAbsolute::Encode(true), &lowered);
  EXPECT_EQ(Opcodes(), std::vector<uint32_t>{});
  EXPECT_TRUE(lowered.NegatesAll() && lowered.TakesAbsolute());
  EXPECT_EQ(lowered.RegisterType(), uint32_t{kIlConstant});
  // An instruction negates a source as a whole, so negating only x and z takes a second move. Both
  // moves take the absolute value, since it has to come before the negation.
  LowerSource(kIlIdentitySwizzle | 0x0808 | IlAbsolute::Encode(true), &lowered);
  EXPECT_EQ(Opcodes(), (std::vector<uint32_t>{MOV_V, MOV_V}));
  EXPECT_FALSE(lowered.NegatesAny() || lowered.TakesAbsolute());
  EXPECT_TRUE(before.First()->absolute[1] && before.Last()->absolute[1] && before.Last()->negate[1]);
}

TEST_F(IlModifiersTest, LoweredDestinationsWriteTheNamedRegisterLast) {
  struct Case {
    const char* what;
    uint32_t modifier;
    Vec expected;  // of o0, which held (9, 9, 9, 9), when the instruction gives (0.5, -2, 4, 0.25)
  };
  // Write modes take two bits per component, x lowest: 0 skips, 1 writes, 2 forces zero, 3 forces
  // one. In the first case 0.5, -2 and 4 become 4, -16 and 32, clamped to 1, 0 and 1, while w
  // keeps its 9. In the last, the forced one stays 1 although the result is halved.
  const std::vector<Case> cases{
      {"times 8, clamped, x y z",
       0x15 | IlResultScaleField::Encode(kIlTimes8) | IlClamp::Encode(true),
       {1.0f, 0.0f, 1.0f, 9.0f}},
      {"an eighth of w", 0x40 | IlResultScaleField::Encode(kIlEighth), {9.0f, 9.0f, 9.0f, 0.03125f}},
      {"x, zero, one, skipped", 0b00'11'10'01, {0.5f, 0.0f, 1.0f, 9.0f}},
      {"halved with forced components",
       0b01'10'11'01 | IlResultScaleField::Encode(kIlHalf),
       {0.25f, 1.0f, 0.0f, 0.125f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IrList<IrInstruction> after;
    IlOperand operand{IlRegisterWord(kIlPosition, 0) | kModifier, c.modifier};
    ASSERT_TRUE(LowerDestinationModifiers(*program, after, operand, temporaries));
    // The instruction now writes the whole temporary, unclamped.
    EXPECT_EQ(operand.RegisterType(), uint32_t{kIlTemporary});
    EXPECT_FALSE(operand.Clamps());
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(operand.WriteMode(i), uint32_t{kIlWrite});
    Machine machine(*program);
    // Stands in for the instruction itself, which would have left its unscaled result in this
    // temporary.
    machine.registers[{kFileR, operand.RegisterNumber()}] = {0.5f, -2.0f, 4.0f, 0.25f};
    machine.registers[{kFileEP, 0}] = {9.0f, 9.0f, 9.0f, 9.0f};
    machine.Run(after);
    ExpectNear(machine.registers.at({kFileEP, 0}), c.expected);
    EXPECT_EQ(after.Last()->registerFile[0], uint32_t{kFileEP});
    after.ListDestroyAll(Mem());
  }
  // Scales and clamps agree with the program's own reading.
  for (uint32_t modifier : {0x55u | IlResultScaleField::Encode(kIlTimes4) | IlClamp::Encode(true),
                            0x11u | IlResultScaleField::Encode(kIlQuarter)}) {
    IrList<IrInstruction> after;
    IlOperand operand{IlRegisterWord(kIlPosition, 0) | kModifier, modifier};
    ASSERT_TRUE(LowerDestinationModifiers(*program, after, operand, temporaries));
    Machine machine(*program);
    machine.registers[{kFileR, operand.RegisterNumber()}] = kC3;
    // The mask 0x11 writes only x and z. Presetting kUnwritten leaves y and w unwritten, as in the
    // evaluator's output, instead of missing.
    machine.registers[{kFileEP, 0}] = kUnwritten;
    machine.Run(after);
    test::IlEvaluator evaluator;
    evaluator.constants[3] = kC3;
    const std::vector<uint32_t> words{
        kIlStreamMark, kIlGeneratedVertexVersion,      IlOpcodeWord(IL_MOV), IlRegisterWord(kIlPosition, 0) | kModifier,
        modifier,      IlRegisterWord(kIlConstant, 3), IlOpcodeWord(IL_END)};
    ExpectNear(machine.registers.at({kFileEP, 0}), evaluator.Run(words).outputs.at({kIlPosition, 0}));
    after.ListDestroyAll(Mem());
  }
}

TEST_F(IlModifiersTest, PlainDestinationsAndClampAloneEmitNothing) {
  IrList<IrInstruction> after;
  // Mask 0x51 writes x, z and w and skips y. An instruction can carry a mask and a clamp itself,
  // so the operand keeps its register and no temporary is taken.
  IlOperand operand{IlRegisterWord(kIlPosition, 2) | kModifier, 0x51 | IlClamp::Encode(true)};
  ASSERT_TRUE(LowerDestinationModifiers(*program, after, operand, temporaries));
  EXPECT_TRUE(after.ListIsEmpty());
  EXPECT_TRUE(operand.Clamps());
  EXPECT_EQ(operand.RegisterNumber(), 2);
  EXPECT_EQ(temporaries, 1);
}

TEST_F(IlModifiersTest, RefusesRegistersThatNameNoFile) {
  // Both operands ask for work that needs an extra instruction, so the lowering has to find a
  // register file for types that have none.
  IlOperand source{IlRegisterWord(kIlFace, 0) | kModifier, kIlIdentitySwizzle | IlInvert::Encode(true)};
  EXPECT_FALSE(LowerSourceModifiers(*program, before, source, temporaries, false));
  IrList<IrInstruction> after;
  IlOperand dest{IlRegisterWord(kIlEdgeFlag, 0) | kModifier, 0x55 | IlResultScaleField::Encode(kIlTimes2)};
  EXPECT_FALSE(LowerDestinationModifiers(*program, after, dest, temporaries));
  after.ListDestroyAll(Mem());
}

TEST_F(IlModifiersTest, SharesOneLiteralRegisterForEachSetOfValues) {
  const uint32_t entryCount = program->entry->instructions.ListCount();
  IrRegister* ones = FindOrCreateLiteral(*program, 4, {1, 1, 1, 1});
  ASSERT_NE(ones, nullptr);
  EXPECT_EQ(FindOrCreateLiteral(*program, 4, {1, 1, 1, 1}), ones);
  // Only the first value counts for a literal of size 1, so the register holding four ones already
  // serves it.
  EXPECT_EQ(FindOrCreateLiteral(*program, 1, {1}), ones);
  IrRegister* half = FindOrCreateLiteral(*program, 1, {0.5f});
  ASSERT_NE(half, nullptr);
  EXPECT_NE(half, ones);
  // Two distinct sets of values were asked for, so exactly two loads joined the entry block; the
  // repeated requests added none.
  EXPECT_EQ(program->entry->instructions.ListCount(), entryCount + 2);
  ASSERT_EQ(ones->DefinitionCount(), 1u);
  const IrInstruction* load = ones->definitions[0];
  EXPECT_TRUE(load->IsLoadLiteral() && load->IsMarked());
  EXPECT_EQ(load->registerFile[0], uint32_t{kFileK});
  EXPECT_EQ(load->registerNumber[0], ones->registerNumber);
  EXPECT_EQ(load->literal, (std::array<float, 4>{1, 1, 1, 1}));

  // A two-component literal reads each value from where the register holds it.
  IrInstruction* add = CreateInstruction(Mem(), program->counters, ADD_V);
  ASSERT_TRUE(SetSourceLiteral(add, *program, 2, 2, {1.0f, 0.0f}));
  const IrRegister* pair = add->registerObject[2];
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(add->registerFile[2], uint32_t{kFileK});
  // The check goes through the select because the literal's values may sit in any component of the
  // register.
  EXPECT_EQ(pair->literalValue[add->component[2][0]], 1.0f);
  EXPECT_EQ(pair->literalValue[add->component[2][1]], 0.0f);
  // Components beyond the literal's size keep their own positions as selects.
  EXPECT_EQ(add->component[2][2], 2u);
  EXPECT_EQ(add->component[2][3], 3u);
  Mem().Delete(add);
}

TEST_F(IlModifiersTest, FailsWhenTheLiteralBankOrMemoryRunsOut) {
  // Each pass asks for a new value, so this takes kLiteralBankSize - 1 registers, after which a
  // new value must fail.
  for (int32_t i = 1; i < kLiteralBankSize; ++i) ASSERT_NE(FindOrCreateLiteral(*program, 1, {float(i)}), nullptr);
  EXPECT_EQ(FindOrCreateLiteral(*program, 1, {-1.0f}), nullptr);
  EXPECT_NE(FindOrCreateLiteral(*program, 1, {5.0f}), nullptr);  // held already

  Open(true);
  memory.failAfter = 0;
  IlOperand operand{IlRegisterWord(kIlConstant, 3) | kModifier, kIlIdentitySwizzle | IlTimes2::Encode(true)};
  EXPECT_FALSE(LowerSourceModifiers(*program, before, operand, temporaries, false));
  // Lifts the limit before the fixture is torn down.
  memory.failAfter = -1;
}

}  // namespace
}  // namespace zrv::gl
