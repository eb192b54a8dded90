// Fragment programs as IL pixel streams, run on the reference evaluator.
#include <cmath>

#include "opengl/base/limits.h"
#include "opengl/base/unit_counts.h"
#include "opengl/layers/g4/programs/fragment_program.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/program_state.h"
#include "tests/support/core_fixture.h"
#include "tests/support/il_evaluator.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

// Registers are keyed by type and index, and the type sits in bits 16 to 21 of a stream's register
// word: 0x4D0000 in the smallest stream below is type 0x0D, 13, with the flag 0x400000 for a
// modifier word after it.
constexpr IlEvaluator::Register kColorOut{13, 0}, kDepthOut{14, 0};
constexpr IlEvaluator::Vector kColor{0.25f, 0.5f, 0.75f, 1}, kSecondary{0.5f, 0.125f, 0, 0.5f};
// The values are picked to tell cases apart: the first set has a negative y for KIL, CMP and ABS,
// and the second has w = 2, so that a projected sample reads (1, 2) / 2 = (0.5, 1).
constexpr IlEvaluator::Vector kTexCoord0{0.5f, -1, 2, 4}, kTexCoord1{1, 2, 3, 2};

// Build loads and translates a program, Run evaluates its words and Color picks the colour output.
// Build also fills constants_ and fogged_, which Run reads, so the words and the constants have to
// come from the same call.
class IlFragmentProgram : public GlTest {
 protected:
  IlFragmentProgram() {
    ctx().programs->fragmentLimits = {94, 96, 16, 32, 32, 32, 10, 10, 0, 0, 32, 32, 63, 31, 4, 64, 32, 4};
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits = 16;
    ctx().coordUnitCounts->MaxTextureCoordUnits = 8;
  }
  // The counts go back to those of a default UnitCounts, not to whatever the constructor found.
  ~IlFragmentProgram() override {
    const UnitCounts first;
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits =
        first.MaxTextureImageUnits;
    ctx().coordUnitCounts->MaxTextureCoordUnits = first.MaxTextureCoordUnits;
  }

  // The text becomes the bound program through the GL entry point, so the parser is tested too,
  // and a parse error prints with its statements. Fog state has to be set before the call, because
  // the fog constants are computed here.
  std::vector<uint32_t> Build(const std::string& statements) {
    const std::string text = "!!ARBfp1.0\n" + statements + "\nEND";
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR})
        << statements << "\n"
        << reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    const ParsedFragmentProgram& program = *ProgBoundFragmentProgram(ctx()).parsed;
    OwnedArray<uint32_t> array;
    uint32_t count = 0;
    EXPECT_TRUE(G4BuildFragmentProgramStream(ctx(), program, 16, {array, count}));
    // One test builds several programs; without the clear, a literal of the last program could
    // fill a slot that this one fails to supply.
    constants_.clear();
    G4ForEachFragmentProgramLiteral(program, [&](uint32_t slot, const Vec4& value) { constants_[slot] = value; });
    fogged_ = program.fogMode != 0;
    if (fogged_) {
      const std::array<Vec4, 2> fog = G4FragmentFogConstants(ctx(), program);
      // The two fog constants take consecutive registers from the one that the program's fog code
      // reads.
      for (uint32_t i = 0; i < fog.size(); ++i) constants_[G4FragmentFogRegister(program) + i] = fog[i];
    }
    // The array can be longer than the stream, so the first `count` words are copied out before it
    // is released.
    const auto words = array.Span().first(count);
    return {words.begin(), words.end()};
  }

  IlEvaluator::Result Run(const std::string& statements) {
    const std::vector<uint32_t> words = Build(statements);
    IlEvaluator evaluator;
    evaluator.inputs = {{{20, 0}, kColor}, {{21, 0}, kSecondary}, {{12, 0}, kTexCoord0}, {{12, 1}, kTexCoord1}};
    // The fog distance travels in x of a texture coordinate set whose index was derived for the
    // bound program, so this has to follow Build.
    if (fogged_) evaluator.inputs[{12, ctx().fragmentProgram->derived.fogInterpolator}] = {fogDistance_, 0, 0, 1};
    evaluator.constants = constants_;
    // The answer names the unit, the coordinates and the bias that reached the sampler, so a
    // mix-up of any of them shows in the colour.
    evaluator.sample = [](uint32_t unit, const IlEvaluator::Vector& at, float bias) {
      return IlEvaluator::Vector{float(unit), at[0], at[1], bias};
    };
    return evaluator.Run(words);
  }

  IlEvaluator::Vector Color(const std::string& statements) {
    const IlEvaluator::Result result = Run(statements);
    EXPECT_TRUE(result.outputs.contains(kColorOut)) << statements;
    // A missing output is reported by the expectation above; the zero vector then keeps at() from
    // throwing.
    return result.outputs.contains(kColorOut) ? result.outputs.at(kColorOut) : IlEvaluator::Vector{};
  }

  std::map<uint32_t, IlEvaluator::Vector> constants_;
  bool fogged_ = false;
  float fogDistance_ = 0;
};

TEST_F(IlFragmentProgram, AMoveOfTheColourIsTheSmallestStream) {
  // After two version words, 62 is MOV. Its destination is register type 13 with the mask 0x55,
  // two bits a channel, and its source is type 20 with the swizzle 0x3210, x in the lowest digit.
  // 32 ends the stream.
  EXPECT_THAT(Build("MOV result.color, fragment.color;"),
              ElementsAre(1, 0x10001, 62, 0x4D0000, 0x55, 0x540000, 0x3210, 32));
}

// Expected values follow from the inputs: DPH gives 1*1 + 2*0 + 3*1 + 5 = 9, and LRP's red is
// 0.25*1 + 0.75*0.5 = 0.625. XPD writes the register that it reads, so it fails if a channel is
// overwritten before its last use, and its w must stay 2. The masked MOV must leave x and z at 9.
TEST_F(IlFragmentProgram, InstructionsComputeTheirFunctions) {
  const auto near = [](IlEvaluator::Vector v) { return testing::Pointwise(testing::FloatNear(1e-5f), v); };
  const struct {
    const char* statements;
    IlEvaluator::Vector expected;
  } cases[] = {
      {"MAD result.color, fragment.color, {2, 2, 2, 2}, -fragment.texcoord[0];", {0, 2, -0.5f, -2}},
      {"DPH result.color, fragment.texcoord[1], {1, 0, 1, 5};", {9, 9, 9, 9}},
      {"DP3 result.color, fragment.texcoord[1], -fragment.color.primary.zyxw;", {-2.5f, -2.5f, -2.5f, -2.5f}},
      {"TEMP t; MOV t, fragment.texcoord[1]; XPD t.xyz, t, fragment.texcoord[0]; MOV result.color, t;",
       {7, -0.5f, -2, 2}},
      {"LRP result.color, fragment.color, fragment.texcoord[1], fragment.color.secondary;",
       {0.625f, 1.0625f, 2.25f, 2}},
      {"CMP result.color, fragment.texcoord[0], {1, 1, 1, 1}, {2, 2, 2, 2};", {2, 1, 2, 2}},
      {"SWZ result.color, fragment.texcoord[0], -y, 1, 0, -w;", {1, 1, 0, -4}},
      {"MOV_SAT result.color, fragment.texcoord[0];", {0.5f, 0, 1, 1}},
      {"MOV result.color, {9, 9, 9, 9}; MOV result.color.yw, fragment.texcoord[1];", {9, 2, 9, 2}},
      {"RCP result.color, fragment.texcoord[0].w;", {0.25f, 0.25f, 0.25f, 0.25f}},
      {"POW result.color, fragment.texcoord[1].y, fragment.texcoord[1].z;", {8, 8, 8, 8}},
      {"SUB result.color, fragment.color, fragment.color.secondary;", {-0.25f, 0.375f, 0.75f, 0.5f}},
      {"MIN result.color, fragment.texcoord[0], fragment.texcoord[1];", {0.5f, -1, 2, 2}},
      {"SLT result.color, fragment.texcoord[0], fragment.texcoord[1];", {1, 1, 1, 0}},
      {"FLR result.color, -fragment.texcoord[0];", {-1, 1, -2, -4}},
      {"ABS result.color, fragment.texcoord[0];", {0.5f, 1, 2, 4}},
      {"EX2 result.color, fragment.texcoord[1].z;", {8, 8, 8, 8}},
      {"LG2 result.color, fragment.texcoord[0].w;", {2, 2, 2, 2}},
  };
  for (const auto& [statements, expected] : cases) EXPECT_THAT(Color(statements), near(expected)) << statements;
}

TEST_F(IlFragmentProgram, SamplesDeclareTheirUnitsAndDivideWhenProjected) {
  const std::vector<uint32_t> words =
      Build("TEMP t; TXP t, fragment.texcoord[1], texture[2], 2D; TXB result.color, t, texture[5], CUBE;");
  // Declarations come before the first instruction, in the order of the samples. Each packs the
  // opcode 19, a code for the target from bit 16 (2 for 2D, 4 for CUBE) and the unit from bit 20.
  EXPECT_THAT(std::vector(words.begin() + 2, words.begin() + 4),
              ElementsAre(19 + (2 << 16) + (2 << 20), 19 + (4 << 16) + (5 << 20)));
  // A sample's unit sits from bit 16 of its opcode word. Destination and source take two words
  // each, so the next opcode is at 4 + 5 = 9.
  EXPECT_EQ(words[4], 84u + (2 << 16));
  EXPECT_EQ(words[8], 0x00603210u);  // divided by w
  EXPECT_EQ(words[9], 85u + (5 << 16));
  // The stand-in texture answers (unit, s, t, bias).
  EXPECT_THAT(Color("TXP result.color, fragment.texcoord[1], texture[2], 2D;"), ElementsAre(2, 0.5f, 1, 0));
  // TXB takes its bias from the coordinate's w, here 4, and does not divide by it.
  EXPECT_THAT(Color("TXB result.color, fragment.texcoord[0], texture[3], 3D;"), ElementsAre(3, 0.5f, -1, 4));
}

TEST_F(IlFragmentProgram, KillAndDepthHaveTheirOwnOperands) {
  // One negative component is enough to kill: the first set has y = -1, the second has none.
  EXPECT_TRUE(Run("KIL fragment.texcoord[0]; MOV result.color, fragment.color;").killed);
  EXPECT_FALSE(Run("KIL fragment.texcoord[1]; MOV result.color, fragment.color;").killed);
  // The scalar suffix replicates x, so depth gets 0.5; an unreplicated source would give z, which
  // is 2.
  const IlEvaluator::Result depth = Run("MOV result.depth.z, fragment.texcoord[0].x;");
  ASSERT_TRUE(depth.outputs.contains(kDepthOut));
  EXPECT_EQ(depth.outputs.at(kDepthOut)[2], 0.5f);
}

// The option's blend follows the fog state, by the distance in the set that the vertices carry it in; alpha stays.
TEST_F(IlFragmentProgram, FogOptionsBlendTowardsTheFogColour) {
  FogState& fog = *ctx().fog;
  // The fog colour's alpha is 0 while the fragment's is 1, so a blend that wrongly touched alpha
  // would show. With the density 0.5 and the distance 2, both exponential options have the
  // exponent -1.
  fog.start = 0, fog.end = 4, fog.density = 0.5f, fog.color = {1, 0, 0, 0};
  const float e = std::exp(-1.0f);
  const struct {
    const char* option;
    float distance;
    float factor;
  } cases[] = {
      {"ARB_fog_linear", 1, 0.75f}, {"ARB_fog_linear", 8, 0}, {"ARB_fog_linear", -2, 1},
      {"ARB_fog_exp", 2, e},        {"ARB_fog_exp2", 2, e},   {"ARB_fog_exp2", 0, 1},
  };
  for (const auto& [option, distance, factor] : cases) {
    fogDistance_ = distance;
    const std::string statements = std::string("OPTION ") + option + "; MOV result.color, fragment.color;";
    IlEvaluator::Vector expected = kColor;
    // For a linear fog at distance 1 the factor is (4 - 1) / (4 - 0) = 0.75, and red becomes
    // 0.75*0.25 + 0.25*1 = 0.4375. Distances 8 and -2 give -1 and 1.5 before the clamp to 0 and 1.
    for (uint32_t c = 0; c < 3; ++c) expected[c] = factor * kColor[c] + (1 - factor) * fog.color[c];
    EXPECT_THAT(Color(statements), testing::Pointwise(testing::FloatNear(1e-5f), expected))
        << option << " at " << distance;
  }
  // A fog that ends where it starts has no ramp: everything is fogged.
  fog.start = fog.end = 4;
  // The distance lies before the fog's start, yet full fog is expected; the exact match also rules
  // out a NaN from dividing by end - start = 0.
  fogDistance_ = 1;
  EXPECT_THAT(Color("OPTION ARB_fog_linear; MOV result.color, fragment.color;"), ElementsAre(1, 0, 0, 1));
}

}  // namespace
}  // namespace zrv::test
