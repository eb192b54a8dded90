// Compiled programs compute what their IL means: each program is linked, its code is run by the microcode machine and
// its IL by the IL evaluator, on the same seeded random constants, and the outputs must agree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "opengl/il/tokens.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/program_link.h"
#include "platform/adapter/engine/g4/shader_machine.h"
#include "tests/opengl/lwp/lwp_client.h"
#include "tests/support/il_evaluator.h"

namespace zrv::test {
namespace {

using namespace gl;
using Words = std::vector<uint32_t>;
using Vector = sim::g4::ShaderMachine::Vector;

// Builds one operand word of an IL stream. The token streams below put these words straight after
// the opcode word, destination first and then the sources in order, so the position of a word
// decides its role.
uint32_t Reg(IlRegisterType type, uint32_t number) { return IlRegisterWord(type, number); }

// These two are the keys under which the machine files what a program exports: position for a
// vertex program, colour for a pixel program. The evaluator files the same results under a
// register type and number instead, so a comparison pairs key 62 with kIlPosition 0 and key 0 with
// kIlPixelColor 0.
constexpr uint32_t kPositionExport = 62;
constexpr uint32_t kColourExport = 0;

// A program of one instruction on constants 0-2 into temporary 0, which is then the position or the colour. An
// aliased one first moves constant 0 (and the further rows that an operation on a matrix reads) into the temporaries
// of the same numbers and reads them from there, so that the instruction's result replaces its first source.
Words OneInstruction(IlShaderKind kind, uint32_t opcodeWord, uint32_t sources, bool aliased = false,
                     uint32_t rows = 1) {
  // The version word has to match the kind of shader, since the same body is used for both kinds
  // and the rest of the stream differs between them only in the output register at its end.
  Words words{kIlStreamMark, kind == kIlVertexShader ? kIlGeneratedVertexVersion : kIlPixelVersion};
  // With aliased false the condition fails at once, so no moves are emitted whatever rows says.
  // With aliased true and rows 4, constants 0-3 are copied to temporaries 0-3, which an operation
  // reading four consecutive registers from its first source needs.
  for (uint32_t row = 0; aliased && row < rows; ++row) {
    words.insert(words.end(), {IlOpcodeWord(IL_MOV), Reg(kIlTemporary, row), Reg(kIlConstant, row)});
  }
  words.insert(words.end(), {opcodeWord, Reg(kIlTemporary, 0)});
  // Only source 0 changes to a temporary. An aliased operation of three sources therefore reads
  // temporary 0, constant 1 and constant 2 while writing temporary 0, which is the overlap under
  // test.
  for (uint32_t s = 0; s < sources; ++s) words.push_back(Reg(aliased && s == 0 ? kIlTemporary : kIlConstant, s));
  words.insert(words.end(), {IlOpcodeWord(IL_MOV), Reg(kind == kIlVertexShader ? kIlPosition : kIlPixelColor, 0),
                             Reg(kIlTemporary, 0), IlOpcodeWord(IL_END)});
  return words;
}

// The plain partner of a vertex program under test: a link takes a program of both kinds, and this
// one just passes constant 0 through, so it adds no literals of its own to the shared block.
// kVertexPosition plays the same part for pixel programs.
const Words kPixelColour{kIlStreamMark,         kIlPixelVersion,     IlOpcodeWord(IL_MOV),
                         Reg(kIlPixelColor, 0), Reg(kIlConstant, 0), IlOpcodeWord(IL_END)};
const Words kVertexPosition{kIlStreamMark,       kIlGeneratedVertexVersion, IlOpcodeWord(IL_MOV),
                            Reg(kIlPosition, 0), Reg(kIlConstant, 0),       IlOpcodeWord(IL_END)};

class CompiledPrograms : public ::testing::Test {
 protected:
  // The setting goes into the client before the context is created from its record. Scheduled() is
  // called here and not in a constructor, so an override in a derived fixture takes effect.
  void SetUp() override {
    client.settings = {{"LWPScheduleInstructions", Scheduled() ? 1 : 0}};
    context = LwpCreateContext(nullptr, client.record(), LWP_CLIENT_VERSION);
    ASSERT_NE(context, nullptr);
  }
  // The context is destroyed before the count is taken, so whatever it still holds must be
  // released by then. This makes every test of the fixture a leak check as well, including those
  // whose links are expected to fail.
  void TearDown() override {
    EXPECT_EQ(LwpDestroyContext(context), LWP_OK);
    EXPECT_EQ(client.LiveAllocations(), 0u);
  }

  // The code of one program of a linked pair, and the literal constants of the link.
  struct Linked {
    // The code and literals are copies, which lets Link free the record before it returns and lets
    // a test run the same code on a thousand sets of constants.
    std::vector<uint32_t> code;
    std::array<Vector, 32> literals{};
    // One bit for each literal vector in use, so its population count is the number of literals
    // that the two programs take together.
    uint32_t literalMask = 0;
  };
  // Adds both programs to the context, names them in a state set, links and copies out the parts
  // that tests need. An empty optional means that the link was refused, which some tests expect.
  // wantVertex picks whose code is returned; the literals are those of the pair. The state
  // callback can write further words, such as sampler state, before the link reads the set.
  std::optional<Linked> Link(const Words& vertex, const Words& pixel, bool wantVertex,
                             const std::function<void(LwpStateSet&)>& state = {}) {
    LwpStateSet* set = LwpCreateStateSet(context, 2);
    // The program's length is given in bytes, hence four times the number of words.
    LwpWriteStateWord(*set, kLwpVertexProgramWord, LwpAddProgram(context, vertex.data(), 4 * vertex.size()));
    LwpWriteStateWord(*set, kLwpPixelProgramWord, LwpAddProgram(context, pixel.data(), 4 * pixel.size()));
    if (state) state(*set);
    LwpLinkRecord* record = context->device->link(*context->device, *set);
    // The set is released before the result is examined, so a refused link leaves nothing behind
    // for TearDown to count.
    LwpDestroyStateSet(context, set);
    if (record == nullptr) return std::nullopt;
    Linked linked;
    // A block of the record starts with a size word and its contents follow, so every offset into
    // the contents is one higher than its index: the mask is at 1 + kLwpLiteralMaskWord.
    linked.literalMask = record->blocks[kLwpLiteralBlock][1 + kLwpLiteralMaskWord];
    const uint32_t* code = record->blocks[wantVertex ? kLwpVertexCodeBlock : kLwpPixelCodeBlock];
    // Word 0 counts the code words and the code is words 1 to code[0]; taking the count in with
    // the code would shift every instruction by a word.
    linked.code.assign(code + 1, code + 1 + code[0]);
    const uint32_t* literals = record->blocks[kLwpLiteralBlock] + 1;
    for (uint32_t v = 0; v < 32; ++v) {
      // The literal block holds the raw bits of floats, four words a vector, so they are
      // reinterpreted and not converted. Component 2 of vector 3 is word 14 after the size word.
      for (uint32_t c = 0; c < 4; ++c) linked.literals[v][c] = std::bit_cast<float>(literals[4 * v + c]);
    }
    // The record is freed through the client's own memory functions, and only after the last read
    // from its blocks, since code and literals point into it.
    LwpFreeLinkRecord(LwpMemory::Of(context->device->client), record);
    return linked;
  }

  // Whether the compiler reorders and pairs the instructions of the programs it links.
  virtual bool Scheduled() const { return true; }

  // The client supplies the settings and counts the allocations. It is a member of the fixture, so
  // it lives through SetUp, the test and TearDown, and a test may change its settings and build a
  // new context from it.
  LwpTestClient client;
  LwpContext* context = nullptr;
};

// Compares a machine result with the evaluator's. The tolerance is absolute up to magnitude 1 and
// relative above: 0.0001 where 0.5 is wanted, 0.02 where 200 is. NaN must meet NaN, and a NaN
// where a finite value is wanted fails because the last comparison is false. Where an infinity is
// wanted, a magnitude of at least 1e30 is accepted too.
bool Agrees(float got, float want) {
  if (std::isnan(want)) return std::isnan(got);
  if (std::isinf(want)) return got == want || std::fabs(got) >= 1e30f;
  return std::fabs(got - want) <= 1e-4f * std::fmax(1.0f, std::fabs(want));
}

enum class Inputs { kAny, kPositive, kPositiveW };  // logarithms and roots; a power's exponent

// One row of the table below: how to encode an operation, which inputs lie in its domain and which
// results are worth comparing. Bit i of compared stands for component i, so 0x7 leaves w out. rows
// matters only to the aliased form, which must copy that many registers into temporaries.
struct Case {
  const char* name;
  uint32_t opcodeWord;
  uint32_t sources;
  Inputs inputs = Inputs::kAny;
  uint32_t compared = 0xF;  // the components that the IL defines
  uint32_t rows = 1;        // the registers from the first source on that the operation reads
};

// Each row yields eight tests: vertex or pixel, aliased or not, scheduled or not. The name becomes
// part of the test's name, so it must be unique and made of letters, digits and underscores, as
// GoogleTest demands. A row that names no inputs is fed values of both signs, with zeros among
// them.
const Case kCases[] = {
    {"add", IlOpcodeWord(IL_ADD), 2},
    {"sub", IlOpcodeWord(IL_SUB), 2},
    {"mul", IlOpcodeWord(IL_MUL), 2},
    {"mad", IlOpcodeWord(IL_MAD), 3},
    {"dp3", IlOpcodeWord(IL_DP3), 2},
    {"dp4", IlOpcodeWord(IL_DP4), 2},
    {"dp2add", IlOpcodeWord(IL_DP2ADD), 3},
    {"dst", IlOpcodeWord(IL_DST), 2},
    {"min", IlOpcodeWord(IL_MIN), 2},
    {"max", IlOpcodeWord(IL_MAX), 2},
    {"floor", IlOpcodeWord(IL_FLOOR), 1},
    {"frc", IlOpcodeWord(IL_FRC), 1},
    {"abs", IlOpcodeWord(IL_ABS), 1},
    {"mov", IlOpcodeWord(IL_MOV), 1},
    {"rcp", IlOpcodeWord(IL_RCP), 1},
    {"rsq", IlOpcodeWord(IL_RSQ), 1, Inputs::kPositive},
    {"exp", IlOpcodeWord(IL_EXP), 1},
    {"log", IlOpcodeWord(IL_LOG), 1, Inputs::kPositive},
    {"lit", IlOpcodeWord(IL_LIT), 1, Inputs::kPositiveW},
    {"lrp", IlOpcodeWord(IL_LRP), 3},
    {"clamp", IlOpcodeWord(IL_CLAMP), 3},
    {"cmp_eq0", IlOpcodeWord(IL_COMPARE, kIlCmpEq0), 3},
    {"cmp_ge0", IlOpcodeWord(IL_COMPARE, kIlCmpGe0), 3},
    {"cmp_lt0", IlOpcodeWord(IL_COMPARE, kIlCmpLt0), 3},
    {"set_ge", IlOpcodeWord(IL_SET, kIlSetGe), 2},
    {"set_lt", IlOpcodeWord(IL_SET, kIlSetLt), 2},
    {"cross", IlOpcodeWord(IL_CROSS), 2},
    {"pow", IlOpcodeWord(IL_POW), 2, Inputs::kPositive},
    {"sin", IlOpcodeWord(IL_SIN), 1},
    {"cos", IlOpcodeWord(IL_COS), 1},
    {"expp", IlOpcodeWord(IL_EXPP), 1},
    {"logp", IlOpcodeWord(IL_LOGP), 1, Inputs::kPositive},
    {"round", IlOpcodeWord(IL_ROUND), 1},
    {"m4x4", IlOpcodeWord(IL_MATRIX, kIlM4x4), 2},
    {"m4x3", IlOpcodeWord(IL_MATRIX, kIlM4x3), 2, Inputs::kAny, 0x7},
    {"m3x3", IlOpcodeWord(IL_MATRIX, kIlM3x3), 2, Inputs::kAny, 0x7},
    {"determinant", IlOpcodeWord(IlOpcode(22)), 1, Inputs::kAny, 0xF, 4},
    {"expe", IlOpcodeWord(IL_EXPE), 1},
};

// The parameters are, in order, the operation, whether it is a vertex program, whether it is
// aliased and whether the scheduler runs. The test body and the name generator index the tuple by
// that order.
class EachOperation : public CompiledPrograms,
                      public ::testing::WithParamInterface<std::tuple<Case, bool, bool, bool>> {
 protected:
  // The fixture's SetUp asks for this before it creates the context, so the parameter decides how
  // the context compiles from the start.
  bool Scheduled() const override { return std::get<3>(GetParam()); }
};

// Links one small program and then runs its compiled code and its IL side by side. The same words
// go to the compiler and the evaluator, and both get the same constants, so a difference lies in
// how one of them carries out the operation.
TEST_P(EachOperation, AgreesWithTheIlOnRandomConstants) {
  const auto& [c, vertex, aliased, scheduled] = GetParam();
  const IlShaderKind kind = vertex ? kIlVertexShader : kIlPixelShader;
  const Words program = OneInstruction(kind, c.opcodeWord, c.sources, aliased, c.rows);
  // The program under test takes one side of the link and the plain program of the other kind
  // fills the opposite side; the last argument picks the code of the side under test.
  const std::optional<Linked> linked =
      vertex ? Link(program, kPixelColour, true) : Link(kVertexPosition, program, false);
  ASSERT_TRUE(linked) << "the program links";

  // The seed is fixed, so a trial number in a failure message names the same constants when the
  // test is run again.
  std::mt19937 random(1234);
  // The positive range stays clear of zero, which keeps logarithms, inverse square roots and
  // powers finite and well away from the steep part of their curves.
  std::uniform_real_distribution<float> any(-2.0f, 2.0f), positive(0.125f, 4.0f);
  uint32_t mismatches = 0;
  // Stops after a trial that brings the mismatches to three or more, so that an operation compiled
  // wrongly reports a few examples and not thousands.
  for (int trial = 0; trial < 1000 && mismatches < 3; ++trial) {
    IlEvaluator evaluator;
    // The machine and the evaluator are new in each trial, so no register or export of an earlier
    // run can stand in for one that this run failed to write.
    sim::g4::ShaderMachine machine;
    // The compiled code may read literals that the link placed for it, so they must be loaded
    // before Run; the constants alone would not be enough for an operation whose expansion uses
    // them.
    machine.literals = linked->literals;
    // Six constants cover the widest reader in the table: a four-row matrix as the second source
    // reads constants 1-4, and the determinant reads 0-3.
    for (uint32_t n = 0; n < 6; ++n) {
      Vector v;
      for (uint32_t i = 0; i < 4; ++i) {
        const bool positiveLane = c.inputs == Inputs::kPositive || (c.inputs == Inputs::kPositiveW && i == 3);
        v[i] = positiveLane ? positive(random) : any(random);
      }
      // Zeroes the same component in all six constants, so that the tests against zero and the
      // comparisons of two sources both meet equality. Trials 0, 7, 14 and 21 hit x, w, z and y in
      // turn. Inputs that must be positive are left alone, because a zero would leave the domain
      // of a logarithm or a root.
      if (trial % 7 == 0 && c.inputs == Inputs::kAny) v[trial % 4] = 0;  // the comparisons' edge
      evaluator.constants[n] = v;
      machine.constants[n] = v;
    }
    const IlEvaluator::Result want = evaluator.Run(program);
    ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
    const uint32_t exportRegister = vertex ? kPositionExport : kColourExport;
    // Checked before the lookup, so that code which exports nothing fails here and is not reported
    // as a wrong value.
    ASSERT_TRUE(machine.exports.contains(exportRegister));
    const Vector got = machine.exports[exportRegister];
    Vector expected = want.outputs.at({vertex ? kIlPosition : kIlPixelColor, 0});
    // The colour export clamps.
    if (!vertex) {
      // Only the expected value is clamped: the machine's export must already lie in 0..1. An
      // expected 2.5 becomes 1 and an infinity becomes 1 too, while a NaN is kept, so that Agrees
      // still asks the machine for a NaN.
      for (float& x : expected) x = std::isnan(x) ? x : std::clamp(x, 0.0f, 1.0f);
    }
    for (uint32_t i = 0; i < 4; ++i) {
      // Skips components that the operation leaves undefined: with compared 0x7 the shift by 3
      // gives 0, so w is never judged.
      if ((c.compared >> i & 1) == 0 || Agrees(got[i], expected[i])) continue;
      ++mismatches;
      ADD_FAILURE() << c.name << " component " << i << ": " << got[i] << ", the IL gives " << expected[i] << " (trial "
                    << trial << ", c0 = " << machine.constants[0][0] << " " << machine.constants[0][1] << " "
                    << machine.constants[0][2] << " " << machine.constants[0][3] << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, EachOperation,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool(), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           // Gives names such as m4x4_vertex_aliased_unscheduled or add_pixel; a
                           // plain name means not aliased and with the scheduler on.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_vertex" : "_pixel") +
                                  (std::get<2>(info.param) ? "_aliased" : "") +
                                  (std::get<3>(info.param) ? "" : "_unscheduled");
                         });

// A matrix product whose destination is one of its own rows, held in temporaries, still reads every row as it was.
TEST_F(CompiledPrograms, AMatrixProductIntoOneOfItsRowsReadsTheRowsAsTheyWere) {
  // rows is how many temporaries hold the matrix, destination is the one among them that receives
  // the product, and compared masks the components that the shape produces, one for each row.
  struct Shape {
    IlMatrixShape shape;
    uint32_t rows, destination, compared;
  };
  // Each destination is inside the range of its rows. For the four-row shape it is temporary 1:
  // storing the first dot product there straight away would change the x of row 1 before the
  // second dot product reads it.
  for (const Shape& m : {Shape{kIlM4x4, 4, 1, 0xF}, Shape{kIlM4x3, 3, 0, 0x7}, Shape{kIlM3x2, 2, 1, 0x3}}) {
    SCOPED_TRACE(m.shape);
    Words program{kIlStreamMark, kIlGeneratedVertexVersion};
    for (uint32_t row = 0; row < m.rows; ++row) {
      // Constant 0 is the vector and row k comes from constant 1 + k, so the largest shape reads
      // constants 0-4, the five that each trial sets.
      program.insert(program.end(), {IlOpcodeWord(IL_MOV), Reg(kIlTemporary, row), Reg(kIlConstant, 1 + row)});
    }
    program.insert(program.end(), {IlOpcodeWord(IL_MATRIX, m.shape), Reg(kIlTemporary, m.destination),
                                   Reg(kIlConstant, 0), Reg(kIlTemporary, 0), IlOpcodeWord(IL_MOV), Reg(kIlPosition, 0),
                                   Reg(kIlTemporary, m.destination), IlOpcodeWord(IL_END)});
    const std::optional<Linked> linked = Link(program, kPixelColour, true);
    ASSERT_TRUE(linked);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-2.0f, 2.0f);
    for (int trial = 0; trial < 100; ++trial) {
      IlEvaluator evaluator;
      sim::g4::ShaderMachine machine;
      machine.literals = linked->literals;
      for (uint32_t n = 0; n < 5; ++n) {
        Vector v;
        for (float& x : v) x = any(random);
        // One value goes to both sides, so the rows that the machine copies into temporaries are
        // the ones the evaluator multiplies by.
        evaluator.constants[n] = machine.constants[n] = v;
      }
      const Vector want = evaluator.Run(program).outputs.at({kIlPosition, 0});
      ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
      const Vector got = machine.exports[kPositionExport];
      for (uint32_t i = 0; i < 4; ++i) {
        if ((m.compared >> i & 1) == 0) continue;
        ASSERT_TRUE(Agrees(got[i], want[i])) << i << ": " << got[i] << " against " << want[i];
      }
    }
  }
}

// The vertex program's literals fill the block from its low end and the pixel program's from its high end; where
// the two would meet the link fails rather than let one program's values replace the other's.
TEST_F(CompiledPrograms, TwoProgramsWhoseLiteralsDoNotFitTogetherFailTheLink) {
  // Operations whose expansions read literals of their own: ten in all.
  const uint32_t kWithLiterals[] = {68, 78, IL_EXPE, 51, 77};
  // Builds a program that uses the first so many entries of kWithLiterals and then reads the first
  // so many samplers. Each result goes to temporary 1 and is added to temporary 0, which is
  // written to the output at the end, so every step contributes to the result and none is dead
  // code that the compiler might drop along with its literals.
  const auto program = [&](IlShaderKind kind, uint32_t operations, uint32_t samplers) {
    Words words{kIlStreamMark, kind == kIlVertexShader ? kIlGeneratedVertexVersion : kIlPixelVersion};
    words.insert(words.end(), {IlOpcodeWord(IL_MOV), Reg(kIlTemporary, 0), Reg(kIlConstant, 0)});
    const auto add = [&] {
      words.insert(words.end(),
                   {IlOpcodeWord(IL_ADD), Reg(kIlTemporary, 0), Reg(kIlTemporary, 0), Reg(kIlTemporary, 1)});
    };
    for (uint32_t k = 0; k < operations; ++k) {
      words.insert(words.end(), {IlOpcodeWord(IlOpcode(kWithLiterals[k])), Reg(kIlTemporary, 1), Reg(kIlConstant, 0)});
      add();
    }
    for (uint32_t s = 0; s < samplers; ++s) {
      words.insert(words.end(), {IlOpcodeWord(IL_TEX, s), Reg(kIlTemporary, 1), Reg(kIlConstant, 0)});
      add();
    }
    words.insert(words.end(), {IlOpcodeWord(IL_MOV), Reg(kind == kIlVertexShader ? kIlPosition : kIlPixelColor, 0),
                               Reg(kIlTemporary, 0), IlOpcodeWord(IL_END)});
    return words;
  };
  // Each sampler clamps to a border colour of its own, which the pixel program blends in from a literal.
  const auto borders = [](LwpStateSet& set) {
    // The sixteen samplers' words lie 33 apart from word 154 on, so sampler 2 starts at word 220.
    for (uint32_t s = 0; s < 16; ++s) {
      const uint32_t unit = 154 + 33 * s;
      LwpWriteStateWord(set, unit, 1);
      LwpWriteStateWord(set, unit + 26, 6);
      for (uint32_t c = 0; c < 4; ++c) {
        // The colour differs from sampler to sampler: sampler 0 gets 0.01, 0.11, 0.21, 0.31 and
        // sampler 15 gets 0.16, 0.26, 0.36, 0.46. No two samplers could share one literal vector,
        // so sixteen are needed.
        LwpWriteStateWord(set, unit + 11 + c, std::bit_cast<uint32_t>(0.01f * float(s + 1) + 0.1f * float(c)));
      }
    }
  };
  const Words pixel = program(kIlPixelShader, 5, 16);
  const std::optional<Linked> alone = Link(kVertexPosition, pixel, false, borders);
  ASSERT_TRUE(alone);
  // Ten literals for the five operations and sixteen for the border colours. The counts below
  // build on this one: the literal block holds 32 vectors, so six are left for the vertex program.
  EXPECT_EQ(std::popcount(alone->literalMask), 26);

  // Four literals of the vertex program leave room; its code then runs as it does beside a pixel program of none.
  const Words vertex = program(kIlVertexShader, 1, 0);
  const std::optional<Linked> beside = Link(vertex, pixel, true, borders);
  const std::optional<Linked> own = Link(vertex, kPixelColour, true);
  ASSERT_TRUE(beside && own);
  // 26 of the pixel program and 4 of the vertex program, with no overlap: had the two ranges
  // shared a vector, fewer bits would be set.
  EXPECT_EQ(std::popcount(beside->literalMask), 30);
  // Runs vertex code on one fixed constant with the literals of its own link. The check on Run is
  // an EXPECT because GoogleTest's fatal assertions can be used only in functions that return
  // void.
  const auto run = [](const Linked& linked) {
    sim::g4::ShaderMachine machine;
    machine.literals = linked.literals;
    machine.constants[0] = {0.25f, -0.5f, 0.75f, 1.5f};
    EXPECT_TRUE(machine.Run(std::as_bytes(std::span(linked.code)))) << machine.fault;
    return machine.exports[kPositionExport];
  };
  // Exact equality, not Agrees: both links compile the same vertex program, so the arithmetic
  // should be identical whichever partner it has. A literal overwritten by the pixel program would
  // show up here as a changed position.
  EXPECT_EQ(run(*beside), run(*own));

  // Ten do not.
  EXPECT_FALSE(Link(program(kIlVertexShader, 5, 0), pixel, true, borders));
  // The control for the refusal above: the same vertex program links beside a partner without
  // literals, so it is the sum, 10 and 26 against 32 places, that fails and not the program
  // itself.
  EXPECT_TRUE(Link(program(kIlVertexShader, 5, 0), kPixelColour, true));
}

// Where the half-angle term is not positive there is no highlight, whatever the exponent; a cross product's w is 1
// even when its destination held something there.
TEST_F(CompiledPrograms, LitAndCrossAgreeWithTheIlAtTheirEdges) {
  // For lit, y is the half-angle term and w the exponent. A power computed without testing y first
  // goes wrong on these: with y at 0 or below, exponent 0 would give 1, and 0 to the power -1 an
  // infinity. Others have a positive y or an x that is not positive. The same vectors serve as the
  // first source of the cross product.
  const Vector kEdges[] = {{0.5f, -0.5f, 0, 0}, {0.5f, 0, 0, 0},     {0.5f, -0.5f, 0, 2}, {0.5f, 0, 0, -1},
                           {0.5f, 0.5f, 0, 0},  {-0.5f, 0.5f, 0, 2}, {0, 0.5f, 0, 2},     {2, -1, 3, -4}};
  for (const auto& [opcode, sources] : {std::pair{IL_LIT, 1u}, {IL_CROSS, 2u}}) {
    // In the aliased form temporary 0 holds constant 0 before the operation replaces it, so its w
    // starts as 2, -1 or -4 in some rows, and the cross product has to overwrite that with 1.
    for (bool aliased : {false, true}) {
      SCOPED_TRACE(testing::Message() << opcode << (aliased ? " aliased" : ""));
      const Words program = OneInstruction(kIlVertexShader, IlOpcodeWord(opcode), sources, aliased);
      const std::optional<Linked> linked = Link(program, kPixelColour, true);
      ASSERT_TRUE(linked);
      for (const Vector& c0 : kEdges) {
        sim::g4::ShaderMachine machine;
        IlEvaluator evaluator;
        machine.literals = linked->literals;
        evaluator.constants[0] = machine.constants[0] = c0;
        evaluator.constants[1] = machine.constants[1] = {3, 4, 5, 6};
        const Vector want = evaluator.Run(program).outputs.at({kIlPosition, 0});
        ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
        // FloatEq allows a difference of 4 units in the last place, far tighter than Agrees,
        // because the results at these edges are meant to be plain values such as 0 and 1.
        EXPECT_THAT(machine.exports[kPositionExport], ::testing::Pointwise(::testing::FloatEq(), want))
            << c0[0] << " " << c0[1] << " " << c0[2] << " " << c0[3];
      }
    }
  }
}

// Each source modifier, alone and combined, read by the compiled code as the evaluator reads it: the sign is -1, 0 or
// 1, the divide follows the other modifiers and takes the register's own component when none ran before it, the
// negation comes last, and selectors 6 and 7 read y and x.
TEST_F(CompiledPrograms, SourceModifiersGiveWhatTheIlGives) {
  // Each word combines four 4-bit selectors in its low half with modifier flags. The top bit of a
  // selector negates its component, so 0x0808 negates two of the four after the other modifiers
  // have run.
  const struct {
    const char* name;
    uint32_t modifier;
  } kModifiers[] = {
      {"sign", kIlIdentitySwizzle | IlSign::Encode(true)},
      {"invert, bias and sign",
       kIlIdentitySwizzle | IlInvert::Encode(true) | IlBias::Encode(true) | IlSign::Encode(true)},
      {"divide by w after times 2", kIlIdentitySwizzle | IlTimes2::Encode(true) | IlDivideField::Encode(kIlDivideW)},
      {"divide by z of the register under a swizzle", 0x0123 | IlDivideField::Encode(kIlDivideZ)},
      {"divide by y after a constant selector", 0x3254 | IlDivideField::Encode(kIlDivideY)},
      {"negation after a sign", kIlIdentitySwizzle | 0x0808 | IlBias::Encode(true) | IlSign::Encode(true)},
      {"selectors 6 and 7", 0x6767},
  };
  std::mt19937 random(99);
  // Magnitudes start at 0.25 and the sign is drawn separately, so a divisor is never near zero and
  // the quotients stay small enough to compare closely.
  std::uniform_real_distribution<float> magnitude(0.25f, 2.0f);
  for (const auto& [name, modifier] : kModifiers) {
    SCOPED_TRACE(name);
    // The flag set in the source's register word announces that a modifier word follows it. The
    // two go together: without the flag the modifier would be taken for the next opcode.
    const Words program{kIlStreamMark,
                        kIlGeneratedVertexVersion,
                        IlOpcodeWord(IL_MOV),
                        Reg(kIlPosition, 0),
                        Reg(kIlConstant, 0) | IlHasModifier::Encode(true),
                        modifier,
                        IlOpcodeWord(IL_END)};
    const std::optional<Linked> linked = Link(program, kPixelColour, true);
    ASSERT_TRUE(linked);
    for (int trial = 0; trial < 40; ++trial) {
      Vector c0;
      for (float& x : c0) x = random() % 2 ? magnitude(random) : -magnitude(random);
      // The sign's edge, where no component divides.
      if (IlDivideField::Get(modifier) == kIlDivideNone && trial % 5 == 0) c0[trial % 4] = 0;
      sim::g4::ShaderMachine machine;
      IlEvaluator evaluator;
      machine.literals = linked->literals;
      evaluator.constants[0] = machine.constants[0] = c0;
      const IlEvaluator::Result want = evaluator.Run(program);
      ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
      const Vector expected = want.outputs.at({kIlPosition, 0});
      for (uint32_t i = 0; i < 4; ++i) {
        // An EXPECT, so that all wrong components of a trial are reported; which of them fail
        // tells a bad selector from a bad flag.
        EXPECT_TRUE(Agrees(machine.exports[kPositionExport][i], expected[i]))
            << "component " << i << ": " << machine.exports[kPositionExport][i] << ", the IL gives " << expected[i]
            << " (c0 = " << c0[0] << " " << c0[1] << " " << c0[2] << " " << c0[3] << ")";
      }
    }
  }
}

// An if with an else and an if nested in its then-branch, on every relation: the card runs each branch only where the
// IL takes it, with the scheduler on and off.
TEST_F(CompiledPrograms, IfsAndElsesRunWhereTheIlTakesThem) {
  const auto c = [](uint32_t n) { return Reg(kIlConstant, n); };
  const auto t = [](uint32_t n) { return Reg(kIlTemporary, n); };
  // All six relations are tried on the outer if, while the nested one keeps a fixed relation on
  // other operands, so over the trials the two conditions meet in different combinations.
  for (uint32_t relation = 0; relation < 6; ++relation) {
    for (bool scheduled : {true, false}) {
      SCOPED_TRACE(testing::Message() << "relation " << relation << (scheduled ? "" : ", not scheduled"));
      // The context is created from the client's settings, so a change of the scheduler setting
      // needs a new context. The old one is destroyed first, or its allocations would remain when
      // TearDown counts them; the last one created is left for TearDown to destroy.
      client.settings = {{"LWPScheduleInstructions", scheduled ? 1u : 0u}};
      ASSERT_EQ(LwpDestroyContext(context), LWP_OK);
      context = LwpCreateContext(nullptr, client.record(), LWP_CLIENT_VERSION);
      ASSERT_NE(context, nullptr);
      // In short: t0 = c0; if c1 relates to c2, t0 = c0 + c3 and then, unless c3 relates to c1, t0
      // = t0 * c2; otherwise t0 = c3 - c0. The position is t0. Opcode 33 closes an if, the first
      // one the nested if and the second the outer if with its else.
      const Words program{kIlStreamMark,
                          kIlGeneratedVertexVersion,
                          IlOpcodeWord(IL_MOV),
                          t(0),
                          c(0),
                          IlOpcodeWord(IL_IF, relation),
                          c(1),
                          c(2),
                          IlOpcodeWord(IL_ADD),
                          t(0),
                          c(0),
                          c(3),
                          IlOpcodeWord(IL_IF_NOT, 3),
                          c(3),
                          c(1),
                          IlOpcodeWord(IL_MUL),
                          t(0),
                          t(0),
                          c(2),
                          IlOpcodeWord(IlOpcode(33)),
                          IlOpcodeWord(IL_ELSE),
                          IlOpcodeWord(IL_SUB),
                          t(0),
                          c(3),
                          c(0),
                          IlOpcodeWord(IlOpcode(33)),
                          IlOpcodeWord(IL_MOV),
                          Reg(kIlPosition, 0),
                          t(0),
                          IlOpcodeWord(IL_END)};
      const std::optional<Linked> linked = Link(program, kPixelColour, true);
      ASSERT_TRUE(linked) << "the program links";
      // The seed depends on the relation but not on the scheduler, so the scheduled and
      // unscheduled code of a relation meet the same constants.
      std::mt19937 random(7 + relation);
      std::uniform_int_distribution<int> small(-2, 2);  // equal values come often
      // Counts the trials whose x looks like a result of the then-branch. With c0.x = 1 and c3.x =
      // 2 that branch gives 3, or 3 times c2.x, and the else gives 1. The values can coincide, for
      // instance when c0.x is 0, so the count is an estimate and the bounds on it below are wide.
      // The small integers are exact in floats, which is why == works here.
      uint32_t outer = 0;
      for (int trial = 0; trial < 1000; ++trial) {
        IlEvaluator evaluator;
        sim::g4::ShaderMachine machine;
        machine.literals = linked->literals;
        for (uint32_t n = 0; n < 4; ++n) {
          Vector v;
          for (float& x : v) x = float(small(random));
          evaluator.constants[n] = machine.constants[n] = v;
        }
        const Vector want = evaluator.Run(program).outputs.at({kIlPosition, 0});
        ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
        const Vector got = machine.exports[kPositionExport];
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(Agrees(got[i], want[i])) << "trial " << trial << ", component " << i;
        outer += want[0] == evaluator.constants[0][0] + evaluator.constants[3][0] ||
                 want[0] == (evaluator.constants[0][0] + evaluator.constants[3][0]) * evaluator.constants[2][0];
      }
      // These two bounds guard the test itself: if the constants always led into the same branch,
      // agreement would say nothing about the other one.
      EXPECT_GT(outer, 50u) << "the then-branch is taken";
      EXPECT_LT(outer, 950u) << "the else-branch is taken";
    }
  }
}

// The card's loop constant of an integer constant (iterations, first index, step).
uint32_t LoopConstant(const std::array<int32_t, 4>& v) {
  // Each field is cut to its low byte, so a negative step keeps its two's complement form: {3, 2,
  // -1} packs to 0xFF0203 and {4, 0, 1} to 0x010004. The fourth integer has no place in the word
  // and is left out.
  return uint32_t(v[0] & 0xFF) | uint32_t(v[1] & 0xFF) << 8 | uint32_t(v[2] & 0xFF) << 16;
}

// A loop on an integer constant, one nested in it and one after it: the card runs each body as often as the IL, from
// no iteration up, with the scheduler on and off.
TEST_F(CompiledPrograms, LoopsRunAsOftenAsTheIlRunsThem) {
  const auto c = [](uint32_t n) { return Reg(kIlConstant, n); };
  const auto t = [](uint32_t n) { return Reg(kIlTemporary, n); };
  const auto i = [](uint32_t n) { return Reg(kIlConstantInt, n); };
  // In short: t0 = c0, t1 = c3; loop i2 does t0 = t0 * c1 + c2 and inside it loop i5 does t1 +=
  // t0; then loop i7 does t1 *= c1; the position is t0 + t1. With counts 2, 3 and 1 the mad runs
  // twice, the add six times and the mul once. Opcode 34 closes a loop. The three counters are
  // distinct constants, so a loop that used another's count would change the result.
  const Words program{kIlStreamMark,
                      kIlGeneratedVertexVersion,
                      IlOpcodeWord(IL_MOV),
                      t(0),
                      c(0),
                      IlOpcodeWord(IL_MOV),
                      t(1),
                      c(3),
                      IlOpcodeWord(IL_LOOP),
                      i(2),
                      IlOpcodeWord(IL_MAD),
                      t(0),
                      t(0),
                      c(1),
                      c(2),
                      IlOpcodeWord(IL_LOOP),
                      i(5),
                      IlOpcodeWord(IL_ADD),
                      t(1),
                      t(1),
                      t(0),
                      IlOpcodeWord(IlOpcode(34)),
                      IlOpcodeWord(IlOpcode(34)),
                      IlOpcodeWord(IL_LOOP),
                      i(7),
                      IlOpcodeWord(IL_MUL),
                      t(1),
                      t(1),
                      c(1),
                      IlOpcodeWord(IlOpcode(34)),
                      IlOpcodeWord(IL_ADD),
                      Reg(kIlPosition, 0),
                      t(0),
                      t(1),
                      IlOpcodeWord(IL_END)};
  for (bool scheduled : {true, false}) {
    SCOPED_TRACE(scheduled ? "scheduled" : "not scheduled");
    client.settings = {{"LWPScheduleInstructions", scheduled ? 1u : 0u}};
    ASSERT_EQ(LwpDestroyContext(context), LWP_OK);
    context = LwpCreateContext(nullptr, client.record(), LWP_CLIENT_VERSION);
    ASSERT_NE(context, nullptr);
    const std::optional<Linked> linked = Link(program, kPixelColour, true);
    ASSERT_TRUE(linked) << "the program links";
    std::mt19937 random(31);
    std::uniform_int_distribution<int> count(0, 4);
    // Values stay within 1.5, so even with every loop at its limit of four iterations the products
    // remain small and the tolerance of Agrees stays meaningful.
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    // Collects how often the innermost body runs in each trial, the product of the outer and the
    // nested count. 16 can come only from 4 times 4 and 0 from either count being 0, so finding
    // both proves that the extremes were tried.
    std::set<int> runs;
    for (int trial = 0; trial < 1000; ++trial) {
      IlEvaluator evaluator;
      sim::g4::ShaderMachine machine;
      machine.literals = linked->literals;
      for (uint32_t n = 0; n < 4; ++n) {
        Vector v;
        for (float& x : v) x = value(random);
        evaluator.constants[n] = machine.constants[n] = v;
      }
      for (uint32_t n : {2u, 5u, 7u}) {
        // The first index is 0 and the step 1; they do not affect the result because nothing in
        // this program is addressed relative to the loop.
        const std::array<int32_t, 4> loop{count(random), 0, 1, 0};
        evaluator.integerConstants[n] = loop;
        // The evaluator takes the integers as they are and the machine takes the packed word, so
        // both must be set from the same loop or the two would run different counts.
        machine.loopConstants[n] = LoopConstant(loop);
      }
      runs.insert(evaluator.integerConstants[2][0] * evaluator.integerConstants[5][0]);
      const Vector want = evaluator.Run(program).outputs.at({kIlPosition, 0});
      ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
      const Vector got = machine.exports[kPositionExport];
      for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(Agrees(got[k], want[k]))
            << "trial " << trial << ", component " << k << ": " << got[k] << ", the IL gives " << want[k];
      }
    }
    EXPECT_TRUE(runs.contains(0) && runs.contains(16)) << "loops of no iteration and the most";
  }
  for (uint32_t counter : {32u, 0xFFFFu}) {
    Words outside = program;
    // Swaps only the counter of the last loop, found by the value of its operand word. The rest of
    // the program is the one that linked above, so a refusal is due to the counter's number.
    std::replace(outside.begin(), outside.end(), i(7), i(counter));
    EXPECT_FALSE(Link(outside, kPixelColour, true)) << "integer constant " << counter << " is no loop constant";
  }
  // The loop register keeps the state of four loops, one in each component.
  for (uint32_t depth : {4u, 5u}) {
    // Opens loops on integer constants 0 up to depth - 1, puts a single add in the innermost one
    // and closes as many loops as it opened. Four levels must link, and the fifth must be refused,
    // since it has no component left.
    Words nested{kIlStreamMark, kIlGeneratedVertexVersion, IlOpcodeWord(IL_MOV), t(0), c(0)};
    for (uint32_t d = 0; d < depth; ++d) nested.insert(nested.end(), {IlOpcodeWord(IL_LOOP), i(d)});
    nested.insert(nested.end(), {IlOpcodeWord(IL_ADD), t(0), t(0), c(1)});
    for (uint32_t d = 0; d < depth; ++d) nested.push_back(IlOpcodeWord(IlOpcode(34)));
    nested.insert(nested.end(), {IlOpcodeWord(IL_MOV), Reg(kIlPosition, 0), t(0), IlOpcodeWord(IL_END)});
    EXPECT_EQ(Link(nested, kPixelColour, true).has_value(), depth == 4) << depth << " nested loops";
  }
}

// A break and a continue, each under an if in a loop's body: the card leaves the loop, or the iteration, where the IL
// does, and the code after the if runs only where neither was taken.
TEST_F(CompiledPrograms, ABreakOrContinueLeavesWhereTheIlLeaves) {
  const auto c = [](uint32_t n) { return Reg(kIlConstant, n); };
  const auto t = [](uint32_t n) { return Reg(kIlTemporary, n); };
  // The opcode number is spliced into an otherwise identical program: 6 leaves the loop and 14
  // goes on to the next iteration.
  for (uint32_t exit : {6u, 14u}) {
    for (bool scheduled : {true, false}) {
      SCOPED_TRACE(testing::Message() << (exit == 6 ? "break" : "continue") << (scheduled ? "" : ", not scheduled"));
      client.settings = {{"LWPScheduleInstructions", scheduled ? 1u : 0u}};
      ASSERT_EQ(LwpDestroyContext(context), LWP_OK);
      context = LwpCreateContext(nullptr, client.record(), LWP_CLIENT_VERSION);
      ASSERT_NE(context, nullptr);
      // Where c0.y > 0: t0 counts down from c0.x by c1.x; the loop is left, or the iteration, once t0.x < 0; t1
      // adds c2 each time the rest of the body runs, and c3 after the loop.
      const Words program{kIlStreamMark,
                          kIlGeneratedVertexVersion,
                          IlOpcodeWord(IL_MOV),
                          t(0),
                          c(0),
                          IlOpcodeWord(IL_MOV),
                          t(1),
                          c(3),
                          IlOpcodeWord(IL_MOV),
                          t(2),
                          Reg(kIlConstant, 0) | (1u << 22),
                          0x1111,
                          IlOpcodeWord(IL_IF, 2),
                          t(2),
                          c(4),
                          IlOpcodeWord(IL_LOOP),
                          Reg(kIlConstantInt, 0),
                          IlOpcodeWord(IL_SUB),
                          t(0),
                          t(0),
                          c(1),
                          IlOpcodeWord(IL_IF, 5),
                          t(0),
                          c(4),
                          IlOpcodeWord(IlOpcode(exit)),
                          IlOpcodeWord(IlOpcode(33)),
                          IlOpcodeWord(IL_ADD),
                          t(1),
                          t(1),
                          c(2),
                          IlOpcodeWord(IlOpcode(34)),
                          IlOpcodeWord(IL_ADD),
                          t(1),
                          t(1),
                          c(3),
                          IlOpcodeWord(IlOpcode(33)),
                          IlOpcodeWord(IL_ADD),
                          Reg(kIlPosition, 0),
                          t(0),
                          t(1),
                          IlOpcodeWord(IL_END)};
      const std::optional<Linked> linked = Link(program, kPixelColour, true);
      ASSERT_TRUE(linked) << "the program links";
      std::mt19937 random(11);
      std::uniform_int_distribution<int> count(0, 6);
      // The start can be negative, which skips the whole loop when it is c0.y and leaves at the
      // first iteration when it is c0.x. A high start with a small step may never fall below zero
      // within six iterations, so loops that run to their end occur as well.
      std::uniform_real_distribution<float> start(-1, 4), step(0.25f, 1.5f);
      for (int trial = 0; trial < 1000; ++trial) {
        IlEvaluator evaluator;
        sim::g4::ShaderMachine machine;
        machine.literals = linked->literals;
        // Constant 1 has a step in x alone, so the other components of t0 do not count down.
        // Constant 2 adds a different amount in each component, and constant 4 is the zero that
        // both ifs compare with.
        const std::array<Vector, 5> constants{{{start(random), start(random), 0, 0},
                                               {step(random), 0, 0, 0},
                                               {1, 2, 3, 4},
                                               {0.5f, 0.5f, 0.5f, 0.5f},
                                               {0, 0, 0, 0}}};
        for (uint32_t n = 0; n < constants.size(); ++n) evaluator.constants[n] = machine.constants[n] = constants[n];
        const std::array<int32_t, 4> loop{count(random), 0, 1, 0};
        evaluator.integerConstants[0] = loop;
        machine.loopConstants[0] = LoopConstant(loop);
        const Vector want = evaluator.Run(program).outputs.at({kIlPosition, 0});
        ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
        const Vector got = machine.exports[kPositionExport];
        for (int k = 0; k < 4; ++k) {
          ASSERT_TRUE(Agrees(got[k], want[k]))
              << "trial " << trial << ", component " << k << ": " << got[k] << ", the IL gives " << want[k];
        }
      }
    }
  }
}

// Inside a loop a constant addressed relative to the loop reads the vector that the loop index names, on every
// iteration: the first index and the step of the loop constant are the card's, as the IL's.
TEST_F(CompiledPrograms, AConstantRelativeToTheLoopReadsWhatTheLoopIndexNames) {
  // The register word names constant 4 as the base and flags that a word follows which says what
  // is added to it, here the loop's index. In the first iteration of a loop that starts at 2, the
  // operand is constant 6.
  const uint32_t relative = IlHasRelative::With(Reg(kIlConstant, 4), true);
  // In short: t0 = c0, then each iteration does t0 = t0 * c1 + c[4 + index]. Multiplying in
  // between makes the order count: the loop {3, 2, -1} reads constants 6, 5 and 4, and the same
  // three in another order would give another result.
  const Words program{kIlStreamMark,
                      kIlGeneratedVertexVersion,
                      IlOpcodeWord(IL_MOV),
                      Reg(kIlTemporary, 0),
                      Reg(kIlConstant, 0),
                      IlOpcodeWord(IL_LOOP),
                      Reg(kIlConstantInt, 1),
                      IlOpcodeWord(IL_MAD),
                      Reg(kIlTemporary, 0),
                      Reg(kIlTemporary, 0),
                      Reg(kIlConstant, 1),
                      relative,
                      IlRelativeLoop::With(0, true),
                      IlOpcodeWord(IlOpcode(34)),
                      IlOpcodeWord(IL_MOV),
                      Reg(kIlPosition, 0),
                      Reg(kIlTemporary, 0),
                      IlOpcodeWord(IL_END)};
  const std::optional<Linked> linked = Link(program, kPixelColour, true);
  ASSERT_TRUE(linked) << "the program links";
  std::mt19937 random(5);
  std::uniform_int_distribution<int> count(0, 4), start(0, 3), step(-1, 2);
  std::uniform_real_distribution<float> value(-1.5f, 1.5f);
  for (int trial = 0; trial < 1000; ++trial) {
    IlEvaluator evaluator;
    sim::g4::ShaderMachine machine;
    machine.literals = linked->literals;
    std::array<int32_t, 4> loop{count(random), start(random), step(random), 0};
    // The last index is start + step * (count - 1). With count 4, start 1 and step -1 it would be
    // -2, so the step becomes 0 and every iteration reads the same constant.
    if (loop[1] + loop[2] * (loop[0] - 1) < 0) loop[2] = 0;  // the index stays on the constants set
    evaluator.integerConstants[1] = loop;
    machine.loopConstants[1] = LoopConstant(loop);
    // The highest index is 3 + 2 * 3 = 9, which reads constant 13, so sixteen constants cover
    // whatever the loop can name.
    for (uint32_t n = 0; n < 16; ++n) {
      Vector v;
      for (float& x : v) x = value(random);
      evaluator.constants[n] = machine.constants[n] = v;
    }
    const Vector want = evaluator.Run(program).outputs.at({kIlPosition, 0});
    ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
    const Vector got = machine.exports[kPositionExport];
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(Agrees(got[k], want[k]))
          << "trial " << trial << ", component " << k << ": " << got[k] << ", the IL gives " << want[k];
    }
  }
}

// The pixel program kills on constant 0 and then writes constant 1 as its colour. What is compared
// is the killed flag, not the colour, since a killed pixel's colour has no effect.
TEST_F(CompiledPrograms, AKilledPixelIsKilledWhereTheIlKillsIt) {
  const Words program{kIlStreamMark,        kIlPixelVersion,       IlOpcodeWord(IL_KILL), Reg(kIlConstant, 0),
                      IlOpcodeWord(IL_MOV), Reg(kIlPixelColor, 0), Reg(kIlConstant, 1),   IlOpcodeWord(IL_END)};
  const std::optional<Linked> linked = Link(kVertexPosition, program, false);
  ASSERT_TRUE(linked);
  std::mt19937 random(99);
  // A component is negative one time in nine. As one negative component of four is enough to kill,
  // somewhat over a third of the trials do, which gives both outcomes often.
  std::uniform_real_distribution<float> mostlyPositive(-0.25f, 2.0f);
  uint32_t kills = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    IlEvaluator evaluator;
    sim::g4::ShaderMachine machine;
    machine.literals = linked->literals;
    for (uint32_t n = 0; n < 2; ++n) {
      Vector v;
      for (float& x : v) x = mostlyPositive(random);
      if (trial % 5 == 0) v[trial % 4] = 0;  // zero survives
      evaluator.constants[n] = machine.constants[n] = v;
    }
    const bool want = evaluator.Run(program).killed;
    ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
    ASSERT_EQ(machine.killed, want) << "trial " << trial;
    kills += want;
  }
  // With few kills or few survivors the comparison would prove little, so the test also demands a
  // fair number of each.
  EXPECT_GT(kills, 100u);
  EXPECT_LT(kills, 900u);
}

// Here the instruction's destination is the position itself, where OneInstruction goes through a
// temporary and a move. An operation that the compiler expands into several steps must still
// deliver all four components to the output.
TEST_F(CompiledPrograms, InstructionsThatWriteAnOutputDirectlyGiveWhatTheIlGives) {
  for (const auto& [opcode, sources] :
       {std::pair{IL_LRP, 3u}, {IL_MAD, 3u}, {IL_DST, 2u}, {IL_EXPP, 1u}, {IL_LOGP, 1u}, {IL_LIT, 1u}}) {
    SCOPED_TRACE(opcode);
    Words program{kIlStreamMark, kIlGeneratedVertexVersion, IlOpcodeWord(opcode), Reg(kIlPosition, 0)};
    for (uint32_t k = 0; k < sources; ++k) program.push_back(Reg(kIlConstant, k));
    program.push_back(IlOpcodeWord(IL_END));
    const std::optional<Linked> linked = Link(program, kPixelColour, true);
    ASSERT_TRUE(linked) << "the program links";
    sim::g4::ShaderMachine machine;
    machine.literals = linked->literals;
    IlEvaluator evaluator;
    // One fixed set is enough here, since the arithmetic is tested on random constants elsewhere.
    // It gives c0 = {0.5, 0.25, 0.75, 2}, c1 = {1.5, 0.25, 0.75, 1} and c2 = {2.5, 0.25, 0.75, 0};
    // constant 0 is positive throughout, as a logarithm needs.
    for (uint32_t n = 0; n < 3; ++n) evaluator.constants[n] = machine.constants[n] = {0.5f + n, 0.25f, 0.75f, 2.0f - n};
    const Vector want = evaluator.Run(program).outputs.at({kIlPosition, 0});
    ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
    const Vector got = machine.exports[kPositionExport];
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(Agrees(got[i], want[i])) << i << ": " << got[i] << ", the IL gives " << want[i];
  }
}

// A source's absolute-value modifier holds on every road a source takes into the code: a move of a constant or a
// temporary into an output, an operation on constants (whose operand byte is the whole constant index), a partly
// negated source that is copied into a temporary first, and a scalar operation on a constant, whose slot may pair it
// with a vector operation that reads a signed constant.
TEST_F(CompiledPrograms, AnAbsoluteSourceReadsTheMagnitudeOnEveryRoad) {
  const uint32_t kModified = IlHasModifier::Encode(true);
  // The swizzle is the identity, so any difference in a result comes from the magnitude and not
  // from a moved component.
  const uint32_t kAbs = kIlIdentitySwizzle | IlAbsolute::Encode(true);
  const uint32_t mov = IlOpcodeWord(IL_MOV), add = IlOpcodeWord(IL_ADD), end = IlOpcodeWord(IL_END);
  const uint32_t c0 = Reg(kIlConstant, 0), c1 = Reg(kIlConstant, 1), r0 = Reg(kIlTemporary, 0);
  const uint32_t r1 = Reg(kIlTemporary, 1);
  struct Road {
    const char* name;
    Words body;  // after the version word, writing the output
  };
  // The output register is a parameter because the same bodies serve as vertex and as pixel
  // programs. Where a modified operand appears, its modifier word comes right after it and before
  // the next source.
  const auto roads = [&](uint32_t out) {
    return std::vector<Road>{
        {"move of a constant", {mov, out, c0 | kModified, kAbs}},
        {"move of a temporary", {mov, r0, c0, mov, out, r0 | kModified, kAbs}},
        {"operation on the first constant", {add, out, c0 | kModified, kAbs, c1}},
        {"operation on the second constant", {add, out, c0, c1 | kModified, kAbs}},
        {"operation on a temporary", {mov, r0, c0, add, out, r0 | kModified, kAbs, c1}},
        {"partly negated constant", {mov, out, c0 | kModified, kAbs | 0x0088}},
        {"scalar operation on a temporary",
         {mov, r0, c0, IlOpcodeWord(IL_RCP), r0, r0 | kModified, kAbs, mov, out, r0}},
        {"scalar operation on a constant", {IlOpcodeWord(IL_RCP), r0, c0 | kModified, kAbs, mov, out, r0}},
        {"negated scalar operation on a constant",
         {IlOpcodeWord(IL_RCP), r0, c0 | kModified, kAbs | kIlNegateAll, mov, out, r0}},
        {"scalar operation beside a vector one on a signed constant",
         {add, r1, c1, c1, IlOpcodeWord(IL_RCP), r0, c0 | kModified, kAbs, add, out, r0, r1}},
        {"expanded operation on a constant", {IlOpcodeWord(IL_POW), r0, c0 | kModified, kAbs, c1, mov, out, r0}},
    };
  };
  for (const bool vertex : {true, false}) {
    const uint32_t out = Reg(vertex ? kIlPosition : kIlPixelColor, 0);
    for (const Road& road : roads(out)) {
      SCOPED_TRACE(std::string(road.name) + (vertex ? " (vertex)" : " (pixel)"));
      Words program{kIlStreamMark, vertex ? kIlGeneratedVertexVersion : kIlPixelVersion};
      program.insert(program.end(), road.body.begin(), road.body.end());
      program.push_back(end);
      const std::optional<Linked> linked =
          vertex ? Link(program, kPixelColour, true) : Link(kVertexPosition, program, false);
      ASSERT_TRUE(linked) << "the program links";
      sim::g4::ShaderMachine machine;
      machine.literals = linked->literals;
      IlEvaluator evaluator;
      // Pixel colours clamp, so their inputs keep the results inside 0..1 where the sign still shows.
      const float s = vertex ? 1.0f : 0.25f;
      // Three of the four components are negative, x among them, so a lost modifier changes the
      // result. For a pixel the scale is 0.25: the magnitudes become 0.125, 0.3125, 0.5 and
      // 0.1875, whereas the signed values would clamp to 0 wherever they are negative.
      evaluator.constants[0] = machine.constants[0] = {-0.5f * s, 1.25f * s, -2.0f * s, -0.75f * s};
      evaluator.constants[1] = machine.constants[1] = {0.25f * s, 0.5f * s, 1.0f * s, 1.5f * s};
      // Fills the machine's other constants with a value that no road expects. If the modifier's
      // bit ended up in the constant index, the code would read one of these and the 7 would show
      // in the result. The evaluator does not get them, as the IL names constants 0 and 1 alone.
      for (uint32_t n = 2; n < 256; ++n) machine.constants[n] = {7.0f, 7.0f, 7.0f, 7.0f};
      const Vector want = evaluator.Run(program).outputs.at({vertex ? kIlPosition : kIlPixelColor, 0});
      ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
      const Vector got = machine.exports[vertex ? kPositionExport : kColourExport];
      for (int i = 0; i < 4; ++i) {
        const float expected = vertex ? want[i] : std::clamp(want[i], 0.0f, 1.0f);
        EXPECT_TRUE(Agrees(got[i], expected)) << i << ": " << got[i] << ", the IL gives " << expected;
      }
    }
  }
}

// The expected values here are worked out by hand and do not come from the evaluator, so a mistake
// that the evaluator and the compiler had in common would still be found.
TEST_F(CompiledPrograms, LitAndDstGiveTheirWorkedValues) {
  const auto run = [&](const Words& program, std::array<Vector, 2> constants) -> Vector {
    const std::optional<Linked> linked = Link(program, kPixelColour, true);
    // The failure still shows: the vector returned starts with 0, and both expectations below want
    // a 1 there.
    if (!linked) return {};
    sim::g4::ShaderMachine machine;
    machine.literals = linked->literals;
    machine.constants[0] = constants[0];
    machine.constants[1] = constants[1];
    EXPECT_TRUE(machine.Run(std::as_bytes(std::span(linked->code)))) << machine.fault;
    return machine.exports[kPositionExport];
  };
  // lit gives 1, then x = 0.5, then y to the power w = 0.25 * 0.25 = 0.0625, then 1.
  EXPECT_THAT(run(OneInstruction(kIlVertexShader, IlOpcodeWord(IL_LIT), 1), {{{0.5f, 0.25f, 0, 2}, {}}}),
              ::testing::ElementsAre(1, 0.5f, 0.0625f, 1));
  // dst gives 1, the product of the two y = 2 * 5 = 10, z of the first source = 3 and w of the
  // second = 7. The nines sit in the components that must not be read, so one that slipped in
  // would stand out.
  EXPECT_THAT(run(OneInstruction(kIlVertexShader, IlOpcodeWord(IL_DST), 2), {{{9, 2, 3, 9}, {9, 5, 9, 7}}}),
              ::testing::ElementsAre(1, 10, 3, 7));
}

}  // namespace
}  // namespace zrv::test
