// The pixel-shader optimiser: shaders that the compilers generate and shaders made by hand, each run on the shader
// evaluator before and after optimisation, on fragments whose inputs the rasteriser words deliver.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "opengl/base/limits.h"
#include "opengl/base/unit_counts.h"
#include "opengl/layers/g3/programs/fragment_compiler.h"
#include "opengl/layers/g3/programs/pixel_optimizer.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/program_state.h"
#include "tests/support/core_fixture.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/pixel_alu.h"

namespace zrv::test {
namespace {

using namespace gl;
using Vector = PixelAlu::Vector;

// What one fragment leaves behind. An empty optional means that the shader did not write that
// channel, which differs from writing 0, and `alive` is false when a fetch or kill discarded the
// fragment.
struct Result {
  bool alive = true;
  std::array<std::array<std::optional<float>, 4>, 4> color{};
  std::optional<float> depth;
};

// Inputs by interpolator, constants and texels that depend on everything they are given.
Result Run(const PixelShaderRecord& r, uint32_t variant) {
  PixelAlu alu;
  // Each constant gets its own four values, so reading the wrong one changes the result: constant
  // 0 is (0.25, 0.8, -0.4, 0.6) and constant 1 is (0.28, 0.77, -0.34, 0.615). The negative
  // components give absolute-value modifiers something to act on.
  for (uint32_t k = 0; k < kPixelConstants; ++k) {
    const float f = 0.03f * static_cast<float>(k);
    alu.registers[kPixelConstantBit + k] = {0.25f + f, 0.8f - f, -0.4f + 2 * f, 0.6f + f / 2};
  }
  const float v = 0.11f * static_cast<float>(variant);
  // The field holds the number of words minus one, hence `<=`. The words are applied in order, so
  // of two that name the same register the later one wins.
  for (uint32_t i = 0; i <= RsInstCountMinus1::Get(r.rsInstCount); ++i) {
    const uint32_t word = r.rsInst[i];
    const float c = static_cast<float>(rs_inst::ColorInterpolator::Get(word));
    const float t = static_cast<float>(rs_inst::TexInterpolator::Get(word));
    if (rs_inst::ColorWrite::Get(word)) {
      // The values depend on the interpolator number and not on the destination register. The
      // optimiser may therefore move an input to another register, but delivering another
      // interpolator shows.
      alu.registers[rs_inst::ColorDest::Get(word)] = {0.2f + 0.1f * c + v, 0.45f - v, 0.6f + 0.05f * c, 0.8f - v};
    }
    if (rs_inst::TexWrite::Get(word)) {
      // z is -0.2, -0.09 and 0.02 for variants 0, 1 and 2. A KIL on coordinate set 0 thus discards
      // the first two fragments and lets the third through, so both outcomes are compared.
      alu.registers[rs_inst::TexDest::Get(word)] = {0.3f + 0.1f * t - v, 0.7f - 0.05f * t, v - 0.2f, 1.5f + t};
    }
  }
  const PixelAlu::Shader shader{r.config, r.nodeAddress, r.texInst, {r.rgbAddr, r.alphaAddr, r.rgbInst, r.alphaInst}};
  Result out;
  out.alive = alu.RunShader(shader, [](uint32_t unit, uint32_t op, const Vector& q) {
    // Operation 3 divides by the fourth coordinate and operation 4 adds it to the alpha of the
    // texel. The unit enters the first and last channels, so a fetch that changes its unit or
    // operation gives another texel.
    const float w = op == 3 ? q[3] : 1.0f;
    return Vector{0.5f + 0.4f * std::sin(3 * q[0] / w + unit), 0.5f + 0.4f * std::cos(2 * q[1] / w), q[0] * q[1] + q[2],
                  0.25f + 0.1f * unit + (op == 4 ? q[3] : 0.0f)};
  });
  out.color = alu.colorOutputs;
  out.depth = alu.depthOutput;
  return out;
}

// A product with zero that the optimiser leaves out may have been infinite times zero before.
bool Same(std::optional<float> a, std::optional<float> b) {
  // An output that appears or disappears is a difference, whatever its value.
  if (a.has_value() != b.has_value()) return false;
  // Two empty channels are equal, and a value that was not finite before may become anything. The
  // order of arguments matters: if only `b` is infinite or NaN, the comparison below is false and
  // the test fails.
  if (!a || !std::isfinite(*a)) return true;
  return std::fabs(*a - *b) <= 1e-5f * std::max(1.0f, std::fabs(*a));
}

void ExpectSameResults(const PixelShaderRecord& before, const PixelShaderRecord& after) {
  for (uint32_t variant = 0; variant < 3; ++variant) {
    const Result a = Run(before, variant), b = Run(after, variant);
    EXPECT_EQ(a.alive, b.alive) << "variant " << variant;
    // The outputs of a discarded fragment reach nothing, so the optimiser may change them. Only
    // the discarding itself has to agree.
    if (!a.alive) continue;
    for (uint32_t t = 0; t < 4; ++t) {
      for (uint32_t c = 0; c < 4; ++c) {
        EXPECT_TRUE(Same(a.color[t][c], b.color[t][c]))
            << "output " << t << " channel " << c << ": " << a.color[t][c].value_or(-99) << " became "
            << b.color[t][c].value_or(-99);
      }
    }
    EXPECT_TRUE(Same(a.depth, b.depth)) << "depth";
  }
}

// Only the words that describe the shader are compared. Counts such as aluTotal and nodeCount are
// left out because G3FinishPixelShader fills them in even when it changes no word.
bool SameWords(const PixelShaderRecord& a, const PixelShaderRecord& b) {
  return a.config == b.config && a.pixelSize == b.pixelSize && a.nodeAddress == b.nodeAddress &&
         a.texInst == b.texInst && a.rgbAddr == b.rgbAddr && a.alphaAddr == b.alphaAddr && a.rgbInst == b.rgbInst &&
         a.alphaInst == b.alphaInst && a.rsInstCount == b.rsInstCount && a.rsInst == b.rsInst;
}

// --- Shaders of the texture-environment generator --------------------------------------------------------------

struct TexEnvCase {
  std::vector<std::pair<GLenum, GLenum>> units;  // mode, base format, for units 0, 1, ...
  // A bit mask, not a number: 0b1011 selects draw buffers 0, 1 and 3.
  uint32_t drawBuffers = 1;
  bool colorSum = false;
  bool twoInstructions = false;  // output alpha is the sum of the colour components
};

G3TexEnvContext TexEnv(const TexEnvCase& c, bool optimize) {
  G3TexEnvContext ctx;
  ctx.shaderOptimizeEnabled = optimize;
  uint32_t enabled = 0;
  // Units are filled without gaps from 0, so two entries give the enabled mask 0b11.
  for (uint32_t u = 0; u < c.units.size(); ++u) {
    enabled |= 1u << u;
    ctx.units[u].textured = true;
    ctx.units[u].env.mode = c.units[u].first;
    ctx.units[u].baseFormat = c.units[u].second;
    // Each unit has three bits in this word and gets the value 4 in them: 4 for unit 0, 4 << 3 =
    // 32 for unit 1.
    ctx.vertexTexCoordOutputs |= 4u << (3 * u);
    ctx.key[1 + u] = c.units[u].first ^ c.units[u].second;
  }
  // Word 0 of the key describes the shader as a whole; the words of the units follow from index 1.
  ctx.key[0] =
      tex_env_key::EnabledUnits::Encode(enabled) | tex_env_key::TwoInstructionOutput::Encode(c.twoInstructions);
  ctx.drawBufferMask = c.drawBuffers;
  ctx.colorSum = c.colorSum;
  return ctx;
}

TEST(PixelOptimizer, TextureEnvironmentShadersComputeWhatTheyDidBefore) {
  const TexEnvCase cases[] = {
      {{{GL_MODULATE, GL_RGBA}}},
      {{{GL_REPLACE, GL_RGB}}},
      {{{GL_DECAL, GL_RGBA}}, 0b11},
      {{{GL_BLEND, GL_LUMINANCE_ALPHA}}, 1, true},
      {{{GL_ADD, GL_INTENSITY}, {GL_MODULATE, GL_ALPHA}}},
      {{{GL_MODULATE, GL_RGB}, {GL_BLEND, GL_RGBA}, {GL_ADD, GL_LUMINANCE}}, 0b1011, true},
      {{{GL_REPLACE, GL_ALPHA}, {GL_DECAL, GL_RGB}}, 0b100},
      {{{GL_MODULATE, GL_RGBA}}, 1, false, true},
  };
  for (const TexEnvCase& c : cases) {
    SCOPED_TRACE(c.units.size());
    // The same case is built in two contexts that differ just in shaderOptimizeEnabled, so the
    // unoptimised shader serves as the reference. Both contexts live until the end of the
    // iteration, as the references taken below need.
    G3TexEnvContext plain = TexEnv(c, false), optimized = TexEnv(c, true);
    G3BuildTexEnvPixelShader(plain);
    G3BuildTexEnvPixelShader(optimized);
    ASSERT_NE(plain.cache.currentPixelShader, nullptr);
    ASSERT_NE(optimized.cache.currentPixelShader, nullptr);
    const PixelShaderRecord& before = *plain.cache.currentPixelShader;
    const PixelShaderRecord& after = *optimized.cache.currentPixelShader;
    ExpectSameResults(before, after);
    EXPECT_LE(after.aluTotal, before.aluTotal);
    // No rasteriser word may be left that delivers something unused. The lines after it expect one
    // fetch for each unit, listed in ascending order.
    EXPECT_EQ(after.rsInstUsed, after.rsInstTotal);
    EXPECT_EQ(after.texTotal, static_cast<uint32_t>(c.units.size()));
    EXPECT_EQ(after.texUnitCount, static_cast<uint32_t>(c.units.size()));
    for (uint32_t u = 0; u < c.units.size(); ++u) EXPECT_EQ(after.texUnits[u], u);
  }
}

// --- Shaders of the fragment-program compiler ------------------------------------------------------------------

class PixelOptimizerPrograms : public GlTest {
 protected:
  PixelOptimizerPrograms() {
    // The values are given by position and must follow the member order of the limits.
    ctx().programs->fragmentLimits = {94, 96, 16, 32, 32, 32, 10, 10, 0, 0, 32, 32, 63, 31, 4, 64, 32, 4};
    // The programs below go up to texture[5] and texcoord[7], and a program that names a unit
    // beyond these counts does not load.
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits = 16;
    ctx().coordUnitCounts->MaxTextureCoordUnits = 8;
  }
  // The unit counts are reached through the context, so they are put back to what a new UnitCounts
  // holds.
  ~PixelOptimizerPrograms() override {
    const UnitCounts first;
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits =
        first.MaxTextureImageUnits;
    ctx().coordUnitCounts->MaxTextureCoordUnits = first.MaxTextureCoordUnits;
  }

  // Compiles the program and gives it the rasteriser words that deliver its colours and coordinate sets.
  PixelShaderRecord Compile(const std::string& body) {
    // The header has to be the very first characters of the string, and END closes the program.
    // The length passed on excludes the terminating null.
    const std::string text = "!!ARBfp1.0\n" + body + "\nEND";
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, text.size(), text.data());
    // This is EXPECT and not ASSERT because ASSERT returns without a value, which a function with
    // a result does not allow. The program's error string names the place of a syntax error.
    EXPECT_EQ(glGetError(), GL_NO_ERROR) << reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    PixelShaderRecord record;
    G3FragmentRouting routing;
    FragmentProgramNativeCounts native;
    EXPECT_TRUE(G3TranslateFragmentProgram({}, {}, *ProgBoundFragmentProgram(ctx()).parsed, record, routing, native));
    // Both colours are delivered whether the program reads them or not, and each takes a word, so
    // there are at least two.
    uint32_t words = 2;
    record.rsInst = {};
    for (uint32_t i = 0; i < 2; ++i) {
      record.rsInst[i] =
          rs_inst::ColorInterpolator::Encode(i) | rs_inst::ColorWrite::Encode(true) | rs_inst::ColorDest::Encode(i);
    }
    // Coordinates are merged into the same words from the first one on, because colour and
    // coordinates use separate fields. A program that reads sets 0, 1 and 2 gets three words: two
    // with a colour and a set, and one with a set alone.
    uint32_t next = 0;
    for (uint32_t u = 0; u < kG3CoordinateSets; ++u) {
      // Sets that the program does not take from an interpolator get no word and use up no index.
      if (routing.route[u] != kG3RouteInterpolated) continue;
      record.rsInst[next] |= rs_inst::TexInterpolator::Encode(u) | rs_inst::TexWrite::Encode(true) |
                             rs_inst::TexDest::Encode(kG3FirstCoordinateRegister + u);
      // `next` is raised before the comparison, so it is the number of coordinate words so far.
      // One set leaves `words` at 2, three sets raise it to 3.
      words = std::max(words, ++next);
    }
    record.rsInstCount = RsInstCountMinus1::Encode(words - 1);
    return record;
  }
};

TEST_F(PixelOptimizerPrograms, CompiledProgramsComputeWhatTheyDidBefore) {
  const char* programs[] = {
      "MOV result.color, fragment.color;",
      "TEMP r0; TEX r0, fragment.texcoord[0], texture[0], 2D; MUL result.color, r0, fragment.color.secondary;",
      "TEMP r0, r1; TEX r0, fragment.texcoord[0], texture[0], 2D; TEX r1, r0, texture[1], 2D;"
      "ADD result.color, r0, r1;",
      "TEX result.color, fragment.texcoord[1].yxzw, texture[0], 2D;",
      "PARAM p = {0.5, 0.25, 1, 1}; TEMP r0; TEX r0, -p, texture[2], 2D; MAD result.color, r0, p, fragment.color;",
      "TEMP r0, r1; TEX r0, fragment.texcoord[0], texture[0], 2D; TEX r1, r0.zzzz, texture[1], 2D;"
      "TEX r1.xy, r1.wzyx, texture[3], 2D; SUB result.color, r1, r0;",
      "TEMP r0; MOV r0, fragment.color; TEX_SAT r0.xy, fragment.texcoord[2], texture[0], 2D; MOV result.color, r0;",
      "TXP result.color, fragment.texcoord[3], texture[1], 3D;",
      "TEMP r0; TXB r0, fragment.texcoord[4], texture[5], 2D; MOV result.color.xzw, r0; MOV result.color.y, r0.w;",
      "MOV result.color, fragment.color; TEX result.color, fragment.texcoord[0], texture[0], 2D;",
      "TEMP a, b; MOV a, fragment.texcoord[1]; XPD b.xyz, a.zxyw, fragment.color; SIN b.w, a.x;"
      "MAD result.color, b.yxzw, a.wzxy, -b.xwyz;",
      "TEMP a; LIT a, {0.5, 2, 0, 3}; MUL result.color, a, {0.5, 0.5, 0.01, 1};",
      "TEMP a, b; SCS a.xy, fragment.texcoord[0].x; POW b.x, fragment.texcoord[1].y, fragment.texcoord[2].w;"
      "LRP result.color, fragment.texcoord[3].x, a.xyxy, -b.xxxx;",
      "TEMP a; DST a, fragment.texcoord[0], fragment.texcoord[1]; FLR a.x, fragment.texcoord[7].w;"
      "SGE a.w, a.y, 0.3; CMP result.color, -a, a.wzyx, fragment.color;",
      "DP4 result.depth.z, fragment.texcoord[0], fragment.texcoord[1]; MOV result.color, fragment.color;",
      "MOV result.depth.z, fragment.texcoord[5].w; MOV result.color, fragment.color;",
      "TEX result.depth, fragment.texcoord[0], texture[0], 2D; MOV result.color, fragment.color;",
      "TEMP r0; KIL fragment.texcoord[0]; MOV result.color, fragment.color;",
      "TEMP r0; ADD r0, fragment.texcoord[0], -0.5; KIL r0.xyxy; MOV result.color, fragment.color;",
      "TEMP a; SIN a, fragment.texcoord[0].y; MAD result.color, a, {0.5, 0.25, 2, 1}, 0.5;",
      "TEMP t0, t1, t2; DP3 t0.x, fragment.texcoord[0], fragment.texcoord[1]; MOV t1.w, fragment.texcoord[2].x;"
      "MUL t2.xyz, fragment.color, t0.x; MOV t2.w, t1.w; MOV result.color, t2;",
      "TEMP a, b; MOV a.xyz, fragment.texcoord[2]; RCP b.w, fragment.texcoord[3].x; MOV a.w, b.w;"
      "MOV result.color, a; MOV result.color.w, b.w;",
      "OPTION ARB_fog_linear; TEMP r0; TEX r0, fragment.texcoord[0], texture[0], 2D; MOV result.color, r0;",
  };
  for (const char* body : programs) {
    SCOPED_TRACE(body);
    const PixelShaderRecord before = Compile(body);
    // G3FinishPixelShader works in place, so the reference needs its own copy.
    PixelShaderRecord after = before;
    // ASSERT, since the comparisons would prove nothing about a shader that the optimiser gave up
    // on.
    ASSERT_EQ(G3FinishPixelShader(kG3OptimizeAllPasses, after), kG3OptimizeDone);
    ExpectSameResults(before, after);
    // Equality is allowed, as some of these programs have nothing to save. What may not happen is
    // that the optimised shader needs more slots, nodes or temporaries.
    EXPECT_LE(after.aluTotal, before.aluTotal);
    EXPECT_LE(after.nodeCount, before.nodeCount);
    EXPECT_LE(PixelSizeHighestTemporary::Get(after.pixelSize), PixelSizeHighestTemporary::Get(before.pixelSize));
  }
}

// --- Shaders made by hand --------------------------------------------------------------------------------------

namespace sel = pixel_inst;
constexpr uint32_t kC0 = kPixelConstantBit, kC1 = kPixelConstantBit + 1;

// Both halves keep their three selects in the same fields, so this also packs the alpha selects
// below. Modifier, pre-subtract and operation bits stay 0 and can be combined in with `|`.
constexpr uint32_t Rgb(uint32_t a, uint32_t b, uint32_t c) {
  return sel::ArgASel::Encode(a) | sel::ArgBSel::Encode(b) | sel::ArgCSel::Encode(c);
}
constexpr uint32_t kRgbCopy = Rgb(pixel_rgb_sel::kXyz, pixel_rgb_sel::kOne, pixel_rgb_sel::kZero);
// Operand(1, ...) applies a select to source 1, so this is source 0 times source 1 plus 0. In the
// alpha half the w selects of the sources follow one another, and kW + 1 is the w of source 1.
constexpr uint32_t kRgbMul =
    Rgb(pixel_rgb_sel::kXyz, pixel_rgb_sel::Operand(1, pixel_rgb_sel::kXyz), pixel_rgb_sel::kZero);
constexpr uint32_t kAlphaCopy = Rgb(pixel_alpha_sel::kW, pixel_alpha_sel::kOne, pixel_alpha_sel::kZero);
constexpr uint32_t kAlphaMul = Rgb(pixel_alpha_sel::kW, pixel_alpha_sel::kW + 1, pixel_alpha_sel::kZero);

// Sources that are not given name constant 0. They thus never look like a read of a temporary,
// which could keep an earlier instruction alive.
constexpr uint32_t Sources(uint32_t s0, uint32_t s1 = kC0, uint32_t s2 = kC0) {
  return pixel_addr::Src0::Encode(s0) | pixel_addr::Src1::Encode(s1) | pixel_addr::Src2::Encode(s2);
}
// A colour half writing `mask` of `dest` and, with `output`, colour output 0.
constexpr uint32_t RgbAddr(uint32_t sources, uint32_t dest, uint32_t mask, bool output = false) {
  // With mask 0 the destination number has no effect. The output mask is all three colour channels
  // or none.
  return sources | pixel_addr::Dest::Encode(dest) | pixel_rgb_addr::WriteMask::Encode(mask) |
         pixel_rgb_addr::OutputMask::Encode(output ? 7 : 0);
}
constexpr uint32_t AlphaAddr(uint32_t sources, uint32_t dest, bool write, bool output = false) {
  return sources | pixel_addr::Dest::Encode(dest) | pixel_alpha_addr::Write::Encode(write) |
         pixel_alpha_addr::Output::Encode(output);
}
constexpr uint32_t Sample(uint32_t dest, uint32_t source, uint32_t unit) {
  return pixel_tex_inst::SrcAddr::Encode(source) | pixel_tex_inst::DestAddr::Encode(dest) |
         pixel_tex_inst::Unit::Encode(unit) | pixel_tex_inst::Opcode::Encode(pixel_tex_inst::Op::kSample);
}

// Lays nodes out in execution order; the rasteriser delivers colour 0 into `colorDest` and coordinates 0 into 2.
class ShaderBuilder {
 public:
  // One word delivers both inputs. Shaders that need another arrangement call Rasterizer before
  // Done.
  explicit ShaderBuilder(uint32_t colorDest = 0) {
    r_.rsInst[0] = rs_inst::ColorWrite::Encode(true) | rs_inst::ColorDest::Encode(colorDest) |
                   rs_inst::TexWrite::Encode(true) | rs_inst::TexDest::Encode(2);
  }
  // Rasteriser words in place of the one above.
  ShaderBuilder& Rasterizer(std::initializer_list<uint32_t> words) {
    // Clearing first matters when fewer words are given than were there. The list must not be
    // empty, because the count is stored minus one and would wrap around.
    r_.rsInst = {};
    std::copy(words.begin(), words.end(), r_.rsInst.begin());
    r_.rsInstCount = RsInstCountMinus1::Encode(static_cast<uint32_t>(words.size()) - 1);
    return *this;
  }
  // Remembers where the node begins, so it has to be called before the node's first Tex or Alu.
  // The node ends where the next one begins.
  ShaderBuilder& Node() {
    nodes_[count_++] = {alu_, tex_};
    return *this;
  }
  ShaderBuilder& Tex(uint32_t word) {
    r_.texInst[tex_++] = word;
    return *this;
  }
  // Colour and alpha words of one slot share an index. A half that should do nothing is passed
  // with its write and output bits clear.
  ShaderBuilder& Alu(uint32_t rgbAddr, uint32_t alphaAddr, uint32_t rgbInst, uint32_t alphaInst) {
    r_.rgbAddr[alu_] = rgbAddr;
    r_.alphaAddr[alu_] = alphaAddr;
    r_.rgbInst[alu_] = rgbInst;
    r_.alphaInst[alu_] = alphaInst;
    ++alu_;
    return *this;
  }
  PixelShaderRecord Done() {
    // This extra entry marks the end of the last node, so that each size below is the difference
    // of two neighbours. The array has one element more than there are nodes for this reason.
    nodes_[count_] = {alu_, tex_};
    for (uint32_t n = 0; n < count_; ++n) {
      // Nodes occupy the end of the array: with two of them, the last two entries are used and the
      // ones before stay as they were.
      uint32_t& word = r_.nodeAddress[kPixelNodes - count_ + n];
      const auto [aluStart, texStart] = nodes_[n];
      const auto [aluEnd, texEnd] = nodes_[n + 1];
      word = pixel_node_address::AluStart::Encode(aluStart) |
             pixel_node_address::AluSizeMinus1::Encode(aluEnd - aluStart - 1) |
             pixel_node_address::TexStart::Encode(texStart) |
             pixel_node_address::TexSizeMinus1::Encode(texEnd > texStart ? texEnd - texStart - 1 : 0);
    }
    r_.config = pixel_config::NodesMinus1::Encode(count_ - 1) |
                pixel_config::FirstNodeSamples::Encode(nodes_[1].second > nodes_[0].second);
    // The shader claims all 32 temporaries, which gives the optimiser room to lower the number.
    PixelSizeHighestTemporary::Set(r_.pixelSize, 31);
    return r_;
  }

 private:
  PixelShaderRecord r_;
  std::array<std::pair<uint32_t, uint32_t>, kPixelNodes + 1> nodes_{};
  uint32_t count_ = 0, alu_ = 0, tex_ = 0;
};

// A copy written as A × 1 + 0, and as colour × 0 + A.
constexpr std::pair<uint32_t, uint32_t> kCopies[] = {
    {kRgbCopy, kAlphaCopy},
    {Rgb(pixel_rgb_sel::Operand(1, pixel_rgb_sel::kXyz), pixel_rgb_sel::kZero, pixel_rgb_sel::kXyz),
     Rgb(pixel_alpha_sel::kW + 1, pixel_alpha_sel::kZero, pixel_alpha_sel::kW)},
};

// The temporary = colour × c0, then a copy of it to output 0: the product writes the output itself.
PixelShaderRecord ProductThenCopy(uint32_t colorDest, uint32_t temporary,
                                  std::pair<uint32_t, uint32_t> copy = kCopies[0]) {
  // The colour is source 1 of the copy. The second form of copy multiplies it by 0, so it reads
  // the colour without depending on it, and the optimiser has to see through that.
  const uint32_t copySources = Sources(temporary, colorDest);
  return ShaderBuilder(colorDest)
      .Node()
      .Alu(RgbAddr(Sources(colorDest, kC0), temporary, 7), AlphaAddr(Sources(colorDest, kC0), temporary, true), kRgbMul,
           kAlphaMul)
      .Alu(RgbAddr(copySources, 0, 0, true), AlphaAddr(copySources, 0, false, true), copy.first, copy.second)
      .Done();
}

TEST(PixelOptimizer, ACopyIntoTheOutputGivesTheOutputToTheInstructionThatComputedIt) {
  for (const auto& copy : kCopies) {
    // The second pair uses high registers, which shows that the temporaries are renumbered: both
    // pairs must end with register 0 as the highest.
    for (const auto& [colorDest, temporary] : {std::pair{0u, 3u}, std::pair{20u, 25u}}) {
      SCOPED_TRACE(temporary);
      const PixelShaderRecord before = ProductThenCopy(colorDest, temporary, copy);
      PixelShaderRecord after = before;
      ASSERT_EQ(G3FinishPixelShader(kG3OptimizeAllPasses, after), kG3OptimizeDone);
      ExpectSameResults(before, after);
      // The product now writes the output itself. Nothing reads the temporary any more, so its
      // write mask and alpha write are expected to be clear.
      EXPECT_EQ(after.aluTotal, 1u);
      EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(after.rgbAddr[0]), 7u);
      EXPECT_EQ(pixel_rgb_addr::WriteMask::Get(after.rgbAddr[0]), 0u);
      EXPECT_TRUE(pixel_alpha_addr::Output::Get(after.alphaAddr[0]));
      EXPECT_FALSE(pixel_alpha_addr::Write::Get(after.alphaAddr[0]));
      // The colour arrives in the first temporary, the only one left.
      EXPECT_EQ(rs_inst::ColorDest::Get(after.rsInst[0]), 0u);
      EXPECT_EQ(PixelSizeHighestTemporary::Get(after.pixelSize), 0u);
    }
  }
}

TEST(PixelOptimizer, ReadsOfNegatedAndAbsoluteCopiesTakeTheOriginalWithTheModifier) {
  using pixel_inst::Modifier;
  // The modifier field lies in the same place in both halves, so one value serves the colour and
  // the alpha word.
  const uint32_t negate = sel::ArgAMod::Encode(Modifier::kNegate), absolute = sel::ArgAMod::Encode(Modifier::kAbsolute);
  const uint32_t rgbMad = Rgb(pixel_rgb_sel::kXyz, pixel_rgb_sel::Operand(1, pixel_rgb_sel::kXyz),
                              pixel_rgb_sel::Operand(2, pixel_rgb_sel::kXyz));
  const uint32_t alphaMad = Rgb(pixel_alpha_sel::kW, pixel_alpha_sel::kW + 1, pixel_alpha_sel::kW + 2);
  // t3 = colour × c0; t4 = -t3; t5 = |t4|; output = t4 × t5 + t3.
  const PixelShaderRecord before =
      ShaderBuilder()
          .Node()
          .Alu(RgbAddr(Sources(0, kC0), 3, 7), AlphaAddr(Sources(0, kC0), 3, true), kRgbMul, kAlphaMul)
          .Alu(RgbAddr(Sources(3), 4, 7), AlphaAddr(Sources(3), 4, true), kRgbCopy | negate, kAlphaCopy | negate)
          .Alu(RgbAddr(Sources(4), 5, 7), AlphaAddr(Sources(4), 5, true), kRgbCopy | absolute, kAlphaCopy | absolute)
          .Alu(RgbAddr(Sources(4, 5, 3), 0, 0, true), AlphaAddr(Sources(4, 5, 3), 0, false, true), rgbMad, alphaMad)
          .Done();
  PixelShaderRecord after = before;
  ASSERT_EQ(G3FinishPixelShader(kG3OptimizeAllPasses, after), kG3OptimizeDone);
  ExpectSameResults(before, after);
  // The two copies disappear because their modifiers move into the last instruction: t4 becomes
  // -t3 and |t4| becomes |t3|. With t3 = 0.5 the output is -0.5 × 0.5 + 0.5 = 0.25 either way. The
  // first product stays, since it is read three times.
  EXPECT_EQ(after.aluTotal, 2u);
}

TEST(PixelOptimizer, AColourOnlyAndAnAlphaOnlyNeighbourShareOneSlot) {
  // t4.xyz = colour × c0; t5.w = coordinates.w × c1.w; output = t4.xyz, t5.w.
  const PixelShaderRecord before =
      ShaderBuilder()
          .Node()
          .Alu(RgbAddr(Sources(0, kC0), 4, 7), AlphaAddr(Sources(0), 0, false), kRgbMul, kAlphaMul)
          .Alu(RgbAddr(Sources(2), 0, 0), AlphaAddr(Sources(2, kC1), 5, true), kRgbMul, kAlphaMul)
          .Alu(RgbAddr(Sources(4), 0, 0, true), AlphaAddr(Sources(5), 0, false, true), kRgbCopy, kAlphaCopy)
          .Done();
  // Pairing alone puts the two products into one slot and leaves the copy, 2 slots. Forwarding
  // alone drops the copy but leaves the products apart, also 2. Together they reach 1. The shifted
  // bit turns on neither, so the 3 slots remain and the answer is still kG3OptimizeDone.
  const struct {
    uint32_t passes;
    uint32_t slots;
  } cases[] = {{kG3OptimizeAllPasses, 1}, {kG3PassPairing, 2}, {kG3PassForwarding, 2}, {kG3PassPairing << 8, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passes);
    PixelShaderRecord after = before;
    ASSERT_EQ(G3FinishPixelShader(c.passes, after), kG3OptimizeDone);
    ExpectSameResults(before, after);
    EXPECT_EQ(after.aluTotal, c.slots);
  }
}

TEST(PixelOptimizer, AColourDeliveryAndACoordinateDeliveryShareOneRasteriserWord) {
  // Interpolators 1 and 3 differ from each other and from 0, so a merged word that mixed up or
  // lost one of the numbers would be noticed.
  const uint32_t color = rs_inst::ColorWrite::Encode(true) | rs_inst::ColorDest::Encode(0) |
                         rs_inst::ColorInterpolator::Encode(1) | rs_inst::ColorScaled::Encode(true);
  const uint32_t coordinates =
      rs_inst::TexWrite::Encode(true) | rs_inst::TexDest::Encode(2) | rs_inst::TexInterpolator::Encode(3);
  const PixelShaderRecord before =
      ShaderBuilder()
          .Rasterizer({color, coordinates})
          .Node()
          .Alu(RgbAddr(Sources(0, 2), 0, 0, true), AlphaAddr(Sources(0, 2), 0, false, true), kRgbMul, kAlphaMul)
          .Done();
  PixelShaderRecord after = before;
  ASSERT_EQ(G3FinishPixelShader(kG3OptimizeAllPasses, after), kG3OptimizeDone);
  ExpectSameResults(before, after);
  EXPECT_EQ(after.rsInstTotal, 1u);
  EXPECT_EQ(rs_inst::ColorInterpolator::Get(after.rsInst[0]), 1u);
  EXPECT_EQ(rs_inst::TexInterpolator::Get(after.rsInst[0]), 3u);
  // The scale flags belong to the two halves separately. Merging must keep the colour's and must
  // not spread it to the coordinates.
  EXPECT_TRUE(rs_inst::ColorScaled::Get(after.rsInst[0]));
  EXPECT_FALSE(rs_inst::TexScaled::Get(after.rsInst[0]));
}

TEST(PixelOptimizer, SourcesEndInAscendingOrderWithTheirSelectsFollowing) {
  using namespace pixel_rgb_sel;
  // t5 = colour x c0 and t3 = coordinates x c0 (both halves), then the output from sources (c1, t5, t3) in turn:
  // A = t3.yyy, B = t5.xyz, C = c1.xyz; alpha A = c1.w, B = t3.w, C = t5.z.
  const uint32_t rgbMad = Rgb(Operand(2, kYyy), Operand(1, kXyz), Operand(0, kXyz));
  const uint32_t alphaMad = Rgb(pixel_alpha_sel::kW, pixel_alpha_sel::kW + 1, pixel_alpha_sel::Operand(2, 2));
  // With the pre-subtract (1 - A) on slots 0 and 1 the slots must stay where they are.
  const uint32_t presubMad =
      Rgb(kPresubXyz, Operand(2, kXyz), kZero) | sel::PresubOp::Encode(pixel_inst::Presub::kOneMinus0);
  for (const uint32_t finalRgb : {rgbMad, presubMad}) {
    SCOPED_TRACE(finalRgb);
    // The register numbers are 33, 5 and 3, so the slots start in descending order. The alpha half
    // gets the order 33, 3, 5, and so the two halves need different rearrangements.
    const uint32_t descending = Sources(kC1, 5, 3);
    const PixelShaderRecord before =
        ShaderBuilder()
            .Node()
            .Alu(RgbAddr(Sources(0, kC0), 5, 7), AlphaAddr(Sources(0, kC0), 5, true), kRgbMul, kAlphaMul)
            .Alu(RgbAddr(Sources(2, kC0), 3, 7), AlphaAddr(Sources(2, kC0), 3, true), kRgbMul, kAlphaMul)
            .Alu(RgbAddr(descending, 0, 0, true), AlphaAddr(Sources(kC1, 3, 5), 0, false, true), finalRgb, alphaMad)
            .Done();
    PixelShaderRecord after = before;
    ASSERT_EQ(G3FinishPixelShader(kG3OptimizeAllPasses, after), kG3OptimizeDone);
    ExpectSameResults(before, after);
    // The instruction that writes the output is still the last, but its index depends on how many
    // slots remain, so it is taken from the new count.
    const uint32_t last = after.aluTotal - 1;
    // Slots that nothing reads are written as constant 0, which this shader does not read otherwise.
    const auto ascending = [](uint32_t word) {
      const std::array<uint32_t, 3> s{pixel_addr::Src0::Get(word), pixel_addr::Src1::Get(word),
                                      pixel_addr::Src2::Get(word)};
      for (uint32_t i = 0; i + 1 < 3; ++i) {
        // A pair with constant 0 in it says nothing about the order and is skipped. The register
        // numbers may have changed, so only their order is checked, never the numbers.
        if (s[i] != kC0 && s[i + 1] != kC0 && s[i] > s[i + 1]) return false;
      }
      return true;
    };
    if (finalRgb == rgbMad) {
      EXPECT_TRUE(ascending(after.rgbAddr[last]));
      EXPECT_TRUE(ascending(after.alphaAddr[last]));
    } else {
      // The pre-subtract reads source 0 by its position. Exchanging the slots would compute 1
      // minus another register, so constant 1 has to remain in slot 0.
      EXPECT_EQ(pixel_addr::Src0::Get(after.rgbAddr[last]), kC1);
    }
  }
}

TEST(PixelOptimizer, NodesFollowWhatTheFetchesRead) {
  struct Case {
    const char* what;
    PixelShaderRecord shader;
    uint32_t nodes;
    uint32_t alu;
    bool firstSamples;
  };
  const Case cases[] = {
      // The middle node does nothing that is used; the fetch of the last reads the first node's result.
      {"ALU result fetched",
       ShaderBuilder()
           .Node()
           .Alu(RgbAddr(Sources(2, kC0), 6, 7), AlphaAddr(Sources(2, kC0), 6, true), kRgbMul, kAlphaMul)
           .Node()
           .Tex(Sample(9, 2, 1))
           .Alu(RgbAddr(Sources(9), 10, 7), AlphaAddr(Sources(9), 10, true), kRgbCopy, kAlphaCopy)
           .Node()
           .Tex(Sample(7, 6, 2))
           .Alu(RgbAddr(Sources(7, 0), 0, 0, true), AlphaAddr(Sources(7, 0), 0, false, true), kRgbMul, kAlphaMul)
           .Done(),
       2, 2, false},
      // A fetch of what an earlier fetch returned stays in a later node though the ALU work between is gone.
      {"dependent fetch",
       ShaderBuilder()
           .Node()
           .Tex(Sample(8, 2, 0))
           .Alu(RgbAddr(Sources(0), 11, 7), AlphaAddr(Sources(0), 11, true), kRgbCopy, kAlphaCopy)
           .Node()
           .Tex(Sample(9, 8, 1))
           .Alu(RgbAddr(Sources(9, 0), 0, 0, true), AlphaAddr(Sources(9, 0), 0, false, true), kRgbMul, kAlphaMul)
           .Done(),
       2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PixelShaderRecord after = c.shader;
    ASSERT_EQ(G3FinishPixelShader(kG3OptimizeAllPasses, after), kG3OptimizeDone);
    ExpectSameResults(c.shader, after);
    // In the first case the fetch into 9 feeds only the unused 10, so the middle node goes. The
    // fetch from 6 needs the product of the first node finished, so two nodes remain.
    EXPECT_EQ(after.nodeCount, c.nodes);
    // In the second case the copy into 11 is useless, yet two slots are expected: the first node
    // has to stay for its fetch, and a node cannot have fewer than one slot.
    EXPECT_EQ(after.aluTotal, c.alu);
    EXPECT_EQ(pixel_config::FirstNodeSamples::Get(after.config), c.firstSamples);
    // The dropped middle node takes its fetch along, which leaves one. The dependent case keeps
    // both.
    EXPECT_EQ(after.texTotal, c.firstSamples ? 2u : 1u);
  }
}

TEST(PixelOptimizer, WithoutPassesOnlyTheCountsAreComputed) {
  const PixelShaderRecord before =
      ShaderBuilder()
          .Node()
          .Tex(Sample(8, 2, 3))
          .Tex(Sample(9, 2, 1))
          .Alu(RgbAddr(Sources(8, 9), 4, 7), AlphaAddr(Sources(8, 9), 4, true), kRgbMul, kAlphaMul)
          .Node()
          .Tex(Sample(10, 4, 3))
          .Alu(RgbAddr(Sources(10), 0, 0, true), AlphaAddr(Sources(10), 0, false, true), kRgbCopy, kAlphaCopy)
          .Done();
  PixelShaderRecord after = before;
  // The mask 0 selects no pass. The call still walks the shader to fill in the counts, which the
  // builder does not set.
  EXPECT_EQ(G3FinishPixelShader(0, after), kG3OptimizeDone);
  EXPECT_TRUE(SameWords(before, after));
  EXPECT_EQ(after.nodeCount, 2u);
  EXPECT_EQ(after.rsInstTotal, 1u);
  EXPECT_EQ(after.texTotal, 3u);
  EXPECT_EQ(after.aluTotal, 2u);
  // The three fetches use units 3, 1 and 3. Each unit is listed once, in the order of first use
  // and not sorted.
  EXPECT_EQ(after.texUnitCount, 2u);
  EXPECT_EQ(after.texUnits[0], 3u);
  EXPECT_EQ(after.texUnits[1], 1u);
}

TEST(PixelOptimizer, AShaderThatOutputsNothingIsLeftAsItWas) {
  const PixelShaderRecord before =
      ShaderBuilder()
          .Node()
          .Alu(RgbAddr(Sources(0, kC0), 4, 7), AlphaAddr(Sources(0, kC0), 4, true), kRgbMul, kAlphaMul)
          .Done();
  PixelShaderRecord after = before;
  // Removing everything that has no effect would leave no instruction, which a node cannot
  // express. The optimiser reports this and keeps the words, and the count is still that of the
  // original slot.
  EXPECT_EQ(G3FinishPixelShader(kG3OptimizeAllPasses, after), kG3OptimizeNothingLeft);
  EXPECT_TRUE(SameWords(before, after));
  EXPECT_EQ(after.aluTotal, 1u);
}

class PixelOptimizerMemory : public CoreFixture {};

TEST_F(PixelOptimizerMemory, WithoutMemoryTheShaderKeepsItsWordsAndItsCounts) {
  const PixelShaderRecord before = ProductThenCopy(0, 3);
  // The number says how many allocations succeed before one fails, so the first, the second and
  // the third are each made to fail. That covers failures after some of the work is done.
  for (uint32_t successes = 0; successes < 3; ++successes) {
    SCOPED_TRACE(successes);
    PixelShaderRecord after = before;
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    EXPECT_EQ(G3FinishPixelShader(kG3OptimizeAllPasses, after), kG3OptimizeNoMemory);
    // The fault is lifted before the checks and the next round, so that it cannot hit an
    // allocation outside the call under test.
    machine().faults().Heal(sim::Service::kUserAllocation);
    // A failed optimisation must not leave half-changed words: the shader stays usable, and its
    // counts are those of the two original slots.
    EXPECT_TRUE(SameWords(before, after));
    EXPECT_EQ(after.aluTotal, 2u);
    EXPECT_EQ(after.nodeCount, 1u);
  }
  // With the fault gone the same shader shrinks to one slot, which proves that the rounds above
  // failed for want of memory and not because of the shader.
  PixelShaderRecord after = before;
  EXPECT_EQ(G3FinishPixelShader(kG3OptimizeAllPasses, after), kG3OptimizeDone);
  EXPECT_EQ(after.aluTotal, 1u);
}

// Shaders of random words: every select, modifier, pre-subtract, scale and mask, across nodes and fetches.
class RandomShader {
 public:
  // The product wraps modulo 2^32, which sets the start states of neighbouring seeds far apart.
  // Seed 0 starts from state 1.
  explicit RandomShader(uint32_t seed) : state_(seed * 2654435761u + 1) {}

  PixelShaderRecord Make() {
    ShaderBuilder b;
    const uint32_t nodes = 1 + Next(3);
    for (uint32_t n = 0; n < nodes; ++n) {
      b.Node();
      // The first node may go without a fetch, but later ones get one or two, because
      // ShaderBuilder cannot express a later node without any.
      const uint32_t fetches = n == 0 ? Next(2) : 1 + Next(2);
      for (uint32_t t = 0; t < fetches; ++t) {
        // About one fetch in eight is a kill. It returns no texel, so its destination is simply 0.
        const bool kill = Next(8) == 0;
        b.Tex(pixel_tex_inst::SrcAddr::Encode(Temporary()) | pixel_tex_inst::DestAddr::Encode(kill ? 0 : Temporary()) |
              pixel_tex_inst::Unit::Encode(Next(16)) |
              pixel_tex_inst::Opcode::Encode(kill ? pixel_tex_inst::Op::kKill : pixel_tex_inst::Op::kSample));
      }
      const uint32_t slots = 1 + Next(6);
      for (uint32_t k = 0; k < slots; ++k) {
        // Operation 0 is entered three times in both tables to make it more frequent than the
        // others.
        static constexpr uint32_t kRgbOps[] = {0, 0, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10};
        static constexpr uint32_t kAlphaOps[] = {0, 0, 0, 2, 3, 5, 6, 7, 8};
        const uint32_t rgbOp = kRgbOps[Next(std::size(kRgbOps))];
        // Alpha operation 1 is missing from the alpha table because it is valid only beside colour
        // operations 1 to 3. There it is chosen half of the time.
        const bool dot = rgbOp >= 1 && rgbOp <= 3 && Next(2) == 0;
        const uint32_t alphaOp = dot ? 1 : kAlphaOps[Next(std::size(kAlphaOps))];
        // The very last slot writes all colour channels and alpha. Without this a shader could
        // output nothing, the answer would be kG3OptimizeNothingLeft, and the test's ASSERT would
        // fail.
        const bool last = n + 1 == nodes && k + 1 == slots;
        const uint32_t rgbAddr = Sources(Source(), Source(), Source()) | pixel_addr::Dest::Encode(Temporary()) |
                                 pixel_rgb_addr::WriteMask::Encode(Next(8)) |
                                 pixel_rgb_addr::OutputMask::Encode(last           ? 7
                                                                    : Next(4) == 0 ? Next(8)
                                                                                   : 0) |
                                 pixel_rgb_addr::OutputTarget::Encode(Next(2));
        // Destinations, write bits and output targets are drawn separately for the two halves, so
        // one slot can write different registers and targets.
        const uint32_t alphaAddr =
            Sources(Source(), Source(), Source()) | pixel_addr::Dest::Encode(Temporary()) |
            pixel_alpha_addr::Write::Encode(Next(2) != 0) | pixel_alpha_addr::Output::Encode(last || Next(4) == 0) |
            pixel_alpha_addr::OutputTarget::Encode(Next(2)) | pixel_alpha_addr::DepthOutput::Encode(Next(8) == 0);
        // The first number is the count of selects to draw from, 32 for the colour half and 19 for
        // the alpha half.
        b.Alu(rgbAddr, alphaAddr, Inst(32, rgbOp), Inst(19, alphaOp));
      }
    }
    return b.Done();
  }

 private:
  uint32_t Next(uint32_t bound) {
    // The lowest bits of such a generator repeat after a few steps, so the low eight are dropped
    // before the remainder is taken. `bound` must not be 0.
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }
  // With just eight temporaries, values are often overwritten, reused and fetched from, which is
  // what makes moving instructions risky.
  uint32_t Temporary() { return Next(8); }
  // One source in four is a constant, from the first four.
  uint32_t Source() { return Next(4) == 0 ? kPixelConstantBit + Next(4) : Temporary(); }
  uint32_t Inst(uint32_t selects, uint32_t op) {
    using namespace pixel_inst;
    return ArgASel::Encode(Next(selects)) | ArgAMod::Encode(static_cast<Modifier>(Next(4))) |
           ArgBSel::Encode(Next(selects)) | ArgBMod::Encode(static_cast<Modifier>(Next(4))) |
           ArgCSel::Encode(Next(selects)) | ArgCMod::Encode(static_cast<Modifier>(Next(4))) |
           PresubOp::Encode(static_cast<Presub>(Next(4))) | Operation::Encode(op) |
           OutputScale::Encode(static_cast<Scale>(Next(7))) | Clamp::Encode(Next(2) != 0);
  }
  uint32_t state_;
};

TEST(PixelOptimizer, RandomShadersComputeWhatTheyDidBefore) {
  uint32_t optimized = 0;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE(seed);
    PixelShaderRecord before = RandomShader(seed).Make();
    // Without passes this only fills in the counts. The builder leaves them unset, and the
    // comparisons of aluTotal below need them.
    G3FinishPixelShader(0, before);
    PixelShaderRecord after = before;
    const uint32_t result = G3FinishPixelShader(kG3OptimizeAllPasses, after);
    ASSERT_EQ(result, kG3OptimizeDone);
    ExpectSameResults(before, after);
    EXPECT_LE(after.aluTotal, before.aluTotal);
    // The comparison adds 1 for a shader that became shorter.
    optimized += after.aluTotal < before.aluTotal;
    // Stops at the first failing seed, which SCOPED_TRACE names, so that one fault does not flood
    // the log.
    if (HasFailure()) break;
  }
  // Guards against a test that passes because nothing is optimised: more than 100 of the 400
  // shaders must lose at least one slot.
  EXPECT_GT(optimized, 100u);
}

}  // namespace
}  // namespace zrv::test
