// The fragment stage of a third-generation context: ARB fragment programs and fragment shaders loaded through the GL
// commands are compiled by the layer, checked against the chip's limits, and made the pixel shader that the chip runs.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/fragment_compiler.h"
#include "opengl/layers/g3/programs/fragment_stage.h"
#include "opengl/layers/g3/programs/il_decode.h"
#include "opengl/layers/g3/programs/il_fragment_tokens.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/texture/texture_hooks.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/fragment/parse.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/program_state.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_target.h"
#include "opengl/swrast/validation.h"
#include "tests/opengl/layers/g3_pixel/g3_bare_context.h"
#include "tests/support/pixel_alu.h"

namespace zrv::test {
namespace {

using namespace gl;
using Vector = PixelAlu::Vector;

std::string Repeated(const std::string& statement, int count) {
  std::string all;
  while (count-- > 0) all += statement;
  return all;
}

// The value that the rasteriser brings for colour `c` or coordinate set `t`.
Vector ColorInput(uint32_t c) { return {0.2f + 0.1f * c, 0.45f, 0.6f - 0.05f * c, 0.8f}; }
Vector CoordinateInput(uint32_t t) { return {0.1f + 0.1f * t, 0.7f - 0.05f * t, 0.3f, 1.0f + 0.25f * t}; }

// Colour output 0 of a record, run with the inputs that its rasteriser words deliver and its own constants.
Vector ColorOutput(const PixelShaderRecord& r) {
  PixelAlu alu;
  for (uint32_t k = 0; k < kPixelConstants; ++k) {
    const auto value = [](uint32_t word) {
      // fp24: sign 23, exponent 16-22 biased by 63, mantissa 0-15.
      if ((word & 0x7FFFFF) == 0) return 0.0f;
      const float mantissa = 1.0f + static_cast<float>(word & 0xFFFF) / 65536.0f;
      const float magnitude = std::ldexp(mantissa, static_cast<int>(word >> 16 & 0x7F) - 63);
      return word >> 23 & 1 ? -magnitude : magnitude;
    };
    alu.registers[kPixelConstantBit + k] = {value(r.constRed[k]), value(r.constGreen[k]), value(r.constBlue[k]),
                                            value(r.constAlpha[k])};
  }
  for (uint32_t i = 0; i <= RsInstCountMinus1::Get(r.rsInstCount); ++i) {
    const uint32_t word = r.rsInst[i];
    if (rs_inst::ColorWrite::Get(word)) {
      alu.registers[rs_inst::ColorDest::Get(word)] = ColorInput(rs_inst::ColorInterpolator::Get(word));
    }
    if (rs_inst::TexWrite::Get(word)) {
      alu.registers[rs_inst::TexDest::Get(word)] = CoordinateInput(rs_inst::TexInterpolator::Get(word));
    }
  }
  const PixelAlu::Shader shader{r.config, r.nodeAddress, r.texInst, {r.rgbAddr, r.alphaAddr, r.rgbInst, r.alphaInst}};
  EXPECT_TRUE(alu.RunShader(shader, [](uint32_t unit, uint32_t, const Vector& q) {
    return Vector{0.5f + 0.4f * std::sin(3 * q[0] + unit), 0.5f + 0.4f * std::cos(2 * q[1]), q[0] * q[1], 0.25f};
  }));
  Vector color{};
  for (uint32_t c = 0; c < 4; ++c) color[c] = alu.colorOutputs[0][c].value_or(-99.0f);
  return color;
}

class G3FragmentStage : public G3BareTest {
 protected:
  // The packets that activation writes go to a buffer of the test's, dropped afterwards.
  void SetUp() override {
    G3BareTest::SetUp();
    saved_ = *ctx().cursor;
    stream_.assign(1 << 16, 0);
    ctx().cursor->CommandWritePointer = stream_.data();
    ctx().cursor->CommandBufferLimit = stream_.data() + stream_.size();
  }
  void TearDown() override {
    ctx().cursor->CommandWritePointer = saved_.CommandWritePointer;
    ctx().cursor->CommandBufferLimit = saved_.CommandBufferLimit;
    G3BareTest::TearDown();
  }
  GLenum Load(const std::string& body) {
    const std::string text = "!!ARBfp1.0\n" + body + "\nEND\n";
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                       text.data());
    length_ = static_cast<GLint>(text.size());
    return glGetError();
  }
  GLint Query(GLenum name) {
    GLint value = -1;
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, name, &value);
    return value;
  }
  static std::string ErrorString() { return reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB)); }
  static GLint ErrorPosition() {
    GLint position = -2;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    return position;
  }
  PixelShaderRecord* Compiled() {
    const FragmentProgramRecord& program = ProgBoundFragmentProgram(ctx());
    const uint32_t slot = ctx().programs->contextSlot;
    return CompiledFormIn<PixelShaderRecord>(program.compiled, slot);
  }
  G3PixelShaderState& Shaders() { return *G3(ctx()).pixelShaders; }
  void Optimize(bool on) { G3(ctx()).texEnv->shaderOptimizeEnabled = on; }

  GLint length_ = 0;
  CommandCursor saved_;
  std::vector<uint32_t> stream_;
};

// An emulation's pattern fetch goes into the program's own record, which is translated again once the emulation ends.
TEST_F(G3FragmentStage, AProgramsRecordLosesThePatternFetchWhenTheEmulationEnds) {
  ASSERT_EQ(Load("TEMP t; TEX t, fragment.texcoord[0], texture[0], 2D; MUL result.color, t, fragment.color;"),
            GLenum{GL_NO_ERROR})
      << ErrorString();
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  ASSERT_TRUE(G3UpdateFragmentStage(ctx()));
  PixelShaderRecord* record = Shaders().programPixelShader;
  ASSERT_NE(record, nullptr);
  const PixelShaderRecord before = *record;
  G3(ctx()).emulationUnit = 3;
  alignas(16) static std::array<std::byte, 64> variant{};
  G3(ctx()).paths->currentEmulationVariant = reinterpret_cast<PrimitiveEmulationVariant*>(variant.data());
  G3SelectPixelShader(ctx(), 2);
  EXPECT_EQ(record->texTotal, before.texTotal + 1);
  EXPECT_EQ(record->emulationKind, 2u);

  G3(ctx()).paths->currentEmulationVariant = nullptr;
  G3SelectPixelShader(ctx(), 0);
  record = Shaders().programPixelShader;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->texTotal, before.texTotal);
  EXPECT_EQ(record->aluTotal, before.aluTotal);
  EXPECT_EQ(record->rsInstUsed, before.rsInstUsed);
  EXPECT_EQ(ColorOutput(*record), ColorOutput(before));

  G3(ctx()).paths->currentEmulationVariant = reinterpret_cast<PrimitiveEmulationVariant*>(variant.data());
  G3SelectPixelShader(ctx(), 2);
  EXPECT_EQ(record->texTotal, before.texTotal + 1) << "one pattern fetch, not two";
  G3(ctx()).paths->currentEmulationVariant = nullptr;
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

TEST_F(G3FragmentStage, ProgramsAreCompiledByTheLayerAndRefusedBeyondItsSlots) {
  ASSERT_NE(ctx().layerPrograms->CompileFragmentProgram, nullptr);
  // Each SIN takes ten slots, so 63 slots hold six of them and three moves.
  const std::string sines = "TEMP a; " + Repeated("SIN a.x, fragment.texcoord[0].x; ", 6);
  const std::string fits = sines + Repeated("MOV a.y, a.x; ", 2) + "MOV result.color, a;";
  ASSERT_EQ(Load(fits), GLenum{GL_NO_ERROR}) << ErrorString();
  EXPECT_EQ(Query(GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB), 1);
  EXPECT_EQ(Query(GL_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB), 64);  // one more than the slots
  EXPECT_EQ(Query(GL_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB), 1);
  ASSERT_NE(Compiled(), nullptr);
  EXPECT_EQ(Shaders().programPixelShader, Compiled());

  const PixelShaderRecord* loaded = Compiled();
  EXPECT_EQ(Load(sines + Repeated("MOV a.y, a.x; ", 3) + "MOV result.color, a;"), GLenum{GL_INVALID_OPERATION});
  EXPECT_EQ(ErrorString(), "program exceeded native resources");
  EXPECT_EQ(ErrorPosition(), length_);
  // The program that was loaded stays, and so does its record.
  EXPECT_EQ(Compiled(), loaded);
  EXPECT_EQ(Shaders().programPixelShader, loaded);
}

// The native counts that a program reports, worked from its nodes, slots, sampling instructions, rasteriser words and
// constant registers. The ALU and texture counts are each one above what the nodes hold, as the chip's limits are.
TEST_F(G3FragmentStage, ProgramsReportTheNativeCountsOfTheirShader) {
  struct Case {
    const char* body;
    GLint alu, tex, indirections, attributes, parameters;
  };
  const Case cases[] = {
      // One node of one slot; the primary colour is always routed.
      {"MOV result.color, fragment.color;", 2, 1, 1, 1, 0},
      // Two constant registers, a literal and an environment parameter.
      {"PARAM p = {0.5, 0.25, 1, 1}; MAD result.color, fragment.color, p, program.env[0];", 2, 1, 1, 1, 2},
      // Five slots and two samples in one node; coordinates 0 and 1 beside the colour.
      {"TEMP a, b; TEX a, fragment.texcoord[0], texture[0], 2D; TEX b, fragment.texcoord[1], texture[1], 2D;"
       "ADD a, a, b; MUL a, a, b; SUB a, a, b; MAD a, a, b, a; MOV result.color, a;",
       6, 3, 1, 3, 0},
      // A dependent read opens a second node; the first gets a slot that writes nothing.
      {"TEMP r0, r1; TEX r0, fragment.texcoord[0], texture[0], 2D; TEX r1, r0, texture[1], 2D;"
       "ADD result.color, r0, r1;",
       3, 3, 2, 2, 0},
      // A swizzled coordinate is moved in four slots of a leading node, which samples nothing; the sample's colour
      // is written by one more slot.
      {"TEX result.color, fragment.texcoord[1].yxzw, texture[0], 2D;", 6, 2, 2, 2, 0},
      // Linear fog adds three slots, reads the fog coordinate through the first free set and two driver constants.
      {"OPTION ARB_fog_linear; MOV result.color, fragment.color;", 5, 1, 1, 2, 2},
      // The secondary colour takes a rasteriser word of its own.
      {"MUL result.color, fragment.color.secondary, fragment.texcoord[3];", 2, 1, 1, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_EQ(Load(c.body), GLenum{GL_NO_ERROR}) << ErrorString();
    EXPECT_EQ(Query(GL_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB), c.alu);
    EXPECT_EQ(Query(GL_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB), c.tex);
    EXPECT_EQ(Query(GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB), c.alu + c.tex);
    EXPECT_EQ(Query(GL_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB), c.indirections);
    EXPECT_EQ(Query(GL_PROGRAM_NATIVE_ATTRIBS_ARB), c.attributes);
    EXPECT_EQ(Query(GL_PROGRAM_NATIVE_PARAMETERS_ARB), c.parameters);
    EXPECT_EQ(Query(GL_PROGRAM_NATIVE_TEMPORARIES_ARB), 32);
    EXPECT_EQ(Query(GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB), 1);
  }
}

TEST_F(G3FragmentStage, TheEnabledProgramIsTheShaderThatTheChipRunsWithTheOptimiserOnAndOff) {
  struct Case {
    const char* body;
    Vector expected;
  };
  const Vector c1 = ColorInput(1), t3 = CoordinateInput(3);
  const Case cases[] = {
      {"MOV result.color, fragment.texcoord[3];", t3},
      {"MUL result.color, fragment.color.secondary, fragment.texcoord[3];",
       {c1[0] * t3[0], c1[1] * t3[1], c1[2] * t3[2], c1[3] * t3[3]}},
      {"TEMP r; ADD r, fragment.texcoord[3], {0.5, 0.25, 0, 1}; MOV result.color.xyz, r; MOV result.color.w, 0.5;",
       {t3[0] + 0.5f, t3[1] + 0.25f, t3[2], 0.5f}},
  };
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::array<Vector, 2> results{};
    for (const bool optimize : {false, true}) {
      Optimize(optimize);
      ASSERT_EQ(Load(c.body), GLenum{GL_NO_ERROR}) << ErrorString();
      PixelShaderRecord* record = Compiled();
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(Shaders().programPixelShader, record);
      EXPECT_EQ(Shaders().loadedPixelShader, record);
      EXPECT_TRUE(record->resident);
      EXPECT_TRUE(G3UpdateFragmentStage(ctx()));
      results[optimize] = ColorOutput(*record);
      for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(results[optimize][i], c.expected[i], 2e-3f) << i;
    }
  }
}

TEST_F(G3FragmentStage, AnIlShaderThatReadsThePositionIsGivenTheViewport) {
  const std::vector<uint32_t> tokens{
      0x00000001, 0x00010000, g3il::IL_MOV, g3il::IL_REG_COLOR_OUT << 16, g3il::IL_REG_POSITION << 16, g3il::IL_END};
  std::string text(kIlFragmentHeader);
  text.resize(text.size() + tokens.size() * 4);
  std::memcpy(text.data() + kIlFragmentHeader.size(), tokens.data(), tokens.size() * 4);
  glViewport(10, 20, 64, 48);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                     text.data());
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  const PixelShaderRecord* record = Compiled();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Shaders().loadedPixelShader, record);
  // The interpolated position, x / w, y / w, z / w, in window coordinates and depth.
  const Vector p = CoordinateInput(0);
  const Vector window = ColorOutput(*record);
  EXPECT_NEAR(window[0], p[0] / p[3] * 32 + 42, 1e-2f);
  EXPECT_NEAR(window[1], p[1] / p[3] * 24 + 44, 1e-2f);
  EXPECT_NEAR(window[2], p[2] / p[3] * 0.5f + 0.5f, 1e-3f);

  // A change of viewport reaches the constants at the next refresh.
  glViewport(0, 0, 32, 32);
  EXPECT_TRUE(ctx().layerPrograms->CompileFragmentProgram(ctx(), ProgFragmentProgramThatRuns(ctx()), false));
  EXPECT_NEAR(ColorOutput(*record)[0], p[0] / p[3] * 16 + 16, 1e-2f);
}

// A constant that the IL stream gives no value reads the program's local parameter of its number, as the software
// pipeline reads it, beside a literal; a new value of the parameter reaches it at the next refresh.
TEST_F(G3FragmentStage, AnIlConstantWithoutALiteralReadsTheLocalParameterOfItsNumber) {
  const float half = 0.5f, quarter = 0.25f;
  std::vector<uint32_t> tokens{0x00000001, 0x00010000, g3il::IL_DEF_LITERAL, g3il::IL_REG_CONSTANT << 16 | 2};
  for (const float v : {half, half, quarter, quarter}) tokens.push_back(std::bit_cast<uint32_t>(v));
  for (const uint32_t word :
       {uint32_t{g3il::IL_MAD}, g3il::IL_REG_COLOR_OUT << 16, g3il::IL_REG_CONSTANT << 16 | 7,
        g3il::IL_REG_CONSTANT << 16 | 2, g3il::IL_REG_CONSTANT << 16 | 5, uint32_t{g3il::IL_END}}) {
    tokens.push_back(word);
  }
  std::string text(kIlFragmentHeader);
  text.resize(text.size() + tokens.size() * 4);
  std::memcpy(text.data() + kIlFragmentHeader.size(), tokens.data(), tokens.size() * 4);
  glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 7, 0.5f, 1.0f, 0.25f, 0.75f);
  glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 5, 0.125f, 0.0f, 0.5f, 0.25f);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                     text.data());
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  const PixelShaderRecord* record = Compiled();
  ASSERT_NE(record, nullptr);
  // constant 7 times the literal plus constant 5
  EXPECT_THAT(ColorOutput(*record),
              ::testing::Pointwise(::testing::FloatNear(1e-3f), Vector{0.375f, 0.5f, 0.5625f, 0.4375f}));

  glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 5, 0.0f, 0.0f, 0.0f, 0.5f);
  EXPECT_TRUE(ctx().layerPrograms->CompileFragmentProgram(ctx(), ProgFragmentProgramThatRuns(ctx()), false));
  EXPECT_THAT(ColorOutput(*record),
              ::testing::Pointwise(::testing::FloatNear(1e-3f), Vector{0.25f, 0.5f, 0.0625f, 0.6875f}));
}

// Each allocation of the load fails in turn: the IL shader then loads all the same, unoptimised where the optimiser
// found no memory, or the load says that memory ran out; it is never refused as a shader that does not fit.
TEST_F(G3FragmentStage, AnIlShaderLoadsOrRunsOutOfMemoryWhenAnAllocationFails) {
  const std::vector<uint32_t> tokens{0x00000001,
                                     0x00010000,
                                     g3il::IL_MUL,
                                     g3il::IL_REG_TEMP << 16,
                                     g3il::IL_REG_TEXCOORD << 16 | 1,
                                     g3il::IL_REG_PRIMARY_COLOR << 16,
                                     g3il::IL_MOV,
                                     g3il::IL_REG_COLOR_OUT << 16,
                                     g3il::IL_REG_TEMP << 16,
                                     g3il::IL_END};
  std::string text(kIlFragmentHeader);
  text.resize(text.size() + tokens.size() * 4);
  std::memcpy(text.data() + kIlFragmentHeader.size(), tokens.data(), tokens.size() * 4);
  Optimize(true);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  const Vector c = ColorInput(0), t = CoordinateInput(1);
  bool swept = false;
  for (uint32_t successes = 0; !swept; ++successes) {
    SCOPED_TRACE(successes);
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                       text.data());
    swept = machine().faults().Heal(sim::Service::kUserAllocation) == 0;
    const GLenum error = glGetError();
    while (glGetError() != GL_NO_ERROR) {
    }
    if (error != GL_NO_ERROR) {
      EXPECT_EQ(error, GLenum{GL_OUT_OF_MEMORY});
      continue;
    }
    const PixelShaderRecord* record = Compiled();
    ASSERT_NE(record, nullptr);
    EXPECT_THAT(ColorOutput(*record), ::testing::Pointwise(::testing::FloatNear(2e-3f),
                                                           Vector{c[0] * t[0], c[1] * t[1], c[2] * t[2], c[3] * t[3]}));
  }
}

TEST_F(G3FragmentStage, RectangleCoordinatesAreScaledByTheSizeOfTheBoundTexture) {
  glActiveTextureARB(GL_TEXTURE2_ARB);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_RECTANGLE_NV, texture);
  const std::vector<uint32_t> texels(32 * 16, 0xFF808080);
  glTexImage2D(GL_TEXTURE_RECTANGLE_NV, 0, GL_RGBA, 32, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  ASSERT_EQ(Load("TEX result.color, fragment.texcoord[1], texture[2], RECT;"), GLenum{GL_NO_ERROR}) << ErrorString();
  ASSERT_NE(Compiled(), nullptr);
  // What the sampler is handed is the coordinate over the texture's size.
  const Vector t = CoordinateInput(1);
  EXPECT_NEAR(ColorOutput(*Compiled())[0], 0.5f + 0.4f * std::sin(3 * t[0] / 32 + 2), 1e-3f);
  EXPECT_NEAR(ColorOutput(*Compiled())[1], 0.5f + 0.4f * std::cos(2 * t[1] / 16), 1e-3f);

  // The same through an IL shader that samples the unit as a rectangle.
  const std::vector<uint32_t> tokens{
      0x00000001,  0x00010000, g3il::IL_TEX | 2u << 16, g3il::IL_REG_COLOR_OUT << 16, g3il::IL_REG_TEXCOORD << 16 | 1,
      g3il::IL_END};
  std::string text(kIlFragmentHeader);
  text.resize(text.size() + tokens.size() * 4);
  std::memcpy(text.data() + kIlFragmentHeader.size(), tokens.data(), tokens.size() * 4);
  G3IlFragmentTarget target;
  target.boundDimension[2] = kTextureRectangle;
  PixelShaderRecord il;
  G3FragmentRouting routing;
  FragmentProgramUsage usage;
  FragmentProgramNativeCounts native;
  ASSERT_TRUE(G3CompileIlFragmentShader(target, text, il, routing, usage, native));
  G3BuildRasterizerInstructions(ctx(), il, {2, 2, 2, 2, 2, 2, 2, 2}, {}, false);
  EXPECT_TRUE(G3RefreshIlShaderConstants(ctx(), ProgBoundFragmentProgram(ctx()), il));
  EXPECT_NEAR(ColorOutput(il)[0], 0.5f + 0.4f * std::sin(3 * t[0] / 32 + 2), 1e-3f);
  EXPECT_NEAR(ColorOutput(il)[1], 0.5f + 0.4f * std::cos(2 * t[1] / 16), 1e-3f);
}

// A unit that turns to a rectangle texture, or back, marks the compiled program for translating again; while the
// program is not enabled the mark waits for its next use.
TEST_F(G3FragmentStage, ARectangleTargetComingOrGoingRecompilesTheProgram) {
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  ASSERT_EQ(Load("TEX result.color, fragment.texcoord[0], texture[1], 2D;"), GLenum{GL_NO_ERROR}) << ErrorString();
  PixelShaderRecord* record = Compiled();
  ASSERT_NE(record, nullptr);
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  GLuint textures[2] = {};
  glGenTextures(2, textures);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  const uint32_t texel = 0xFF808080;
  for (const auto& [target, texture] :
       {std::pair{GLenum{GL_TEXTURE_2D}, textures[0]}, {GL_TEXTURE_RECTANGLE_NV, textures[1]}}) {
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(target, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
  }
  const auto use = [&](GLenum target, GLuint texture) {
    glBindTexture(target, texture);
    glEnable(target);
    SwResolveUnitTexture(ctx(), 1);
    G3UpdateTextureState(ctx());
  };
  use(GL_TEXTURE_2D, textures[0]);
  EXPECT_EQ(record->compileStamp, 0u) << "no rectangle yet";
  use(GL_TEXTURE_RECTANGLE_NV, textures[1]);
  EXPECT_EQ(record->compileStamp, 1u);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  ASSERT_TRUE(G3CompileFragmentProgram(ctx(), ProgFragmentProgramThatRuns(ctx()), false));
  EXPECT_EQ(record->compileStamp, 0u) << "translated again";
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  use(GL_TEXTURE_RECTANGLE_NV, textures[1]);
  EXPECT_EQ(record->compileStamp, 0u) << "the same rectangle";
  glDisable(GL_TEXTURE_RECTANGLE_NV);
  SwResolveUnitTexture(ctx(), 1);
  G3UpdateTextureState(ctx());
  EXPECT_EQ(record->compileStamp, 1u) << "the rectangle went away";
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glDeleteTextures(2, textures);
}

TEST_F(G3FragmentStage, ARecordThatDidNotFitIsTranslatedAgainBeforeItIsUsed) {
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  ASSERT_EQ(Load("MOV result.color, fragment.color;"), GLenum{GL_NO_ERROR});
  PixelShaderRecord* record = Compiled();
  ASSERT_NE(record, nullptr);
  // The bound program's text changes under the record to one that needs more slots than the chip has.
  FragmentProgramRecord& program = ProgBoundFragmentProgram(ctx());
  const std::string text =
      "!!ARBfp1.0\nTEMP a; " + Repeated("SIN a.x, fragment.texcoord[0].x; ", 7) + "MOV result.color, a;\nEND\n";
  ProgParseFragmentProgram(ctx(), *program.parsed, text);
  ASSERT_TRUE(program.parsed->valid);
  Shaders().programPixelShader = nullptr;
  EXPECT_FALSE(ctx().layerPrograms->CompileFragmentProgram(ctx(), ProgFragmentProgramThatRuns(ctx()), true));
  EXPECT_FALSE(program.native.underNativeLimits);
  // Without `force` the half-written record is not taken either.
  EXPECT_FALSE(ctx().layerPrograms->CompileFragmentProgram(ctx(), ProgFragmentProgramThatRuns(ctx()), false));
  EXPECT_EQ(Shaders().programPixelShader, nullptr);
  EXPECT_FALSE(G3UpdateFragmentStage(ctx()));
}

TEST_F(G3FragmentStage, EmptyingInstructionMemoryDoesNotReachTheRecordsOfDeletedPrograms) {
  GLuint name = 0;
  glGenProgramsARB(1, &name);
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, name);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  ASSERT_EQ(Load("MOV result.color, fragment.color;"), GLenum{GL_NO_ERROR});
  ASSERT_NE(Shaders().programPixelShader, nullptr);
  glDeleteProgramsARB(1, &name);
  // Under the address sanitizer a write into the freed record fails here.
  G3EvictPixelShaders(ctx());
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  EXPECT_TRUE(G3UpdateFragmentStage(ctx()));
  EXPECT_EQ(Shaders().programPixelShader, nullptr);
}

TEST_F(G3FragmentStage, TheFragmentShaderInForceIsCompiledAndRun) {
  ASSERT_NE(ctx().layerPrograms->CompileFragmentShader, nullptr);
  const GLuint shader = glGenFragmentShadersZRV(1);
  glBindFragmentShaderZRV(shader);
  glEnable(GL_FRAGMENT_SHADER_ZRV);
  glBeginFragmentShaderZRV();
  glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
  glEndFragmentShaderZRV();
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});

  const PixelShaderRecord* record = Shaders().programPixelShader;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Shaders().loadedPixelShader, record);
  EXPECT_EQ(Shaders().fragmentShaderFallback, 0);
  EXPECT_EQ(record->texInst[0], 0x8282u);  // unit 0 samples temporary 2 into 10
  EXPECT_EQ(record->aluTotal, 1u);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(record->rgbAddr[0]), 7u);
  EXPECT_TRUE(pixel_alpha_addr::Output::Get(record->alphaAddr[0]));
  EXPECT_TRUE(G3UpdateFragmentStage(ctx()));
  const Vector sampled = ColorOutput(*record);
  EXPECT_NEAR(sampled[0], 0.5f + 0.4f * std::sin(3 * CoordinateInput(0)[0]), 1e-3f);

  // An enabled ARB program goes before the shader, which may still be defined meanwhile.
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  ASSERT_EQ(Load("MOV result.color, fragment.color;"), GLenum{GL_NO_ERROR});
  const PixelShaderRecord* program = Compiled();
  glBeginFragmentShaderZRV();
  glSampleMapZRV(GL_REG_1_ZRV, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
  glEndFragmentShaderZRV();
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(Shaders().programPixelShader, program);
  EXPECT_TRUE(G3UpdateFragmentStage(ctx()));
  EXPECT_EQ(Shaders().programPixelShader, program);
}

// An ARB program loaded while a fragment shader is the stage is compiled, but the shader stays the record that
// selection and the primitive emulation work on.
TEST_F(G3FragmentStage, AProgramLoadedWhileAShaderIsTheStageDoesNotTakeItsPlace) {
  glBindFragmentShaderZRV(glGenFragmentShadersZRV(1));
  glEnable(GL_FRAGMENT_SHADER_ZRV);
  glBeginFragmentShaderZRV();
  glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
  glEndFragmentShaderZRV();
  ASSERT_TRUE(G3UpdateFragmentStage(ctx()));
  PixelShaderRecord* shader = Shaders().programPixelShader;
  ASSERT_NE(shader, nullptr);

  GLuint name = 0;
  glGenProgramsARB(1, &name);
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, name);
  ASSERT_EQ(Load("MOV result.color, {1, 0, 0, 1};"), GLenum{GL_NO_ERROR}) << ErrorString();
  ASSERT_NE(Compiled(), nullptr);
  ASSERT_NE(Compiled(), shader);
  // The draw's emulation puts the pattern fetch into the record in force and has the chip run it.
  G3(ctx()).emulationUnit = 3;
  alignas(16) static std::array<std::byte, 64> variant{};
  G3(ctx()).paths->currentEmulationVariant = reinterpret_cast<PrimitiveEmulationVariant*>(variant.data());
  G3SelectPixelShader(ctx(), 2);
  G3(ctx()).paths->currentEmulationVariant = nullptr;
  EXPECT_EQ(Shaders().loadedPixelShader, shader);
  EXPECT_EQ(shader->emulationKind, 2u);
  EXPECT_EQ(Compiled()->emulationKind, 0u);
  EXPECT_NEAR(ColorOutput(*shader)[0], 0.5f + 0.4f * std::sin(3 * CoordinateInput(0)[0]), 1e-3f);
  glDisable(GL_FRAGMENT_SHADER_ZRV);
}

TEST_F(G3FragmentStage, AShaderBeingDefinedAgainIsNotReadThroughItsFreedRecord) {
  const auto draw = [] {
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(0, 1);
    glEnd();
  };
  // Ending a definition compiles the shader; beginning the next frees what it compiled. Under the address sanitizer
  // a read of that record while the stage is validated fails here.
  glBeginFragmentShaderZRV();
  glEndFragmentShaderZRV();
  ASSERT_NE(Shaders().programPixelShader, nullptr);
  glBeginFragmentShaderZRV();
  glEnable(GL_FRAGMENT_SHADER_ZRV);
  draw();
  glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
  glEndFragmentShaderZRV();
  draw();
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  const PixelShaderRecord* record = Shaders().programPixelShader;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Shaders().loadedPixelShader, record);
}

// Memory that runs out at any allocation of a definition and its compile is reported, and the shader then compiles.
TEST_F(G3FragmentStage, RunningOutOfMemoryWhileAShaderIsCompiledIsReported) {
  glBindFragmentShaderZRV(glGenFragmentShadersZRV(1));
  glEnable(GL_FRAGMENT_SHADER_ZRV);
  const auto define = [] {
    glBeginFragmentShaderZRV();
    glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
    glColorFragmentOp1ZRV(GL_MOV_ZRV, GL_REG_1_ZRV, GL_NONE, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE);
    glEndFragmentShaderZRV();
  };
  bool swept = false;
  uint64_t refused = 0;
  for (uint64_t successes = 0; !swept; ++successes) {
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    define();
    swept = machine().faults().Heal(sim::Service::kUserAllocation) == 0;
    const GLenum error = glGetError();
    EXPECT_TRUE(error == GL_NO_ERROR || error == GL_OUT_OF_MEMORY) << successes << ": " << std::hex << error;
    refused += error == GL_OUT_OF_MEMORY;
    if (swept) {
      EXPECT_EQ(error, GLenum{GL_NO_ERROR});
    }
  }
  EXPECT_GT(refused, 0u);
  define();
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  const PixelShaderRecord* record = Shaders().programPixelShader;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->texInst[0], 0x8282u);
  EXPECT_TRUE(G3UpdateFragmentStage(ctx()));
}

// A program or shader that is the enabled stage, drawn with smooth points (whose emulation the layer puts into the
// stage's record), loses its compiled record; then something other than a validation of the stage runs before the next
// one. Nothing reads the freed record: under the address sanitizer such a read fails here. A second context shares the
// objects, for the roads that go through it.
struct FreedStageCase {
  const char* name;
  bool shader;                                      // a fragment shader, else an ARB fragment program
  void (*free)(HDC dc, DHGLRC self, DHGLRC other);  // the first context is current before and after
};

struct LaterRoad {
  const char* name;
  void (*run)(HDC dc, DHGLRC self, DHGLRC other);  // may leave the first context destroyed
  bool destroys = false;
};

constexpr GLuint kStageName = 5;
constexpr GLuint kListName = 1;

void DrawPoints() {
  glBegin(GL_POINTS);
  glColor3f(0.25f, 0.5f, 0.75f);
  glVertex2f(-0.5f, -0.5f);
  glVertex2f(0.5f, 0.5f);
  glEnd();
}

constexpr FreedStageCase kFreedStages[] = {
    {"ProgramDeleted", false, [](HDC, DHGLRC, DHGLRC) { glDeleteProgramsARB(1, &kStageName); }},
    {"ProgramDeletedByTheOtherContext", false,
     [](HDC dc, DHGLRC self, DHGLRC other) {
       DrvSetContext(dc, other, nullptr);
       glDeleteProgramsARB(1, &kStageName);
       DrvSetContext(dc, self, nullptr);
     }},
    {"ShaderDefinedAgain", true, [](HDC, DHGLRC, DHGLRC) { glBeginFragmentShaderZRV(); }},
    {"ShaderDeleted", true, [](HDC, DHGLRC, DHGLRC) { glDeleteFragmentShaderZRV(kStageName); }},
    // An ARB program takes the shader's place, but the stage is not validated before the shader goes.
    {"ShaderDeletedAfterAProgramIsEnabled", true,
     [](HDC, DHGLRC, DHGLRC) {
       glEnable(GL_FRAGMENT_PROGRAM_ARB);
       glDeleteFragmentShaderZRV(kStageName);
     }},
};

constexpr LaterRoad kLaterRoads[] = {
    {"Draw", [](HDC, DHGLRC, DHGLRC) { DrawPoints(); }},
    {"DrawWithoutTheEmulation",
     [](HDC, DHGLRC, DHGLRC) {
       glDisable(GL_POINT_SMOOTH);
       DrawPoints();
     }},
    {"Flush", [](HDC, DHGLRC, DHGLRC) { glFlush(); }},
    {"ContextSwitch",
     [](HDC dc, DHGLRC self, DHGLRC other) {
       DrvSetContext(dc, other, nullptr);
       DrawPoints();
       DrvSetContext(dc, self, nullptr);
     }},
    {"ListsDeleted", [](HDC, DHGLRC, DHGLRC) { glDeleteLists(kListName, 1); }},
    {"ContextDestroyed",
     [](HDC, DHGLRC self, DHGLRC) {
       DrvReleaseContext(self);
       DrvDeleteContext(self);
     },
     true},
};

class G3FreedStageRecord : public G3BareTest,
                           public ::testing::WithParamInterface<std::tuple<FreedStageCase, LaterRoad>> {
 protected:
  void SetUp() override {
    G3BareTest::SetUp();
    dc_ = GetDC(drawable().window);
    self_ = ctx().handle->id;
    other_ = DrvCreateContext(dc_);
    ASSERT_NE(other_, DHGLRC{});
    ASSERT_TRUE(DrvShareLists(self_, other_));
    DrvSetContext(dc_, self_, nullptr);
  }
  void TearDown() override {
    if (other_ != DHGLRC{}) {
      DrvReleaseContext(other_);
      DrvDeleteContext(other_);
    }
    G3BareTest::TearDown();
  }

  HDC dc_ = nullptr;
  DHGLRC self_{};
  DHGLRC other_{};
};

TEST_P(G3FreedStageRecord, NothingReadsTheRecordBeforeTheStageIsValidatedAgain) {
  const auto& [freed, road] = GetParam();
  glNewList(kListName, GL_COMPILE);
  DrawPoints();
  glEndList();
  glEnable(GL_POINT_SMOOTH);
  glPointSize(4);
  if (freed.shader) {
    glBindFragmentShaderZRV(kStageName);
    glEnable(GL_FRAGMENT_SHADER_ZRV);
    glBeginFragmentShaderZRV();
    glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
    glEndFragmentShaderZRV();
  } else {
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, kStageName);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    const std::string text = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                       text.data());
  }
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  DrawPoints();
  glFinish();
  const PixelShaderRecord* record = G3(ctx()).pixelShaders->programPixelShader;
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->emulationKind, 0u);

  freed.free(dc_, self_, other_);
  road.run(dc_, self_, other_);
  if (road.destroys) return;
  // The stage is then validated again and drawn with.
  if (ctx().fragmentShaders->recording) glEndFragmentShaderZRV();
  DrawPoints();
  glFinish();
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  const G3PixelShaderState& shaders = *G3(ctx()).pixelShaders;
  EXPECT_NE(shaders.programPixelShader, nullptr);
  EXPECT_EQ(shaders.loadedPixelShader, shaders.programPixelShader);
}

INSTANTIATE_TEST_SUITE_P(Roads, G3FreedStageRecord,
                         ::testing::Combine(::testing::ValuesIn(kFreedStages), ::testing::ValuesIn(kLaterRoads)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "Then" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace zrv::test
