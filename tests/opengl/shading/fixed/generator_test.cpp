// Generated programs, run on the reference engine, against the equations of OpenGL.
#include <numeric>

#include "opengl/core/transform/lighting.h"
#include "opengl/layers/g3/programs/instruction_builders.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/optimize.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_state.h"
#include "opengl/swrast/vertex/paths.h"
#include "tests/support/core_fixture.h"
#include "tests/support/fixed_function_programs.h"
#include "tests/support/reference_lighting.h"
#include "tests/support/vertex_engine.h"

namespace zrv::test {
namespace {

using namespace gl;

// The registers of the stand-in layer.
enum Input : int32_t {
  kPositionIn,
  kNormalIn,
  kColorIn,
  kTexCoordIn = 10,
  kFogIn = 18,
  kShininessIn,
  kWeightsIn,
  kPosition2In
};
enum Output : int32_t {
  kPositionOut,
  kPointSizeOut,
  kColorOut,
  kSecondaryOut,
  kBackColorOut,
  kBackSecondaryOut,
  kTexCoordOut
};

constexpr Vec4 kPosition{0.3f, -0.4f, 0.5f, 1.0f};
constexpr Vec4 kColor{0.9f, 0.5f, 0.25f, 0.75f};
constexpr Vec4 kTexCoord{0.1f, 0.2f, 0.3f, 1.0f};

// Hands out the output registers when a program is built. The fog factor has no register of its
// own: with fixed fog on it goes to the secondary colour, whose alpha the fog tests look at, and
// otherwise it is absent. The result is one past the last coordinate register.
uint32_t AssignOutputs(GlContext& ctx, VertexProgramBuilder& builder) {
  builder.outputs = {kPositionOut, kPointSizeOut,
                     ctx.fogEnables->Has(FogEnable::kFixedFog) ? kSecondaryOut : kVpAbsent};
  std::iota(builder.outputs.colors.begin(), builder.outputs.colors.end(), int32_t{kColorOut});
  std::iota(builder.outputs.texCoords.begin(), builder.outputs.texCoords.end(), int32_t{kTexCoordOut});
  return kTexCoordOut + kTextureCoordSlots;
}

// Fixture that builds a program for the current GL state, runs it on the engine and compares its
// registers with equations worked out here. Eye(), Clip(), Light() and Reflection() read the same
// state as the generator, so a test must call them after its last state change and before the
// next.
class Generator : public GlTest {
 protected:
  Generator() {
    // The destructor gives this hold back. The cache dies with its last holder, so a test does not
    // find the programs of another.
    ProgRetainFixedFunctionCache();
    G3InstallInstructionBuilders(state().procs);
    state().procs.AssignVertexProgramOutputs = AssignOutputs;
    for (VpInputMap& map : state().inputLayouts) {
      // The fog coordinate is read from y, which is why tests put it in the second component of
      // its input.
      map = {.positions = {kPositionIn, kPosition2In},
             .normals = {kNormalIn, kNormalIn},
             .fogCoord = kFogIn,
             .fogCoordComponent = kY,
             .shininess = kShininessIn,
             .weights = kWeightsIn};
      std::iota(map.colors.begin(), map.colors.end(), int32_t{kColorIn});
      std::iota(map.texCoords.begin(), map.texCoords.end(), int32_t{kTexCoordIn});
    }
    ProgInitFixedFunctionState(ctx(), 72);
    state().materialLayout = MaterialLayout::kMapped;
    state().eyeSpace = true;
    engine.inputs = {
        {kPositionIn, kPosition}, {kNormalIn, Unit({0.2f, 0.3f, 0.9f})}, {kColorIn, kColor}, {kTexCoordIn, kTexCoord}};

    // With this frustum clip w is minus eye z, so a forgotten projection or division shows. The
    // modelview is left as the current matrix, where PlaceModel() and the scales of the tests have
    // to go.
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 1, 20);
    glMatrixMode(GL_MODELVIEW);
  }
  ~Generator() override { ProgReleaseFixedFunctionCache(); }

  FixedFunctionState& state() { return *ctx().fixedFunction; }
  // Starts from kPosition, not from the engine's input register. A test that changes the position
  // input has to write down the expected position itself.
  Vec4 Eye(uint32_t unit = 0) { return Apply(ctx().transform->Modelview(unit).matrix, kPosition); }
  Vec4 Clip(const Vec4& eye) { return Apply(ctx().transform->Projection().matrix, eye); }

  // Holds for the modelviews of these tests, which scale evenly.
  Vec4 EyeNormal() { return Unit(Apply(ctx().transform->Modelview().matrix, engine.inputs[kNormalIn])); }

  // Brings kPosition to about z = -3.68 in eye space. It multiplies the current matrix, so the
  // modelview must be selected. GL transforms light positions and eye planes at the moment they
  // are given, so tests that compare values give them before this call, while the modelview is
  // still the identity.
  static void PlaceModel() {
    glTranslatef(0.5f, 0.2f, -4);
    glRotatef(20, 1, 2, 0);
  }

  static void SetLight(GLenum light, Vec4 position, Vec4 ambient, Vec4 diffuse, Vec4 specular) {
    glLightfv(light, GL_POSITION, position.data());
    glLightfv(light, GL_AMBIENT, ambient.data());
    glLightfv(light, GL_DIFFUSE, diffuse.data());
    glLightfv(light, GL_SPECULAR, specular.data());
    glEnable(light);
    glEnable(GL_LIGHTING);
  }

  // A point light with a cone of 50 degrees and attenuation 1 + 0.1 d + 0.02 d * d, where the 1 is
  // GL's default. The direction takes three floats, so the fourth component is not read.
  static void SetSpot(GLenum light, float exponent) {
    SetLight(light, {1, 1, 0, 1}, {0.3f, 0.2f, 0.1f, 1}, {0.5f, 0.9f, 0.7f, 1}, {0.9f, 0.8f, 0.4f, 1});
    glLightfv(light, GL_SPOT_DIRECTION, Vec4{0.3f, -0.1f, -2}.data());
    glLightf(light, GL_SPOT_CUTOFF, 50);
    glLightf(light, GL_SPOT_EXPONENT, exponent);
    glLightf(light, GL_LINEAR_ATTENUATION, 0.1f);
    glLightf(light, GL_QUADRATIC_ATTENUATION, 0.02f);
  }

  static void SetMaterials() {
    glMaterialfv(GL_FRONT, GL_SPECULAR, Vec4{0.7f, 0.6f, 0.5f, 1}.data());
    glMaterialfv(GL_FRONT, GL_EMISSION, Vec4{0.05f, 0, 0.1f, 1}.data());
    glMaterialf(GL_FRONT, GL_SHININESS, 5);
    glMaterialfv(GL_BACK, GL_DIFFUSE, Vec4{0.1f, 0.4f, 0.9f, 0.5f}.data());
    glMaterialfv(GL_BACK, GL_SPECULAR, Vec4{0.2f, 0.3f, 0.4f, 1}.data());
    glMaterialf(GL_BACK, GL_SHININESS, 2);
  }

  void UpdateKey() { UpdateFixedFunctionKey(ctx()); }
  FixedFunctionCacheEntry* Find() { return FindFixedFunctionProgram(ctx()); }
  FixedFunctionCacheEntry* Generate() { return GenerateFixedFunctionProgram(ctx(), VP_TARGET_VERTEX_ENGINE, 72); }

  // Loading refreshes the entry's constant values from the current state, so a program found in
  // the cache follows changed lights and matrices. The engine's old constants are cleared first,
  // so that an earlier run cannot fill in one that this program fails to supply.
  VertexEngine::Registers Run(FixedFunctionCacheEntry& entry) {
    ProgLoadFixedFunctionConstants(ctx(), entry);
    engine.constants.clear();
    for (uint32_t i = 0; i < entry.constantValues.size(); ++i) engine.constants[i] = entry.constantValues[i];
    return engine.Run(std::as_bytes(entry.program->Code()));
  }

  // With the optimiser off and on. Expected components that are NaN are not looked at.
  void ExpectOutputs(const VertexEngine::Registers& expected) {
    // Generate() makes the program anew instead of asking the cache, so the first pass runs plain
    // code. The passes cannot change places, because the optimiser rewrites this entry. Registers
    // that a program writes but the caller does not list are not compared.
    FixedFunctionCacheEntry& entry = *Generate();
    ASSERT_FALSE(entry.softwareFallback);
    for (bool optimized : {false, true}) {
      if (optimized) {
        ASSERT_EQ(ProgOptimizeFixedFunctionProgram(entry), VepResult::kSuccess);
      }
      VertexEngine::Registers outputs = Run(entry);
      for (const auto& [index, value] : expected) {
        ASSERT_TRUE(outputs.contains(index)) << "output " << index;
        for (int i = 0; i < 4; ++i) {
          if (std::isnan(value[i])) continue;
          EXPECT_NEAR(outputs[index][i], value[i], 2e-4f)
              << "output " << index << "." << i << " optimized " << optimized;
        }
      }
    }
  }

  struct Lit {
    Vec4 primary, secondary;
  };

  // Lights the back face with the negated normal. This overload takes the caller's own material
  // and leaves it to the caller to refresh the key; the other one refreshes it and takes the
  // material from the context.
  Lit Light(Face face, const MaterialRecord& material) {
    const Vec4 normal = EyeNormal() * (face == kBackFace ? -1 : 1);
    const LitColors lit =
        ReferenceLighting(*ctx().lighting, *ctx().lightSources, EnabledLights(), material, Eye(), normal);
    return {lit.primary, lit.secondary};
  }
  Lit Light(Face face = kFrontFace) {
    UpdateKey();
    return Light(face, ctx().faceMaterials->materials[face]);
  }

  static void GenerateCoordinate(GLenum coordinate, GLint mode) {
    glEnable(GL_TEXTURE_2D);
    glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, mode);
    // Both runs of GL constants go S, T, R, Q, so the distance carries over: GL_T is GL_S + 1 and
    // gives GL_TEXTURE_GEN_S + 1, which is GL_TEXTURE_GEN_T.
    glEnable(GL_TEXTURE_GEN_S + coordinate - GL_S);
  }
  Vec4 Reflection() { return Unit(Eye()) + EyeNormal() * (-2 * Dot3(Unit(Eye()), EyeNormal())); }

  VertexEngine engine;
};

TEST_F(Generator, TwoSidedLightsWithSphereMapAndFogFollowTheEquationsAndAreFoundAgain) {
  SetLight(GL_LIGHT0, {0.2f, 0.5f, 1, 0}, {0.1f, 0.1f, 0.2f, 1}, {1, 1, 1, 1}, {0.5f, 0.6f, 0.7f, 1});
  SetSpot(GL_LIGHT3, 3);
  SetMaterials();
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  GenerateCoordinate(GL_S, GL_SPHERE_MAP);
  GenerateCoordinate(GL_T, GL_SPHERE_MAP);
  glEnable(GL_FOG);
  // The default fog mode is GL_EXP, so the factor is exp(-0.2 d) with d = -z in eye space, which
  // the expected value below writes as exp(0.2 z).
  state().fogFactor = -0.2f;
  PlaceModel();
  EXPECT_EQ(Find(), nullptr);

  for (float facing : {1.0f, -1.0f}) {
    // The first pass keeps the normal and the second flips it, so each face is turned to the
    // lights once. The flipped normal stays in place for the checks after the loop.
    engine.inputs[kNormalIn] = engine.inputs[kNormalIn] * facing;
    const Vec4 r = Reflection();
    const float m = 2 * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
    ExpectOutputs({{kPositionOut, Clip(Eye())},
                   {kColorOut, Light(kFrontFace).primary},
                   {kBackColorOut, Light(kBackFace).primary},
                   {kSecondaryOut, {NAN, NAN, NAN, std::exp(0.2f * Eye()[kZ])}},
                   {kTexCoordOut, {r[0] / m + 0.5f, r[1] / m + 0.5f, kTexCoord[2], 1}}});
  }

  // Values are not part of the key, and are loaded afresh.
  FixedFunctionCacheEntry* entry = Find();
  ASSERT_NE(entry, nullptr);
  glLightfv(GL_LIGHT3, GL_DIFFUSE, Vec4{0.2f, 0.1f, 0.6f, 1}.data());
  EXPECT_EQ(Find(), entry);
  EXPECT_THAT(Run(*entry)[kBackColorOut], Near(Light(kBackFace).primary));
  // The key does tell white from other diffuse colours, so the program no longer matches, while
  // the change between two ordinary colours above kept it.
  glLightfv(GL_LIGHT3, GL_DIFFUSE, Vec4{1, 1, 1, 1}.data());
  EXPECT_EQ(Find(), nullptr);
}

TEST_F(Generator, LightingHoldsInEveryCombinationOfItsSwitches) {
  SetMaterials();
  SetLight(GL_LIGHT0, {1, 0, 1, 0}, {1, 1, 1, 1}, {0.3f, 0.4f, 0.5f, 1}, {0, 0, 0, 1});  // first, and without specular
  SetLight(GL_LIGHT1, {0, 1, 2, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
  SetSpot(GL_LIGHT2, 0);
  SetLight(GL_LIGHT4, {0, 2, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1});
  glLightf(GL_LIGHT4, GL_CONSTANT_ATTENUATION, 4);

  // Five on-off switches make 32 combinations, times three ways of scaling. Round 70 is 64 + 4 +
  // 2: scaling 2, with colour tracking and positional lights.
  for (uint32_t switches = 0; switches < 96; ++switches) {
    SCOPED_TRACE(switches);
    const bool separate = switches & 1, positional = switches & 2, tracking = switches & 4, perVertex = switches & 8;
    // 0 leaves the model unscaled, 1 turns on both normalising and rescaling, 2 rescaling alone.
    // Scaling the model by 2 halves the transformed normal, so 1 and 2 give wrong lighting unless
    // the program corrects its length.
    const uint32_t scaling = switches / 32;
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, separate ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, switches & 16);
    for (GLenum light : {GL_LIGHT2, GL_LIGHT4}) (positional ? glEnable : glDisable)(light);
    (tracking ? glEnable : glDisable)(GL_COLOR_MATERIAL);
    (scaling == 1 ? glEnable : glDisable)(GL_NORMALIZE);
    (scaling ? glEnable : glDisable)(GL_RESCALE_NORMAL);
    // Starting over keeps the scales from piling up. The lights are not given again and keep the
    // eye positions they got under the identity.
    glLoadIdentity();
    PlaceModel();
    if (scaling) glScalef(2, 2, 2);
    state().materialLayout = perVertex ? MaterialLayout::kPerVertex : MaterialLayout::kMapped;
    UpdateKey();

    MaterialRecord material = ctx().faceMaterials->materials[kFrontFace];
    if (tracking) material.ambient = material.diffuse = kColor;
    // The per-vertex layout reads emission, ambient, diffuse and specular from four colour inputs
    // in a row, and shininess from z of its own input. The mapped layout takes the vertex colour
    // from the first; the others are filled all the same and must then have no effect.
    engine.inputs[kColorIn] = perVertex ? material.emission : kColor;
    engine.inputs[kColorIn + 1] = material.ambient;
    engine.inputs[kColorIn + 2] = material.diffuse;
    engine.inputs[kColorIn + 3] = material.specular;
    engine.inputs[kShininessIn] = {0, 0, material.shininess, 0};

    const Lit lit = Light(kFrontFace, material);
    VertexEngine::Registers expected{{kColorOut, lit.primary}};
    if (separate) expected[kSecondaryOut] = lit.secondary;
    ExpectOutputs(expected);
  }
}

TEST_F(Generator, SeparateSpecularIsBlackWhenNoLightHasAny) {
  // The material does have a specular colour, so the black comes from the light. The register must
  // still be written, alpha 1 included.
  SetLight(GL_LIGHT0, {0, 0, 1, 0}, {}, {1, 1, 1, 1}, {});
  SetMaterials();
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  ExpectOutputs({{kColorOut, Light().primary}, {kSecondaryOut, {0, 0, 0, 1}}});
}

TEST_F(Generator, UnlitFogSharesTheSecondaryColour) {
  PlaceModel();
  glEnable(GL_FOG);
  glEnable(GL_COLOR_SUM_EXT);
  engine.inputs[kColorIn + 1] = {0.1f, 0.2f, 0.3f, 0.4f};
  engine.inputs[kFogIn] = {0, 30, 0, 0};
  state().fogScale = 1.25f;
  state().fogFactor = -0.125f;
  const float d = -Eye()[kZ];
  // With d about 3.68, linear fog gives 1.25 - 3.68 / 8 = 0.79 and the squared exponential
  // exp(-13.57 / 8) = 0.18. Either takes the place of the 0.4 in the secondary alpha.
  for (const auto& [mode, factor] : {std::pair{GL_LINEAR, 1.25f - d / 8}, {GL_EXP2, std::exp(-d * d / 8)}}) {
    glFogi(GL_FOG_MODE, mode);
    ExpectOutputs({{kColorOut, kColor}, {kSecondaryOut, {0.1f, 0.2f, 0.3f, factor}}});
  }
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
  // The distance is now the coordinate 30, and 1.25 - 30 / 8 = -2.5 has to be clamped to 0.
  ExpectOutputs({{kSecondaryOut, {0.1f, 0.2f, 0.3f, 0}}});
}

TEST_F(Generator, CoordinatesAreGeneratedTransformedAndDividedForStippling) {
  const Vec4 plane{1, 2, 3, 4};
  // GL multiplies an eye plane by the inverse of the modelview in force, so it is given while that
  // is the identity.
  glTexGenfv(GL_S, GL_EYE_PLANE, plane.data());
  glTexGenfv(GL_Q, GL_OBJECT_PLANE, plane.data());
  GenerateCoordinate(GL_S, GL_EYE_LINEAR);
  GenerateCoordinate(GL_T, GL_NORMAL_MAP);
  GenerateCoordinate(GL_R, GL_REFLECTION_MAP);
  GenerateCoordinate(GL_Q, GL_OBJECT_LINEAR);
  PlaceModel();
  glScalef(3, 3, 3);
  glEnable(GL_RESCALE_NORMAL);
  const Vec4 generated{Dot4(plane, Eye()), EyeNormal()[kY], Reflection()[kZ], Dot4(plane, kPosition)};
  ExpectOutputs({{kTexCoordOut, generated}});

  glMatrixMode(GL_TEXTURE);
  glRotatef(30, 0, 1, 1);
  // With this emulation the coordinates are multiplied by 1 / clip w after the texture matrix. The
  // position itself is not divided.
  state().emulation = PrimitiveEmulation::kStipple;
  const Vec4 transformed = Apply(ctx().transform->TextureMatrix(0).matrix, generated);
  ExpectOutputs({{kPositionOut, Clip(Eye())}, {kTexCoordOut, transformed * (1 / Clip(Eye())[kW])}});
}

TEST_F(Generator, OnlyAnIdentityCompositeCopiesThePosition) {
  state().eyeSpace = false;
  EXPECT_TRUE(Generate()->fixedMatrixOnly);  // the modelview alone is the identity
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  EXPECT_EQ(Find(), nullptr);

  glEnable(GL_TEXTURE_2D);
  state().emulation = PrimitiveEmulation::kStipple;
  // A w of 4 shows that the copy keeps w and that the division still takes place: the coordinates
  // shrink to a quarter.
  engine.inputs[kPositionIn] = {1, 2, 3, 4};
  ExpectOutputs({{kPositionOut, {1, 2, 3, 4}}, {kTexCoordOut, kTexCoord * 0.25f}});
  EXPECT_EQ(Find()->constantCount, 0u);
}

TEST_F(Generator, BlendsWeighEachUnitEvenAnIdentity) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  for (GLenum unit : {GL_MODELVIEW1_ARB, GL_MODELVIEW2_ARB, GL_MODELVIEW3_ARB}) {
    glMatrixMode(unit);
    // The remainders are 3, 0 and 1, so each unit moves x by a different amount. Unit 0 stays the
    // identity and must be weighted all the same.
    glTranslatef(unit % 7, 1, -3);
  }
  glEnable(GL_VERTEX_BLEND_ARB);
  const Vec4 given = engine.inputs[kWeightsIn] = {0.4f, 0.3f, 0.2f, 0.5f};

  for (uint32_t units = 2; units <= 4; ++units) {
    for (uint32_t switches = 0; switches < 4; ++switches) {
      SCOPED_TRACE(10 * units + switches);
      glVertexBlendARB(units);
      (switches & 1 ? glEnable : glDisable)(GL_WEIGHT_SUM_UNITY_ARB);
      // A positional light sends the position through eye space.
      SetLight(GL_LIGHT0, {0, 0, 5, float(switches / 2)}, {}, {1, 1, 1, 1}, {});

      Vec4 position{};
      float total = 0;
      for (uint32_t unit = 0; unit < units; ++unit) {
        // When the weights must sum to one, the last unit gets what the others leave: with three
        // units 1 - (0.4 + 0.3) = 0.3 instead of the given 0.2.
        const float weight = unit == units - 1 && (switches & 1) ? 1 - total : given[unit];
        position = position + Eye(unit) * weight;
        total += weight;
      }
      const Vec4 light = ctx().lightSources->lights[0].eyePosition;
      // The homogeneous difference serves both kinds of light: with a light w of 0 only its
      // direction is left. The units do nothing but translate, so the blended normal is the input
      // times the sum of the weights, and it is not brought back to unit length.
      const float diffuse = Dot3(Unit(light * position[kW] + position * -light[kW]), engine.inputs[kNormalIn] * total);
      ExpectOutputs({{kPositionOut, position}, {kColorOut, {0.04f + 0.8f * diffuse, NAN, NAN, 1}}});
    }
  }
}

TEST_F(Generator, EmulatedPointsAreAttenuatedAndClamped) {
  PlaceModel();
  glPointSize(8);
  state().emulation = PrimitiveEmulation::kPoint;
  glPointParameterfvARB(GL_DISTANCE_ATTENUATION_EXT, Vec4{1, 0.5f, 0.25f}.data());
  glPointParameterfARB(GL_POINT_SIZE_MAX_EXT, 9);
  // At a distance of about 3.81 the size is 8 / sqrt(1 + 1.90 + 3.62) = 3.13, which lies below the
  // first maximum of 9 and above the second of 2.
  const float squared = Dot3(Eye(), Eye());
  ExpectOutputs({{kPointSizeOut, {8 / std::sqrt(1 + std::sqrt(squared) / 2 + squared / 4), NAN, NAN, NAN}}});
  glPointParameterfARB(GL_POINT_SIZE_MAX_EXT, 2);
  ExpectOutputs({{kPointSizeOut, {2, NAN, NAN, NAN}}});
}

TEST_F(Generator, FragmentProgramsGetThePositionAndTheFogDistance) {
  PlaceModel();
  UpdateKey();
  // No fragment program is loaded, so its requests and interpolators are written straight into the
  // state. Interpolator 1 then carries the fog distance in x and interpolator 2 the clip position.
  ctx().fragmentInputEnables->flags |=
      {FragmentInputEnable::kFragmentProgramFog, FragmentInputEnable::kFragmentProgramPosition};
  ctx().fragmentProgram->derived.fogInterpolator = 1;
  ctx().fragmentProgram->derived.positionInterpolator = 2;
  ExpectOutputs(
      {{kPositionOut, Clip(Eye())}, {kTexCoordOut + 1, {-Eye()[kZ], 0, 0, 1}}, {kTexCoordOut + 2, Clip(Eye())}});
}

TEST_F(Generator, AProgramThatIsTooLongIsCachedAsAFallback) {
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  SetMaterials();
  for (uint32_t i = 0; i < 5; ++i) SetSpot(GL_LIGHT0 + i, 2);
  PlaceModel();
  ExpectOutputs({{kColorOut, Light().primary}});

  for (uint32_t i = 5; i < kMaxLights; ++i) SetSpot(GL_LIGHT0 + i, 2);
  const FixedFunctionCacheEntry* entry = Generate();
  EXPECT_TRUE(entry->softwareFallback);
  // Being found again, the fallback entry spares later lookups another generation that would fail
  // in the same way.
  EXPECT_EQ(Find(), entry);
}

TEST_F(Generator, NothingIsCachedWhenMemoryRunsOut) {
  SetSpot(GL_LIGHT0, 2);
  UpdateKey();
  int failures = 0;
  for (;; ++failures) {
    // Lets that many allocations through and fails the next, so each round breaks one step later
    // until generation succeeds. Every failure must raise the error and leave no entry behind.
    machine().faults().Fail(sim::Service::kUserAllocation, failures);
    if (Generate()) break;
    EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY);
    ASSERT_EQ(Find(), nullptr);
  }
  EXPECT_GE(failures, 5);
}

TEST_F(Generator, TheCacheComparesWholeKeysAndLivesAsLongAsADrawable) {
  const auto add = [&](const FixedFunctionStateKey& key) {
    return ProgAddFixedFunctionProgram(key, {ProgCreateVertexProgramBuilder(ctx(), VP_TARGET_IL, false)}, 0, true);
  };
  FixedFunctionStateKey plain, lit;
  lit.lights[7] = 1;
  FixedFunctionCacheEntry* entry = add(plain);
  EXPECT_EQ(ProgFindFixedFunctionProgram(ctx(), lit), entry);  // until lighting is first used
  glEnable(GL_LIGHTING);
  EXPECT_EQ(ProgFindFixedFunctionProgram(ctx(), lit), nullptr);
  EXPECT_EQ(add(lit)->serial, 1u);
  EXPECT_EQ(ProgFindFixedFunctionProgram(ctx(), plain), entry);

  state().procs.VpUploadCode = Recorder<"code">;
  state().procs.UploadVertexProgramConstants = Recorder<"constants">;
  ProgSetCurrentFixedFunctionProgram(ctx(), entry);
  // Takes a second hold and gives it back. The cache survives, so the first re-emission sends code
  // and constants.
  ProgRetainFixedFunctionCache();
  ProgReleaseFixedFunctionCache();
  ProgReemitCurrentVertexProgram(ctx());
  // Drops the last hold, and the cache goes with its entries, so entry must not be used from here
  // on. The new cache has no current program, hence no second pair of calls, and numbers its
  // entries from 0 again. Retaining it also balances the destructor.
  ProgReleaseFixedFunctionCache();
  ProgRetainFixedFunctionCache();
  ProgReemitCurrentVertexProgram(ctx());
  EXPECT_THAT(std::exchange(recordedCalls, {}), testing::ElementsAre("code", "constants"));
  EXPECT_EQ(ProgFindFixedFunctionProgram(ctx(), plain), nullptr);
  EXPECT_EQ(add(plain)->serial, 0u);
}

TEST_F(Generator, TemporariesArePackedAndRunningOutFailsTheProgram) {
  const auto builder = ProgCreateVertexProgramBuilder(ctx(), VP_TARGET_VERTEX_ENGINE, false);
  VpValue value;
  ProgAllocTemporary(*builder, TemporaryKind::kVector3, value);
  ProgAllocTemporary(*builder, TemporaryKind::kScalar, value);
  // The scalar goes into the w that the three-component vector left free in register 0, and w is
  // then selected for all four lanes.
  EXPECT_EQ(value.source.index, 0);
  EXPECT_EQ(value.source.selects, (VpSelects{kW, kW, kW, kW}));
  // These 31 fill registers 1 to 31, after which not even a scalar has room. The error stays with
  // the builder, so finishing reports it too.
  for (int i = 1; i < 32; ++i) EXPECT_EQ(ProgAllocTemporary(*builder, TemporaryKind::kWhole, value), VPB_OK);
  EXPECT_EQ(ProgAllocTemporary(*builder, TemporaryKind::kScalar, value), VPB_ERR_NO_TEMPORARY);
  EXPECT_EQ(ProgFinishVertexProgramBuilder(*builder), VPB_ERR_NO_TEMPORARY);
}

TEST_F(Generator, BuildersEncodeAndTheListingNamesTheWords) {
  const auto builder = ProgCreateVertexProgramBuilder(ctx(), VP_TARGET_VERTEX_ENGINE, false);
  const auto build = [&](VpOperation operation, VpDestination to, VpSource source) {
    state().procs.VpBuildInstruction[ToUnderlying(operation)](*builder, to, {&source, 1});
  };
  // Indices too large for their field lose the upper bits: the listing shows 200 as 72 and 300 as
  // 44.
  build(VpOperation::kMov, {3, 200, 0b1001}, {0, 5, kVpStraight, 0b0010});
  build(VpOperation::kArl, {1, 0, 0b0001}, {1, 300});
  build(VpOperation::kExpE, {0, 1}, {2, 5, {kW, kW, 4, 5}});
  EXPECT_EQ(builder->Code()[0], (VertexEngineInstruction{0x00990302, {0x04D100A0, 0x016DA0A0, 0x016DA0A0}}));
  builder->Code()[2].sources[2] |= 0x20000010;

  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  EXPECT_EQ(state().procs.PrintVertexProgram(*builder, stream), 3u);
  std::fclose(stream);
  EXPECT_THAT(text, testing::EndsWith(
                        "-\n"
                        "    0   VE_MULTIPLY        OVMxxxx[72].xw     TRM[5].x(-y)zw       TRM[5].1111          \n"
                        "    1   VE_FLT2FIX_DX_RND  A0                 IVM[44].xyzw                              \n"
                        "    2   ME_EXP_BASEE_FF    TRM[1].xyzw                                                  CSM[5 "
                        "+ A0.y].ww01\n"));
  std::free(text);
}

TEST_F(Generator, TheCodeGrowsByThirtyTwoInstructionsAndKeepsWhatItHolds) {
  const auto builder = ProgCreateVertexProgramBuilder(ctx(), VP_TARGET_VERTEX_ENGINE, false);
  const VpBuildProc rcp = state().procs.VpBuildInstruction[ToUnderlying(VpOperation::kRcp)];
  std::vector<VertexEngineInstruction> written;
  for (int32_t i = 0; i < 33; ++i) {
    const VpSource source{kVeSrcConstant, i, {kW, kZ, kY, kX}, 0b0101};
    rcp(*builder, {kVeDstTemporary, i % 32, 0b0001}, {&source, 1});
    // The storage has 32 places up to and including i = 31 and grows to 64 for the next
    // instruction. Code() covers only the part written so far.
    ASSERT_EQ(builder->instructions.size(), i < 32 ? 32u : 64u);
    const uint32_t operand = builder->Code().back().sources[0];
    EXPECT_THAT(builder->Code().back().sources, testing::Each(operand));
    written.push_back(builder->Code().back());
  }
  EXPECT_FALSE(builder->outOfMemory);
  EXPECT_THAT(builder->Code(), testing::ElementsAreArray(written));
}

// Each column is as wide as the heading says; an opcode's unread operands are left blank.
TEST_F(Generator, TheListingShowsTheOperandsThatEachOpcodeReads) {
  const auto builder = ProgCreateVertexProgramBuilder(ctx(), VP_TARGET_VERTEX_ENGINE, false);
  const VpSource a{kVeSrcTemporary, 1}, b{kVeSrcInput, 2}, c{kVeSrcConstant, 3};
  const std::array sources{a, b, c};
  // Bit i of shown stands for operand slot i: 0b101 lists the first and third and leaves the
  // middle column blank.
  const struct {
    uint32_t control;
    const char* name;
    const char* result;
    uint32_t shown;
  } cases[] = {
      {0x00F0E080, "MACRO_2CLK_MADD", "TRM[7].xyzw", 0b111},
      {0x00100106, "VE_FRACTION", "A0", 0b001},
      {0x00F00043, "ME_EXP_BASEE_FF", "TRM[0].xyzw", 0b100},
      {0x00502245, "ME_POWER_FUNC_FF", "OVM[1].xz", 0b101},
      {0x0080000F, "Unknown Vector Instruction (15)", "TRM[0].w", 0b111},
      {0x00000050, "Unknown Math Instruction (16)", "TRM[0].", 0b111},
      {0x00F00582, "Unknown Macro Instruction (2)", "Unknown Reg Type (5).xyzw", 0b111},
  };
  const char* operands[] = {"TRM[1].xyzw", "IVM[2].xyzw", "CSM[3].xyzw"};
  // Text longer than its column is not cut. The minimum keeps the subtraction from wrapping, as
  // for the 31 characters of the unknown vector instruction in a column of 19.
  const auto column = [](std::string text, size_t width) {
    return text.append(width - std::min(width, text.size()), ' ');
  };
  std::string expected;
  for (uint32_t number = 0; const auto& row : cases) {
    // Building a multiply-add puts all three operands in place. Replacing the control word
    // afterwards reaches opcodes and register types that have no name.
    state().procs.VpBuildInstruction[ToUnderlying(VpOperation::kMad)](*builder, {}, sources);
    builder->Code().back().control = row.control;
    char head[16];
    std::snprintf(head, sizeof head, "%5u   ", number++);
    expected += head + column(row.name, 19) + column(row.result, 19);
    for (size_t i = 0; i < 3; ++i) {
      const std::string operand = HasBit(row.shown, i) ? operands[i] : "";
      expected += i < 2 ? column(operand, 21) : operand;
    }
    expected += "\n";
  }

  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  EXPECT_EQ(state().procs.PrintVertexProgram(*builder, stream), std::size(cases));
  std::fclose(stream);
  EXPECT_THAT(text, testing::EndsWith(std::string(106, '-') + "\n" + expected));
  std::free(text);
}

}  // namespace
}  // namespace zrv::test
