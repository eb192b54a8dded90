// Pixel shaders generated from the texture environment, run on the shader evaluator and compared with what the
// software pipeline's texture environment makes of the same state, texels and fragment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/texture/texel/environment.h"
#include "tests/support/core_fixture.h"
#include "tests/support/pixel_alu.h"

namespace zrv::test {
namespace {

using namespace gl;
using Vector = PixelAlu::Vector;

// Absolute difference allowed per channel. It is also used where the expected value is worked out
// in the test and not by the software environment.
constexpr float kTolerance = 1e-5f;

// Decodes the constant words of a shader record: sign in bit 23, seven exponent bits with a bias
// of 63, then sixteen mantissa bits with an implied leading one. 0x3F0000 has exponent 63 and
// mantissa 0, giving 1.0, and 0x3E0000 gives 0.5.
float Fp24ToFloat(uint32_t word) {
  const uint32_t exponent = (word >> 16) & 0x7F;
  // Exponent zero stands for zero whatever the mantissa holds, so there are no denormals and the
  // sign is dropped.
  if (exponent == 0) return 0.0f;
  const float magnitude = std::ldexp(1.0f + static_cast<float>(word & 0xFFFF) / 65536.0f, int(exponent) - 63);
  return (word >> 23 & 1) ? -magnitude : magnitude;
}

// A texel as a unit delivers it for a base format: luminance in all colour channels, intensity in all four.
Vector Texel(GLenum format, const Vector& c) {
  switch (format) {
    case GL_ALPHA: return {0, 0, 0, c[3]};
    case GL_RGB: return {c[0], c[1], c[2], 1};
    case GL_LUMINANCE: return {c[0], c[0], c[0], 1};
    case GL_LUMINANCE_ALPHA: return {c[0], c[0], c[0], c[3]};
    case GL_INTENSITY: return {c[0], c[0], c[0], c[0]};
    default: return c;
  }
}

// One fragment's worth of input, given unchanged to both the shader and the software environment.
// Texels and environment colours are indexed by unit number but coordinates by position among the
// textured units: with units 1 and 3 textured, unit 3 reads coordinates[1].
struct Inputs {
  Vector primary{0.3f, 0.55f, 0.8f, 0.6f};
  Vector secondary{0.1f, 0.2f, 0.05f, 0.0f};
  std::array<Vector, 8> texels{};  // by unit, as delivered
  std::array<Vector, 8> envColors{};
  std::array<Vector, 8> coordinates{};  // by textured unit, in unit order
};

// Gives inputs that differ from unit to unit and from channel to channel, so that a mix-up shows
// in the result. The tests pass seeds 0 to 2, for which f is at most 0.14 and the colours stay
// between 0 and 1; a much larger seed would push some outside.
Inputs SomeInputs(uint32_t seed) {
  Inputs in;
  const float f = 0.07f * static_cast<float>(seed);
  in.primary = {0.3f + f, 0.55f, 0.8f - f, 0.6f + f / 2};
  for (uint32_t u = 0; u < 8; ++u) {
    const float g = 0.05f * static_cast<float>(u);
    in.texels[u] = {0.7f - g, 0.25f + f, 0.45f + g, 0.35f + f};
    in.envColors[u] = {0.2f + g, 0.9f - f, 0.5f, 0.4f + g};
    // The first component equals the index, which lets a test tell from a recorded coordinate
    // which register a fetch read. With q at 1 a projective division changes nothing.
    in.coordinates[u] = {float(u), float(u) + 1, 0, 1};
  }
  return in;
}

// What one run leaves behind. The record is a pointer to the cache's current shader and not a
// copy, so the context has to outlive the outcome, and a later build on that context may change
// what it shows.
struct Outcome {
  const PixelShaderRecord* record = nullptr;
  Vector color{};
  std::vector<Vector> sampledAt;  // coordinates handed to each fetch, in order
  std::vector<uint32_t> sampledUnits;
  PixelAlu alu;
};

// Builds the shader for `ctx` and runs it on one fragment; answers what the first colour buffer drawn receives.
Outcome BuildAndRun(G3TexEnvContext& ctx, const Inputs& in) {
  G3BuildTexEnvPixelShader(ctx);
  Outcome run;
  // The build must have left a current shader, as the pointer is followed unchecked. Tests that
  // expect none call the builder directly.
  const PixelShaderRecord& record = *ctx.cache.currentPixelShader;
  run.record = &record;
  PixelAlu& alu = run.alu;
  alu.registers[kG3TexEnvPrimary] = in.primary;
  alu.registers[kG3TexEnvSecondary] = in.secondary;
  // The coordinate registers are consecutive and filled in the order of the textured units, not by
  // unit number.
  for (uint32_t k = 0; k < kG3TexEnvUnits; ++k) alu.registers[kG3TexEnvFirstCoordinate + k] = in.coordinates[k];
  for (uint32_t c = 0; c < kPixelConstants; ++c) {
    alu.registers[kPixelConstantBit + c] = {Fp24ToFloat(record.constRed[c]), Fp24ToFloat(record.constGreen[c]),
                                            Fp24ToFloat(record.constBlue[c]), Fp24ToFloat(record.constAlpha[c])};
  }
  // The first constants belong to the units' environment colours and come from the inputs at full
  // float precision. This has to follow the loop above, which would otherwise replace them with
  // the record's words. Later constants, such as the ambient values and the bump matrix, keep what
  // the builder stored.
  for (uint32_t u = 0; u < kG3TexEnvUnits; ++u) alu.registers[kPixelConstantBit + u] = in.envColors[u];

  const PixelAlu::Shader shader{record.config,
                                record.nodeAddress,
                                record.texInst,
                                {record.rgbAddr, record.alphaAddr, record.rgbInst, record.alphaInst}};
  // Stands in for the texture units: it notes where each fetch sampled and answers the unit's
  // fixed texel whatever the coordinates are. Wrong coordinates therefore don't show in the
  // colour, and a test that cares about them must look at sampledAt.
  alu.RunShader(shader, [&](uint32_t unit, uint32_t op, const Vector& coordinates) {
    EXPECT_EQ(op, 3u);
    run.sampledAt.push_back(coordinates);
    run.sampledUnits.push_back(unit);
    return in.texels[unit];
  });
  // Picks the lowest buffer in the mask: 0b1010 gives buffer 1. Setting bit 3 keeps the index at 3
  // or below even for an empty mask, so the array access stays in range.
  const uint32_t buffer = std::countr_zero(ctx.drawBufferMask | 1u << 3);
  for (uint32_t c = 0; c < 4; ++c) {
    // A channel that was not written is reported here without ending the test; the NAN below lets
    // the run go on without reading an empty optional.
    EXPECT_TRUE(alu.colorOutputs[buffer][c].has_value()) << "channel " << c << " is never written";
    run.color[c] = ClampToUnit(alu.colorOutputs[buffer][c].value_or(NAN));
  }
  return run;
}

// The software environment applied unit after unit to the primary colour.
Vector Software(const G3TexEnvContext& ctx, const Inputs& in) {
  // Carries the running result: each stage reads it as the previous colour and overwrites it in
  // place. With no textured unit the primary colour comes back unchanged, which the untextured
  // colour sum test relies on.
  Color fragment = in.primary;
  const Color scale{1, 1, 1, 1};
  for (uint32_t u = 0; u < kG3TexEnvUnits; ++u) {
    const G3TexEnvUnit& unit = ctx.units[u];
    if (!unit.textured) continue;
    // Works on a copy, so that putting in the test's environment colour leaves the context as the
    // shader builder saw it.
    TextureEnvRecord env = unit.env;
    env.envColor = in.envColors[u];
    TextureSampler sampler;
    sampler.env = &env;
    sampler.colorScale = &scale;
    const TextureSampler::EnvProc proc = TexChooseEnvProc(env.mode, unit.baseFormat);
    EXPECT_NE(proc, nullptr);
    // The expectation above only records a failure, so the null pointer still has to be skipped
    // before the call.
    if (!proc) continue;
    const Color texel = in.texels[u];
    // The primary colour is passed separately from the running result, because a combiner on a
    // later unit may ask for GL_PRIMARY_COLOR after the fragment has already changed.
    proc(sampler, std::span<Color>(&fragment, 1), &texel, &in.primary);
  }
  return fragment;
}

// The usual starting point: unit 0 textured and the rest as the context is constructed. The key
// and the unit state are set separately and must agree, since the cache looks shaders up by key
// while the builder's result depends on the state. A test that moves or adds units has to encode
// key[0] again.
G3TexEnvContext OneUnit(GLenum mode, GLenum format) {
  G3TexEnvContext ctx;
  ctx.key[0] = tex_env_key::EnabledUnits::Encode(1);
  // Folds mode and format into one word so that different states get different keys: GL_MODULATE
  // with GL_RGBA is 0x2100 ^ 0x1908 = 0x3808.
  ctx.key[1] = mode ^ format;
  ctx.units[0].textured = true;
  ctx.units[0].baseFormat = format;
  ctx.units[0].env.mode = mode;
  // Three bits per unit, here the field of unit 0. The same value for unit 3 would be 4 << 9.
  ctx.vertexTexCoordOutputs = 4;
  return ctx;
}

void ExpectNear(const Vector& actual, const Vector& expected, const std::string& what) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], kTolerance) << what << ", channel " << c;
}

const GLenum kFormats[] = {GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY};

// Covers the modes against the formats with three sets of inputs each. The texel is converted to
// its base format before either side sees it, as neither is asked to expand it.
TEST(PixelTexEnv, ClassicModesMatchTheSoftwareEnvironment) {
  for (GLenum mode : {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD}) {
    for (GLenum format : kFormats) {
      if (mode == GL_DECAL && format != GL_RGB && format != GL_RGBA) continue;  // undefined in GL
      for (uint32_t seed = 0; seed < 3; ++seed) {
        G3TexEnvContext ctx = OneUnit(mode, format);
        Inputs in = SomeInputs(seed);
        in.texels[0] = Texel(format, in.texels[0]);
        const Outcome run = BuildAndRun(ctx, in);
        ExpectNear(run.color, Software(ctx, in), "mode " + std::to_string(mode) + " format " + std::to_string(format));
      }
    }
  }
}

TEST(PixelTexEnv, OneModulatedUnitIsOneFetchAndOneOutputInstruction) {
  G3TexEnvContext ctx = OneUnit(GL_MODULATE, GL_RGBA);
  const Outcome run = BuildAndRun(ctx, SomeInputs(1));
  const PixelShaderRecord& r = *run.record;
  EXPECT_EQ(r.texCount[0], 1u);
  EXPECT_EQ(r.texInst[0], 2u | 10u << 6 | 3u << 15);  // coordinates 2 into 10, unit 0, projective
  EXPECT_EQ(r.aluCount[0], 1u);
  EXPECT_EQ(r.rgbInst[0], 0x50200u);  // texel times previous, unclamped
  EXPECT_EQ(r.alphaInst[0], 0x40509u);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(r.rgbAddr[0]), 7u);
  // The result goes straight to the colour output, so no temporary is written.
  EXPECT_EQ(pixel_rgb_addr::WriteMask::Get(r.rgbAddr[0]), 0u);
  EXPECT_TRUE(pixel_alpha_addr::Output::Get(r.alphaAddr[0]));
  // The highest temporary in use is 10, the one the texel was fetched into.
  EXPECT_EQ(r.pixelSize & 0x1F, 10u);
  EXPECT_EQ(r.rsInstUsed, 1u);
  // One rasteriser instruction: coordinates of interpolator 0 into 2, colour 0 into 0.
  EXPECT_EQ(r.rsInst[0], 1u << 3 | 2u << 6 | 1u << 14);
  EXPECT_EQ(r.texUnits[0], 10u);
  // The constant of unit 0's environment colour is marked although GL_MODULATE doesn't read it.
  EXPECT_EQ(r.constantMask, 1u);
}

// The masks include one with gaps, 0b1010, where two instructions must write buffers 1 and 3 and
// leave 0 and 2 without a value. The software result is computed once, as all the drawn buffers
// must agree with it.
TEST(PixelTexEnv, EveryColourBufferDrawnGetsTheOutput) {
  for (uint32_t mask : {0b1u, 0b11u, 0b1010u, 0b1111u}) {
    G3TexEnvContext ctx = OneUnit(GL_MODULATE, GL_RGBA);
    ctx.drawBufferMask = mask;
    const Inputs in = SomeInputs(2);
    const Outcome run = BuildAndRun(ctx, in);
    const uint32_t buffers = std::popcount(mask);
    EXPECT_EQ(run.record->aluCount[0], buffers) << mask;
    const Vector expected = Software(ctx, in);
    for (uint32_t b = 0; b < 4; ++b) {
      for (uint32_t c = 0; c < 4; ++c) {
        const auto& out = run.alu.colorOutputs[b][c];
        EXPECT_EQ(out.has_value(), (mask >> b & 1) != 0) << "buffer " << b;
        // A missing value was already judged by the line above, so it is skipped here and not
        // dereferenced.
        if (out) {
          EXPECT_NEAR(ClampToUnit(*out), expected[c], kTolerance) << "buffer " << b;
        }
      }
    }
  }
}

TEST(PixelTexEnv, StagesChainThroughTheRunningResultFromTheFirstTexturedUnit) {
  // Units 1 and 3 are textured; unit 1's previous value is the primary colour, unit 3's unit 1's result.
  G3TexEnvContext ctx;
  ctx.key[0] = tex_env_key::EnabledUnits::Encode(0b1010);
  for (uint32_t u : {1u, 3u}) ctx.units[u].textured = true;
  ctx.units[1].env.mode = GL_BLEND;
  ctx.units[1].baseFormat = GL_RGBA;
  ctx.units[3].env.mode = GL_ADD;
  ctx.units[3].baseFormat = GL_LUMINANCE;
  ctx.vertexTexCoordOutputs = 4 << 3 | 4 << 9;
  Inputs in = SomeInputs(0);
  in.texels[3] = Texel(GL_LUMINANCE, {0.1f, 0, 0, 0});
  const Outcome run = BuildAndRun(ctx, in);
  ExpectNear(run.color, Software(ctx, in), "blend then add");
  EXPECT_THAT(run.sampledUnits, ::testing::ElementsAre(1u, 3u));
  ASSERT_EQ(run.sampledAt.size(), 2u);
  EXPECT_EQ(run.sampledAt[1][0], 1.0f);  // the second textured unit reads coordinate register 3
  EXPECT_EQ(run.record->rsInstUsed, 2u);
  // Interpolators keep the unit's number while temporaries are packed: interpolator 3 goes into
  // temporary 3, which is the first coordinate register, 2, plus one. The mask leaves out the
  // colour fields from bit 11 upwards.
  EXPECT_EQ(run.record->rsInst[1] & 0x7FF, 3u | 1u << 3 | 3u << 6);
}

// A sum past 1 reaches the next stage clamped, as the software environment hands it on.
TEST(PixelTexEnv, AnAddedSumIsClampedBeforeTheNextStage) {
  // In red, 0.7 + 0.6 = 1.3 has to become 1 before the second stage halves it to 0.5. Without the
  // clamp the final colour would be 0.65, which lies inside the range, so clamping the output
  // alone could not hide the difference.
  for (GLenum format : {GL_RGB, GL_RGBA, GL_LUMINANCE_ALPHA, GL_INTENSITY}) {
    G3TexEnvContext ctx;
    ctx.key[0] = tex_env_key::EnabledUnits::Encode(0b11);
    ctx.key[1] = format;
    for (uint32_t u : {0u, 1u}) ctx.units[u].textured = true;
    ctx.units[0].env.mode = GL_ADD;
    ctx.units[0].baseFormat = format;
    ctx.units[1].env.mode = GL_MODULATE;
    ctx.units[1].baseFormat = GL_RGBA;
    ctx.vertexTexCoordOutputs = 4 | 4 << 3;
    Inputs in = SomeInputs(0);
    in.primary = {0.7f, 0.8f, 0.9f, 0.75f};
    in.texels[0] = Texel(format, {0.6f, 0.5f, 0.4f, 0.5f});
    in.texels[1] = {0.5f, 0.5f, 0.5f, 0.5f};
    const Outcome run = BuildAndRun(ctx, in);
    ExpectNear(run.color, Software(ctx, in), "add of format " + std::to_string(format) + ", then modulate");
  }
}

// One combiner setup. Source and operand entries left out of the braces are zero, which
// CombineUnit takes as "keep the record's default".
struct CombineCase {
  GLenum rgb, alpha;
  std::array<GLenum, 3> sourceRgb, operandRgb, sourceAlpha, operandAlpha;
  GLenum format;
  float rgbScale, alphaScale;
};

// Other tests pick cases by position: index 1 is the scaled modulate with inverted arguments and
// index 4 is the interpolation. New cases belong at the end, or those indices must be changed too.
const CombineCase kCombineCases[] = {
    {GL_REPLACE, GL_REPLACE, {GL_TEXTURE}, {GL_SRC_COLOR}, {GL_TEXTURE}, {GL_SRC_ALPHA}, GL_RGBA, 1, 1},
    {GL_MODULATE,
     GL_MODULATE,
     {GL_TEXTURE, GL_PREVIOUS},
     {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
     {GL_TEXTURE, GL_CONSTANT},
     {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
     GL_RGBA,
     2,
     1},
    {GL_ADD,
     GL_ADD,
     {GL_CONSTANT, GL_TEXTURE},
     {GL_SRC_ALPHA, GL_SRC_COLOR},
     {GL_PRIMARY_COLOR, GL_TEXTURE},
     {GL_SRC_ALPHA, GL_SRC_ALPHA},
     GL_LUMINANCE,
     1,
     1},
    {GL_ADD_SIGNED,
     GL_ADD_SIGNED,
     {GL_TEXTURE, GL_PREVIOUS},
     {GL_SRC_COLOR, GL_SRC_COLOR},
     {GL_TEXTURE, GL_PREVIOUS},
     {GL_SRC_ALPHA, GL_SRC_ALPHA},
     GL_RGBA,
     2,
     4},
    {GL_INTERPOLATE,
     GL_INTERPOLATE,
     {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT},
     {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA},
     {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT},
     {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA},
     GL_RGBA,
     1,
     1},
    {GL_SUBTRACT,
     GL_SUBTRACT,
     {GL_PREVIOUS, GL_TEXTURE},
     {GL_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA},
     {GL_PREVIOUS, GL_TEXTURE},
     {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
     GL_ALPHA,
     1,
     1},
    {GL_MODULATE,
     GL_REPLACE,
     {GL_TEXTURE, GL_TEXTURE},
     {GL_SRC_ALPHA, GL_SRC_COLOR},
     {GL_TEXTURE},
     {GL_SRC_ALPHA},
     GL_INTENSITY,
     1,
     1},
    {GL_REPLACE,
     GL_MODULATE,
     {GL_TEXTURE},
     {GL_ONE_MINUS_SRC_ALPHA},
     {GL_TEXTURE, GL_PREVIOUS},
     {GL_SRC_ALPHA, GL_SRC_ALPHA},
     GL_RGB,
     1,
     2},
    {GL_DOT3_RGB,
     GL_REPLACE,
     {GL_TEXTURE, GL_PRIMARY_COLOR},
     {GL_SRC_COLOR, GL_SRC_COLOR},
     {GL_PREVIOUS},
     {GL_SRC_ALPHA},
     GL_RGBA,
     1,
     1},
    {GL_DOT3_RGBA,
     GL_REPLACE,
     {GL_TEXTURE, GL_CONSTANT},
     {GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR},
     {GL_PREVIOUS},
     {GL_SRC_ALPHA},
     GL_RGBA,
     1,
     1},
    {GL_DOT3_RGB_EXT,
     GL_ADD,
     {GL_TEXTURE, GL_TEXTURE},
     {GL_SRC_ALPHA, GL_SRC_COLOR},
     {GL_TEXTURE, GL_PREVIOUS},
     {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
     GL_LUMINANCE_ALPHA,
     1,
     1},
};

G3TexEnvContext CombineUnit(const CombineCase& c) {
  G3TexEnvContext ctx = OneUnit(GL_COMBINE, c.format);
  TextureEnvRecord& env = ctx.units[0].env;
  env.combineRgb = c.rgb;
  env.combineAlpha = c.alpha;
  for (int k = 0; k < 3; ++k) {
    // Zero marks an entry the case did not fill in; copying it would replace a default with a
    // value that names no source or operand.
    if (c.sourceRgb[k] != 0) env.sourceRgb[k] = c.sourceRgb[k];
    if (c.operandRgb[k] != 0) env.operandRgb[k] = c.operandRgb[k];
    if (c.sourceAlpha[k] != 0) env.sourceAlpha[k] = c.sourceAlpha[k];
    if (c.operandAlpha[k] != 0) env.operandAlpha[k] = c.operandAlpha[k];
  }
  env.rgbScale = c.rgbScale;
  env.alphaScale = c.alphaScale;
  return ctx;
}

TEST(PixelTexEnv, CombinerMatchesTheSoftwareEnvironment) {
  for (size_t i = 0; i < std::size(kCombineCases); ++i) {
    for (uint32_t seed = 0; seed < 3; ++seed) {
      G3TexEnvContext ctx = CombineUnit(kCombineCases[i]);
      Inputs in = SomeInputs(seed);
      in.texels[0] = Texel(kCombineCases[i].format, in.texels[0]);
      const Outcome run = BuildAndRun(ctx, in);
      ExpectNear(run.color, Software(ctx, in), "combiner case " + std::to_string(i));
      // The temporary count is the same for all the combiner cases, from a plain replace to an
      // interpolation, so it does not follow what a particular case uses.
      EXPECT_EQ(run.record->pixelSize & 0x1F, 21u);
    }
  }
}

// Case 1 is used because its colour function reads GL_PREVIOUS. With seed 1, red is 0.7 * (1 -
// 0.37) * 2 = 0.882, where 0.37 is the primary colour's red.
TEST(PixelTexEnv, CombinerOnALaterUnitAloneTakesThePrimaryColourAsPrevious) {
  G3TexEnvContext ctx = CombineUnit(kCombineCases[1]);
  // After the swap unit 0 holds the untouched default state. The key, the texel and the
  // environment colour don't move with it and are set for unit 2 below, while the coordinates stay
  // at index 0, as unit 2 is the first textured one.
  std::swap(ctx.units[0], ctx.units[2]);
  ctx.key[0] = tex_env_key::EnabledUnits::Encode(0b100);
  Inputs in = SomeInputs(1);
  in.texels[2] = in.texels[0];
  in.envColors[2] = in.envColors[0];
  const Outcome run = BuildAndRun(ctx, in);
  ExpectNear(run.color, Software(ctx, in), "unit 2");
}

// Under a vertex program the stages fetch from the textured units, so those are the sets routed, in the same order;
// a set's r and q that the program leaves unwritten become 0 and 1.
TEST(PixelTexEnv, UnderAVertexProgramTheTexturedUnitsAreRoutedWithWhatItWrites) {
  using tex_env_coord_flags::WritesQ;
  using tex_env_coord_flags::WritesR;
  struct Case {
    uint32_t unit0Writes;
    // Three bits per component: 0 to 3 pick one of the set's own components, 4 supplies the
    // constant 0 and 5 the constant 1. A program that writes just s and t therefore gets 4 for r
    // and 5 for q.
    uint32_t selectors;  // of interpolator 0: s, t, r, q
  };
  constexpr Case kCases[] = {
      {0x3, 0u | 1u << 3 | 4u << 6 | 5u << 9},
      {0x3 | WritesR::Encode(true), 0u | 1u << 3 | 2u << 6 | 5u << 9},
      {0x3 | WritesQ::Encode(true), 0u | 1u << 3 | 4u << 6 | 3u << 9},
      {0xF, 0u | 1u << 3 | 2u << 6 | 3u << 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.unit0Writes);
    G3TexEnvContext ctx = OneUnit(GL_MODULATE, GL_RGBA);
    ctx.vertexProgramEnabled = true;
    ctx.units[0].programCoordFlags = c.unit0Writes;
    ctx.units[4].programCoordFlags = 0xF;  // written, but no texture samples it
    // Only the routing words matter here, so the shader is built but not run.
    G3BuildTexEnvPixelShader(ctx);
    const PixelShaderRecord& r = *ctx.cache.currentPixelShader;
    EXPECT_EQ(r.rsInst[0] & 0x7FF, 0u | 1u << 3 | 2u << 6);  // interpolator 0 into the stage's temporary 2
    EXPECT_EQ(r.rsInterp[0] >> 13 & 0xFFF, c.selectors);
    EXPECT_EQ(r.rsInstUsed, 1u);
  }
}

// Piles up what makes a shader long: eight interpolating units with inverted arguments, a depth
// comparison in each, a colour sum and four output buffers. It checks the size, not the colours.
TEST(PixelTexEnv, EightComparedCombinerUnitsStayWithinTheInstructionSlots) {
  G3TexEnvContext ctx;
  ctx.key[0] = tex_env_key::EnabledUnits::Encode(0xFF);
  ctx.drawBufferMask = 0xF;
  ctx.colorSum = true;
  for (G3TexEnvUnit& unit : ctx.units) {
    // Replaces the whole unit, including its textured flag and format, so the overrides below have
    // to come after it.
    unit = CombineUnit(kCombineCases[4]).units[0];  // interpolation: every argument prepared
    unit.env.operandRgb = {GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    unit.env.operandAlpha = {GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    unit.baseFormat = GL_DEPTH_COMPONENT;
    unit.depthTextureMode = GL_INTENSITY;
    unit.compareMode = GL_COMPARE_R_TO_TEXTURE;
  }
  G3BuildTexEnvPixelShader(ctx);
  const PixelShaderRecord& r = *ctx.cache.currentPixelShader;
  EXPECT_LE(r.aluCount[0], kPixelAluSlots);
  EXPECT_EQ(r.aluTotal, r.aluCount[0]);
  // A shader that had dropped its stages would also fit the slots; this makes sure that some
  // fetches remain.
  EXPECT_GT(r.texCount[0], 0u);
}

// The expected values come from the formulas written here and not from the software environment.
// The second argument is the one added or subtracted and the third is the factor. For red with
// seed 1, the first function gives 0.7 * 0.2 + 0.63 = 0.77, the signed one 0.27, and the
// subtraction is negative and clamps to 0.
TEST(PixelTexEnv, CombinerExtensionsComputeTheirFormulas) {
  struct Case {
    GLenum function;
    float (*formula)(float a0, float a1, float a2);
  };
  const Case cases[] = {
      {GL_MODULATE_ADD_ZRV, [](float a0, float a1, float a2) { return a0 * a2 + a1; }},
      {GL_MODULATE_SIGNED_ADD_ZRV, [](float a0, float a1, float a2) { return a0 * a2 + a1 - 0.5f; }},
      {GL_MODULATE_SUBTRACT_ZRV, [](float a0, float a1, float a2) { return a0 * a2 - a1; }},
  };
  for (const Case& c : cases) {
    G3TexEnvContext ctx = OneUnit(GL_COMBINE, GL_RGBA);
    TextureEnvRecord& env = ctx.units[0].env;
    env.combineRgb = env.combineAlpha = c.function;
    env.sourceRgb = env.sourceAlpha = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
    env.operandRgb = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR};
    env.operandAlpha = {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    const Inputs in = SomeInputs(1);
    const Outcome run = BuildAndRun(ctx, in);
    const Vector& t = in.texels[0];
    const Vector& p = in.primary;
    const Vector& k = in.envColors[0];
    Vector expected;
    for (int i = 0; i < 3; ++i) expected[i] = ClampToUnit(c.formula(t[i], 1 - p[i], k[i]));
    // Alpha inverts the constant where the colour inverts the previous value, so operands taken
    // from the wrong set would show.
    expected[3] = ClampToUnit(c.formula(t[3], p[3], 1 - k[3]));
    ExpectNear(run.color, expected, "function " + std::to_string(c.function));
  }
}

TEST(PixelTexEnv, PlainCombinerReplaceReadsTheTextureInOneInstruction) {
  G3TexEnvContext ctx = OneUnit(GL_COMBINE, GL_RGBA);
  ctx.units[0].env.combineRgb = GL_REPLACE;
  ctx.units[0].env.sourceRgb[0] = GL_TEXTURE;
  ctx.units[0].env.operandRgb[0] = GL_SRC_COLOR;
  const Inputs in = SomeInputs(0);
  const Outcome run = BuildAndRun(ctx, in);
  const PixelShaderRecord& r = *run.record;
  ASSERT_EQ(r.aluCount[0], 1u);
  // The output instruction reads the fetched texel directly, with no copy into another temporary
  // first.
  EXPECT_EQ(pixel_addr::Src0::Get(r.rgbAddr[0]), kG3TexEnvFirstResult);
  ExpectNear(run.color, Software(ctx, in), "replace");
}

TEST(PixelTexEnv, FastCombinerFormIsOneInstructionWithItsScale) {
  G3TexEnvContext ctx = OneUnit(GL_COMBINE, GL_RGB);
  ctx.combineFastPath = true;
  // Colour and alpha get different scales, so that one used for both would fail the comparison.
  ctx.units[0].env.rgbScale = 2.0f;
  ctx.units[0].env.alphaScale = 4.0f;
  const Inputs in = SomeInputs(2);
  const Outcome run = BuildAndRun(ctx, in);
  EXPECT_EQ(run.record->aluCount[0], 1u);
  ExpectNear(run.color, Software(ctx, in), "fast modulate");
}

// With a texture, and without one, as a lit untextured surface with separate specular colour is drawn.
TEST(PixelTexEnv, ColourSumAddsTheSecondaryColour) {
  // Lighting with separate specular and the plain colour sum are two ways to ask for the same
  // addition; each case turns on exactly one of them.
  for (const auto& [lighting, textured] : {std::pair{false, true}, {true, true}, {false, false}, {true, false}}) {
    G3TexEnvContext ctx = textured ? OneUnit(GL_MODULATE, GL_RGB) : G3TexEnvContext{};
    ctx.vertexColorOutputs = 0x6;
    ctx.key[2] = 1;  // Not the default shader's key, as the colour-sum bit of the product's key makes it.
    ctx.lighting = lighting;
    ctx.colorSum = !lighting;
    ctx.separateSpecular = lighting;
    const Inputs in = SomeInputs(0);
    const Outcome run = BuildAndRun(ctx, in);
    Vector expected = Software(ctx, in);
    // The secondary colour is added after the last stage and to the colour channels alone; alpha
    // stays as the stages left it. Untextured, the result is (0.3 + 0.1, 0.55 + 0.2, 0.8 + 0.05) =
    // (0.4, 0.75, 0.85).
    for (int c = 0; c < 3; ++c) expected[c] = ClampToUnit(expected[c] + in.secondary[c]);
    ExpectNear(run.color, expected,
               std::string(lighting ? "separate specular" : "colour sum") + (textured ? ", textured" : ", untextured"));
    EXPECT_EQ(run.record->rsInstUsed, 2u);
    // A second rasteriser instruction takes colour 1 into register 1. It carries no texture
    // coordinate and is needed even when nothing is textured.
    EXPECT_EQ(run.record->rsInst[1], 1u << 11 | 1u << 14 | 1u << 17);
  }
}

// The comparison is r against the stored depth: GL_LEQUAL with r 0.4 passes for depth 0.6 and
// fails for 0.3. A pass gives 1 and a failure the unit's ambient value.
TEST(PixelTexEnv, DepthComparisonPassesOrTakesTheAmbientValue) {
  struct Case {
    GLenum func;
    float depth, r, ambient;
    float expected;
  };
  const Case cases[] = {
      {GL_LEQUAL, 0.6f, 0.4f, 0.0f, 1.0f}, {GL_LEQUAL, 0.3f, 0.4f, 0.0f, 0.0f}, {GL_LEQUAL, 0.3f, 0.4f, 0.25f, 0.25f},
      {GL_GEQUAL, 0.3f, 0.4f, 0.0f, 1.0f}, {GL_GEQUAL, 0.6f, 0.4f, 0.5f, 0.5f}, {GL_GEQUAL, 0.6f, 0.4f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    for (const uint32_t unit : {0u, 5u}) {
      G3TexEnvContext ctx;
      ctx.key[0] = tex_env_key::EnabledUnits::Encode(1u << unit);
      G3TexEnvUnit& u = ctx.units[unit];
      u.textured = true;
      u.baseFormat = GL_DEPTH_COMPONENT;
      u.depthTextureMode = GL_LUMINANCE;
      u.compareMode = GL_COMPARE_R_TO_TEXTURE;
      u.compareFunc = c.func;
      u.ambient = c.ambient;
      u.env.mode = GL_REPLACE;
      Inputs in = SomeInputs(0);
      in.texels[unit] = {c.depth, c.depth, c.depth, c.depth};
      // Stored as r times q: 0.8 over 2 is 0.4. Comparing the undivided 0.8 would make the first
      // case fail, since 0.8 is greater than 0.6.
      in.coordinates[0] = {0.5f, 0.5f, 2 * c.r, 2.0f};  // r compared after the division by q
      const Outcome run = BuildAndRun(ctx, in);
      const std::string what = "func " + std::to_string(c.func) + " unit " + std::to_string(unit);
      // The depth arrives as luminance, and GL_REPLACE with a luminance texel leaves alpha at the
      // primary colour's value.
      ExpectNear(run.color, {c.expected, c.expected, c.expected, in.primary[3]}, what);
      // Bits 16 to 19 of the mask cover the ambient constants. One is claimed just when the
      // ambient value is not zero, as a failed comparison otherwise needs no constant.
      EXPECT_EQ((run.record->constantMask >> 16 & 0xF) != 0, c.ambient != 0.0f) << what;
    }
  }
}

TEST(PixelTexEnv, BumpUnitPerturbsTheTargetsCoordinatesInAFirstNode) {
  G3TexEnvContext ctx;
  ctx.key[0] = tex_env_key::EnabledUnits::Encode(0b11);
  // A reference into the context, so the new matrix set further down reaches the next build.
  G3TexEnvUnit& bump = ctx.units[0];
  bump.textured = true;
  bump.env.mode = GL_COMBINE;
  bump.env.combineRgb = GL_BUMP_ENVMAP_ZRV;
  bump.env.bumpTarget = GL_TEXTURE1;
  bump.bumpMatrix = {0.5f, 0.25f, -0.125f, 2.0f};
  ctx.units[1].textured = true;
  ctx.units[1].env.mode = GL_REPLACE;
  ctx.units[1].baseFormat = GL_RGBA;

  Inputs in = SomeInputs(0);
  in.texels[0] = {0.2f, -0.4f, 0, 0};  // du, dv
  Outcome run = BuildAndRun(ctx, in);
  const PixelShaderRecord& r = *run.record;
  // Unit 1's coordinates depend on the texel of unit 0, so its fetch has to wait for arithmetic
  // done in an earlier node.
  EXPECT_EQ(r.nodeCount, 2u);
  EXPECT_EQ(r.config & 0xF, 1u | 8u);  // two nodes, the first of them samples
  EXPECT_THAT(run.sampledUnits, ::testing::ElementsAre(0u, 1u));
  ASSERT_EQ(run.sampledAt.size(), 2u);
  // Unit 1's coordinates (1, 2) moved by the matrix applied to (du, dv).
  EXPECT_NEAR(run.sampledAt[1][0], 1 + 0.2f * 0.5f - 0.4f * 0.25f, 1e-3f);
  EXPECT_NEAR(run.sampledAt[1][1], 2 + 0.2f * -0.125f - 0.4f * 2.0f, 1e-3f);
  ExpectNear(run.color, in.texels[1], "the target's texel replaces the colour");
  EXPECT_GE(r.pixelSize & 0x1F, 12u);

  // A new matrix on the same key reuses the record and only reloads its constant.
  const PixelShaderRecord* first = run.record;
  // Copied before the second build, because r refers to the very record that build reuses.
  const uint32_t firstWord = r.rgbInst[0];
  bump.bumpMatrix = {1.0f, 0.0f, 0.0f, 1.0f};
  const Outcome again = BuildAndRun(ctx, in);
  EXPECT_EQ(again.record, first);
  EXPECT_EQ(again.record->rgbInst[0], firstWord);
  EXPECT_NEAR(again.sampledAt[1][0], 1 + 0.2f, 1e-3f);
  EXPECT_NEAR(again.sampledAt[1][1], 2 - 0.4f, 1e-3f);
}

// Each compared unit fails to its own ambient value, units that share an ambient constant among them.
TEST(PixelTexEnv, EveryComparedUnitKeepsItsOwnAmbientValue) {
  // Each pair is in ascending order, which lets the loop index below serve as the position in the
  // coordinates.
  for (const std::array<uint32_t, 2> pair : {std::array{0u, 1u}, std::array{2u, 3u}, std::array{3u, 7u}}) {
    G3TexEnvContext ctx;
    ctx.key[0] = tex_env_key::EnabledUnits::Encode(1u << pair[0] | 1u << pair[1]);
    Inputs in = SomeInputs(0);
    const float ambients[] = {0.25f, 0.75f};
    for (uint32_t i = 0; i < 2; ++i) {
      G3TexEnvUnit& u = ctx.units[pair[i]];
      u.textured = true;
      u.baseFormat = GL_DEPTH_COMPONENT;
      u.depthTextureMode = GL_LUMINANCE;
      u.compareMode = GL_COMPARE_R_TO_TEXTURE;
      u.ambient = ambients[i];
      u.env.mode = i == 0 ? GL_REPLACE : GL_MODULATE;
      in.texels[pair[i]] = {0.1f, 0.1f, 0.1f, 0.1f};  // nearer than r: both fail
      in.coordinates[i] = {0.5f, 0.5f, 0.8f, 1.0f};
    }
    const Outcome run = BuildAndRun(ctx, in);
    // The second unit modulates the first one's result, so both values enter the product: 0.25 *
    // 0.75 = 0.1875. If one value served both units the result would be 0.0625 or 0.5625.
    const float failed = ambients[0] * ambients[1];
    ExpectNear(run.color, {failed, failed, failed, in.primary[3]},
               "units " + std::to_string(pair[0]) + " and " + std::to_string(pair[1]));
  }
}

// A bump unit whose target has no texture perturbs nothing: the shader is the other units' alone.
TEST(PixelTexEnv, ABumpUnitWithoutATexturedTargetAddsNoStage) {
  G3TexEnvContext ctx;
  ctx.key[0] = tex_env_key::EnabledUnits::Encode(0b11);
  G3TexEnvUnit& bump = ctx.units[0];
  bump.textured = true;
  bump.env.mode = GL_COMBINE;
  bump.env.combineRgb = GL_BUMP_ENVMAP_ZRV;
  // Points at a unit left untextured. The bump unit is enabled in the key and textured, yet it
  // must not be sampled either.
  bump.env.bumpTarget = GL_TEXTURE2;
  ctx.units[1].textured = true;
  ctx.units[1].env.mode = GL_REPLACE;
  ctx.units[1].baseFormat = GL_RGBA;
  Inputs in = SomeInputs(0);
  const Outcome run = BuildAndRun(ctx, in);
  EXPECT_EQ(run.record->nodeCount, 1u);
  EXPECT_THAT(run.sampledUnits, ::testing::ElementsAre(1u));
  ExpectNear(run.color, in.texels[1], "unit 1 replaces the colour");
}

// With no colour buffer drawn the shader still ends in an instruction, whose output goes to buffer 0.
TEST(PixelTexEnv, WithoutAColourBufferTheShaderKeepsItsLastInstruction) {
  G3TexEnvContext ctx = OneUnit(GL_MODULATE, GL_RGBA);
  ctx.drawBufferMask = 0;
  // Built without running, since the run helper would look for the colour in buffer 3 when the
  // mask is empty.
  G3BuildTexEnvPixelShader(ctx);
  const PixelShaderRecord& r = *ctx.cache.currentPixelShader;
  EXPECT_EQ(r.aluCount[0], 1u);
  EXPECT_EQ(r.aluTotal, 1u);
  EXPECT_EQ(r.rgbInst[0], 0x50200u);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(r.rgbAddr[0]), 7u);
  EXPECT_EQ(pixel_rgb_addr::OutputTarget::Get(r.rgbAddr[0]), 0u);
  EXPECT_TRUE(pixel_alpha_addr::Output::Get(r.alphaAddr[0]));
}

TEST(PixelTexEnv, CacheFindsEachKeyAndEmptiesItselfPastItsLimit) {
  G3TexEnvContext ctx = OneUnit(GL_MODULATE, GL_RGBA);
  // A miss returns false but also makes a record for the key and selects it, which is why the same
  // call succeeds two lines down.
  EXPECT_FALSE(G3FindTexEnvPixelShader(ctx));
  const uint32_t firstIndex = ctx.cache.current;
  EXPECT_TRUE(G3FindTexEnvPixelShader(ctx));
  EXPECT_EQ(ctx.cache.current, firstIndex);

  // Keys that land in one bucket chain there; words past the units described are not compared.
  ctx.coreUnitCount = 2;
  for (uint32_t i = 1; i < 6; ++i) {
    ctx.key[1] = (GL_MODULATE ^ GL_RGBA) + 127 * i;
    EXPECT_FALSE(G3FindTexEnvPixelShader(ctx));
  }
  // Going back to the first key must still find its record behind the five added since, and the
  // changed ninth word must not matter with two units described.
  ctx.key[1] = GL_MODULATE ^ GL_RGBA;
  ctx.key[9] = 77;
  EXPECT_TRUE(G3FindTexEnvPixelShader(ctx));
  EXPECT_EQ(ctx.cache.current, firstIndex);
  ctx.key[0] ^= 1;
  EXPECT_FALSE(G3FindTexEnvPixelShader(ctx));

  // Fill the pool to its limit; the next new key starts it again from the default record.
  uint32_t n = 0;
  while (ctx.cache.pixelShaderCount < kG3TexEnvPoolLimit) {
    ctx.key[3] = 1000 + n++;
    EXPECT_FALSE(G3FindTexEnvPixelShader(ctx));
  }
  // The loop's last key was 1000 + n - 1, so this one has not been seen and has to ask for a
  // record the full pool cannot give.
  ctx.key[3] = 1000 + n;
  EXPECT_FALSE(G3FindTexEnvPixelShader(ctx));
  // Record 0 is the default shader and record 1 the new key's.
  EXPECT_EQ(ctx.cache.pixelShaderCount, 2u);
  EXPECT_EQ(ctx.cache.current, 1u);
  EXPECT_EQ(ctx.cache.pool[0].aluCount[0], 4u);  // the default shader
  EXPECT_TRUE(G3FindTexEnvPixelShader(ctx));
  // The first key of the filling loop must miss now: the lookup chains have to be emptied together
  // with the pool, or they would lead to records that no longer belong to their keys.
  ctx.key[3] = 1000;
  EXPECT_FALSE(G3FindTexEnvPixelShader(ctx));
}

TEST(PixelTexEnv, ForcedKeyUsesTheInternalRecord) {
  G3TexEnvContext ctx = OneUnit(GL_MODULATE, GL_RGBA);
  PixelShaderRecord internal;
  // The record is a local of the test, so the cache may point at it but must not free it. The pool
  // stays empty because a forced key never needs it.
  ctx.cache.forced = &internal;
  ctx.key[0] |= tex_env_key::Forced::Encode(true);
  G3BuildTexEnvPixelShader(ctx);
  EXPECT_EQ(ctx.cache.currentPixelShader, &internal);
  EXPECT_TRUE(ctx.cache.pool.empty());
}

TEST(PixelTexEnv, WithoutTexturesTheDefaultShaderPassesThePrimaryColour) {
  G3TexEnvContext ctx;
  // Buffers 0 and 2 are drawn, and the run helper compares the lowest of them, buffer 0.
  ctx.drawBufferMask = 0b101;
  const Inputs in = SomeInputs(0);
  const Outcome run = BuildAndRun(ctx, in);
  ExpectNear(run.color, in.primary, "default");
}

TEST(PixelTexEnv, TwoInstructionFormOutputsTheSumOfTheColourComponents) {
  G3TexEnvContext ctx = OneUnit(GL_MODULATE, GL_RGBA);
  ctx.key[0] |= tex_env_key::TwoInstructionOutput::Encode(true);
  const Inputs in = SomeInputs(0);
  const Outcome run = BuildAndRun(ctx, in);
  EXPECT_EQ(run.record->aluTotal, 2u);
  const Vector modulated = Software(ctx, in);
  Vector expected = modulated;
  // Alpha is replaced by the sum of the modulated colours: 0.21 + 0.1375 + 0.36 = 0.7075.
  expected[3] = ClampToUnit(modulated[0] + modulated[1] + modulated[2]);
  ExpectNear(run.color, expected, "two instructions");
}

class PixelTexEnvMemory : public CoreFixture {};

TEST_F(PixelTexEnvMemory, WithoutMemoryForThePoolThereIsNoShaderAndTheNextTryHasOne) {
  G3TexEnvContext ctx = OneUnit(GL_MODULATE, GL_RGBA);
  FailNextAllocation();
  // Called directly, because the run helper would follow the null pointer this is expected to
  // leave.
  G3BuildTexEnvPixelShader(ctx);
  EXPECT_EQ(ctx.cache.currentPixelShader, nullptr);
  EXPECT_TRUE(ctx.cache.pool.empty());

  // Nothing is reset in between: a failed allocation must leave the context fit for another try.
  // The pool then holds two records, the default shader and this key's.
  G3BuildTexEnvPixelShader(ctx);
  ASSERT_NE(ctx.cache.currentPixelShader, nullptr);
  EXPECT_EQ(ctx.cache.pool.size(), 2u);
}

}  // namespace
}  // namespace zrv::test
