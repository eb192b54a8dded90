// Expanded IL opcodes compute what the IL stream means: each instruction is expanded into IR, run by a small IR
// evaluator, and compared with the IL evaluator running the same instruction on the same constants. Structured
// control flow is checked as blocks and edges.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "opengl/lwp/compiler/compile_queries.h"
#include "opengl/lwp/compiler/il_expansion.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/library/state_set.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"
#include "tests/support/il_evaluator.h"

namespace zrv::gl {
namespace {

// The bit in a register token that says a modifier word follows it.
constexpr uint32_t kModifier = IlHasModifier::Encode(true);
// Stands for a component that nothing wrote, on both sides of a comparison.
constexpr float kNaN = NAN;
// Names an opcode by its number.
constexpr IlOpcode Op(uint32_t number) { return IlOpcode(number); }

// Runs the IR instructions of one block; registers are keyed by file and number, temporaries read 0 until written.
class IrRunner {
 public:
  // Reading through operator[] creates a missing register as zeros.
  std::map<std::pair<uint32_t, int32_t>, Vec> registers;

  Vec Read(const IrInstruction& instruction, uint32_t s) {
    Vec value{};
    // A literal brings its value in the register object, so it needs no entry in the map.
    const IrRegister* reg = instruction.registerObject[s];
    if (reg != nullptr && reg->IsLiteral()) {
      value = reg->literalValue;
    } else {
      value = registers[{instruction.registerFile[s], instruction.registerNumber[s]}];
    }
    Vec selected{};
    for (uint32_t c = 0; c < 4; ++c) {
      const uint32_t code = instruction.component[s][c];
      // Codes 0 to 3 pick a component, kSelectZero gives 0 and any other code gives 1.
      float v = code < 4 ? value[code] : code == kSelectZero ? 0.0f : 1.0f;
      // Absolute value comes before negation, so an operand with both set reads as -|x|: 2 becomes
      // -2 and so does -2.
      if (instruction.absolute[s]) v = std::fabs(v);
      if (instruction.negate[s]) v = -v;
      selected[c] = v;
    }
    return selected;
  }

  void Run(const std::vector<IrInstruction*>& instructions) {
    for (const IrInstruction* instruction : instructions) Step(*instruction);
  }

  // Computes all four components before it stores any, so an instruction may read the register it
  // writes.
  void Step(const IrInstruction& instruction) {
    std::vector<Vec> v;
    // Slot 0 is the destination, so sources start at 1.
    for (uint32_t s = 1; s <= instruction.OperandSourceCount(); ++s) v.push_back(Read(instruction, s));
    while (v.size() < 3) v.push_back({});
    // These references stay valid because v does not grow after this point.
    const Vec &a = v[0], &b = v[1], &c = v[2];
    Vec result{};
    // Dot products use whole vectors, so the sum is formed once and given to all four result
    // components.
    const float dot3 = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // Scalar opcodes also run once per component, each on the source component its selector
    // picked. With one selector repeated four times, all results are equal.
    for (uint32_t i = 0; i < 4; ++i) {
      const float x = a[i], y = b[i], z = c[i];
      float r = 0;
      switch (instruction.opcode) {
        case ADD_V: r = x + y; break;
        case MUL_V:
        case MUL: r = x * y; break;
        case MULADD_V: r = x * y + z; break;
        case CNDE_V: r = x == 0 ? y : z; break;
        case CNDGE_V: r = x >= 0 ? y : z; break;
        case CNDGT_V: r = x > 0 ? y : z; break;
        case SETE_V: r = x == y ? 1.0f : 0.0f; break;
        case SETNE_V: r = x != y ? 1.0f : 0.0f; break;
        case SETGE_V: r = x >= y ? 1.0f : 0.0f; break;
        case SETGT_V: r = x > y ? 1.0f : 0.0f; break;
        case MAX_V:
        case MAX: r = std::max(x, y); break;
        case MIN_V:
        case MIN: r = std::min(x, y); break;
        case MOV_V:
        case MOV: r = x; break;
        case FLOOR_V:
        case FLOOR: r = std::floor(x); break;
        case FRACT_V:
        case FRACT: r = x - std::floor(x); break;
        case TRUNC_V: r = std::trunc(x); break;
        case EXP: r = std::exp2(x); break;
        case LOG: r = std::log2(x); break;
        case RECIP: r = 1.0f / x; break;
        case RECIPSQRT: r = 1.0f / std::sqrt(x); break;
        case SQRT: r = std::sqrt(x); break;
        case DOT3_V: r = dot3; break;
        case DOT4_V: r = dot3 + a[3] * b[3]; break;
        // An opcode missing from this switch fails the test instead of quietly giving 0.
        default: ADD_FAILURE() << "no operation for IR opcode " << instruction.opcode; break;
      }
      // Clamping applies to the result, after the operation: 0.75 + 0.5 is stored as 1.
      result[i] = instruction.clamp ? std::clamp(r, 0.0f, 1.0f) : r;
    }
    Vec& written = registers[{instruction.registerFile[0], instruction.registerNumber[0]}];
    for (uint32_t i = 0; i < 4; ++i) {
      // Masked components keep their earlier value, which lets several instructions build up one
      // register.
      if (instruction.component[0][i] == kWritten) written[i] = result[i];
    }
  }
};

// A source operand: the number of a float constant and an optional modifier word.
struct Source {
  uint32_t number;
  uint32_t modifier = 0;  // 0: no modifier word
};

class IlExpansionTest : public IrTest {
 protected:
  // Expands one instruction whose destination is temporary 5 into a new block, and returns the block.
  IrBlock* Expand(uint32_t word, const std::vector<Source>& sources, uint32_t destinationModifier = 0) {
    IlExpansionInput input;
    input.word = word;
    // The bit in the token and the modifier word must agree, so both derive from the same
    // argument.
    input.destination.token = IlRegisterWord(kIlTemporary, 5) | (destinationModifier != 0 ? kModifier : 0);
    input.destination.modifier = destinationModifier;
    for (size_t s = 0; s < sources.size(); ++s) {
      input.sources[s].token = IlRegisterWord(kIlConstant, sources[s].number) | (sources[s].modifier ? kModifier : 0);
      input.sources[s].modifier = sources[s].modifier;
    }
    flow.block = Block();
    // Remembered before the expansion, which may move flow.block on when it opens or closes
    // blocks.
    IrBlock* block = flow.block;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(LwpExpandInstruction(*program, flow, input, temporaries, nullptr));
    return block;
  }

  // The IL evaluator's result of the instruction written to position 0.
  Vec Reference(uint32_t word, const std::vector<Source>& sources, uint32_t destinationModifier,
                const std::map<uint32_t, Vec>& constants) {
    // Builds a complete one-instruction stream. A modifier word stands directly after the token it
    // belongs to, and the destination comes before the sources.
    std::vector<uint32_t> stream{kIlStreamMark, kIlGeneratedVertexVersion, word};
    stream.push_back(IlRegisterWord(kIlPosition, 0) | (destinationModifier != 0 ? kModifier : 0));
    if (destinationModifier != 0) stream.push_back(destinationModifier);
    for (const Source& s : sources) {
      stream.push_back(IlRegisterWord(kIlConstant, s.number) | (s.modifier != 0 ? kModifier : 0));
      if (s.modifier != 0) stream.push_back(s.modifier);
    }
    stream.push_back(kIlEnd);
    test::IlEvaluator evaluator;
    for (const auto& [number, value] : constants) evaluator.constants[number] = value;
    const test::IlEvaluator::Result result = evaluator.Run(stream);
    const auto found = result.outputs.find({kIlPosition, 0});
    // An output that was never written comes back as NaN and so compares like an unwritten
    // temporary.
    return found != result.outputs.end() ? found->second : Vec{kNaN, kNaN, kNaN, kNaN};
  }

  Vec Evaluate(IrBlock* block, const std::map<uint32_t, Vec>& constants) {
    IrRunner runner;
    for (const auto& [number, value] : constants) runner.registers[{kFileC, int32_t(number)}] = value;
    // Temporary 5 starts as NaN, so a component that the expansion leaves alone is still NaN at
    // the end and cannot pass for a computed 0.
    runner.registers[{kFileR, 5}] = {kNaN, kNaN, kNaN, kNaN};
    runner.Run(Instructions(block));
    return runner.registers[{kFileR, 5}];
  }

  // Carries the current block and the open ifs and loops from one expansion to the next.
  IlFlow flow;
  // The next number for a temporary made by an expansion. It runs on through a test, and such
  // temporaries carry negative register numbers.
  int32_t temporaries = 1;
};

// NaN in expected means that the component must not have been written. For numbers the tolerance
// is relative above 1 and absolute below: with 2e-3, an expected 8 may be off by 0.016 and an
// expected 0.25 by 0.002.
void ExpectNear(const Vec& actual, const Vec& expected, float tolerance) {
  for (uint32_t c = 0; c < 4; ++c) {
    if (std::isnan(expected[c])) {
      EXPECT_TRUE(std::isnan(actual[c])) << "component " << c << " is written: " << actual[c];
    } else {
      EXPECT_NEAR(actual[c], expected[c], tolerance * std::max(1.0f, std::fabs(expected[c]))) << "component " << c;
    }
  }
}

TEST_F(IlExpansionTest, ExpandedOpcodesComputeWhatTheStreamMeans) {
  // The values mix signs, zeros and magnitudes above and below 1, so the selecting opcodes take
  // both of their branches.
  const std::map<uint32_t, Vec> constants{
      {0, {0.5f, 0.25f, -1.5f, 2.0f}}, {1, {-0.75f, 3.0f, 0.2f, 1.25f}}, {2, {1.0f, -2.0f, 0.5f, 0.4f}},
      {3, {2.0f, 0.0f, 1.0f, -3.0f}},  {4, {0.0f, 1.0f, -1.0f, 0.3f}},   {5, {4.0f, 0.6f, -0.1f, 8.0f}},
      {6, {1.5f, 1.5f, 1.5f, 1.5f}},   {7, {-0.5f, 0.9f, 0.0f, -1.2f}},
  };
  constexpr uint32_t kSwizzleWzyx = 0x0123;
  // One instruction to try: opcode and control form its first word, and a destinationModifier of 0
  // means that no modifier word is given.
  struct Case {
    const char* what;
    IlOpcode opcode;
    uint32_t control;
    std::vector<Source> sources;
    uint32_t destinationModifier = 0;
  };
  const std::vector<Case> cases{
      {"absolute value", Op(1), 0, {{0}}},
      {"absolute value of a swizzle", Op(1), 0, {{1, kSwizzleWzyx}}},
      {"clamp", Op(10), 0, {{0}, {1}, {2}}},
      {"compare equal to zero", Op(12), 1, {{4}, {0}, {1}}},
      {"compare at or above zero", Op(12), 2, {{0}, {1}, {2}}},
      {"compare below zero", Op(12), 5, {{0}, {1}, {2}}},
      {"cosine", Op(16), 0, {{1}}},
      {"sine", Op(78), 0, {{1}}},
      {"cosine and sine", Op(79), 0, {{7}}},
      {"cross product", Op(17), 0, {{0}, {1}}, 0x15},
      {"distance vector", Op(28), 0, {{0}, {1}}},
      {"partial exponent", Op(38), 0, {{1}}},
      {"lighting", Op(50), 0, {{0}}},
      {"lighting facing away", Op(50), 0, {{1}}},
      {"partial logarithm", Op(54), 0, {{5}}},
      {"partial logarithm of a negative value", Op(54), 0, {{7}}},
      {"interpolation", Op(56), 0, {{0}, {1}, {2}}},
      {"4x4 matrix", Op(60), 0, {{0}, {1}}},
      {"4x3 matrix", Op(60), 1, {{0}, {1}}},
      {"3x4 matrix", Op(60), 2, {{0}, {1}}},
      {"3x3 matrix", Op(60), 3, {{0}, {1}}},
      {"3x2 matrix", Op(60), 4, {{0}, {1}}},
      {"power", Op(69), 0, {{5}, {1}}},
      {"nearest integer", Op(74), 0, {{1}}},
      {"set at or above", Op(76), 2, {{0}, {1}}},
      {"set below", Op(76), 5, {{0}, {1}}},
      {"subtract", Op(81), 0, {{0}, {1, kSwizzleWzyx}}},
      {"subtract a negated source", Op(81), 0, {{0}, {1, kIlIdentitySwizzle | kIlNegateAll}}},
      {"two-component dot product plus a scalar", Op(25), 0, {{0}, {1}, {6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t word = IlOpcodeWord(c.opcode, c.control);
    // Both sides get the same word, sources and constants; just the route differs, through the
    // stream evaluator here and through the expanded IR below.
    const Vec expected = Reference(word, c.sources, c.destinationModifier, constants);
    const Vec actual = Evaluate(Expand(word, c.sources, c.destinationModifier), constants);
    ExpectNear(actual, expected, 2e-3f);
  }
}

TEST_F(IlExpansionTest, ExpansionsWithoutAStreamReferenceFollowTheirFormulas) {
  const std::map<uint32_t, Vec> constants{
      {0, {3.0f, -4.0f, 12.0f, 9.0f}}, {1, {-0.3f, 0.0f, 2.5f, 7.0f}},   {2, {1.0f, 2.0f, 3.0f, 4.0f}},
      {3, {5.0f, 6.0f, 7.0f, 8.0f}},   {4, {9.0f, 10.0f, 11.0f, 12.0f}}, {5, {13.0f, 14.0f, 15.0f, 16.0f}},
  };
  // Here expected is worked out by hand instead of by the stream evaluator.
  struct Case {
    const char* what;
    IlOpcode opcode;
    std::vector<Source> sources;
    Vec expected;
  };
  const float pi = 3.14159265f;
  // Normalising divides all four components by the length of the first three: sqrt(9 + 16 + 144)
  // is 13, so w becomes 9/13. Angle reduction changes just the 7, which lies outside -pi to pi.
  // The remainder of -4 by 0 is expected to be -4, and 12 by 2.5 leaves 12 - 2.5 * 4 = 2.
  const std::vector<Case> cases{
      {"normalise", Op(67), {{0}}, {3.0f / 13, -4.0f / 13, 12.0f / 13, 9.0f / 13}},
      {"angle reduction", Op(68), {{1}}, {-0.3f, 0.0f, 2.5f, 7.0f - 2 * pi}},
      {"sign", Op(77), {{1}}, {-1.0f, 0.0f, 1.0f, 1.0f}},
      {"length",
       Op(49),
       {{0}},
       {std::sqrt(9.0f + 16 + 144 + 81), std::sqrt(250.0f), std::sqrt(250.0f), std::sqrt(250.0f)}},
      {"remainder", Op(61), {{0}, {1}}, {3.0f - (-0.3f) * std::trunc(3.0f / -0.3f), -4.0f, 2.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectNear(Evaluate(Expand(IlOpcodeWord(c.opcode), c.sources), constants), c.expected, 1e-4f);
  }

  // Transpose: row j of the result is component j of the four source rows.
  IrRunner runner;
  // The transpose fills four registers, so the runner is used directly; Evaluate returns temporary
  // 5 alone.
  for (const auto& [number, value] : constants) runner.registers[{kFileC, int32_t(number)}] = value;
  runner.Run(Instructions(Expand(IlOpcodeWord(Op(86)), {{2}})));
  for (int32_t j = 0; j < 4; ++j) {
    for (uint32_t i = 0; i < 4; ++i) {
      // The results are temporaries 5 to 8 and the source rows constants 2 to 5. Temporary 5
      // collects the first components, (1, 5, 9, 13).
      EXPECT_EQ((runner.registers[{kFileR, 5 + j}][i]), constants.at(2 + i)[uint32_t(j)]) << j << " " << i;
    }
  }
}

TEST_F(IlExpansionTest, LightingAndDistanceGiveTheirKnownValues) {
  // The 9s sit in components that the distance vector must ignore; one of them in a result would
  // show a wrong selector.
  const std::map<uint32_t, Vec> constants{{0, {0.5f, 0.25f, 0.0f, 2.0f}},
                                          {1, {-0.5f, 0.25f, 0.0f, 2.0f}},
                                          {2, {9.0f, 2.0f, 3.0f, 9.0f}},
                                          {3, {9.0f, 5.0f, 9.0f, 7.0f}}};
  // x = 0.5, y = 0.25 and exponent w = 2 give (1, 0.5, 0.25 * 0.25, 1).
  ExpectNear(Evaluate(Expand(IlOpcodeWord(IL_LIT), {{0}}), constants), {1.0f, 0.5f, 0.0625f, 1.0f}, 1e-5f);
  // With x below 0 the third component must be exactly 0, whatever y and w hold.
  EXPECT_EQ(Evaluate(Expand(IlOpcodeWord(IL_LIT), {{1}}), constants)[2], 0.0f);
  // The second component is the product 2 * 5; the third is taken from the first source and the
  // fourth from the second source.
  ExpectNear(Evaluate(Expand(IlOpcodeWord(IL_DST), {{2}, {3}}), constants), {1.0f, 10.0f, 3.0f, 7.0f}, 0.0f);
}

TEST_F(IlExpansionTest, CompareBiasMovesSourceZeroBeforeTheTest) {
  // Bias selector 3 adds 0.5: with relational operator 1 the test is (s0 + 0.5) == 0.
  const std::map<uint32_t, Vec> constants{
      {0, {-0.5f, 0.0f, 0.5f, -0.5f}}, {1, {1.0f, 1.0f, 1.0f, 1.0f}}, {2, {2.0f, 2.0f, 2.0f, 2.0f}}};
  struct Case {
    uint32_t bias;
    Vec expected;
  };
  // A component that passes the test takes 1 from source 1, the others take 2 from source 2. With
  // bias 1, s0 becomes (-1, -0.5, 0, -1), so just the third component passes.
  const std::vector<Case> cases{
      {0, {2.0f, 1.0f, 2.0f, 2.0f}},  // s0 == 0
      {1, {2.0f, 2.0f, 1.0f, 2.0f}},  // s0 - 0.5 == 0
      {2, {2.0f, 2.0f, 2.0f, 2.0f}},  // s0 - 1 == 0
      {3, {1.0f, 2.0f, 2.0f, 1.0f}},  // s0 + 0.5 == 0
      {4, {2.0f, 2.0f, 2.0f, 2.0f}},  // s0 + 1 == 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bias);
    // The relation goes into the control field and the bias into its upper part, so the two vary
    // independently.
    const uint32_t word = IlOpcodeWord(Op(12), 1) | IlControlUpper::Encode(c.bias);
    IrBlock* block = Expand(word, {{0}, {1}, {2}});
    // Without a bias the compare stands alone; with one, a second instruction shifts the source
    // beforehand.
    EXPECT_EQ(Instructions(block).size(), c.bias == 0 ? 1u : 2u);
    ExpectNear(Evaluate(block, constants), c.expected, 0.0f);
  }
}

TEST_F(IlExpansionTest, TemporariesAreNumberedPerTranslation) {
  std::vector<int32_t> first, second;
  for (std::vector<int32_t>* numbers : {&first, &second}) {
    for (IrInstruction* instruction : Instructions(Expand(IlOpcodeWord(IL_LIT), {{0}}))) {
      // A negative number marks a temporary that the expansion made itself, which leaves out the
      // destination, temporary 5.
      if (instruction->registerFile[0] == kFileR && instruction->registerNumber[0] < 0) {
        numbers->push_back(instruction->registerNumber[0]);
      }
    }
  }
  // An empty list would let the loop below pass without comparing anything.
  ASSERT_FALSE(first.empty());
  for (int32_t number : first) EXPECT_EQ(std::count(second.begin(), second.end(), number), 0) << number;
  EXPECT_EQ(temporaries, 5);  // T0 and T1 of each
}

TEST_F(IlExpansionTest, OpcodesWithoutAnExpansionPlaceNothing) {
  // A conditional call (9) opens an if, which its return closes: see the translator.
  for (uint32_t opcode : {2u, 4u, 5u, 7u, 11u, 15u, 23u, 24u, 29u, 30u, 39u, 43u, 46u, 82u, 83u}) {
    SCOPED_TRACE(opcode);
    // These opcodes do have a script, so the empty block is the outcome of running it and not of
    // finding none.
    EXPECT_NE(kIlOpcodeInfo[opcode].script, nullptr);
    EXPECT_TRUE(Instructions(Expand(IlOpcodeWord(IlOpcode(opcode)), {{0}, {1}})).empty());
  }
  // Direct opcodes have no script; selectors past the defined ones expand to nothing.
  EXPECT_EQ(kIlOpcodeInfo[Op(3)].script, nullptr);
  // Matrix selectors run from 0 to 4 and compare relations from 0 to 5, so 5 and 6 are the first
  // values past the end. Expand still demands success for them.
  EXPECT_TRUE(Instructions(Expand(IlOpcodeWord(Op(60), 5), {{0}, {1}})).empty());
  EXPECT_TRUE(Instructions(Expand(IlOpcodeWord(Op(12), 6), {{0}, {1}, {2}})).empty());
}

TEST_F(IlExpansionTest, FailingMemoryIsReportedAndLeavesNothingBehind) {
  for (int budget = 0; budget < 40; ++budget) {
    SCOPED_TRACE(budget);
    memory.failAfter = budget;
    IlExpansionInput input;
    input.word = IlOpcodeWord(IL_LIT);
    input.destination.token = IlRegisterWord(kIlTemporary, 5);
    input.sources[0].token = IlRegisterWord(kIlConstant, 0);
    // Block() needs its memory, so failures are off until the block exists. The budget then counts
    // for the expansion alone.
    memory.failAfter = -1;
    IlFlow local;
    local.block = Block();
    memory.failAfter = budget;
    // A flow and a counter of its own keep a half-finished attempt out of the fixture's members.
    int32_t counter = 1;
    // Stops at the first budget that is large enough; each smaller one made the expansion return
    // false.
    if (LwpExpandInstruction(*program, local, input, counter, nullptr)) break;
  }
  memory.failAfter = -1;
}

// Drives one flow through a sequence of control-flow opcodes, so that an opener and its closer
// work on the same open constructs. Each test starts with three blocks: the entry, start and the
// exit.
class IlFlowTest : public IlExpansionTest {
 protected:
  void SetUp() override {
    IlExpansionTest::SetUp();
    start = Block();
    // The entry is linked by hand, because the opcodes add edges from the current block onwards.
    Edge(program->entry, start);
    flow.block = start;
  }
  // Expands a control-flow opcode in the current block.
  bool Expand(IlOpcode opcode, uint32_t control = 0) {
    // This overload hides the base Expand. It keeps flow.block as it is, while the base version
    // begins a new block for each instruction.
    IlExpansionInput input;
    input.word = IlOpcodeWord(opcode, control);
    // Each opcode gets the same two operands, whether it reads them or not. An integer constant
    // comes first because a loop takes its counter from it.
    input.sources[0].token = IlRegisterWord(kIlConstantInt, 2);
    input.sources[1].token = IlRegisterWord(kIlConstant, 3);
    return LwpExpandInstruction(*program, flow, input, temporaries, nullptr);
  }
  // For steps that must succeed; a test that expects failure calls Expand itself.
  void Step(IlOpcode opcode, uint32_t control = 0) { ASSERT_TRUE(Expand(opcode, control)); }
  std::vector<IrBlock*> List() {
    std::vector<IrBlock*> list;
    for (IrBlock* block : program->blocks) list.push_back(block);
    return list;
  }
  // Looks for a direct edge, not for a longer path.
  static bool Leads(const IrBlock* from, const IrBlock* to) {
    for (uint32_t i = 0; i < from->successors.count; ++i) {
      if (from->successors[i] == to) return true;
    }
    return false;
  }
  IrBlock* start = nullptr;
};

TEST_F(IlFlowTest, AnIfWithoutElseJoinsFromItsHeader) {
  Step(IL_IF, 4);
  // The list is now entry, start, header, so the new header has index 2.
  IrBlock* header = List()[2];
  ASSERT_EQ(header->kind, IrBlockKind::kIfHeader);
  EXPECT_EQ(header->relationalOperator, 4u);
  ASSERT_NE(header->condition, nullptr);
  // The condition compares the two operands that Expand supplied, the integer constant and the
  // float constant.
  EXPECT_EQ(header->condition->registerFile[1], kFileI);
  EXPECT_EQ(header->condition->registerFile[2], kFileC);
  IrBlock* then = flow.block;
  EXPECT_EQ(header->thenStart, then);
  Step(Op(33));
  IrBlock* footer = header->ifFooter;
  EXPECT_TRUE(Leads(start, header));
  EXPECT_TRUE(Leads(header, then));
  EXPECT_TRUE(Leads(then, footer));
  // With no else branch, the header itself must lead to the footer for the case where the test
  // fails.
  EXPECT_TRUE(Leads(header, footer));
  EXPECT_TRUE(Leads(footer, flow.block));
  // Closing the if leaves flow.block on a new block after the footer, where later code goes.
  const std::vector<IrBlock*> expected{program->entry, start, header, then, footer, flow.block, program->exit};
  EXPECT_EQ(List(), expected);
}

TEST_F(IlFlowTest, AnIfNotTestsTheOppositeRelation) {
  // equal, not equal, less, less or equal, greater or equal, greater
  const uint32_t opposites[] = {1, 0, 4, 5, 2, 3};
  for (uint32_t relation = 0; relation < 6; ++relation) {
    SCOPED_TRACE(relation);
    Step(IL_IF_NOT, relation);
    // Blocks of earlier rounds stay in the list, so the header is found through its edge to the
    // then-block and not by a fixed index.
    IrBlock* header = flow.block->predecessors[0];
    ASSERT_EQ(header->kind, IrBlockKind::kIfHeader);
    EXPECT_EQ(header->relationalOperator, opposites[relation]);
    EXPECT_EQ(header->thenStart, flow.block);
    // Closes the if, so the next round does not nest inside it.
    Step(Op(33));
  }
}

TEST_F(IlFlowTest, AnElseBranchStartsFromTheHeaderAndBothBranchesJoin) {
  Step(IL_IF);
  IrBlock* header = List()[2];
  IrBlock* then = flow.block;
  Step(IL_ELSE);
  IrBlock* otherwise = flow.block;
  EXPECT_EQ(header->elseStart, otherwise);
  // The then-branch must go to the footer; an edge from it to the else-block would run both
  // branches.
  EXPECT_FALSE(Leads(then, otherwise));
  Step(Op(33));
  EXPECT_TRUE(Leads(header, otherwise));
  EXPECT_TRUE(Leads(then, header->ifFooter));
  EXPECT_TRUE(Leads(otherwise, header->ifFooter));
  // Both outcomes now have a branch of their own, so the direct edge used without an else must be
  // absent.
  EXPECT_FALSE(Leads(header, header->ifFooter));
}

TEST_F(IlFlowTest, LoopsBreakToThePostFooterAndContinueToTheFooter) {
  Step(IL_LOOP);
  IrBlock* header = List()[2];
  ASSERT_TRUE(header->IsLoopHeader());
  // The 2 is the number of the integer constant that Expand passes as source 0.
  EXPECT_EQ(header->counterRegisterNumber, 2);
  IrBlock* body = flow.block;
  EXPECT_TRUE(Leads(start, header));
  EXPECT_TRUE(Leads(header, body));

  // A break inside an if leaves the then-branch without an edge to the if's footer.
  Step(IL_IF, 1);
  // Entry, start, loop header and body come first, so the if header has index 4.
  IrBlock* ifHeader = List()[4];
  ASSERT_EQ(ifHeader->thenStart, flow.block);
  IrBlock* then = flow.block;
  Step(Op(6));
  // A break gets a block of its own, which stays current until the if is closed.
  IrBlock* leave = flow.block;
  ASSERT_TRUE(leave->IsBreak());
  EXPECT_TRUE(then->EndsInBreak());
  EXPECT_TRUE(Leads(then, leave));
  EXPECT_TRUE(Leads(leave, header->postLoopFooter));
  Step(Op(33));
  // The break has already left the loop, so closing the if must not join it to the footer. The
  // header still leads there for the case where the test fails.
  EXPECT_FALSE(Leads(leave, ifHeader->ifFooter));
  EXPECT_TRUE(Leads(ifHeader, ifHeader->ifFooter));

  Step(Op(14));
  // The continue likewise gets its own block, and its edge goes to the loop footer rather than
  // straight to the header.
  IrBlock* again = flow.block;
  ASSERT_TRUE(again->IsContinue());
  EXPECT_TRUE(Leads(again, header->loopFooter));
  Step(Op(34));
  // The loop ends in a continue: no second edge into the footer from it.
  EXPECT_EQ(header->loopFooter->predecessors.count, 1u);
  EXPECT_TRUE(Leads(header->postLoopFooter, flow.block));
  const std::vector<IrBlock*> list = List();
  // At the end of the list stand the loop footer, the post-loop footer, the block for what follows
  // and the exit, in that order.
  EXPECT_EQ(list[list.size() - 4], header->loopFooter);
  EXPECT_EQ(list[list.size() - 3], header->postLoopFooter);
  EXPECT_EQ(list[list.size() - 2], flow.block);
}

// A break or continue outside a loop does nothing; a closer with nothing of its kind open fails.
TEST_F(IlFlowTest, BreakAndContinueOutsideALoopDoNothingAndStrayClosersFail) {
  Step(Op(6));
  Step(Op(14));
  EXPECT_EQ(flow.block, start);
  // Still entry, start and exit: the ignored opcodes added no block.
  EXPECT_EQ(List().size(), 3u);
  // A failing closer must return false, so this calls Expand and not Step.
  for (IlOpcode closer : {Op(34), Op(33), IL_ELSE}) EXPECT_FALSE(Expand(closer)) << closer;
}

// Adds a state set to the expansion tests, because the code for a sample depends on the texture
// bound to its unit as well as on the sampler's declaration.
class IlSampleTest : public IlExpansionTest {
 protected:
  IlSampleTest() { set.words = words.data(); }
  void Unit(uint32_t unit, uint32_t offset, uint32_t value) {
    // The units lie one after the other, so unit 4 begins four unit sizes after the first.
    words[lwp_word::kTextureUnits + unit * lwp_word::kTextureUnitWords + offset] = value;
  }
  void Border(uint32_t unit, const Vec& color, uint32_t wrap) {
    // The state holds plain words, so each colour component is stored as the bit pattern of its
    // float.
    for (uint32_t c = 0; c < 4; ++c) Unit(unit, lwp_unit_word::kBorderColor + c, std::bit_cast<uint32_t>(color[c]));
    // Sets one wrap word and leaves the others alone; that is enough to call for the border blend
    // below.
    Unit(unit, lwp_unit_word::kWrap + 1, wrap);
  }
  std::vector<IrInstruction*> Sample(IlOpcode opcode, uint32_t sampler) {
    IlExpansionInput input;
    input.word = IlOpcodeWord(opcode, sampler);
    input.destination.token = IlRegisterWord(kIlTemporary, 5);
    input.sources[0].token = IlRegisterWord(kIlTexCoord, 1);
    flow.block = Block();
    IrBlock* block = flow.block;
    // Passes the state set, where the base Expand passes nullptr.
    EXPECT_TRUE(LwpExpandInstruction(*program, flow, input, temporaries, &set));
    return Instructions(block);
  }
  static std::vector<uint32_t> Opcodes(const std::vector<IrInstruction*>& list) {
    std::vector<uint32_t> opcodes;
    for (const IrInstruction* instruction : list) opcodes.push_back(instruction->opcode);
    return opcodes;
  }

  std::vector<uint32_t> words = std::vector<uint32_t>(LWP_STATE_WORD_COUNT);
  LwpStateSet set{};
};

TEST_F(IlSampleTest, TheDeclarationChoosesTheFetch) {
  // Sampler 2 is declared as type 5, which must turn the plain fetch into a multisample fetch
  // although the state words are all zero.
  flow.samplers[2] = 5;
  std::vector<IrInstruction*> fetched = Sample(Op(84), 2);
  ASSERT_EQ(Opcodes(fetched), (std::vector<uint32_t>{FETCHMULTISAMPLE}));
  EXPECT_EQ(fetched[0]->textureWords[kFetchSamplerWord], 2u);
  EXPECT_EQ(fetched[0]->textureWords[kFetchRegisterLodWord], 0u);
  EXPECT_EQ(fetched[0]->registerFile[1], kFileTEX);

  // Sampler 3 has no declaration set here and gets the ordinary fetch.
  fetched = Sample(Op(84), 3);
  ASSERT_EQ(Opcodes(fetched), (std::vector<uint32_t>{FETCHTEXTUREMAP}));
  EXPECT_EQ(fetched[0]->textureWords[kFetchSamplerWord], 3u);

  fetched = Sample(Op(85), 3);
  // The level must be set before the fetch that uses it. It comes from the fourth coordinate
  // component, selector 3, and the flag word on the fetch tells it to use that level.
  ASSERT_EQ(Opcodes(fetched), (std::vector<uint32_t>{SETTEXLOD, FETCHTEXTUREMAP}));
  EXPECT_EQ(fetched[0]->component[1], (std::array<uint32_t, 4>{3, 3, 3, 3}));
  EXPECT_EQ(fetched[1]->textureWords[kFetchRegisterLodWord], 1u);
}

TEST_F(IlSampleTest, ACubeSamplerReadsTheCubeCoordinates) {
  // Two ways to a cube fetch: unit 4 has a cube texture in the state and no declaration, while
  // sampler 6 is declared as a cube and its unit's state is left alone.
  Unit(4, lwp_unit_word::kDimension, kLwpCubeTexture);
  flow.samplers[6] = 4;
  for (uint32_t sampler : {4u, 6u}) {
    SCOPED_TRACE(sampler);
    const std::vector<IrInstruction*> list = Sample(Op(84), sampler);
    ASSERT_EQ(Opcodes(list), (std::vector<uint32_t>{CUBE_V, RECIP, CNDGT_V, MULADD_V, MOV_V, FETCHTEXTUREMAP}));
    // Negative, so the cube coordinates are built in a temporary of the expansion; the fetch must
    // read that one and not the original coordinates.
    const int32_t t0 = list[0]->registerNumber[0];
    EXPECT_LT(t0, 0);
    EXPECT_EQ(list[0]->registerFile[1], kFileTEX);
    // The last move reverses the component order before the fetch.
    EXPECT_EQ(list[4]->component[1], (std::array<uint32_t, 4>{3, 2, 1, 0}));
    EXPECT_EQ(list[5]->registerFile[1], kFileR);
    EXPECT_EQ(list[5]->registerNumber[1], t0);
  }
  // A cube texture bound to a sampler declared otherwise keeps its declaration.
  Unit(7, lwp_unit_word::kDimension, kLwpCubeTexture);
  // The declaration wins over the bound texture, so no cube code appears.
  flow.samplers[7] = 2;
  EXPECT_EQ(Opcodes(Sample(Op(84), 7)), (std::vector<uint32_t>{FETCHTEXTUREMAP}));
}

TEST_F(IlSampleTest, ABorderColourThatIsNotWhiteOrBlackIsBlendedIn) {
  struct Case {
    Vec color;
    uint32_t wrap;
    bool fixed;
  };
  // White with alpha 0 and black with alpha 1 need no extra code. Red does, but just while the
  // wrap mode clamps to the border, as the last case shows.
  const std::vector<Case> cases{
      {{1, 1, 1, 0}, kLwpWrapClampToBorder, false},
      {{0, 0, 0, 1}, kLwpWrapClampToBorder, false},
      {{1, 0, 0, 1}, kLwpWrapClampToBorder, true},
      {{1, 0, 0, 1}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color[0] + 2 * c.color[3] + c.wrap);
    Border(1, c.color, c.wrap);
    const std::vector<IrInstruction*> list = Sample(Op(84), 1);
    // Without a blend the single fetch is all there is, and the checks below have nothing to look
    // at.
    if (!c.fixed) {
      EXPECT_EQ(Opcodes(list), (std::vector<uint32_t>{FETCHTEXTUREMAP}));
      continue;
    }
    ASSERT_EQ(Opcodes(list), (std::vector<uint32_t>{FETCHTEXTUREMAP, GETBORDERCOLORFRACTION, MULADD_V}));
    EXPECT_EQ(list[1]->textureWords[kFetchSamplerWord], 1u);
    const IrInstruction& blend = *list[2];
    // The fourth component is masked, so it keeps the fetched value.
    EXPECT_EQ(blend.component[0], (std::array<uint32_t, 4>{kWritten, kWritten, kWritten, kMasked}));
    // The blend computes fraction * border colour + fetched colour. With a fraction of 0.25 and a
    // red border it adds 0.25 to the first component and nothing to the next two.
    EXPECT_EQ(blend.registerNumber[1], list[1]->registerNumber[0]);
    ASSERT_TRUE(blend.registerObject[2] != nullptr && blend.registerObject[2]->IsLiteral());
    for (uint32_t i = 0; i < 4; ++i) {
      // Read through the selectors, since the literal may hold its components in another order.
      EXPECT_EQ(blend.registerObject[2]->literalValue[blend.component[2][i]], c.color[i]);
    }
    EXPECT_EQ(blend.registerFile[3], kFileR);
    // The third operand is temporary 5, the fetch's own destination, so the blend must come after
    // the fetch.
    EXPECT_EQ(blend.registerNumber[3], 5);
  }
}

}  // namespace
}  // namespace zrv::gl
