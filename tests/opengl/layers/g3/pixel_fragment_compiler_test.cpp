// ARB fragment programs compiled into pixel shaders, run on the shader evaluator and compared with what the program
// means when its instructions run one after another.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "opengl/base/limits.h"
#include "opengl/base/unit_counts.h"
#include "opengl/layers/g3/programs/fragment_compiler.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/program_state.h"
#include "tests/opengl/layers/g3/fragment_meaning.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/pixel_alu.h"

namespace zrv::test {
namespace {

using namespace gl;

// What one fragment brings to the program.
struct Fragment {
  // The primary and the secondary colour. The texture coordinates below are filled in by the
  // fixture's constructor.
  std::array<Vector, 2> colors{Vector{0.2f, 0.4f, 0.6f, 0.8f}, Vector{0.05f, 0.1f, 0.15f, 0.3f}};
  std::array<Vector, 8> texCoords{};
  float fogCoordinate = 0.7f;
  // In clip space, before the division by w. The compiled shader gets this value as it is and has
  // to derive the window position itself.
  Vector clipPosition{0.5f, -0.25f, 0.3f, 2.0f};
};

// The state that the constant refresh would load.
struct DrawState {
  Vector fogColor{0.9f, 0.5f, 0.1f, 1.0f};
  float fogDensity = 0.8f, fogStart = 0.0f, fogEnd = 10.0f;
  std::array<float, 4> viewport{10, 20, 64, 48};  // x, y, width, height
  float nearValue = 0.0f, farValue = 1.0f;
  std::array<float, 2> rectangleSize{32, 16};
};

// Sampling that depends on everything that it is given.
Vector Sample(uint32_t unit, uint32_t op, Vector coordinates) {
  // Op 3 is the projective sample and divides by the fourth coordinate; op 4 takes that coordinate
  // as a bias; op 1 ignores it. Interpret passes the same numbers, so both sides share this one
  // function.
  if (op == 3) {
    for (int i = 0; i < 3; ++i) coordinates[i] /= coordinates[3];
  }
  const float bias = op == 4 ? coordinates[3] : 0.0f;
  const float s = coordinates[0], t = coordinates[1], r = coordinates[2];
  // Unit, bias and the first three coordinates each move some channel, so a wrong unit, a swapped
  // coordinate or a lost bias shows up as a different colour. The third channel is not held to
  // 0-1.
  return {0.5f + 0.4f * std::sin(3 * s + unit), 0.5f + 0.4f * std::cos(2 * t - bias), s * t + r, 0.25f + 0.1f * unit};
}

struct Outcome {
  bool alive = true;
  Vector color{};
  // Empty until the program writes depth, which keeps a missing write apart from a written 0.
  std::optional<float> depth;
};

Vector WindowPosition(const Fragment& fragment, const DrawState& state) {
  const Vector& p = fragment.clipPosition;
  const auto& v = state.viewport;
  const float halfDepth = (state.farValue - state.nearValue) / 2;
  return {p[0] / p[3] * (v[2] / 2) + v[0] + v[2] / 2, p[1] / p[3] * (v[3] / 2) + v[1] + v[3] / 2,
          p[2] / p[3] * halfDepth + (state.nearValue + state.farValue) / 2, 1 / p[3]};
}

// Runs the parsed program one instruction at a time.
Outcome Interpret(const ParsedFragmentProgram& code, const Fragment& fragment, const DrawState& state) {
  // Registers start at zero, which counts for programs that read a channel they never wrote: after
  // a sample into r0.xy alone, r0.zw reads as 0.
  std::array<Vector, 32> temporaries{};
  Outcome out;
  Vector result{}, depth{};
  auto fetch = [&](const FragmentProgramOperand& operand) {
    Vector value{};
    if (operand.kind == FP_REG_TEMP) value = temporaries[operand.index];
    // The value always comes from the program's own constants, whatever the parameter is bound to.
    // A program run through here must therefore write its parameters as literals and not name
    // program.env or program.local.
    if (operand.kind == FP_REG_PARAM) value = code.constants[code.parameters[operand.index].index];
    if (operand.kind == FP_REG_ATTRIB) {
      const FragmentProgramBinding& binding = code.attributes[operand.index];
      if (binding.item == FP_ITEM_COLOR) value = fragment.colors[binding.index];
      if (binding.item == FP_ITEM_TEXCOORD) value = fragment.texCoords[binding.index];
      if (binding.item == FP_ITEM_FOGCOORD) value = {fragment.fogCoordinate, 0, 0, 1};
      if (binding.item == FP_ITEM_POSITION) value = WindowPosition(fragment, state);
    }
    // Swizzle and sign are applied after the whole register is fetched. An operand of any other
    // kind, such as an unused source, stays zero.
    return Read(value, MacroOperand{0, operand.negate, operand.swizzle});
  };
  for (const FragmentProgramInstruction& instruction : code.instructions) {
    if (instruction.opcode == FP_OP_END) break;
    // The plain form serves to choose the kind of instruction. The original opcode is still what
    // Saturated receives, since it tells whether to clamp.
    const FpOpcode plain = PlainForm(instruction.opcode);
    Vector value;
    if (plain == FP_OP_KIL) {
      // One negative channel is enough to kill the fragment, while zero passes. The run goes on
      // afterwards, as the fragment's other results are simply not compared.
      for (float c : fetch(instruction.sources[0])) out.alive = out.alive && c >= 0;
      continue;
    }
    if (SamplesTexture(plain)) {
      Vector coordinates = fetch(instruction.sources[0]);
      if (instruction.TextureTarget() == FpTarget::kRectangle) {
        // Rectangle coordinates count texels, and Sample expects them scaled to 0-1. The compiled
        // shader does the same with a constant that RunCompiled loads. Only the first two
        // coordinates are scaled.
        coordinates[0] /= state.rectangleSize[0];
        coordinates[1] /= state.rectangleSize[1];
      }
      const uint32_t op = plain == FP_OP_TXP ? 3 : plain == FP_OP_TXB ? 4 : 1;
      value = Saturated(instruction.opcode, Sample(instruction.TextureUnit(), op, coordinates));
    } else {
      value = Saturated(instruction.opcode, Meaning(instruction.opcode, fetch(instruction.sources[0]),
                                                    fetch(instruction.sources[1]), fetch(instruction.sources[2])));
    }
    // Any result other than depth lands in the one colour vector, so this interpreter cannot tell
    // several draw buffers apart.
    Vector& target = instruction.destinationKind == FP_REG_TEMP       ? temporaries[instruction.destinationIndex]
                     : instruction.destinationIndex == kFpDepthResult ? depth
                                                                      : result;
    // The value is complete before a channel is stored, so an instruction may read the register it
    // writes. Bit 0 of the mask is x and bit 3 is w.
    for (int c = 0; c < 4; ++c) {
      if (instruction.writeMask >> c & 1) target[c] = value[c];
    }
    // Depth is the z channel of its result register.
    if (&target == &depth) out.depth = depth[2];
  }
  const GLenum fog = code.fogMode;
  if (fog != 0) {
    const float z = fragment.fogCoordinate;
    // The factor is the share of the fragment's own colour. For linear fog from 0 to 10 at
    // coordinate 0.7 it is 9.3 / 10 = 0.93, which leaves 0.07 for the fog colour.
    const float factor = std::clamp(fog == GL_EXP    ? std::exp(-state.fogDensity * z)
                                    : fog == GL_EXP2 ? std::exp(-std::pow(state.fogDensity * z, 2.0f))
                                                     : (state.fogEnd - z) / (state.fogEnd - state.fogStart),
                                    0.0f, 1.0f);
    // The colour is clamped before it is mixed; the other order would give another result for
    // colours outside 0-1. Alpha is clamped too but takes no fog. Without a fog option nothing is
    // clamped here.
    for (int c = 0; c < 4; ++c) result[c] = std::clamp(result[c], 0.0f, 1.0f);
    for (int c = 0; c < 3; ++c) result[c] = factor * result[c] + (1 - factor) * state.fogColor[c];
  }
  out.color = result;
  return out;
}

class FragmentCompiler : public GlTest {
 protected:
  FragmentCompiler() {
    ctx().programs->fragmentLimits = {94, 96, 16, 32, 32, 32, 10, 10, 0, 0, 32, 32, 63, 31, 4, 64, 32, 4};
    // Enough units for the parser to accept the texture and coordinate numbers that the programs
    // below name.
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits = 16;
    ctx().coordUnitCounts->MaxTextureCoordUnits = 8;
    for (uint32_t u = 0; u < 8; ++u) {
      // Every coordinate set differs, and so do the channels within a set, so that reading the
      // wrong one changes the result. Set 2 is {0.5, 0.6, 0.2, 2}. The fourth channel starts well
      // away from zero because the projective sample divides by it.
      fragment.texCoords[u] = {0.1f * u + 0.3f, 0.7f - 0.05f * u, 0.2f, 1.5f + 0.25f * u};
    }
    // The context gets the same numbers that Interpret reads from state, so the constants
    // refreshed from the context and the expected values agree.
    glFogfv(GL_FOG_COLOR, state.fogColor.data());
    glFogf(GL_FOG_DENSITY, state.fogDensity);
    glFogf(GL_FOG_START, state.fogStart);
    glFogf(GL_FOG_END, state.fogEnd);
    const auto& v = state.viewport;
    glViewport(v[0], v[1], v[2], v[3]);
    glDepthRange(state.nearValue, state.farValue);
  }
  ~FragmentCompiler() override {
    // The unit counts go back to what a freshly made UnitCounts holds.
    const UnitCounts first;
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits =
        first.MaxTextureImageUnits;
    ctx().coordUnitCounts->MaxTextureCoordUnits = first.MaxTextureCoordUnits;
  }

  // Wraps the body in the header and END, so an empty body is a valid program. The reference leads
  // into the bound program; tests that need it after Compile take it again from there.
  const ParsedFragmentProgram& Parse(const std::string& body) {
    const std::string text = "!!ARBfp1.0\n" + body + "\nEND";
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, text.size(), text.data());
    EXPECT_EQ(glGetError(), GL_NO_ERROR) << body << "\n"
                                         << reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    return *ProgBoundFragmentProgram(ctx()).parsed;
  }

  bool Compile(const std::string& body) {
    // Tests compile several programs in a row, and cleared structures keep registers and counts of
    // the previous one out of the next.
    record = {};
    native = {};
    // The result is returned and not checked, because some tests expect a program not to fit. They
    // still read the counts in native after a failure.
    return G3TranslateFragmentProgram(limits, target, Parse(body), record, routing, native);
  }

  // Refreshes the constants, loads what the texture hook and the rasteriser routing would, and runs the shader.
  Outcome RunCompiled(const ParsedFragmentProgram& code) {
    // The refresh must come first: the loop below copies the constants out of the record.
    G3RefreshFragmentProgramConstants(ctx(), code, record);
    test::PixelAlu alu;
    for (uint32_t k = 0; k < kPixelConstants; ++k) {
      // The evaluator's registers from 32 up are the constants. Only those in the mask are loaded,
      // so a constant that the compiler forgot to claim does not get its value here.
      if (record.constantMask >> k & 1) {
        alu.registers[32 + k] = {Fp24Value(record.constRed[k]), Fp24Value(record.constGreen[k]),
                                 Fp24Value(record.constBlue[k]), Fp24Value(record.constAlpha[k])};
      }
    }
    const uint32_t flags = record.driverConstFlags;
    // From bit 6 up there is one flag for each rectangle texture. Their scales take consecutive
    // constants from 6, which are registers 38 and up.
    const uint32_t rectangles = std::popcount(flags >> 6);
    for (uint32_t h = 0; h < rectangles; ++h) {
      // This has to follow the loop over the mask, which also covers these constants and would
      // overwrite the scales. The ones leave the third and fourth coordinates as they are.
      alu.registers[38 + h] = {1 / state.rectangleSize[0], 1 / state.rectangleSize[1], 1, 1};
    }
    alu.registers[0] = fragment.colors[0];
    alu.registers[1] = fragment.colors[1];
    for (uint32_t u = 0; u < 8; ++u) {
      // Coordinate set u arrives in register 2 + u, behind the two colours. The fog coordinate and
      // the position borrow sets of their own, chosen by the compiler, and replace the texture
      // coordinates there.
      if (routing.route[u] != kG3RouteInterpolated) continue;
      alu.registers[2 + u] = u == routing.fogSlot        ? Vector{fragment.fogCoordinate, 0, 0, 1}
                             : u == routing.positionSlot ? fragment.clipPosition
                                                         : fragment.texCoords[u];
    }
    const test::PixelAlu::Shader shader{record.config,
                                        record.nodeAddress,
                                        record.texInst,
                                        {record.rgbAddr, record.alphaAddr, record.rgbInst, record.alphaInst}};
    Outcome out;
    out.alive = alu.RunShader(shader, Sample);
    for (int c = 0; c < 4; ++c) {
      // A channel that was never output is reported by name and then becomes NaN, which also fails
      // the comparison of colours.
      EXPECT_TRUE(alu.colorOutputs[0][c].has_value()) << "colour channel " << c << " is never output";
      out.color[c] = alu.colorOutputs[0][c].value_or(NAN);
    }
    if (alu.depthOutput) out.depth = alu.depthOutput;
    return out;
  }

  // Expands the 24-bit float: one sign bit, 7 exponent bits and 16 mantissa bits. The exponent
  // bias is 63 against 127 in a float, hence the 64 added. 0x3E0000 has exponent 62, which becomes
  // 126, and so gives 0.5.
  static float Fp24Value(uint32_t word) {
    // Without this the zero word would expand to 2 to the power of -63.
    if (word == 0) return 0;
    return std::bit_cast<float>((word >> 23) << 31 | (((word >> 16) & 0x7F) + 64) << 23 | (word & 0xFFFF) << 7);
  }

  // On a few fragments, the coordinates of some of them negative.
  void ExpectSameOutcome(const std::string& body, float tolerance = 2e-3f) {
    SCOPED_TRACE(body);
    ASSERT_TRUE(Compile(body));
    const ParsedFragmentProgram& code = *ProgBoundFragmentProgram(ctx()).parsed;
    const Fragment first = fragment;
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(variant);
      for (Vector& coordinates : fragment.texCoords) {
        // The changes add up from one variant to the next. Variant 0 keeps the values, variant 1
        // maps c to 0.4c + 0.05 and variant 2 maps that to -0.2c + 0.1. A fourth coordinate of 1.5
        // thus runs through 0.65 to -0.03.
        for (float& c : coordinates) c = c * (1 - 0.6f * variant) + 0.05f * variant;
      }
      // The fog coordinate goes 0.7, 3.2, 8.2, which stays inside the linear range of 0 to 10.
      fragment.fogCoordinate += 2.5f * variant;
      fragment.clipPosition[3] += 0.5f * variant;
      const Outcome compiled = RunCompiled(code);
      const Outcome meant = Interpret(code, fragment, state);
      EXPECT_EQ(compiled.alive, meant.alive);
      // A killed fragment leaves nothing to compare, so its colour and depth are skipped.
      if (!meant.alive) continue;
      EXPECT_THAT(compiled.color, ::testing::Pointwise(::testing::FloatNear(tolerance), meant.color));
      // Whether depth is written at all must agree before the values can be compared.
      ASSERT_EQ(compiled.depth.has_value(), meant.depth.has_value());
      if (meant.depth) {
        EXPECT_NEAR(*compiled.depth, *meant.depth, tolerance);
      }
    }
    // The next program starts from the same fragment again.
    fragment = first;
  }

  G3FragmentProgramLimits limits;
  G3FragmentTarget target;
  PixelShaderRecord record;
  G3FragmentRouting routing;
  FragmentProgramNativeCounts native;
  Fragment fragment;
  DrawState state;
};

// A new program here has to write all four channels of result.color, because RunCompiled reports a
// channel without output, and may use only literal constants, because Interpret reads no others.
TEST_F(FragmentCompiler, CompiledProgramsComputeWhatTheyMean) {
  const char* programs[] = {
      "MOV result.color, fragment.color;",
      "TEMP r0; TEX r0, fragment.texcoord[0], texture[0], 2D; MUL result.color, r0, fragment.color.secondary;",
      // A dependent read: a second node.
      "TEMP r0, r1; TEX r0, fragment.texcoord[0], texture[0], 2D; TEX r1, r0, texture[1], 2D;"
      "ADD result.color, r0, r1;",
      // Coordinates that the texture word cannot name: moved first, into a leading node or the node before.
      "TEX result.color, fragment.texcoord[1].yxzw, texture[0], 2D;",
      "PARAM p = {0.5, 0.25, 1, 1}; TEMP r0; TEX r0, -p, texture[2], 2D; MAD result.color, r0, p, fragment.color;",
      "TEMP r0, r1; TEX r0, fragment.texcoord[0], texture[0], 2D; TEX r1, r0.zzzz, texture[1], 2D;"
      "TEX r1.xy, r1.wzyx, texture[3], 2D; SUB result.color, r1, r0;",
      // Partial masks and saturation go through a scratch register and a move.
      "TEMP r0; MOV r0, fragment.color; TEX_SAT r0.xy, fragment.texcoord[2], texture[0], 2D; MOV result.color, r0;",
      "TXP result.color, fragment.texcoord[3], texture[1], 3D;",
      "TEMP r0; TXB r0, fragment.texcoord[4], texture[5], 2D; MOV result.color.xzw, r0; MOV result.color.y, r0.w;",
      // A partial sample, whose move runs after the node's samples, before a whole one into the same register.
      "TEMP r0; TEX r0.xy, fragment.texcoord[0], texture[0], 2D; TEX r0, fragment.texcoord[1], texture[1], 2D;"
      "MOV result.color, r0;",
      "TEX result.color.xy, fragment.texcoord[0], texture[0], 2D; TEX result.color, fragment.texcoord[1], texture[1], "
      "2D;",
      // A partial sample's scratch and a later sample's moved coordinate in one node take different registers.
      "TEMP r0, r1; TEX r0.xy, fragment.texcoord[0], texture[0], 2D; TEX r1, fragment.texcoord[1].yxzw, texture[1], 2D;"
      "ADD result.color, r0, r1;",
      // An ALU write of the colour before a sample of it.
      "MOV result.color, fragment.color; TEX result.color, fragment.texcoord[0], texture[0], 2D;",
      // Swizzles without a native select, and every kind of expansion.
      "TEMP a, b; MOV a, fragment.texcoord[1]; XPD b.xyz, a.zxyw, fragment.color; SIN b.w, a.x;"
      "MAD result.color, b.yxzw, a.wzxy, -b.xwyz;",
      "TEMP a; LIT a, {0.5, 2, 0, 3}; MUL result.color, a, {0.5, 0.5, 0.01, 1};",
      "TEMP a, b; SCS a.xy, fragment.texcoord[0].x; POW b.x, fragment.texcoord[1].y, fragment.texcoord[2].w;"
      "LRP result.color, fragment.texcoord[3].x, a.xyxy, -b.xxxx;",
      "TEMP a; DST a, fragment.texcoord[0], fragment.texcoord[1]; FLR a.x, fragment.texcoord[7].w;"
      "SGE a.w, a.y, 0.3; CMP result.color, -a, a.wzyx, fragment.color;",
      // Depth: the epilogue moves z to w.
      "DP4 result.depth.z, fragment.texcoord[0], fragment.texcoord[1]; MOV result.color, fragment.color;",
      "MOV result.depth.z, fragment.texcoord[5].w; MOV result.color, fragment.color;",
      "TEX result.depth, fragment.texcoord[0], texture[0], 2D; MOV result.color, fragment.color;",
      // The position comes through its own coordinate set and the driver's prologue.
      "MUL result.color, fragment.position, 0.01;",
      "TEMP r0; TEX r0, fragment.position, texture[0], 2D; MOV result.color, r0;",
      // A coordinate move into a leading node takes the prologue into the second, where the sample must not see it.
      "TEMP r0, r1; TEX r0, fragment.texcoord[1].yxzw, texture[0], 2D; TEX r1, fragment.position, texture[1], 2D;"
      "MAD result.color, r1, 0.01, r0;",
      // Rectangle textures scale their coordinates by the driver's constant.
      "TEMP r0; TEX r0, fragment.texcoord[0], texture[2], RECT; TEX r0.xy, fragment.texcoord[1].yxzw, texture[4], RECT;"
      "MOV result.color, r0;",
      "TEMP r0; KIL fragment.texcoord[0]; MOV result.color, fragment.color;",
      "TEMP r0; ADD r0, fragment.texcoord[0], -0.5; KIL r0.xyxy; MOV result.color, fragment.color;",
      // Parameters follow the driver's constants.
      "TEMP a; SIN a, fragment.texcoord[0].y; MAD result.color, a, {0.5, 0.25, 2, 1}, 0.5;",
      "TEMP r0; TEX r0, fragment.texcoord[0], texture[3], RECT; COS r0.w, r0.x; MUL result.color, r0, {2, 1, 0.5, 1};",
      "OPTION ARB_fog_exp; MOV result.color, fragment.color;",
      "OPTION ARB_fog_exp2; MOV result.color, fragment.color;",
      "OPTION ARB_fog_linear; TEMP r0; TEX r0, fragment.texcoord[0], texture[0], 2D; MOV result.color, r0;",
      "MOV result.color, fragment.fogcoord.x;",
  };
  for (const char* body : programs) ExpectSameOutcome(body);
}

// These programs are compiled but not run, so they may read registers that they never set or leave
// the colour unwritten.
TEST_F(FragmentCompiler, TheShapeOfTheShaderFollowsItsIndirections) {
  struct Case {
    const char* body;
    uint32_t nodes;
    uint32_t aluTotal;
    uint32_t texTotal;
  };
  // A node holds at least one ALU slot, so even the empty program counts one, and two dependent
  // samples without arithmetic count two. In the third row the sample overwrites a register that
  // the MUL reads, so it must wait for a second node. A partial mask costs the move that stores
  // the sample. Squaring makes the second fog mode one slot longer than the first.
  const Case cases[] = {
      {"", 1, 1, 0},
      {"TEMP r0, r1; TEX r0, fragment.texcoord[0], texture[0], 2D; TEX r1, r0, texture[1], 2D;", 2, 2, 2},
      {"TEMP r0, r1; MUL r1, r0, r0; TEX r0, fragment.texcoord[0], texture[0], 2D;", 2, 2, 1},
      {"TEMP r0; TEX r0.xy, fragment.texcoord[0], texture[0], 2D;", 1, 1, 1},
      {"TEX result.color, fragment.texcoord[1].yxzw, texture[0], 2D;", 2, 5, 1},
      {"OPTION ARB_fog_exp; MOV result.color, fragment.color;", 1, 5, 0},
      {"OPTION ARB_fog_exp2; MOV result.color, fragment.color;", 1, 6, 0},
      {"OPTION ARB_fog_linear; MOV result.color, fragment.color;", 1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_TRUE(Compile(c.body));
    EXPECT_EQ(record.nodeCount, c.nodes);
    EXPECT_EQ(record.aluTotal, c.aluTotal);
    EXPECT_EQ(record.texTotal, c.texTotal);
    // The native count of indirections is the number of nodes, so a program without a dependent
    // read has 1 and not 0.
    EXPECT_EQ(native.indirections, static_cast<int32_t>(c.nodes));
  }
}

TEST_F(FragmentCompiler, ConstantsFollowTheDriversNeeds) {
  ASSERT_TRUE(Compile("TEMP r0; SIN r0.x, program.local[0].x; MUL result.color, r0, program.local[1];"));
  // The sine takes constants 0-2 for the driver, and the two program parameters follow at 3 and 4.
  EXPECT_EQ(record.paramBase, 3u);
  EXPECT_EQ(record.constRed[0], G3FloatToFp24(0xBCAAAAAB));
  // 1/(2 pi), -pi and 2 pi, their mantissas cut to 16 bits.
  EXPECT_THAT((std::array{record.constRed[2], record.constGreen[2], record.constBlue[2], record.constAlpha[2]}),
              ::testing::ElementsAre(0x3C45F3u, 0xC0921Fu, 0x41921Fu, 0u));
  EXPECT_EQ(record.constantMask, 0b11111u);  // constants 0-2 and both parameters

  ASSERT_TRUE(
      Compile("TEMP r0; SIN r0.x, r0.x; TEX r0, fragment.texcoord[0], texture[2], RECT;"
              "MUL result.color, r0, program.env[3];"));
  EXPECT_EQ(record.paramBase, 7u);
  // Bits 0-2 serve the sine, bit 6 the rectangle scale and bit 7 the parameter. Constants 3-5 stay
  // out of the mask, but the parameters still start behind them and do not fill the gap.
  EXPECT_EQ(record.constantMask, 0b10000111u | 1u << 6);

  ASSERT_TRUE(Compile("PARAM k = {0.5, -2, 3, 0.1}; MUL result.color, fragment.color, k;"));
  // With no need of the driver's, the parameters start at 0.
  EXPECT_EQ(record.paramBase, 0u);
  // The last value shows that the mantissa is cut and not rounded: 0.1 is 1.6 / 16, and 0.6 *
  // 65536 = 39321.6 is stored as 0x9999, where rounding would give 0x999A.
  EXPECT_THAT((std::array{record.constRed[0], record.constGreen[0], record.constBlue[0], record.constAlpha[0]}),
              ::testing::ElementsAre(0x3E0000u, 0xC00000u, 0x408000u, 0x3B9999u));
}

TEST_F(FragmentCompiler, NativeCountsDescribeTheShader) {
  ASSERT_TRUE(
      Compile("TEMP a, b; TEX a, fragment.texcoord[0], texture[0], 2D; TEX b, fragment.texcoord[1], texture[1], 2D;"
              "ADD a, a, b; MUL a, a, b; SUB a, a, b; MAD a, a, b, a; MOV result.color, a;"));
  // Both counts are one above what the source holds: five arithmetic instructions give 6 and two
  // samples give 3. The total adds these raised counts.
  EXPECT_EQ(native.aluInstructions, 6);
  EXPECT_EQ(native.textureInstructions, 3);
  EXPECT_EQ(native.instructions, 9);
  EXPECT_EQ(native.indirections, 1);
  EXPECT_EQ(native.temporaries, 32);
  EXPECT_TRUE(native.underNativeLimits);
  EXPECT_TRUE(pixel_config::FirstNodeSamples::Get(record.config));

  ASSERT_TRUE(Compile("MUL result.color, fragment.color, {1, 2, 3, 4};"));
  // Even a program without samples reports 1.
  EXPECT_EQ(native.textureInstructions, 1);
  EXPECT_EQ(native.parameters, 1);
}

TEST_F(FragmentCompiler, TheRefreshStoresOnlyWhatChanged) {
  ASSERT_TRUE(Compile("OPTION ARB_fog_linear; MUL result.color, fragment.color, program.env[2];"));
  const ParsedFragmentProgram& code = *ProgBoundFragmentProgram(ctx()).parsed;
  // Set after compiling: parameter values are read at the refresh, so a change needs no new
  // compile.
  glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, 0.5f, -1, 4, 0.25f);
  EXPECT_TRUE(G3RefreshFragmentProgramConstants(ctx(), code, record));
  // The linear factor (end - z) / (end - start) is split into a constant and a slope. Here that is
  // 10 / 10 = 1 in blue of constant 0 and -1 / 10 in alpha of constant 3, giving 1 - 0.1z.
  EXPECT_EQ(record.constBlue[0], 0x3F0000u) << "fog end / (end - start)";
  EXPECT_EQ(record.constAlpha[3], G3FloatToFp24(std::bit_cast<uint32_t>(-0.1f)));
  const uint32_t p = record.paramBase;
  EXPECT_THAT((std::array{record.constRed[p], record.constGreen[p], record.constBlue[p], record.constAlpha[p]}),
              ::testing::ElementsAre(0x3E0000u, 0xBF0000u, 0x410000u, 0x3D0000u));

  const PixelShaderRecord before = record;
  // A second refresh with nothing changed reports false and leaves the record's bytes alone.
  EXPECT_FALSE(G3RefreshFragmentProgramConstants(ctx(), code, record));
  EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);

  // Only red differs from the fog colour that the constructor set; green and blue are the same as
  // before.
  const float red[] = {0.25f, 0.5f, 0.1f, 1};
  glFogfv(GL_FOG_COLOR, red);
  EXPECT_TRUE(G3RefreshFragmentProgramConstants(ctx(), code, record));
  EXPECT_EQ(record.constRed[3], 0x3D0000u);
  PixelShaderRecord onlyFog = before;
  // The fog colour shares constant 3 with the slope in its alpha. Alpha is left out of the copy,
  // so the comparison fails if a new colour disturbs the slope.
  onlyFog.constRed[3] = record.constRed[3];
  onlyFog.constGreen[3] = record.constGreen[3];
  onlyFog.constBlue[3] = record.constBlue[3];
  EXPECT_EQ(std::memcmp(&onlyFog, &record, sizeof record), 0) << "only the fog colour changes";
}

TEST_F(FragmentCompiler, AFogRangeOfNoLengthScalesByZero) {
  ASSERT_TRUE(Compile("OPTION ARB_fog_linear; MOV result.color, fragment.color;"));
  // With start and end equal, the length that both terms are divided by is zero. Both must then
  // come out as 0, which makes the factor 0 at any coordinate and the result the plain fog colour.
  glFogf(GL_FOG_START, 3);
  glFogf(GL_FOG_END, 3);
  G3RefreshFragmentProgramConstants(ctx(), *ProgBoundFragmentProgram(ctx()).parsed, record);
  // The factor is then 0 everywhere, the software pipeline's answer, and no infinity reaches the chip.
  EXPECT_EQ(record.constBlue[0], 0u);
  EXPECT_EQ(record.constAlpha[3], 0u);
}

TEST_F(FragmentCompiler, TheLastWriteOfEachChannelIsTheOutput) {
  ASSERT_TRUE(
      Compile("MOV result.color.xyz, fragment.color; MOV result.color.w, fragment.color;"
              "ADD result.color.xyz, fragment.color, 0.5; MOV result.color.w, 0.5;"));
  using pixel_rgb_addr::OutputMask;
  // Each instruction takes one slot here. Slot 2 writes x, y and z again, so slot 0 must give up
  // its output mask.
  EXPECT_EQ(OutputMask::Get(record.rgbAddr[0]), 0u);
  EXPECT_EQ(OutputMask::Get(record.rgbAddr[2]), 7u);
  EXPECT_TRUE(pixel_alpha_addr::Output::Get(record.alphaAddr[1]));
  EXPECT_TRUE(pixel_alpha_addr::Output::Get(record.alphaAddr[3]));

  ASSERT_TRUE(
      Compile("OPTION ZRV_draw_buffers; MOV result.color[2], fragment.color;"
              "MUL result.color[0], fragment.color, 0.5; MOV result.color[2].x, 0.25;"));
  // The run is spelled out because RunCompiled looks at the first colour output alone.
  test::PixelAlu alu;
  alu.registers[0] = fragment.colors[0];
  // The literals 0.5 and 0.25 reach the record through this refresh, so it must precede the loop.
  G3RefreshFragmentProgramConstants(ctx(), *ProgBoundFragmentProgram(ctx()).parsed, record);
  for (uint32_t k = 0; k < kPixelConstants; ++k) {
    alu.registers[32 + k] = {Fp24Value(record.constRed[k]), Fp24Value(record.constGreen[k]),
                             Fp24Value(record.constBlue[k]), Fp24Value(record.constAlpha[k])};
  }
  alu.RunShader({record.config,
                 record.nodeAddress,
                 record.texInst,
                 {record.rgbAddr, record.alphaAddr, record.rgbInst, record.alphaInst}},
                Sample);
  const Vector& c = fragment.colors[0];
  // Exact comparison works, since halving a float loses nothing and the moves pass values through
  // unchanged.
  EXPECT_THAT(alu.colorOutputs[0], ::testing::ElementsAre(c[0] / 2, c[1] / 2, c[2] / 2, c[3] / 2));
  // Only x was written twice. The later write replaces that channel, while y, z and w still come
  // from the first move.
  EXPECT_THAT(alu.colorOutputs[2], ::testing::ElementsAre(0.25f, c[1], c[2], c[3]));
  // A buffer that the program does not name gets no output at all, not zeros.
  EXPECT_THAT(alu.colorOutputs[1], ::testing::Each(std::nullopt));
}

std::string Repeated(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

TEST_F(FragmentCompiler, ProgramsBeyondTheNativeResourcesDoNotFit) {
  // 63 slots fit, 64 do not.
  const std::string adds = "TEMP a; SIN a.w, fragment.texcoord[0].x; ";
  // The sine expands to 10 slots. With 52 additions and the final move that makes 63; one more
  // addition makes 64.
  EXPECT_TRUE(Compile(adds + Repeated("ADD a, a, fragment.color; ", 52) + "MOV result.color, a;"));
  EXPECT_TRUE(native.underNativeLimits);
  EXPECT_FALSE(Compile(adds + Repeated("ADD a, a, fragment.color; ", 53) + "MOV result.color, a;"));
  EXPECT_FALSE(native.underNativeLimits);
  // The count is again one above the 64 slots that the program needs.
  EXPECT_EQ(native.aluInstructions, 65);

  // Four dependent reads behind a coordinate move that needs a leading node.
  EXPECT_TRUE(
      Compile("TEMP r0; TEX r0, fragment.texcoord[0], texture[0], 2D; TEX r0, r0, texture[0], 2D;"
              "TEX r0, r0, texture[0], 2D; TEX r0, r0, texture[0], 2D; MOV result.color, r0;"));
  // The swizzled coordinate has to be moved before the first sample, which takes a node of its
  // own. Four dependent reads behind it then need five nodes, one more than there are.
  EXPECT_FALSE(
      Compile("TEMP r0; TEX r0, fragment.texcoord[0].yxzw, texture[0], 2D; TEX r0, r0, texture[0], 2D;"
              "TEX r0, r0, texture[0], 2D; TEX r0, r0, texture[0], 2D; MOV result.color, r0;"));
  EXPECT_EQ(native.indirections, 5);

  std::string sixteen = "TEMP t0";
  for (int i = 1; i < 16; ++i) sixteen += ", t" + std::to_string(i);
  // Using t15 brings the last of the sixteen temporaries into play. A plain move needs no further
  // register, but the swizzle below goes through a scratch register, and none is left for it.
  sixteen += "; MOV t15, fragment.color; ";
  EXPECT_TRUE(Compile(sixteen + "MOV result.color, t15;"));
  EXPECT_FALSE(Compile(sixteen + "MOV result.color, t15.yxzw;"));
}

}  // namespace
}  // namespace zrv::test
