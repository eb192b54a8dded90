// Programs generated from fixed-function state for the IL target, run on the reference evaluator against the
// equations of OpenGL.
#include "opengl/layers/g4/programs/fixed_function.h"

#include <bit>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

#include "opengl/il/tokens.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/program_link.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_state.h"
#include "opengl/swrast/vertex/paths.h"
#include "platform/adapter/engine/g4/shader_machine.h"
#include "tests/support/core_fixture.h"
#include "tests/support/fixed_function_programs.h"
#include "tests/support/il_evaluator.h"
#include "tests/support/reference_lighting.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The registers of the IL, as the evaluator knows them.
constexpr IlEvaluator::Register kPositionOut{8, 0};
// The secondary colour and fog are exported as the registers that a pixel program reads them from.
constexpr IlEvaluator::Register kPrimaryOut{20, 0}, kSecondaryOut{21, 0}, kBackPrimaryOut{20, 2};
constexpr IlEvaluator::Register kFogOut{11, 0};
constexpr IlEvaluator::Register TexCoordOut(uint32_t unit) { return {12, unit}; }
// The type half of a register word: input 1 appears in the stream as 0x50001, type 5 above number
// 1.
constexpr uint32_t kInputType = 5;

constexpr Vec4 kPosition{0.3f, -0.4f, 0.5f, 1.0f};
constexpr Vec4 kColor{0.9f, 0.5f, 0.25f, 0.75f};
constexpr Vec4 kTexCoord{0.1f, 0.2f, 0.3f, 1.0f};

// Generates IL programs from the current GL state, runs them on the evaluator and compares the
// outputs with values worked out here from the same state. A test sets GL state first and then
// calls ExpectOutputs, which generates, loads constants and runs. The expected values come from
// the matrices and lights as they stand at the time of the call.
class IlGenerator : public GlTest {
 protected:
  IlGenerator() {
    ProgRetainFixedFunctionCache();
    G4InstallIlVertexProgramProcs(state().procs);
    // The two hooks bracket each program that the generator builds, so the begin and end of the IL
    // stream are written without the tests asking for them.
    state().procs.VpBuilderCreated = [](GlContext&, VertexProgramBuilder& builder) { G4BeginIlVertexProgram(builder); };
    state().procs.VpBuilderFinished = [](GlContext&, VertexProgramBuilder& builder) { G4EndIlVertexProgram(builder); };
    ProgInitFixedFunctionState(ctx(), 0);
    state().materialLayout = MaterialLayout::kMapped;  // materials from the GL state
    state().eyeSpace = true;
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 1, 20);
    // Leaves the modelview matrix current, so that the transforms of PlaceModel go there and not
    // into the projection.
    glMatrixMode(GL_MODELVIEW);
  }
  ~IlGenerator() override { ProgReleaseFixedFunctionCache(); }

  FixedFunctionState& state() { return *ctx().fixedFunction; }
  Vec4 Eye() { return Apply(ctx().transform->Modelview().matrix, kPosition); }
  Vec4 Clip(const Vec4& eye) { return Apply(ctx().transform->Projection().matrix, eye); }
  // Uses the modelview matrix itself where GL takes the inverse transpose. The two agree while the
  // model is only rotated and moved, as in PlaceModel; a scale would break the expected values.
  Vec4 EyeNormal() { return Unit(Apply(ctx().transform->Modelview().matrix, normal_)); }

  void UpdateKey() { UpdateFixedFunctionKey(ctx()); }
  FixedFunctionCacheEntry* Find() { return FindFixedFunctionProgram(ctx()); }
  FixedFunctionCacheEntry* Generate() { return GenerateFixedFunctionProgram(ctx(), VP_TARGET_IL, 0); }

  std::span<const uint32_t> Words(const FixedFunctionCacheEntry& entry) {
    // Only the first ilTokenCount words belong to the program, so the span is cut there.
    return entry.program->ilTokens.Span().first(entry.program->ilTokenCount);
  }

  // The vertex's attributes in the registers that the layer declared for them.
  IlEvaluator::Result Run(FixedFunctionCacheEntry& entry) {
    IlEvaluator evaluator;
    const VpInputMap& inputs = state().inputLayouts[ToUnderlying(state().materialLayout)];
    // An attribute's register depends on what the program reads: the primary colour is input 1 in
    // an unlit program and input 2 once a normal comes before it. Attributes without a register
    // are skipped.
    const auto give = [&](int32_t number, const Vec4& value) {
      if (number != kVpAbsent) evaluator.inputs[{kInputType, uint32_t(number)}] = value;
    };
    give(inputs.positions[0], kPosition);
    give(inputs.normals[0], normal_);
    give(inputs.colors[0], kColor);
    for (uint32_t color = 1; color < kVpColorInputs; ++color) give(inputs.colors[color], colors_[color]);
    give(inputs.fogCoord, {fogCoord_, 0, 0, 0});
    give(inputs.shininess, {0, 0, 5, 2});
    for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) give(inputs.texCoords[unit], kTexCoord);

    // Loading fills entry.constantValues from the current state, so it has to come before the copy
    // into the evaluator.
    ProgLoadFixedFunctionConstants(ctx(), entry);
    for (uint32_t i = 0; i < entry.constantValues.size(); ++i) evaluator.constants[i] = entry.constantValues[i];
    return evaluator.Run(Words(entry));
  }

  // Expected components that are NaN are not looked at.
  void ExpectOutputs(const IlEvaluator::Registers& expected) {
    FixedFunctionCacheEntry* entry = Generate();
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(entry->softwareFallback);
    const IlEvaluator::Result result = Run(*entry);
    // Only the listed outputs are checked. One that the program writes in addition goes unnoticed
    // here, so a test that forbids an output has to look at the result of Run itself.
    for (const auto& [place, value] : expected) {
      ASSERT_TRUE(result.outputs.contains(place)) << place.first << "/" << place.second;
      for (int i = 0; i < 4; ++i) {
        if (std::isnan(value[i])) continue;
        EXPECT_NEAR(result.outputs.at(place)[i], value[i], 2e-4f) << place.first << "/" << place.second << "." << i;
      }
    }
  }

  struct Lit {
    Vec4 primary, secondary;
  };

  Lit Light(Face face) {
    UpdateKey();
    const MaterialRecord& material = ctx().faceMaterials->materials[face];
    // Two-sided lighting lights a back face with the reversed normal.
    const Vec4 normal = EyeNormal() * (face == kBackFace ? -1 : 1);
    const LitColors lit =
        ReferenceLighting(*ctx().lighting, *ctx().lightSources, EnabledLights(), material, Eye(), normal);
    return {lit.primary, lit.secondary};
  }

  // GL transforms the position by the modelview matrix current at this call. Called before
  // PlaceModel, while that matrix is the identity, it takes the position as eye coordinates. A w
  // of 0 makes the light directional. Lighting as a whole is switched on as well.
  static void SetLight(GLenum light, Vec4 position, Vec4 ambient, Vec4 diffuse, Vec4 specular) {
    glLightfv(light, GL_POSITION, position.data());
    glLightfv(light, GL_AMBIENT, ambient.data());
    glLightfv(light, GL_DIFFUSE, diffuse.data());
    glLightfv(light, GL_SPECULAR, specular.data());
    glEnable(light);
    glEnable(GL_LIGHTING);
  }

  // Puts the vertex inside the frustum, whose depth runs from 1 to 20: kPosition is about 0.71
  // from the model's origin, so whatever the rotation, its eye z lies between -4.71 and -3.29.
  static void PlaceModel() {
    glTranslatef(0.5f, 0.2f, -4);
    glRotatef(20, 1, 2, 0);
  }

  Vec4 normal_ = Unit({0.2f, 0.3f, 0.9f});
  // Slot 0 stays empty because Run gives kColor there; slot 1 is the secondary colour.
  std::array<Vec4, kVpColorInputs> colors_{{{}, {0.1f, 0.2f, 0.3f, 0.4f}}};
  // Far from the eye distance of about 3.7, so a program that took the wrong one of the two would
  // miss the expected fog.
  float fogCoord_ = 30;
};

TEST_F(IlGenerator, InputsAreDeclaredInTheOrderOfTheirSlots) {
  PlaceModel();
  FixedFunctionCacheEntry* unlit = Generate();
  ASSERT_NE(unlit, nullptr);
  // After the two header words each input takes a pair: its slot above 0x14, then its register.
  // The colour is slot 1 in register 1, so 0x10014 and 0x50001.
  EXPECT_THAT(Words(*unlit).first(6), ElementsAre(1, 0x101, 0x14, 0x50000, 0x10014, 0x50001));
  EXPECT_EQ(unlit->outputCount, 2u);  // the position and the primary colour

  SetLight(GL_LIGHT0, {0, 0, 1, 0}, {}, {1, 1, 1, 1}, {});
  FixedFunctionCacheEntry* lit = Generate();
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(lit->outputCount, 7u);
  std::vector<uint32_t> declarations{1, 0x101};
  // Slots and registers run in step when lit: r = 3 gives 0x30014 and 0x50003.
  for (uint32_t r = 0; r < 7; ++r) declarations.insert(declarations.end(), {0x14 + (r << 16), 0x50000 + r});
  EXPECT_THAT(Words(*lit).first(declarations.size()), ElementsAreArray(declarations));
  const VpInputMap& inputs = state().inputLayouts[0];
  EXPECT_EQ(inputs.normals[0], 1);
  EXPECT_EQ(inputs.colors[0], 2);
  EXPECT_THAT(std::span(inputs.colors).subspan(1, 3), ElementsAre(3, 4, 5));
  EXPECT_EQ(inputs.shininess, 6);
  // 32 is the word that ends a stream.
  EXPECT_EQ(Words(*lit).back(), 32u);
}

TEST_F(IlGenerator, TwoSidedLightsWithSphereMapAndFogFollowTheEquationsAndAreFoundAgain) {
  SetLight(GL_LIGHT0, {0.2f, 0.5f, 1, 0}, {0.1f, 0.1f, 0.2f, 1}, {1, 1, 1, 1}, {0.5f, 0.6f, 0.7f, 1});
  SetLight(GL_LIGHT3, {1, 1, 0, 1}, {0.3f, 0.2f, 0.1f, 1}, {0.5f, 0.9f, 0.7f, 1}, {0.9f, 0.8f, 0.4f, 1});
  glLightfv(GL_LIGHT3, GL_SPOT_DIRECTION, Vec4{0.3f, -0.1f, -2}.data());
  glLightf(GL_LIGHT3, GL_SPOT_CUTOFF, 50);
  glLightf(GL_LIGHT3, GL_SPOT_EXPONENT, 3);
  glLightf(GL_LIGHT3, GL_LINEAR_ATTENUATION, 0.1f);
  glLightf(GL_LIGHT3, GL_QUADRATIC_ATTENUATION, 0.02f);
  glMaterialfv(GL_FRONT, GL_SPECULAR, Vec4{0.7f, 0.6f, 0.5f, 1}.data());
  glMaterialf(GL_FRONT, GL_SHININESS, 5);
  glMaterialfv(GL_BACK, GL_DIFFUSE, Vec4{0.1f, 0.4f, 0.9f, 0.5f}.data());
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glEnable(GL_TEXTURE_2D);
  for (GLenum coordinate : {GL_S, GL_T}) {
    glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    // The enums for S and T are consecutive in both families, so GL_T gives GL_TEXTURE_GEN_T.
    glEnable(GL_TEXTURE_GEN_S + coordinate - GL_S);
  }
  glEnable(GL_FOG);
  // The fog mode is still GL's default, GL_EXP. Eye z is negative in front of the eye, so the
  // factor exp(-0.2 * distance) is written below as exp(0.2 * z); at z = -4 it is about 0.449.
  state().fogFactor = -0.2f;
  PlaceModel();
  // Nothing has been generated for this state yet; the same lookup after the loop has to succeed.
  EXPECT_EQ(Find(), nullptr);

  for (float facing : {1.0f, -1.0f}) {
    // The second pass turns the normal away. The primary output must still be the front face's
    // lighting, now for the reversed normal.
    normal_ = normal_ * facing;
    const Vec4 e = Unit(Eye());
    // The sphere map equations of GL: the eye vector e is reflected about the normal, and s and t
    // are r.x / m + 1/2 and r.y / m + 1/2. A reflection of (0, 0, 1) gives m = 4 and the centre of
    // the map, (0.5, 0.5). R is not generated, so it comes through from kTexCoord.
    const Vec4 r = e + EyeNormal() * (-2 * Dot3(e, EyeNormal()));
    const float m = 2 * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
    ExpectOutputs({{kPositionOut, Clip(Eye())},
                   {kPrimaryOut, Light(kFrontFace).primary},
                   // Lit, the factor travels as the alpha of the secondary colour, and in x of the fog output, where
                   // the library reads it.
                   {kSecondaryOut, {NAN, NAN, NAN, std::exp(0.2f * Eye()[kZ])}},
                   {kFogOut, {std::exp(0.2f * Eye()[kZ]), NAN, NAN, std::exp(0.2f * Eye()[kZ])}},
                   {TexCoordOut(0), {r[0] / m + 0.5f, r[1] / m + 0.5f, kTexCoord[2], 1}}});
  }
  EXPECT_NE(Find(), nullptr);
  // The card selects no colours by face: the faces that show their backs lit are the processor's.
  const IlEvaluator::Result result = Run(*Find());
  EXPECT_FALSE(result.outputs.contains(kBackPrimaryOut));
}

TEST_F(IlGenerator, UnlitColourSumAndFogFollowTheFogMode) {
  PlaceModel();
  glEnable(GL_FOG);
  glEnable(GL_COLOR_SUM_EXT);
  state().fogScale = 1.25f;
  state().fogFactor = -0.125f;
  const float d = -Eye()[kZ];
  // Linear fog is fogScale + fogFactor * d, here 1 at d = 2 and 0 at d = 10. For GL_EXP2 the same
  // fogFactor multiplies d * d inside the exponential, and fogScale plays no part.
  for (const auto& [mode, factor] : {std::pair{GL_LINEAR, 1.25f - d / 8}, {GL_EXP2, std::exp(-d * d / 8)}}) {
    glFogi(GL_FOG_MODE, mode);
    ExpectOutputs({{kPositionOut, Clip(Eye())},
                   {kPrimaryOut, kColor},
                   {kSecondaryOut, {0.1f, 0.2f, 0.3f, NAN}},
                   {kFogOut, {factor, NAN, NAN, factor}}});
  }
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
  // The coordinate replaces the eye distance: 1.25 - 4 / 8 = 0.75, where the distance of about
  // 3.68 would give 0.79.
  fogCoord_ = 4;
  ExpectOutputs({{kFogOut, {1.25f - 4.0f / 8, NAN, NAN, 1.25f - 4.0f / 8}}});
}

// The generated programs compiled by the library and run as microcode give what their IL gives, on random vertices.
class CompiledIl : public IlGenerator {
 protected:
  static void* Allocate(void*, size_t bytes) { return std::calloc(1, bytes); }
  static LwpStatus Free(void*, void* block) {
    std::free(block);
    return LWP_OK;
  }
  static void Ignore(void*, uint32_t, const char*, va_list) {}
  static bool Query(void* data, const char* name, uint32_t* value) {
    // Any other setting is reported as not given.
    if (std::string_view(name) != "LWPScheduleInstructions") return false;
    *value = static_cast<CompiledIl*>(data)->scheduled_ ? 1 : 0;
    return true;
  }

  CompiledIl() {
    client_.Version = LWP_CLIENT_VERSION;
    // Lets the static Query find its fixture. It has to be set before the context is made, since
    // the settings are read then.
    client_.ClientData = this;
    client_.Allocate = Allocate;
    client_.Free = Free;
    client_.DebugMessage = Ignore;
    client_.QuerySetting = Query;
    lwp_ = LwpCreateContext(nullptr, client_, LWP_CLIENT_VERSION);
  }
  ~CompiledIl() override { LwpDestroyContext(lwp_); }

  // The library reads its settings when its context is made.
  void Schedule(bool scheduled) {
    LwpDestroyContext(lwp_);
    // The flag changes before the new context is made, because Query answers from it during that
    // call.
    scheduled_ = scheduled;
    lwp_ = LwpCreateContext(nullptr, client_, LWP_CLIENT_VERSION);
  }

  // Links the program with a pixel program that writes a constant; every input k is four floats on stream k.
  std::optional<std::vector<uint32_t>> Link(std::span<const uint32_t> vertex) {
    // The smallest partner for the vertex program: it moves constant 0 to the colour and ends.
    const std::vector<uint32_t> pixel{kIlStreamMark,
                                      kIlPixelVersion,
                                      IlOpcodeWord(IL_MOV),
                                      IlRegisterWord(kIlPixelColor, 0),
                                      IlRegisterWord(kIlConstant, 0),
                                      IlOpcodeWord(IL_END)};
    LwpStateSet* set = LwpCreateStateSet(lwp_, 2);
    // Program sizes are passed in bytes, hence 4 for each word.
    LwpWriteStateWord(*set, kLwpVertexProgramWord, LwpAddProgram(lwp_, vertex.data(), 4 * vertex.size()));
    LwpWriteStateWord(*set, kLwpPixelProgramWord, LwpAddProgram(lwp_, pixel.data(), 4 * pixel.size()));
    for (uint32_t k = 0; k < 16; ++k) {
      // The words for input k start at 1057 + 10 * k, so input 2 has its two settings in words
      // 1080 and 1081. All 16 inputs are set, whether or not the program reads them.
      LwpWriteStateWord(*set, 1057 + 10 * k + 3, 16);
      LwpWriteStateWord(*set, 1057 + 10 * k + 4, 3);  // four floats, fetched one by one
    }
    LwpLinkRecord* record = lwp_->device->link(*lwp_->device, *set);
    // Destroyed before the check, so that a failed link does not leak the set.
    LwpDestroyStateSet(lwp_, set);
    if (record == nullptr) return std::nullopt;
    const uint32_t* code = record->blocks[kLwpVertexCodeBlock];
    // The block's first word counts the code words that follow it. They are copied, because the
    // record is freed before returning.
    std::vector<uint32_t> image(code + 1, code + 1 + code[0]);
    const uint32_t* literals = record->blocks[kLwpLiteralBlock] + 1;
    // The literals are kept in the fixture for the machine to read. They belong to the program
    // linked last, so a run has to follow its own Link.
    for (uint32_t v = 0; v < 32; ++v) {
      for (uint32_t c = 0; c < 4; ++c) literals_[v][c] = std::bit_cast<float>(literals[4 * v + c]);
    }
    LwpFreeLinkRecord(LwpMemory::Of(client_), record);
    return image;
  }

  // Every output of the IL, the position as the position export and the others as some export of the same value,
  // with the compiler's scheduler on and off.
  void ExpectTheIlOnRandomVertices(uint32_t trials) {
    for (bool scheduled : {true, false}) {
      SCOPED_TRACE(scheduled ? "scheduled" : "unscheduled");
      // Makes a new context, so the program has to be generated and linked again for each setting.
      Schedule(scheduled);
      ExpectTheIlOnRandomVerticesOnce(trials);
    }
  }
  void ExpectTheIlOnRandomVerticesOnce(uint32_t trials) {
    FixedFunctionCacheEntry* entry = Generate();
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(entry->softwareFallback);
    const std::optional<std::vector<uint32_t>> code = Link(Words(*entry));
    ASSERT_TRUE(code) << "the generated program links";
    ProgLoadFixedFunctionConstants(ctx(), *entry);
    // The fixed seed gives the same vertices in both scheduler passes and in every run, so a
    // failing trial number can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    for (uint32_t trial = 0; trial < trials; ++trial) {
      IlEvaluator evaluator;
      sim::g4::ShaderMachine machine;
      machine.literals = literals_;
      std::map<uint32_t, std::vector<uint32_t>> streams;
      // Answers from the streams of this trial, which are filled further down but before the
      // machine runs. A read beyond the four words of an input gives no value instead of stale
      // data.
      machine.fetchWord = [&](uint32_t constant, uint32_t dword) -> std::optional<uint32_t> {
        const auto stream = streams.find(constant);
        if (stream == streams.end() || dword >= stream->second.size()) return std::nullopt;
        return stream->second[dword];
      };
      for (uint32_t i = 0; i < entry->constantValues.size() && i < machine.constants.size(); ++i) {
        // Both sides get identical constants, so a difference in the outputs comes from the
        // compiled code or its execution.
        evaluator.constants[i] = machine.constants[i] = entry->constantValues[i];
      }
      for (uint32_t input = 0; input < 16; ++input) {
        Vec4 v{any(random), any(random), any(random), 1};
        // Input 0 is the position. Its z runs from -5 to -3 before the model is placed, which
        // keeps every vertex at a negative eye z.
        if (input == 0) v[2] -= 4;  // in front of the eye
        evaluator.inputs[{kInputType, input}] = v;
        std::vector<uint32_t>& words = streams[input];
        // The machine fetches raw words, so the floats are passed by their bits, component x as
        // dword 0 and w as dword 3.
        for (float x : v) words.push_back(std::bit_cast<uint32_t>(x));
      }
      const IlEvaluator::Result want = evaluator.Run(Words(*entry));
      ASSERT_TRUE(machine.Run(std::as_bytes(std::span(*code)))) << machine.fault;
      for (const auto& [place, value] : want.outputs) {
        // The colour exports clamp to [0, 1], as GL clamps a vertex's colours.
        const bool colour = place.first == kIlColor0 || place.first == kIlColor1;
        const auto matches = [&](const Vec4& got) {
          for (int i = 0; i < 4; ++i) {
            const float x = colour ? std::clamp(value[i], 0.0f, 1.0f) : value[i];
            // The tolerance is absolute up to a magnitude of 1 and relative above it: 2e-4 for
            // 0.5, 2e-3 for 10. Components that are NaN in the evaluator's result are not
            // compared.
            if (!std::isnan(value[i]) && std::fabs(got[i] - x) > 2e-4f * std::fmax(1.0f, std::fabs(x))) return false;
          }
          return true;
        };
        if (place == kPositionOut) {
          ASSERT_TRUE(matches(machine.exports[62])) << "the position, trial " << trial;
          continue;
        }
        bool found = false;
        // Which export carries an output is left to the linker, so any export but 62, the
        // position, may match.
        for (const auto& [reg, got] : machine.exports) found = found || (reg != 62 && matches(got));
        if (!found) {
          std::string seen;
          for (const auto& [reg, got] : machine.exports) {
            seen += " " + std::to_string(reg) + ":(" + std::to_string(got[0]) + " " + std::to_string(got[1]) + " " +
                    std::to_string(got[2]) + " " + std::to_string(got[3]) + ")";
          }
          FAIL() << "output " << place.first << "/" << place.second << " (" << value[0] << " " << value[1] << " "
                 << value[2] << " " << value[3] << "), trial " << trial << "; the exports:" << seen;
        }
      }
    }
  }

  // Value-initialised, so the callbacks that the constructor does not set are null.
  LwpClientCallbacks client_{};
  bool scheduled_ = true;
  LwpContext* lwp_ = nullptr;
  std::array<sim::g4::ShaderMachine::Vector, 32> literals_{};
};

TEST_F(CompiledIl, TransformedColouredAndFoggedVerticesAgree) {
  PlaceModel();
  glEnable(GL_FOG);
  glEnable(GL_COLOR_SUM_EXT);
  // Each mode makes its own program, and each is run on 1000 vertices with the scheduler on and
  // again with it off.
  for (GLenum mode : {GL_LINEAR, GL_EXP, GL_EXP2}) {
    SCOPED_TRACE(mode);
    glFogi(GL_FOG_MODE, mode);
    ExpectTheIlOnRandomVertices(1000);
  }
}

TEST_F(CompiledIl, LitVerticesAgree) {
  // One directional and one positional light, the second with attenuation, so both ways of finding
  // the light's direction are compiled.
  SetLight(GL_LIGHT0, {0.2f, 0.5f, 1, 0}, {0.1f, 0.1f, 0.2f, 1}, {1, 1, 1, 1}, {0.5f, 0.6f, 0.7f, 1});
  SetLight(GL_LIGHT3, {1, 1, 0, 1}, {0.3f, 0.2f, 0.1f, 1}, {0.5f, 0.9f, 0.7f, 1}, {0.9f, 0.8f, 0.4f, 1});
  glLightf(GL_LIGHT3, GL_LINEAR_ATTENUATION, 0.1f);
  glMaterialfv(GL_FRONT, GL_SPECULAR, Vec4{0.7f, 0.6f, 0.5f, 1}.data());
  glMaterialf(GL_FRONT, GL_SHININESS, 5);
  PlaceModel();
  ExpectTheIlOnRandomVertices(1000);
}

// More values than the shader unit has registers, if each kept its own: the ones no longer read hand theirs on.
TEST_F(CompiledIl, ThreeLightsASpotAndFogShareTheRegistersAndAgree) {
  SetLight(GL_LIGHT0, {0.2f, 0.5f, 1, 0}, {0.1f, 0.1f, 0.2f, 1}, {1, 1, 1, 1}, {0.5f, 0.6f, 0.7f, 1});
  SetLight(GL_LIGHT1, {-1, 0.5f, 1, 1}, {0.2f, 0.1f, 0.1f, 1}, {0.6f, 0.4f, 0.9f, 1}, {0.3f, 0.3f, 0.8f, 1});
  glLightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 0.05f);
  SetLight(GL_LIGHT2, {1, 1, 0, 1}, {0.3f, 0.2f, 0.1f, 1}, {0.5f, 0.9f, 0.7f, 1}, {0.9f, 0.8f, 0.4f, 1});
  glLightfv(GL_LIGHT2, GL_SPOT_DIRECTION, Vec4{0.3f, -0.1f, -2}.data());
  glLightf(GL_LIGHT2, GL_SPOT_CUTOFF, 50);
  glLightf(GL_LIGHT2, GL_SPOT_EXPONENT, 3);
  glLightf(GL_LIGHT2, GL_LINEAR_ATTENUATION, 0.1f);
  glMaterialfv(GL_FRONT, GL_SPECULAR, Vec4{0.7f, 0.6f, 0.5f, 1}.data());
  glMaterialf(GL_FRONT, GL_SHININESS, 5);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_EXP2);
  state().fogFactor = -0.2f;
  PlaceModel();
  ExpectTheIlOnRandomVertices(200);
}

// Calls the instruction builders one at a time, without the generator, to check the exact words
// that each appends.
class IlBuilders : public GlTest {
 protected:
  IlBuilders() : builder_(ProgCreateVertexProgramBuilder(ctx(), VP_TARGET_IL, false)) {
    G4InstallIlVertexProgramProcs(procs_);
  }

  std::vector<uint32_t> Build(VpOperation operation, const VpDestination& to, std::vector<VpSource> sources) {
    // Marks where the new instruction starts, since the builder keeps the words of earlier calls.
    // The result is a copy, so it stays valid when the word array grows.
    const uint32_t before = builder_->ilTokenCount;
    procs_.VpBuildInstruction[ToUnderlying(operation)](*builder_, to, sources);
    const auto words = builder_->ilTokens.Span().first(builder_->ilTokenCount).subspan(before);
    return {words.begin(), words.end()};
  }

  VertexProgramProcs procs_;
  Owned<VertexProgramBuilder> builder_;
};

TEST_F(IlBuilders, EachOperationHasItsEncoding) {
  const VpDestination position{8, 0}, xOfTemporary{4, 2, 0b0001};
  const VpSource input{5, 1}, constant{1, 3}, negatedZ{4, 0, kVpStraight, 0b0100}, ones{5, 2, {5, 5, 5, 5}};
  using enum VpOperation;
  EXPECT_THAT(Build(kDp4, position, {input, constant}), ElementsAre(27, 0x80000, 0x50001, 0x10003));
  // A register word with 0x400000 set is followed by a modifier word. For a destination that is
  // the mask, two bits for each component, so x alone is 0x01. For a source it is the swizzle, one
  // nibble for each component with 8 for negation: straight is 0x3210, and a negated z turns the 2
  // into A.
  EXPECT_THAT(Build(kMov, xOfTemporary, {negatedZ}), ElementsAre(62, 0x440002, 0x01, 0x440000, 0x3A10));
  // The first source has a modifier word although its swizzle is straight, because of the 4 above
  // the nibbles.
  EXPECT_THAT(Build(kMad2x, position, {input, constant, ones}),
              ElementsAre(57, 0x80000, 0x450001, 0x00043210, 0x10003, 0x450002, 0x5555));
  // The two comparisons share the opcode 0x4C and differ in the upper half, 5 for less and 2 for
  // greater or equal.
  EXPECT_THAT(Build(kSlt, position, {input, constant}), ElementsAre(0x0005004C, 0x80000, 0x50001, 0x10003));
  EXPECT_THAT(Build(kSge, position, {input, constant}), ElementsAre(0x0002004C, 0x80000, 0x50001, 0x10003));
  EXPECT_THAT(Build(kArl, {3, 0, 0b0001}, {input}), ElementsAre(74, 0x430000, 0x01, 0x50001));
  // Clamping adds 0x100 to the destination's modifier, which is then written even for a full mask:
  // 0x55 for all four components becomes 0x155, and 0x01 for x alone becomes 0x101.
  EXPECT_THAT(Build(kPowClamp, position, {input, constant}), ElementsAre(69, 0x480000, 0x155, 0x50001, 0x10003));
  EXPECT_THAT(Build(kPowClamp, xOfTemporary, {input, constant}), ElementsAre(69, 0x440002, 0x101, 0x50001, 0x10003));
  // This operation appends nothing for the IL. Build is also empty when memory runs out, so the
  // check below tells the two apart.
  EXPECT_THAT(Build(kMulClamp, position, {input, constant, ones}), ElementsAre());
  EXPECT_FALSE(builder_->outOfMemory);
}

TEST_F(IlBuilders, LightingCoefficientsGatherTheirSourcesInATemporaryThatIsFreedAgain) {
  // The dot products already sit in temporary 0, which is also the one chosen for gathering. That
  // works because N.L moves from x to x and N.H from y to y, so neither is overwritten before it
  // is read; the exponent goes to w.
  const VpSource nDotH{4, 0, {kY, kY, kY, kY}}, nDotL{4, 0, {kX, kX, kX, kX}}, exponent{1, 7, {kW, kW, kW, kW}};
  const std::vector<uint32_t> words = Build(VpOperation::kLit, {20, 0}, {nDotH, nDotL, exponent});
  // The first free temporary is 0.
  EXPECT_THAT(words, ElementsAre(62, 0x440000, 0x01, 0x440000, 0x0000, 62, 0x440000, 0x04, 0x440000, 0x1111, 62,
                                 0x440000, 0x40, 0x410007, 0x3333, 50, 0x140000, 0x40000));
  // The mark is cleared again, so a later instruction can take the same temporary.
  EXPECT_EQ(builder_->occupied[0], 0);

  IlEvaluator evaluator;
  evaluator.constants[7] = {0, 0, 0, 4};
  std::vector<uint32_t> stream{1, 0x101, 62, 0x440000, 0x05, 0x410007, 0x3333};  // TRM[0].xy = 4
  stream.insert(stream.end(), words.begin(), words.end());
  stream.push_back(32);
  // N.L 4 and N.H 4 with exponent 4: (1, 4, 256, 1).
  EXPECT_THAT(evaluator.Run(stream).outputs.at({20, 0}), ElementsAre(1, 4, 256, 1));
}

TEST_F(IlBuilders, AWordArrayThatCannotGrowFailsTheProgram) {
  // Set after the fixture has made the builder, so it is the growth of the word array that fails.
  machine().faults().Fail(sim::Service::kUserAllocation);
  EXPECT_THAT(Build(VpOperation::kMov, {8, 0}, {{5, 0}}), ElementsAre());
  // Build returns no status: a failure shows only in this flag, and the word count has not moved,
  // so no partial instruction is left behind.
  EXPECT_TRUE(builder_->outOfMemory);
}

}  // namespace
}  // namespace zrv::test
