/*
 * Checks the lighting stage on single vertices, with expected colours worked out by hand from the
 * lighting equation. The fixture turns on one light and stands in for the transform stage. Its Lit
 * helper validates the state, derives what lighting needs, moves the vertex to eye space if that
 * is asked for, and then runs LightingProc; the order matters, because the derived needs decide on
 * the eye-space step. Other tests look at material, light and power table state without lighting a
 * vertex.
 */
#include "opengl/core/transform/lighting.h"

#include <cmath>

#include "opengl/core/transform/color.h"
#include "opengl/core/transform/power_table.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/current_state.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_proc_slots.h"
#include "tests/support/core_fixture.h"

namespace zrv::gl {
namespace {

using test::Near;

class Lighting : public test::CoreFixture {
 protected:
  Lighting() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    ctx().vertexProcs->FinishVertexProcs.fill(ToEyeSpace);
  }

  // The inverse is brought up to date first, since the normal goes through it. It is kept
  // transposed, as normals require, so the ordinary transform3 serves for it.
  static void ToEyeSpace(GlContext& context, SwVertex& vertex, uint32_t) {
    MatrixStackEntry& modelview = context.transform->Modelview();
    CoreUpdateMatrixInverse(context, modelview);
    modelview.matrix.transform4(vertex.eye, vertex.obj.data(), modelview.matrix);
    modelview.inverse.transform3(vertex.normal, vertex.normal.data(), modelview.inverse);
    vertex.flags |= SW_VTX_EYE | SW_VTX_EYE_NORMAL;
  }

  // `needs` stands for what other stages have had computed before lighting runs.
  SwVertex Lit(const Vec4& normal, Face face = kFrontFace, uint32_t needs = 0) {
    CoreValidateLighting(ctx());
    CoreDeriveVertexNeeds(ctx());
    SwVertex vertex{.obj = {0, 0, 0, 1}, .normal = normal};
    if ((ctx().needs->LightingNeeds | needs) & SW_VTX_EYE_NORMAL) ToEyeSpace(ctx(), vertex, needs);
    ctx().vertexProcs->LightingProc(ctx(), face, vertex);
    return vertex;
  }

  void SetLight(GLenum name, const Vec4& value) { glLightfv(GL_LIGHT0, name, value.data()); }
  void SetMaterial(GLenum name, const Color& value) { glMaterialfv(GL_FRONT_AND_BACK, name, value.data()); }

  // The default scene ambient of 0.2 times the default material ambient of 0.2.
  static constexpr float kSceneGrey = 0.04f;
};

// The default light lies along +z, so the cosine is 0.8 and the colour 0.8 * 0.8 + 0.04 = 0.68.
// The back face is lit with the normal reversed, which leaves it just the grey until z turns
// negative.
TEST_F(Lighting, TheDefaultsLightTheFaceThatIsTurnedToTheLight) {
  EXPECT_THAT(Lit({0, 0.6f, 0.8f}).frontColor, Near(Color{0.68f, 0.68f, 0.68f, 1}));
  EXPECT_NEAR(Lit({0, 0.6f, 0.8f}, kBackFace).backColor[kRed], kSceneGrey, 1e-5);
  EXPECT_NEAR(Lit({0, 0.6f, -0.8f}, kBackFace).backColor[kRed], 0.68f, 1e-5);
}

TEST_F(Lighting, EveryProcedureAgreesWithTheLightingEquation) {
  // The modelview of this moment is applied to the position, so it has to be set before glRotatef
  // to stay at (0, 0.6, 0.8) in eye space.
  SetLight(GL_POSITION, {0, 3, 4, 0});
  SetLight(GL_AMBIENT, {0.5f, 0.5f, 0.5f, 1});
  SetMaterial(GL_DIFFUSE, {0.3f, 0.3f, 0.3f, 0.5f});
  SetMaterial(GL_SPECULAR, {0.4f, 0.4f, 0.4f, 1});
  glMateriali(GL_FRONT, GL_SHININESS, 10);
  glRotatef(90, 0, 1, 0);
  const Vec4 normal{-1, 0, 0};  // +z in eye space
  // The half vector is (0, 0.6, 0.8) + (0, 0, 1) = (0, 0.6, 1.8), at a cosine of about 0.949 to
  // the normal. Its tenth power times 0.4 is about 0.236; the rest is 0.04 + 0.1 + 0.24 = 0.38.
  const float specular = 0.4f * std::pow(1.8f / std::hypot(0.6f, 1.8f), 10.0f);
  const float rest = kSceneGrey + 0.5f * 0.2f + 0.3f * 0.8f;

  // The checks build on each other: the state enabled before one stays on for the next, while the
  // expected colour never changes.
  const auto check = [&](const char* path, uint32_t needs = 0) {
    SCOPED_TRACE(path);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    const Color sum = Lit(normal, kFrontFace, needs).frontColor;
    EXPECT_NEAR(sum[kRed], rest + specular, 0.005);
    EXPECT_EQ(sum[kAlpha], 0.5f);

    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    const SwVertex separate = Lit(normal, kFrontFace, needs);
    EXPECT_NEAR(separate.frontColor[kRed], rest, 1e-4);
    EXPECT_THAT(separate.frontSecondary, Near(Color{specular, specular, specular, 0}, 0.005f));
  };
  check("object space");
  check("normal already in eye space", SW_VTX_EYE_NORMAL);
  glEnable(GL_NORMALIZE);
  check("eye space");
  glEnable(GL_LIGHT1);  // black, but positional
  glLightfv(GL_LIGHT1, GL_POSITION, Vec4{1, 1, 1, 1}.data());
  check("general");
}

TEST_F(Lighting, PositionalLightsFallOffWithDistanceAndAngle) {
  // Dividing by w puts the light at (0, 3, 4), five units away. The divisor is 1 + 0.1 * 5 + 0.02
  // * 25 = 2, so the diffuse part is 0.64 / 2 = 0.32.
  SetLight(GL_POSITION, {0, 6, 8, 2});
  glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.1f);
  glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.02f);
  const float attenuated = 0.8f * 0.8f / (1 + 0.5f + 0.5f);
  EXPECT_NEAR(Lit({0, 0, 1}).frontColor[kRed], kSceneGrey + attenuated, 1e-4);

  // The spot points along -z by default and sees the vertex at a cosine of 0.8, about 36.9
  // degrees. A cutoff of 40 lets it in, scaled by 0.8 squared.
  glLighti(GL_LIGHT0, GL_SPOT_EXPONENT, 2);
  glLighti(GL_LIGHT0, GL_SPOT_CUTOFF, 40);
  EXPECT_NEAR(Lit({0, 0, 1}).frontColor[kRed], kSceneGrey + attenuated * 0.64f, 0.002);

  // At 35 degrees the vertex is outside the cone, and the light's ambient part has to vanish with
  // the rest.
  SetLight(GL_AMBIENT, {1, 1, 1, 1});
  glLighti(GL_LIGHT0, GL_SPOT_CUTOFF, 35);
  EXPECT_NEAR(Lit({0, 0, 1}).frontColor[kRed], kSceneGrey, 1e-5);
}

TEST_F(Lighting, AHugeNormalSaturates) {
  SetMaterial(GL_SPECULAR, {1, 1, 1, 1});
  glMaterialf(GL_FRONT, GL_SHININESS, 128);
  // Without GL_NORMALIZE the cosine is 1e30, whose square no float can hold, so the clamp must
  // cope with overflow too.
  EXPECT_EQ(Lit({0, 0, 1e30f}).frontColor, (Color{1, 1, 1, 1}));
}

TEST_F(Lighting, ColorIndexLightingMovesAlongTheRamp) {
  ctx().colorModeFormat->colorIndex = true;
  glLightfv(GL_LIGHT0, GL_SPECULAR, Color{}.data());
  glMaterialiv(GL_FRONT, GL_COLOR_INDEXES, std::array{10, 20, 30}.data());
  // With no specular light, a cosine of 0.8 goes 0.8 of the way from the ambient index 10 to the
  // diffuse index 20. The result travels in the red component.
  EXPECT_NEAR(Lit({0, 0.6f, 0.8f}).frontColor[kRed], 18, 1e-3);
}

TEST_F(Lighting, ColorMaterialTracksOneFaceWithoutAValidation) {
  glColorMaterial(GL_FRONT, GL_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  CoreValidateLighting(ctx());
  ForgetMarks();

  ctx().current->color = {1, 0, 0, 0.5f};
  ctx().vertexProcs->ColorProc(ctx());
  SetMaterial(GL_EMISSION, {0, 0.5f, 0, 1});
  ForgetMarks();
  // Red is 0.5 * 1 + 0.04 from the tracked colour, green is 0.5 + 0.04 from the emission, and
  // alpha follows the tracked diffuse.
  EXPECT_THAT(Lit({0, 0, 0.5f}).frontColor, Near(Color{0.54f, 0.54f, 0.04f, 0.5f}));
  EXPECT_EQ(ctx().faceMaterials->materials[kBackFace].diffuse, MaterialRecord{}.diffuse);
}

TEST_F(Lighting, AMaterialInsideAPrimitiveFirstFinishesTheVerticesBeforeIt) {
  // Static, since a lambda that becomes a plain function pointer cannot capture. The reset to -1
  // tells a flush that never ran from one that saw the old shininess of 0.
  static float shininessAtFlush;
  shininessAtFlush = -1;
  ctx().vertexProcs->InPrimitiveMaterialFlush = [](GlContext& c) {
    shininessAtFlush = c.faceMaterials->materials[0].shininess;
  };
  CoreDeriveVertexNeeds(ctx());
  ctx().validation->BeginMode = BeginState::kInsidePrimitive;
  glMaterialf(GL_FRONT, GL_SHININESS, 64);
  EXPECT_EQ(shininessAtFlush, 0);
  EXPECT_EQ(ctx().faceMaterials->materials[kFrontFace].shininess, 64);
  EXPECT_EQ(ctx().validation->BeginMode, BeginState::kInsidePrimitive);
}

TEST_F(Lighting, BadArgumentsAreRefused) {
  ExpectRefused(GL_INVALID_VALUE, [&] { glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 91); });
  // NaN makes every ordered comparison false, so a test for values outside the range would not
  // catch it.
  ExpectRefused(GL_INVALID_VALUE, [&] { glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, NAN); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glLighti(GL_LIGHT0, GL_LINEAR_ATTENUATION, -1); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glMaterialf(GL_FRONT, GL_SHININESS, 128.5f); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glLightf(GL_LIGHT0 + 8, GL_SPOT_CUTOFF, 1); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glLightf(GL_LIGHT0, GL_POSITION, 1); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glLightModelf(GL_LIGHT_MODEL_AMBIENT, 1); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glMaterialf(GL_FRONT, GL_AMBIENT, 1); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glColorMaterial(GL_FRONT, GL_SHININESS); });

  FailNextAllocation();
  // When memory runs out the material keeps its old shininess.
  glMaterialf(GL_FRONT, GL_SHININESS, 5);
  EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY);
  EXPECT_EQ(ctx().faceMaterials->materials[kFrontFace].shininess, 0);
}

TEST_F(Lighting, PowerTablesAreSharedAndOnlyUnusedOnesAreDropped) {
  std::vector<PowerTable*> held;
  for (int exponent = 40; exponent > 0; --exponent) held.push_back(CoreAcquirePowerTable(ctx(), exponent));
  EXPECT_EQ(ctx().derivedLighting->powerTables.count, 40);
  for (PowerTable* table : held) {
    // Asking again returns the same table and adds a second user, hence the two releases.
    EXPECT_EQ(CoreAcquirePowerTable(ctx(), table->exponent), table);
    CoreReleasePowerTable(ctx(), table);
    CoreReleasePowerTable(ctx(), table);
  }
  // These are 78 new exponents, yet the count stays at 40, so their tables must take the place of
  // unused ones.
  for (int exponent = 50; exponent < 128; ++exponent) glMateriali(GL_FRONT, GL_SHININESS, exponent);
  EXPECT_EQ(ctx().derivedLighting->powerTables.count, 40);
}

TEST_F(Lighting, ScaledColorsReadBackAsTheyWereGiven) {
  ctx().scaling->ColorScale.fill(256);
  ctx().scaling->InverseColorScale.fill(1.0f / 256);
  // Colours are stored scaled but not clamped: 3 becomes 768 and -1 becomes -256.
  SetLight(GL_DIFFUSE, {1, 0.5f, 3, -1});
  EXPECT_EQ(ctx().lightSources->lights[0].diffuse, (Color{256, 128, 768, -256}));
  std::array<GLint, 4> integers;
  glGetLightiv(GL_LIGHT0, GL_DIFFUSE, integers.data());
  // Reading removes the scale and multiplies by 2147482496, a little under 2^31, so 0.5 gives
  // 1073741248. A colour of 3 would overflow and stops at INT_MAX.
  EXPECT_EQ(integers, (std::array{2147482496, 1073741248, INT_MAX, -2147482496}));
}

}  // namespace
}  // namespace zrv::gl
