// Recorded fragment shaders compiled into pixel shaders, run on the pixel-shader evaluator with the routing that the
// compiler asks for, and compared with what the recorded shader means.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "opengl/layers/g3/programs/fragment_shader_compiler.h"
#include "opengl/layers/g3/programs/fragment_shader_slots.h"
#include "tests/opengl/layers/g3/fragment_shader_meaning.h"
#include "tests/support/pixel_alu.h"

namespace zrv::gl {
namespace {

using namespace fs_meaning;
using test::PixelAlu;

constexpr float kTolerance = 1e-3f;  // the constants pass through 24-bit floats

// Decodes the record's 24-bit float: sign in bit 23, a 7-bit exponent biased by 63, then 16
// fraction bits under an implied leading one. 0x3E0000 has exponent 62 and no fraction, so it
// gives 1.0 * 2^-1 = 0.5. A zero exponent gives plain 0, whatever the sign or fraction bits hold.
float FromFp24(uint32_t word) {
  const uint32_t exponent = word >> 16 & 0x7F;
  if (exponent == 0) return 0;
  const float magnitude = std::ldexp(1.0f + static_cast<float>(word & 0xFFFF) / 65536.0f, int(exponent) - 63);
  return word >> 23 & 1 ? -magnitude : magnitude;
}

// A shader as the front end records it.
class ShaderBuilder {
 public:
  ShaderBuilder& Sample(uint32_t pass, uint32_t reg, GLenum source, GLenum swizzle = GL_SWIZZLE_STR_ZRV) {
    return Route(pass, reg, RouteKind::kSampleMap, source, swizzle);
  }
  ShaderBuilder& Pass(uint32_t pass, uint32_t reg, GLenum source, GLenum swizzle = GL_SWIZZLE_STR_ZRV) {
    return Route(pass, reg, RouteKind::kPassTexCoord, source, swizzle);
  }
  // Color and Alpha append to separate lists but draw from one sequence counter, so the order in
  // which a test calls them is the issue order. An Alpha called directly after a Color forms a
  // pair with it; an Alpha called first stands alone.
  ShaderBuilder& Color(uint32_t pass, Instruction ins) { return Add(shader.color, pass, ins); }
  ShaderBuilder& Alpha(uint32_t pass, Instruction ins) { return Add(shader.alpha, pass, ins); }

  FragmentShaderRecord shader;

 private:
  // A register has one route in a pass, so a second call for the same pass and register replaces
  // the first. Routes are stored by position, not by call order: a test may add them after the
  // operations of the same pass.
  ShaderBuilder& Route(uint32_t pass, uint32_t reg, RouteKind kind, GLenum source, GLenum swizzle) {
    shader.routes[pass][reg] = {true, kind, swizzle, source};
    // A pass that has routes and no operations still has to count, or its samples would be
    // dropped.
    shader.passCount = std::max(shader.passCount, pass + 1);
    return *this;
  }
  ShaderBuilder& Add(FragmentShaderCode& code, uint32_t pass, Instruction ins) {
    // Pass and sequence are overwritten here, so the Instruction that a test hands in needs just
    // its operation, destination and arguments.
    ins.pass = pass;
    ins.sequence = shader.sequenceCounter++;
    EXPECT_TRUE(code.instructions.Append(ins));
    ++code.countOfPass[pass];
    shader.passCount = std::max(shader.passCount, pass + 1);
    // Set once any operation reads the interpolator and never cleared by a later one. Routes have
    // no influence on it.
    shader.usesSecondaryInterpolator |= ins.Reads(GL_SECONDARY_INTERPOLATOR_ZRV);
    return *this;
  }
};

// The texture on each unit: a colour made from the first two coordinates, which a rectangle texture takes in texels.
Vector Texel(uint32_t unit, float s, float t) {
  // The unit number shifts three of the channels, so a sample taken from the wrong unit shows, and
  // s * t makes the blue channel depend on both coordinates at once. Unit 1 at s = 0.4, t = 0.8
  // gives {0.3, 0.1, 0.32, 0.4}.
  return {0.5f * s + 0.1f * float(unit), 0.25f * t - 0.1f * float(unit), s * t, 0.3f + 0.1f * float(unit)};
}

struct Fragment {
  std::array<Vector, 8> coordinates{};  // s, t, r, q by set
  Vector primary{}, secondary{};
};

Fragment RandomFragment(std::mt19937& random) {
  // The lower bound keeps r and q away from zero: the projective swizzles divide by them, and with
  // 0.1 as the smallest divisor a quotient stays within about 10, where an absolute tolerance
  // still means something.
  std::uniform_real_distribution<float> value(0.1f, 1.0f);
  Fragment f;
  for (auto& set : f.coordinates) {
    for (float& c : set) c = value(random);
  }
  for (float& c : f.primary) c = value(random);
  for (float& c : f.secondary) c = value(random);
  return f;
}

// Routing swizzles: the three components that a route gives, divided for the projective forms.
Vector Swizzled(const Vector& v, GLenum swizzle) {
  // The fourth component is a filler: Meaning copies three components for a move and uses two for
  // a sample.
  switch (swizzle) {
    case GL_SWIZZLE_STQ_ZRV: return {v[0], v[1], v[3], 1};
    // The third component becomes the reciprocal, not 1 as a full division would give: {0.5, 0.25,
    // 0.5} turns into {1, 0.5, 2}.
    case GL_SWIZZLE_STR_DR_ZRV: return {v[0] / v[2], v[1] / v[2], 1 / v[2], 1};
    case GL_SWIZZLE_STQ_DQ_ZRV: return {v[0] / v[3], v[1] / v[3], 1 / v[3], 1};
    default: return {v[0], v[1], v[2], 1};
  }
}

// What the shader gives for the fragment: each pass routes from the registers as the pass found them, then runs its
// operations in issue order, a colour operation together with the alpha operation issued directly after it.
Vector Meaning(const FragmentShaderRecord& shader, const G3FragmentShaderTarget& target, const Fragment& f,
               const Registers& constants) {
  // Register numbering is the one the compiled code uses: 0 and 1 hold the interpolated colours,
  // 10 upwards the shader's registers 0 to 5, and the constants lie where Home puts them. The
  // caller has already filled those in.
  Registers regs = constants;
  regs[0] = f.primary;
  regs[1] = f.secondary;
  for (uint32_t pass = 0; pass < shader.passCount; ++pass) {
    // Routes of one pass act as if simultaneous. Without this copy, a route that reads a register
    // which an earlier route of the same pass has just written would see the new value.
    const Registers start = regs;
    for (uint32_t u = 0; u < kFragmentShaderRegisters; ++u) {
      const FragmentShaderRoute& route = shader.routes[pass][u];
      if (!route.used) continue;
      const bool fromRegister = route.source >= GL_REG_0_ZRV && route.source <= GL_REG_5_ZRV;
      // A source outside the register range is taken as a texture coordinate set and becomes an
      // index, so a recorded route must name one or the other. The set need not equal u, which is
      // the destination register and the sampled unit.
      const Vector from = fromRegister ? start[Home(route.source)] : f.coordinates[route.source - GL_TEXTURE0_ARB];
      const Vector c = Swizzled(from, route.swizzle);
      Vector& dest = regs[10 + u];
      if (route.kind == RouteKind::kPassTexCoord) {
        // A move writes three components. The alpha of the destination keeps what it held before,
        // which is why the tests that output a moved register also write its alpha.
        std::copy(c.begin(), c.begin() + 3, dest.begin());
      } else if (target.units[u].rectangle) {
        // Rectangle coordinates count texels: 32 on a texture 64 wide is 0.5 to Texel. The
        // compiled shader has to reach the same value by its own scaling, since the evaluator's
        // sampler knows nothing of sizes.
        dest = Texel(u, c[0] / float(target.units[u].width), c[1] / float(target.units[u].height));
      } else {
        dest = Texel(u, c[0], c[1]);
      }
    }
    const auto& colors = shader.color.instructions;
    const auto& alphas = shader.alpha.instructions;
    // Both indices start again in every pass and walk the whole lists; operations of other passes
    // are paired up in the same way and then skipped.
    size_t c = 0, a = 0;
    while (c < colors.size() || a < alphas.size()) {
      const Instruction* color = nullptr;
      const Instruction* alpha = nullptr;
      // Merges the two lists by sequence number, with an exhausted list losing to the other.
      // Colour 0, alpha 1, colour 2 run as the pair (0, 1) and then colour 2 alone.
      const bool colorFirst = a == alphas.size() || (c < colors.size() && colors[c].sequence < alphas[a].sequence);
      if (colorFirst) {
        color = &colors[c++];
        // Pairing matters to the result: both halves of a pair go to one Apply call, while an
        // alpha operation issued later is applied after the colour result has been written.
        if (a < alphas.size() && alphas[a].sequence == color->sequence + 1) alpha = &alphas[a++];
      } else {
        alpha = &alphas[a++];
      }
      const Instruction* either = color ? color : alpha;
      if (either->pass == pass) Apply(regs, color, alpha);
    }
  }
  // Hardware register 10 is the shader's register 0, whose value at the end is the fragment's
  // colour.
  Vector result = regs[10];
  if (target.addsSecondaryColor) {
    // The sum leaves alpha without an addend but clamps it like the rest: 0.8 + 0.5 in red gives
    // 1, and an alpha of 1.3 gives 1. Without the sum nothing is clamped here.
    for (int i = 0; i < 3; ++i) result[i] = std::clamp(result[i] + f.secondary[i], 0.0f, 1.0f);
    result[3] = std::clamp(result[3], 0.0f, 1.0f);
  }
  return result;
}

// Holds the translator's two outputs together with its answer; record and routing are of use when
// fits is true.
struct Compiled {
  PixelShaderRecord record;
  G3FragmentRouting routing;
  bool fits = false;
};

Compiled Compile(const FragmentShaderRecord& shader, const G3FragmentShaderTarget& target) {
  Compiled c;
  c.fits = G3TranslateFragmentShader(target, shader, c.record, c.routing);
  return c;
}

Registers ConstantsOf(const PixelShaderRecord& record) {
  // The constants sit from register 32 on, one component per array in the record. The registers
  // below stay zero for the caller to fill.
  Registers regs{};
  for (uint32_t k = 0; k < kPixelConstants; ++k) {
    regs[32 + k] = {FromFp24(record.constRed[k]), FromFp24(record.constGreen[k]), FromFp24(record.constBlue[k]),
                    FromFp24(record.constAlpha[k])};
  }
  return regs;
}

// Runs the compiled shader on several fragments and compares its colour output with the meaning.
void CompareWithMeaning(const ShaderBuilder& built, const G3FragmentShaderTarget& target, const std::string& what) {
  SCOPED_TRACE(what);
  // The path of a check: translate the recorded shader, give the evaluator the inputs that the
  // routing asks for, run the compiled slots, then work out the same fragment with Meaning and
  // compare the four output channels.
  const Compiled c = Compile(built.shader, target);
  // Leaves this function alone on failure; the calling test goes on with its next case.
  ASSERT_TRUE(c.fits);
  // A fixed seed gives the same five fragments in every call, so a failure can be repeated.
  std::mt19937 random(11);
  for (int n = 0; n < 5; ++n) {
    const Fragment f = RandomFragment(random);
    PixelAlu alu;
    alu.registers = ConstantsOf(c.record);
    // Temporaries start at 1002 to 1031, far from any proper value. Code that reads a register
    // before writing it, or a coordinate set whose route was not requested, then misses the
    // expected colour by a wide margin.
    for (uint32_t r = 2; r < 32; ++r) alu.registers[r].fill(1000.0f + float(r));
    alu.registers[0] = f.primary;
    alu.registers[1] = f.secondary;
    // The rasteriser delivers all four components, or s, t and the third component repeated.
    for (uint32_t set = 0; set < kG3CoordinateSets; ++set) {
      const Vector& v = f.coordinates[set];
      // One set delivers a single third component, r or q, chosen for the set as a whole. It is
      // repeated in w because the projective sample divides by w, while moves take it from z.
      const float third = c.routing.projective[set] ? v[3] : v[2];
      if (c.routing.route[set] == kG3RouteInterpolated) alu.registers[2 + set] = v;
      if (c.routing.route[set] == kG3RouteThirdInW) alu.registers[2 + set] = {v[0], v[1], third, third};
    }
    const PixelAlu::Shader shader{c.record.config,
                                  c.record.nodeAddress,
                                  c.record.texInst,
                                  {c.record.rgbAddr, c.record.alphaAddr, c.record.rgbInst, c.record.alphaInst}};
    // The callback stands in for the texture units. Operation 3 divides s and t by w before the
    // lookup; other operations use them as they come.
    alu.RunShader(shader, [&](uint32_t unit, uint32_t op, const PixelAlu::Vector& v) {
      return op == 3 ? Texel(unit, v[0] / v[3], v[1] / v[3]) : Texel(unit, v[0], v[1]);
    });
    // The meaning finds the shader's constants where the slot encoder's reference puts them.
    const Registers compiled = ConstantsOf(c.record);
    // Reading the constants back from the compiled record, offset by paramBase, leaves out the
    // entries in front of them. A wrong value in the record would reach both sides alike, so the
    // values themselves are checked in the test of global constants.
    Registers constants{};
    for (uint32_t j = 0; j < kFragmentShaderConstants; ++j) {
      constants[Home(GL_CON_0_ZRV + j)] = compiled[32 + c.record.paramBase + j];
    }
    const Vector expected = Meaning(built.shader, target, f, constants);
    for (int i = 0; i < 4; ++i) {
      // An output channel that no slot wrote is an empty optional, so this has to stop the
      // function before the next line dereferences it.
      ASSERT_TRUE(alu.colorOutputs[0][i].has_value()) << "channel " << i;
      EXPECT_NEAR(*alu.colorOutputs[0][i], expected[i], kTolerance) << "channel " << i;
    }
  }
}

const Argument kR0 = Arg(GL_REG_0_ZRV), kR1 = Arg(GL_REG_1_ZRV), kR2 = Arg(GL_REG_2_ZRV), kR3 = Arg(GL_REG_3_ZRV);

TEST(FragmentShaderCompiler, ASampleAloneIsMovedToTheOutput) {
  ShaderBuilder b;
  b.Sample(0, 0, GL_TEXTURE0_ARB);
  const Compiled c = Compile(b.shader, {});
  ASSERT_TRUE(c.fits);
  EXPECT_EQ(c.record.nodeCount, 1u);
  EXPECT_EQ(c.record.texCount[0], 1u);
  // The sample lands in a temporary, so even a shader without operations takes one arithmetic slot
  // to bring register 0 to the output.
  EXPECT_EQ(c.record.aluCount[0], 1u);
  const uint32_t tex = c.record.texInst[0];
  // Coordinate set n arrives in register 2 + n, and shader register n lives in 10 + n: set 0 is
  // read from 2 and the sample goes to 10.
  EXPECT_EQ(pixel_tex_inst::SrcAddr::Get(tex), 2u);
  EXPECT_EQ(pixel_tex_inst::DestAddr::Get(tex), 10u);
  EXPECT_EQ(pixel_tex_inst::Opcode::Get(tex), pixel_tex_inst::Op::kSample);
  EXPECT_EQ(pixel_addr::Src0::Get(c.record.rgbAddr[0]), 10u);
  // Mask 7 covers red, green and blue; alpha has its own output bit in the alpha word.
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(c.record.rgbAddr[0]), 7u);
  EXPECT_TRUE(pixel_alpha_addr::Output::Get(c.record.alphaAddr[0]));
  EXPECT_EQ(c.routing.route[0], kG3RouteThirdInW);
  EXPECT_EQ(c.routing.projective[0], 0);
  CompareWithMeaning(b, {}, "plain");

  ShaderBuilder projective;
  // Division by q changes two things together: the opcode becomes the projective one, and the
  // routing must deliver q instead of r as the third component. Either change alone would divide
  // by the wrong value.
  projective.Sample(0, 0, GL_TEXTURE0_ARB, GL_SWIZZLE_STQ_DQ_ZRV);
  const Compiled p = Compile(projective.shader, {});
  EXPECT_EQ(pixel_tex_inst::Opcode::Get(p.record.texInst[0]), pixel_tex_inst::Op::kProjective);
  EXPECT_EQ(p.routing.projective[0], 1);
  CompareWithMeaning(projective, {}, "projective");
}

// Each case is compiled twice, with and without the colour sum, because the sum changes how the
// result reaches the output.
TEST(FragmentShaderCompiler, OnePassShadersMatchTheirMeaning) {
  G3FragmentShaderTarget sum;
  sum.addsSecondaryColor = true;
  struct Case {
    const char* name;
    ShaderBuilder shader;
  };
  std::vector<Case> cases;
  {
    ShaderBuilder b;
    b.Sample(0, 1, GL_TEXTURE1_ARB, GL_SWIZZLE_STQ_ZRV).Pass(0, 2, GL_TEXTURE2_ARB);
    b.Color(0, Op(GL_MAD_ZRV, GL_REG_0_ZRV, {kR1, kR2, Arg(GL_PRIMARY_COLOR_ARB, GL_NONE, GL_BIAS_BIT_ZRV)}));
    b.Alpha(0, Op(GL_MUL_ZRV, GL_REG_0_ZRV, {kR1, Arg(GL_PRIMARY_COLOR_ARB)}));
    cases.push_back({"sampled and passed coordinates", std::move(b)});
  }
  {
    ShaderBuilder b;
    b.Sample(0, 0, GL_TEXTURE0_ARB).Sample(0, 3, GL_TEXTURE3_ARB);
    // The mask leaves out green, and the alpha operation writes register 1, so the green and alpha
    // of the output must still be those of the sample in register 0.
    b.Color(0, Op(GL_LERP_ZRV, GL_REG_0_ZRV, {Arg(GL_CON_2_ZRV), kR0, kR3}, GL_RED_BIT_ZRV | GL_BLUE_BIT_ZRV));
    b.Alpha(0, Op(GL_ADD_ZRV, GL_REG_1_ZRV, {kR3, Arg(GL_CON_5_ZRV, GL_NONE, GL_COMP_BIT_ZRV)}));
    b.shader.localConstants[2] = {true, {0.25f, 0.5f, 0.75f, 1}};
    b.shader.localConstants[5] = {true, {0.125f, 0.375f, 0.625f, 0.875f}};
    cases.push_back({"the sample stays where nothing writes", std::move(b)});
  }
  {
    ShaderBuilder b;
    // Bias and doubling together turn the primary colour c into 2c - 1, so 0.75 becomes 0.5 and
    // 0.25 becomes -0.5.
    b.Color(0, Op(GL_DOT3_ZRV, GL_REG_0_ZRV,
                  {Arg(GL_PRIMARY_COLOR_ARB, GL_NONE, GL_BIAS_BIT_ZRV | GL_2X_BIT_ZRV),
                   Arg(GL_SECONDARY_INTERPOLATOR_ZRV)}));
    // Issued between two colour operations, this pairs with the dot product before it. The
    // conditional that follows stands alone and reads the register the pair has written, changing
    // its green alone.
    b.Alpha(0, Op(GL_MOV_ZRV, GL_REG_0_ZRV, {Arg(GL_PRIMARY_COLOR_ARB, GL_BLUE)}));
    b.Color(0, Op(GL_CND_ZRV, GL_REG_0_ZRV, {kR0, Arg(GL_PRIMARY_COLOR_ARB), Arg(GL_PRIMARY_COLOR_ARB, GL_ALPHA)},
                  GL_GREEN_BIT_ZRV, GL_2X_BIT_ZRV | GL_SATURATE_BIT_ZRV));
    cases.push_back({"no routes", std::move(b)});
  }
  {
    ShaderBuilder b;
    // Sets 2 and 3 each feed a sample and a move. Set 2 is divided by r in both and set 3 by q in
    // both, so one third component per set is enough. The sampled unit follows the destination
    // register: unit 0 is read with set 2.
    b.Sample(0, 0, GL_TEXTURE2_ARB, GL_SWIZZLE_STR_DR_ZRV).Sample(0, 1, GL_TEXTURE3_ARB, GL_SWIZZLE_STQ_DQ_ZRV);
    b.Pass(0, 2, GL_TEXTURE2_ARB, GL_SWIZZLE_STR_DR_ZRV).Pass(0, 3, GL_TEXTURE3_ARB, GL_SWIZZLE_STQ_DQ_ZRV);
    b.Color(0, Op(GL_MAD_ZRV, GL_REG_0_ZRV, {kR0, kR2, kR3}));
    b.Alpha(0, Op(GL_ADD_ZRV, GL_REG_0_ZRV, {kR1, Arg(GL_REG_2_ZRV, GL_BLUE)}));
    cases.push_back({"coordinates divided by r and by q", std::move(b)});
  }
  {
    ShaderBuilder b;
    b.Sample(0, 1, GL_TEXTURE1_ARB);
    b.Color(0, Op(GL_DOT3_ZRV, GL_REG_2_ZRV, {Arg(GL_PRIMARY_COLOR_ARB), kR1}));
    // The halves of this pair have different destinations and scales, though the dot product is
    // the same. The final MAD brings registers 2 and 0 together, so an error in either dot product
    // reaches the output.
    b.Alpha(0, Op(GL_DOT3_ZRV, GL_REG_0_ZRV, {Arg(GL_PRIMARY_COLOR_ARB), kR1}, 0, GL_HALF_BIT_ZRV));
    b.Color(0, Op(GL_DOT4_ZRV, GL_REG_0_ZRV, {kR1, Arg(GL_SECONDARY_INTERPOLATOR_ZRV)}, 0, GL_QUARTER_BIT_ZRV));
    b.Color(0, Op(GL_MAD_ZRV, GL_REG_0_ZRV, {kR2, kR0, kR0}));
    cases.push_back({"a paired dot product into another register, and a lone four-component one", std::move(b)});
  }
  for (const Case& c : cases) {
    CompareWithMeaning(c.shader, {}, c.name);
    CompareWithMeaning(c.shader, sum, std::string(c.name) + ", with the colour sum");
  }
}

TEST(FragmentShaderCompiler, TheColourSumIsTheLastSlotExecuted) {
  G3FragmentShaderTarget sum;
  sum.addsSecondaryColor = true;
  ShaderBuilder b;
  b.Sample(0, 1, GL_TEXTURE0_ARB).Color(0, Op(GL_MOV_ZRV, GL_REG_2_ZRV, {kR1}));
  // The coordinates of the second sample are computed by the first pass, which forces a second
  // node: the texture read cannot come before the arithmetic it depends on.
  b.Sample(1, 0, GL_REG_2_ZRV).Color(1, Op(GL_MUL_ZRV, GL_REG_0_ZRV, {kR0, Arg(GL_PRIMARY_COLOR_ARB)}));
  b.Alpha(1, Op(GL_MOV_ZRV, GL_REG_0_ZRV, {kR1}));
  const Compiled c = Compile(b.shader, sum);
  ASSERT_TRUE(c.fits);
  EXPECT_EQ(c.record.nodeCount, 2u);
  // Node entries count back from the end of execution: entry 0 is the node that runs last.
  EXPECT_EQ(c.record.aluCount[0], 2u);  // the second pass, then the sum
  EXPECT_EQ(c.record.aluCount[1], 1u);  // the first pass
  EXPECT_EQ(c.record.texCount[0], 1u);
  EXPECT_EQ(c.record.texCount[1], 1u);
  // Slots 0 and 1 belong to the last node. The sum is in slot 1, and just that slot may write
  // colour: an output mark on slot 0 would hand out the product before the secondary colour is
  // added.
  EXPECT_EQ(pixel_addr::Src1::Get(c.record.rgbAddr[1]), kFsSecondaryColorRegister);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(c.record.rgbAddr[1]), 7u);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(c.record.rgbAddr[0]), 0u);
  EXPECT_EQ(c.record.outputFlags, 1u);
  CompareWithMeaning(b, sum, "two nodes with the colour sum");

  // No passes and no operations: there is still one slot, and its first colour argument selects
  // the constant zero.
  ShaderBuilder empty;
  const Compiled e = Compile(empty.shader, {});
  EXPECT_EQ(e.record.aluCount[0], 1u);  // black
  EXPECT_EQ(pixel_inst::ArgASel::Get(e.record.rgbInst[0]), pixel_rgb_sel::kZero);
}

// With the flag set, the second pass also moves register 1 onto itself undivided, which changes no
// component. The meaning is the same either way, so the two forms can be compared for their slot
// counts.
ShaderBuilder SecondPassWithoutSamples(bool movesIntoItself) {
  ShaderBuilder b;
  b.Pass(0, 1, GL_TEXTURE0_ARB).Pass(0, 0, GL_TEXTURE1_ARB);
  // Both registers come from moves, which leave alpha alone. Without this write the output alpha
  // would be whatever register 0 held at the start.
  b.Alpha(0, Op(GL_MOV_ZRV, GL_REG_0_ZRV, {Arg(GL_REG_1_ZRV, GL_GREEN)}));
  b.Color(1, Op(GL_SUB_ZRV, GL_REG_0_ZRV, {kR0, kR1}));
  if (movesIntoItself) b.Pass(1, 1, GL_REG_1_ZRV);
  return b;
}

TEST(FragmentShaderCompiler, SecondPassesReadWhatTheFirstComputed) {
  struct Case {
    const char* name;
    ShaderBuilder shader;
    // The number of nodes expected: a second pass that samples needs its own node, while one that
    // just moves and computes joins the first.
    uint32_t nodes;
  };
  std::vector<Case> cases;
  {
    ShaderBuilder b;
    b.Pass(0, 0, GL_TEXTURE0_ARB).Pass(0, 2, GL_TEXTURE1_ARB);
    b.Color(0, Op(GL_MUL_ZRV, GL_REG_0_ZRV, {kR0, Arg(GL_CON_0_ZRV)}));
    // Register 0 is sampled before register 2 reads it as coordinates: the first pass saves it.
    b.Sample(1, 0, GL_TEXTURE3_ARB).Sample(1, 2, GL_REG_0_ZRV);
    b.Color(1, Op(GL_ADD_ZRV, GL_REG_0_ZRV, {kR0, kR2}, 0, GL_HALF_BIT_ZRV));
    b.Alpha(1, Op(GL_MOV_ZRV, GL_REG_0_ZRV, {kR2}));
    b.shader.localConstants[0] = {true, {0.5f, 0.25f, 2, 1}};
    cases.push_back({"a saved register", std::move(b), 2});
  }
  cases.push_back({"a second pass without samples", SecondPassWithoutSamples(true), 1});
  {
    ShaderBuilder b;
    b.Pass(0, 3, GL_TEXTURE2_ARB).Sample(0, 0, GL_TEXTURE0_ARB);
    b.Sample(1, 4, GL_REG_3_ZRV, GL_SWIZZLE_STR_DR_ZRV).Pass(1, 5, GL_REG_3_ZRV, GL_SWIZZLE_STR_DR_ZRV);
    // No alpha operation is issued, so the output alpha must be that of the first pass's sample in
    // register 0, carried across the node change.
    b.Color(1, Op(GL_MAD_ZRV, GL_REG_0_ZRV, {Arg(GL_REG_4_ZRV), Arg(GL_REG_5_ZRV), kR0}));
    cases.push_back({"coordinates divided by their third component", std::move(b), 2});
  }
  {
    // The samples of a pass run before its moves: the moves of registers 1 and 2 read the first pass's values of
    // the registers that the second pass samples.
    ShaderBuilder b;
    b.Pass(0, 3, GL_TEXTURE2_ARB).Pass(0, 5, GL_TEXTURE3_ARB).Sample(0, 0, GL_TEXTURE0_ARB);
    b.Pass(1, 1, GL_REG_3_ZRV).Pass(1, 2, GL_REG_5_ZRV).Sample(1, 3, GL_TEXTURE4_ARB).Sample(1, 5, GL_TEXTURE5_ARB);
    // Register 1 holds the old value of register 3, and register 3 its new sample. Running the
    // move after the sample without keeping the old value would make the two equal.
    b.Color(1, Op(GL_MAD_ZRV, GL_REG_0_ZRV, {kR1, kR3, kR0}));
    b.Alpha(1, Op(GL_MAD_ZRV, GL_REG_0_ZRV, {Arg(GL_REG_2_ZRV, GL_BLUE), Arg(GL_REG_5_ZRV), kR0}));
    b.Color(1, Op(GL_ADD_ZRV, GL_REG_0_ZRV, {kR0, kR2}, 0, GL_HALF_BIT_ZRV));
    cases.push_back({"moves of registers that the same pass samples", std::move(b), 2});
  }
  {
    // A saved register sampled at divided by its third component: the saved copy takes it in w.
    ShaderBuilder b;
    b.Pass(0, 0, GL_TEXTURE1_ARB).Pass(0, 4, GL_TEXTURE2_ARB);
    b.Sample(1, 0, GL_TEXTURE0_ARB).Sample(1, 2, GL_REG_0_ZRV, GL_SWIZZLE_STR_DR_ZRV);
    // Register 4 is not itself sampled in this pass, so unlike register 0 it still holds its
    // coordinates when they are read.
    b.Sample(1, 3, GL_REG_4_ZRV, GL_SWIZZLE_STR_DR_ZRV);
    b.Color(1, Op(GL_MAD_ZRV, GL_REG_0_ZRV, {kR0, kR2, kR3}));
    b.Alpha(1, Op(GL_MUL_ZRV, GL_REG_0_ZRV, {kR2, kR3}));
    cases.push_back({"a saved register sampled projectively", std::move(b), 2});
  }
  {
    // A divided move of a register onto itself.
    ShaderBuilder b;
    // All three results need the old third component: {0.5, 0.25, 0.5} must give {1, 0.5, 2}. Were
    // the reciprocal written first, s and t would be scaled by the wrong number.
    b.Pass(0, 2, GL_TEXTURE1_ARB).Pass(1, 2, GL_REG_2_ZRV, GL_SWIZZLE_STR_DR_ZRV);
    b.Color(1, Op(GL_MOV_ZRV, GL_REG_0_ZRV, {kR2}));
    b.Alpha(1, Op(GL_MOV_ZRV, GL_REG_0_ZRV, {Arg(GL_PRIMARY_COLOR_ARB)}));
    cases.push_back({"a register divided in place", std::move(b), 1});
  }
  for (const Case& c : cases) {
    const Compiled compiled = Compile(c.shader.shader, {});
    EXPECT_EQ(compiled.record.nodeCount, c.nodes) << c.name;
    CompareWithMeaning(c.shader, {}, c.name);
  }

  // The move of register 1 into itself adds no slot.
  EXPECT_EQ(Compile(SecondPassWithoutSamples(true).shader, {}).record.aluCount[0],
            Compile(SecondPassWithoutSamples(false).shader, {}).record.aluCount[0]);
}

TEST(FragmentShaderCompiler, RectangleTexturesAreSampledWithScaledCoordinates) {
  G3FragmentShaderTarget target;
  // The fields are the rectangle flag, width and height. One rectangle is sampled at interpolated
  // coordinates and the other at computed ones, so the scaling is needed ahead of both passes'
  // samples.
  target.units[1] = {true, 64, 32};
  target.units[4] = {true, 16, 8};
  ShaderBuilder b;
  b.Sample(0, 1, GL_TEXTURE1_ARB).Pass(0, 2, GL_TEXTURE0_ARB);
  // Turns s and t, at most 1, into texel coordinates of up to 40 and 20. On the 16 by 8 texture of
  // unit 4 they become at most 2.5 in either direction.
  b.Color(0, Op(GL_MUL_ZRV, GL_REG_2_ZRV, {kR2, Arg(GL_CON_1_ZRV)}));
  b.Sample(1, 4, GL_REG_2_ZRV).Pass(1, 0, GL_REG_1_ZRV);
  b.Color(1, Op(GL_ADD_ZRV, GL_REG_0_ZRV, {kR0, Arg(GL_REG_4_ZRV)}));
  b.Alpha(1, Op(GL_MOV_ZRV, GL_REG_0_ZRV, {Arg(GL_REG_4_ZRV)}));
  b.shader.localConstants[1] = {true, {40, 20, 1, 1}};
  const Compiled c = Compile(b.shader, target);
  ASSERT_TRUE(c.fits);
  EXPECT_EQ(c.record.nodeCount, 3u);  // the scaling for the first pass runs first
  // Entry 2 is the node that runs first; it holds arithmetic alone, because the scaled coordinates
  // must exist before the first sample.
  EXPECT_EQ(c.record.texCount[2], 0u);
  // The shader's own constants start at entry 3, so its constant 1 is found at entry 4.
  EXPECT_EQ(c.record.paramBase, 3u);
  // 0x12 has bits 1 and 4 set, the two rectangle units of this target.
  EXPECT_EQ(c.record.driverConstFlags, (0x12u << 1) | 1);
  EXPECT_EQ(PixelSizeHighestTemporary::Get(c.record.pixelSize), 25u);
  CompareWithMeaning(b, target, "rectangles in both passes");
}

TEST(FragmentShaderCompiler, AShaderThatNeedsTooManySlotsIsRefused) {
  ShaderBuilder b;
  // A bias without doubling has no pre-subtract form, so each use costs a fix-up slot. The MAD
  // uses it three times and takes 3 + 1 = 4 slots, and 16 of them ask for 64.
  const Argument fixed = Arg(GL_REG_1_ZRV, GL_NONE, GL_BIAS_BIT_ZRV);
  for (uint32_t pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 8; ++i) b.Color(pass, Op(GL_MAD_ZRV, GL_REG_1_ZRV, {fixed, fixed, fixed}));
  }
  EXPECT_FALSE(Compile(b.shader, {}).fits);  // 16 operations of four slots
}

// The record lives among the shader's compiled forms; global constants are refreshed without a rebuild.
TEST(FragmentShaderCompiler, CompiledRecordsAreKeptAndTakeNewGlobalConstants) {
  FragmentShaderTable table;
  // Allocated by hand and released by hand at the end of the test, along with the compiled forms
  // that the compiler puts into its list.
  FragmentShaderRecord* shader = IcdNew<FragmentShaderRecord>();
  ASSERT_NE(shader, nullptr);
  ASSERT_TRUE(table.shaders.Allocate(1));
  ASSERT_TRUE(shader->compiledForms.Allocate(1));
  table.shaders[0] = shader;
  table.shaderCount = 1;
  FragmentShaderState state;
  state.table = &table;

  ShaderBuilder b;
  b.Color(0, Op(GL_MUL_ZRV, GL_REG_0_ZRV, {Arg(GL_PRIMARY_COLOR_ARB), Arg(GL_CON_3_ZRV)}));
  // The assignment that follows replaces the whole record, including its list of compiled forms.
  // Moving the allocated list into the builder's record first lets it come back with that
  // assignment; otherwise the one-entry list would be lost.
  b.shader.compiledForms = std::move(shader->compiledForms);
  *shader = std::move(b.shader);
  // The shader defines no local constant 3, so the global one supplies the value.
  table.globalConstants[3] = {true, {0.5f, 0.5f, 0.5f, 0.5f}};

  G3FragmentShaderCompile first, second, third;
  ASSERT_TRUE(G3CompileFragmentShader(state, {}, first));
  EXPECT_TRUE(first.rebuilt);
  EXPECT_TRUE(first.constantsChanged);
  ASSERT_EQ(first.record, shader->compiledForms[0]);
  // paramBase is where the shader's constants begin. The index is reused below, since a refresh of
  // constants must not move them.
  const uint32_t k = first.record->paramBase + 3;
  EXPECT_FLOAT_EQ(FromFp24(first.record->constRed[k]), 0.5f);
  const auto code = first.record->rgbInst;

  // Just red changes, from 0.5 to 0.25. The next compile must report changed constants without a
  // rebuild, and the instruction words must equal those taken before.
  table.globalConstants[3] = {true, {0.25f, 0.5f, 0.5f, 0.5f}};
  ASSERT_TRUE(G3CompileFragmentShader(state, {}, second));
  EXPECT_FALSE(second.rebuilt);
  EXPECT_TRUE(second.constantsChanged);
  EXPECT_FLOAT_EQ(FromFp24(second.record->constRed[k]), 0.25f);
  EXPECT_EQ(second.record->rgbInst, code);

  // Nothing has changed since the last call, so a caller learns that it need not send the
  // constants again.
  ASSERT_TRUE(G3CompileFragmentShader(state, {}, third));
  EXPECT_FALSE(third.constantsChanged);

  // Marked for rebuilding, it is translated again in place.
  third.record->compileStamp = 1;
  ASSERT_TRUE(G3CompileFragmentShader(state, {}, third));
  EXPECT_TRUE(third.rebuilt);
  // The rebuild reuses the record's storage, so a pointer obtained from an earlier compile still
  // refers to the current form.
  EXPECT_EQ(third.record, first.record);

  // One that does not fit stays marked and is not handed out.
  const Argument fixed = Arg(GL_REG_1_ZRV, GL_NONE, GL_BIAS_BIT_ZRV);
  shader->color = {};
  shader->passCount = 2;
  // Fills the colour list to its capacity with four-slot operations, split evenly by index over
  // the passes. Pass, sequence and the count of each pass are kept by hand here, as the builder
  // does elsewhere, because the instructions go straight into the table's record.
  for (uint32_t i = 0; i < kFragmentShaderInstructions; ++i) {
    Instruction ins = Op(GL_MAD_ZRV, GL_REG_1_ZRV, {fixed, fixed, fixed});
    ins.pass = i / kFragmentShaderInstructionsPerPass;
    ins.sequence = i;
    ASSERT_TRUE(shader->color.instructions.Append(ins));
    ++shader->color.countOfPass[ins.pass];
  }
  // Without the mark the stored form would count as current, and the changed operations would not
  // be translated.
  third.record->compileStamp = 1;
  G3FragmentShaderCompile refused;
  EXPECT_FALSE(G3CompileFragmentShader(state, {}, refused));
  EXPECT_EQ(refused.record, nullptr);
  // The stamp staying nonzero means that a later compile tries again instead of taking the failed
  // translation for a finished one.
  EXPECT_NE(CompiledFormIn<PixelShaderRecord>(shader->compiledForms, 0)->compileStamp, 0u);

  // The forms are freed before the shader, because the list that names them belongs to the shader.
  for (CompiledFragmentForm* form : shader->compiledForms) IcdFree(form);
  IcdDelete(shader);
}

}  // namespace
}  // namespace zrv::gl
