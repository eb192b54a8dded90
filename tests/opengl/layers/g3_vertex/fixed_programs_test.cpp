// The fixed-function state's generated programs as the layer selects, binds and loads them, run on the card's
// vertex engine from the words that the layer sent, against the equations of OpenGL.
#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "opengl/context/command_prologue.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/instruction_builders.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/tcl_hooks.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/path_state.h"
#include "opengl/state/shader_settings.h"
#include "opengl/state/transform_state.h"
#include "opengl/swrast/vertex/paths.h"
#include "tests/opengl/layers/g3_vertex/g3_vertex_fixture.h"
#include "tests/support/reference_lighting.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr Vec4 kPosition{0.3f, -0.4f, 0.5f, 1.0f};
constexpr Vec4 kColor{0.9f, 0.5f, 0.25f, 0.75f};
constexpr Vec4 kTexCoord{0.1f, 0.2f, 0.3f, 1.0f};
constexpr Vec4 kNormal{0.2f, 0.3f, 0.9f, 0.0f};

class FixedPrograms : public G3VertexTest {
 protected:
  void SetUp() override {
    G3VertexTest::SetUp();
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.5f, 0.2f, -4);
    glRotatef(20, 1, 2, 0);
  }
  // The context's drawable holds the cache; without it the cache empties.
  static void EmptyProgramCache() {
    ProgReleaseFixedFunctionCache();
    ProgRetainFixedFunctionCache();
  }

  // What validation derives before it selects the program, with the engine transforming.
  void Derive() {
    CoreValidateSoftwareIfPending(ctx());
    SwComputeTexCoordSources(ctx());
    if (ctx().lightingEnables->Has(LightingEnable::kLighting)) CoreValidateLighting(ctx());
    ctx().dirty->DirtyLightParts.fill(LightPart::kAll);
    ctx().dirty->DirtySpotParts.fill(SpotPart::kAll);
    ProgClassifyLights(ctx());
    ProgBuildFixedFunctionKey(ctx());
    ctx().path->SoftwareTransformActive = false;
    G3ResetHardwareState(ctx());
    Layer().paths->eyeSpaceNeeded = ctx().lightingEnables->Has(LightingEnable::kLighting);
  }

  PacketLog Select() {
    Derive();
    return Emitted([&] {
      G3SelectFixedFunctionVertexProgram(ctx());
      ctx().layerValidation->EmitDirtyState(ctx());
    });
  }

  Vec4 Eye() { return Apply(ctx().transform->Modelview().matrix, kPosition); }
  Vec4 EyeNormal(float facing) { return Unit(Apply(ctx().transform->Modelview().matrix, Unit(kNormal))) * facing; }

  static void SetLight(GLenum light, Vec4 position, Vec4 ambient, Vec4 diffuse, Vec4 specular) {
    glLightfv(light, GL_POSITION, position.data());
    glLightfv(light, GL_AMBIENT, ambient.data());
    glLightfv(light, GL_DIFFUSE, diffuse.data());
    glLightfv(light, GL_SPECULAR, specular.data());
    glEnable(light);
    glEnable(GL_LIGHTING);
  }

  static void LitFoggedSphereMappedScene() {
    SetLight(GL_LIGHT0, {0.2f, 0.5f, 1, 0}, {0.1f, 0.1f, 0.2f, 1}, {1, 1, 1, 1}, {0.5f, 0.6f, 0.7f, 1});
    SetLight(GL_LIGHT3, {1, 1, 0, 1}, {0.3f, 0.2f, 0.1f, 1}, {0.5f, 0.9f, 0.7f, 1}, {0.9f, 0.8f, 0.4f, 1});
    glLightfv(GL_LIGHT3, GL_SPOT_DIRECTION, Vec4{0.3f, -0.1f, -2}.data());
    glLightf(GL_LIGHT3, GL_SPOT_CUTOFF, 50);
    glLightf(GL_LIGHT3, GL_SPOT_EXPONENT, 3);
    glLightf(GL_LIGHT3, GL_LINEAR_ATTENUATION, 0.1f);
    glLightf(GL_LIGHT3, GL_QUADRATIC_ATTENUATION, 0.02f);
    glMaterialfv(GL_FRONT, GL_SPECULAR, Vec4{0.7f, 0.6f, 0.5f, 1}.data());
    glMaterialfv(GL_FRONT, GL_EMISSION, Vec4{0.05f, 0, 0.1f, 1}.data());
    glMaterialf(GL_FRONT, GL_SHININESS, 5);
    glMaterialfv(GL_BACK, GL_DIFFUSE, Vec4{0.1f, 0.4f, 0.9f, 0.5f}.data());
    glMaterialf(GL_BACK, GL_SHININESS, 2);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    static constexpr uint32_t kTexel = 0xFF808080;
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &kTexel);
    glEnable(GL_TEXTURE_2D);
    for (GLenum coordinate : {GL_S, GL_T}) {
      glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S + coordinate - GL_S);
    }
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 0.2f);
    glEnable(GL_FOG);
  }

  // The vertex as the engine takes it, by the bits of the input-format word.
  Outputs Run() {
    return RunVertex({{0, Vector(kPosition)}, {1, Vector(Unit(kNormal))}, {2, Vector(kColor)}, {10, kTexCoord}});
  }

  void ExpectNear(const Vector& actual, const Vec4& expected, const char* what) {
    for (int i = 0; i < 4; ++i) {
      if (!std::isnan(expected[i])) {
        EXPECT_NEAR(actual[i], expected[i], 2e-4f) << what << "." << i;
      }
    }
  }
};

TEST_F(FixedPrograms, ALitTwoSidedSphereMappedFoggedSceneRunsOnTheCardAsTheEquationsSay) {
  for (bool optimized : {false, true}) {
    SCOPED_TRACE(optimized);
    ctx().shaderSettings->vertexShaderPostOptimize = optimized;
    LitFoggedSphereMappedScene();
    const PacketLog log = Select();
    ASSERT_FALSE(Layer().paths->fixedFunctionProgramFailed);
    EXPECT_GT(log.Count(0x882), 0u);

    const Outputs out = Run();
    ExpectNear(out.position, Apply(ctx().transform->Projection().matrix, Eye()), "position");
    for (Face face : {kFrontFace, kBackFace}) {
      const float facing = face == kFrontFace ? 1 : -1;
      const LitColors lit = ReferenceLighting(*ctx().lighting, *ctx().lightSources, EnabledLights(),
                                              ctx().faceMaterials->materials[face], Eye(), EyeNormal(facing));
      ExpectNear(out.colours[face == kFrontFace ? 0 : 2], lit.primary, "colour");
    }
    // The fog factor rides in the secondary colour's w.
    EXPECT_NEAR(out.colours[1][3], std::exp(0.2f * Eye()[kZ]), 2e-4f);
    const Vec4 u = Unit(Eye()), n = EyeNormal(1);
    const Vec4 r = u + n * (-2 * Dot3(u, n));
    const float m = 2 * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
    ASSERT_TRUE(out.units.contains(0));
    ExpectNear(out.units.at(0), {r[0] / m + 0.5f, r[1] / m + 0.5f, NAN, NAN}, "sphere map");
    // A new program for the other setting.
    EmptyProgramCache();
  }
}

TEST_F(FixedPrograms, ASecondSelectionSendsTheConstantsAgainButNoCode) {
  LitFoggedSphereMappedScene();
  const PacketLog first = Select();
  const size_t codeWords = first.Count(0x882);
  ASSERT_GT(codeWords, 0u);

  // A new value of the same class: the key stays.
  glLightfv(GL_LIGHT3, GL_DIFFUSE, Vec4{0.2f, 0.1f, 0.6f, 1}.data());
  const PacketLog second = Select();
  EXPECT_EQ(second.Count(0x8B4), 0u) << "no code";
  EXPECT_GT(second.Count(0x882), 0u);
  EXPECT_LT(second.Count(0x882), codeWords);
  const LitColors lit = ReferenceLighting(*ctx().lighting, *ctx().lightSources, EnabledLights(),
                                          ctx().faceMaterials->materials[kFrontFace], Eye(), EyeNormal(1));
  ExpectNear(Run().colours[0], lit.primary, "the new light");
}

// The same through the draws of an application: once the program of the state has been drawn with, a draw after a
// new light value of the same kind sends the constants but no code, and the card lights with the new value.
TEST_F(FixedPrograms, ADrawAfterANewLightValueSendsTheConstantsAgainButNoCode) {
  LitFoggedSphereMappedScene();
  const auto draw = [] {
    glBegin(GL_TRIANGLES);
    glNormal3fv(kNormal.data());
    for (int corner = 0; corner < 3; ++corner) glVertex3f(kPosition[0] + 0.1f * corner, kPosition[1], kPosition[2]);
    glEnd();
  };
  const PacketLog first = Emitted(draw);
  ASSERT_GT(first.Count(0x8B4), 0u) << "the first draw loads the code";
  glLightfv(GL_LIGHT3, GL_DIFFUSE, Vec4{0.2f, 0.1f, 0.6f, 1}.data());
  const PacketLog second = Emitted(draw);
  ASSERT_GT(second.Count(0x882), 0u);

  glLightfv(GL_LIGHT3, GL_DIFFUSE, Vec4{0.4f, 0.3f, 0.5f, 1}.data());
  const PacketLog third = Emitted(draw);
  EXPECT_EQ(third.Count(0x8B4), 0u) << "no code";
  EXPECT_GT(third.Count(0x882), 0u);
  EXPECT_LT(third.Count(0x882), first.Count(0x882));
  const LitColors lit = ReferenceLighting(*ctx().lighting, *ctx().lightSources, EnabledLights(),
                                          ctx().faceMaterials->materials[kFrontFace], Eye(), EyeNormal(1));
  ExpectNear(Run().colours[0], lit.primary, "the new light");
}

// Other clients' buffers may load programs of their own between two of this context's buffers: each new buffer
// loads the current program again, and the engine computes with it.
TEST_F(FixedPrograms, EveryNewBufferLoadsTheCurrentProgramAgain) {
  LitFoggedSphereMappedScene();
  ASSERT_GT(Select().Count(0x8B4), 0u);
  chip().Write(0x880, 0);
  for (uint32_t word = 0; word < 4 * 512; ++word) chip().Write(0x882, 0);

  const PacketLog full = Emitted([&] { ctx().layerValidation->EmitFullState(ctx()); });
  EXPECT_GT(full.Count(0x8B4), 0u) << "the code";
  const LitColors lit = ReferenceLighting(*ctx().lighting, *ctx().lightSources, EnabledLights(),
                                          ctx().faceMaterials->materials[kFrontFace], Eye(), EyeNormal(1));
  ExpectNear(Run().colours[0], lit.primary, "lit after the new buffer");
}

// The constant vectors that a log loads, by their address in the engine's vector memory.
std::map<uint32_t, std::vector<uint32_t>> LoadedConstants(const PacketLog& log) {
  std::map<uint32_t, std::vector<uint32_t>> constants;
  uint32_t address = 0, word = 0;
  for (const PacketLog::Write& write : log.Writes()) {
    if (write.reg == 0x880) address = write.value, word = 0;
    if (write.reg != 0x882) continue;
    if (address >= 512) constants[address + word / 4].push_back(write.value);
    ++word;
  }
  return constants;
}

// A buffer re-sends the program's constants whether or not anything changed. What it sends derives from the state as
// it stands: at once from what a change sets, and from what validation derives once the next draw has run it.
TEST_F(FixedPrograms, ANewBufferSendsTheConstantsOfTheStateAsItStandsThen) {
  // What a new buffer opens with.
  const auto fullState = [&] {
    glFlush();
    return LoadedConstants(
        PacketLog(std::span<const uint32_t>(ctx().cursor->CommandBufferStart, ctx().cursor->CommandWritePointer)));
  };
  struct Change {
    const char* what;
    void (*make)();
    bool readAtOnce;  // else derived by validation
  };
  const Change changes[] = {
      {"a light's colour",
       [] {
         glLightfv(GL_LIGHT3, GL_DIFFUSE, Vec4{0.2f, 0.1f, 0.6f, 1}.data());
       },
       true},
      {"a light's place",
       [] {
         glLightfv(GL_LIGHT0, GL_POSITION, Vec4{-0.5f, 0.2f, 1, 0}.data());
       },
       false},
      {"the material",
       [] {
         glMaterialfv(GL_FRONT, GL_EMISSION, Vec4{0.3f, 0.1f, 0, 1}.data());
       },
       true},
      {"the modelview", [] { glRotatef(15, 0, 0, 1); }, true},
      {"the projection",
       [] {
         glMatrixMode(GL_PROJECTION);
         glScalef(1, 0.5f, 1);
         glMatrixMode(GL_MODELVIEW);
       },
       false},
      {"the fog", [] { glFogf(GL_FOG_DENSITY, 0.5f); }, true},
  };
  LitFoggedSphereMappedScene();
  for (const auto& [what, change, readAtOnce] : changes) {
    SCOPED_TRACE(what);
    Select();
    const auto before = fullState();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(fullState(), before) << "nothing changed";
    change();
    if (readAtOnce) {
      EXPECT_NE(fullState(), before) << "before the next draw";
    }
    const auto selected = LoadedConstants(Select());
    const auto after = fullState();
    EXPECT_EQ(after, selected);
    EXPECT_EQ(fullState(), after) << "a second buffer";
  }
  const LitColors lit = ReferenceLighting(*ctx().lighting, *ctx().lightSources, EnabledLights(),
                                          ctx().faceMaterials->materials[kFrontFace], Eye(), EyeNormal(1));
  ExpectNear(Run().colours[0], lit.primary, "lit after the changes");
}

// A plain transform needs only the composite matrix: 0x8A1, the address and sixteen words of its rows.
TEST_F(FixedPrograms, AProgramOfTheMatrixAloneLoadsItsRowsInTwentyOneWords) {
  Select();
  FixedFunctionCacheEntry* entry = ProgCurrentFixedFunctionProgram(ctx());
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->fixedMatrixOnly);
  const PacketLog log = Emitted([&] { G3UploadVertexProgramConstants(ctx(), *entry); });
  EXPECT_EQ(log.Words().size(), 21u);
  EXPECT_EQ(log.Last(0x880), 512u);
  ExpectNear(Run().position, Apply(ctx().transform->Projection().matrix, Eye()), "position");
}

// Patches tessellated on the engine run their code ahead of the program, which weighs the corners by constants from
// the tessellation's weight table. A switch between that and the program alone loads the code again, also when the
// patch code that was built for the program still holds.
TEST_F(FixedPrograms, ThePatchCodeTakesTheWeightTableAndEachSwitchLoadsTheCodeAgain) {
  glEnable(GL_PN_TRIANGLES_ZRV);
  glPNTrianglesiZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 2);
  glPNTrianglesiZRV(GL_PN_TRIANGLES_NORMAL_MODE_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV);
  G3UpdateCurvettaState(ctx());
  const auto select = [&](bool patches) {
    Derive();
    Layer().paths->curvettaActive = Layer().paths->curvettaDrawEligible = patches;
    return Emitted([&] { G3SelectFixedFunctionVertexProgram(ctx()); });
  };
  // The code range ends past the patch code when it runs ahead of the program.
  const auto lastInstruction = [](const PacketLog& log) { return log.Last(0x8B4) >> 20 & 0x3FF; };

  const PacketLog withPatches = select(true);
  ASSERT_GT(withPatches.Count(0x8B4), 0u);
  ASSERT_TRUE(Layer().paths->curvettaUploadActive);
  const g3::CurvettaProgram& patch = Layer().paths->curvetta;
  // The patch code reads the corners by the inputs that the engine's input word gives each vertex.
  EXPECT_EQ(patch.streamCount, 3 * std::popcount(Layer().registerShadow[g3::vertex_format::kReg0861]) + 1);
  // Cubic positions with quadratic normals: three constants for each of the ten vertices of a patch.
  ASSERT_EQ(patch.rampCount, 30u);
  EXPECT_EQ(withPatches.Last(0x880), 512 + patch.rampBase);
  std::vector<uint32_t> sent;
  for (const PacketLog::Write& write : withPatches.Writes()) {
    if (write.reg == 0x880) sent.clear();
    if (write.reg == 0x882) sent.push_back(write.value);
  }
  ASSERT_EQ(sent.size(), 4u * patch.rampCount);
  const float* weights = ctx().curvetta->weightTable;
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(std::bit_cast<float>(sent[i]), weights[i]) << i;

  const PacketLog alone = select(false);
  EXPECT_GT(alone.Count(0x8B4), 0u);
  EXPECT_LT(lastInstruction(alone), lastInstruction(withPatches));
  const PacketLog again = select(true);
  EXPECT_GT(again.Count(0x8B4), 0u) << "the engine holds the program without the patch code";
  EXPECT_EQ(lastInstruction(again), lastInstruction(withPatches));
}

TEST_F(FixedPrograms, TheTwoClockFormsAreOnlyThoseOfTheVectorUnitsMultiplyAdds) {
  const auto temporary = [](uint32_t index) { return index << 5; };
  const auto constant = [](uint32_t index) { return index << 5 | 2; };
  const struct {
    uint32_t opcode;
    std::array<uint32_t, 3> sources;
    uint32_t expected;
  } cases[] = {
      {VE_MULTIPLY_ADD, {temporary(1), temporary(2), temporary(3)}, MACRO_2CLK_MADD},
      {VE_MULTIPLYX2_ADD, {temporary(1), temporary(2), temporary(3)}, MACRO_2CLK_M2X_ADD},
      {VE_MULTIPLY_ADD, {temporary(1), temporary(1), temporary(2)}, VE_MULTIPLY_ADD},
      {VE_MULTIPLY_ADD, {temporary(1), constant(2), temporary(3)}, VE_MULTIPLY_ADD},
      {ME_LIGHT_COEFF_DX, {temporary(1), temporary(2), temporary(3)}, ME_LIGHT_COEFF_DX},
      {ME_EXP_BASE2_FULL_DX, {temporary(1), temporary(2), temporary(3)}, ME_EXP_BASE2_FULL_DX},
  };
  for (const auto& c : cases) {
    std::array<VertexEngineInstruction, 1> code{{{c.opcode | 0x00F02000, c.sources}}};
    G3UseTwoClockForms(code);
    EXPECT_EQ(code[0].control, c.expected | 0x00F02000u) << std::hex << c.opcode;
    EXPECT_EQ(code[0].sources, c.sources);
  }
}

TEST_F(FixedPrograms, ThePassThroughFormatCountsTheFloatsOfTheLayout) {
  // Point size, secondary colour with the fog, and units 0 and 3.
  Layer().paths->vertexLayoutIndex = 0x1 | 0x2 | 0x4 | 2 << 4;
  Layer().paths->texCoordUnits = {0, 3};
  Layer().paths->texCoordSetCount = 2;
  G3SetupPassThroughVertexFormat(ctx());
  const g3::RegisterShadow& shadow = Layer().registerShadow;
  EXPECT_EQ(shadow.words[0x82D] & 0x7F, 21u);
  EXPECT_EQ(shadow.words[0x825], 4u | 4u << 9);
  EXPECT_EQ(shadow.words[0x824], 1u | 2u | 4u | 1u << 16);
  EXPECT_EQ(Layer().streamCount, 6u);
}

TEST_F(FixedPrograms, TheBlitProgramCopiesTwoInputsOnTheCard) {
  std::array<uint32_t, kBlitVertexProgramWords + 4> words{};
  const uint32_t* end = G3EmitBlitVertexProgram(nullptr, words.data());
  ASSERT_EQ(end - words.data(), ptrdiff_t{kBlitVertexProgramWords});
  const PacketLog log(std::span<const uint32_t>(words.data(), end));
  for (const PacketLog::Write& write : log.Writes()) chip().Write(write.reg, write.value);
  chip().Write(0x824, 3);
  chip().Write(0x825, 0);
  chip().Write(0x861, 3);
  const Outputs out = RunVertex({{0, {1, 2, 3, 4}}, {1, {5, 6, 7, 8}}});
  EXPECT_EQ(out.position, (Vector{1, 2, 3, 4}));
  EXPECT_EQ(out.colours[0], (Vector{5, 6, 7, 8}));
}

}  // namespace
}  // namespace zrv::test
