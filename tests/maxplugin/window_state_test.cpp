/*
 * Drives one host graphics window through its interface and reads the result back from OpenGL with
 * glGet and glIsEnabled, so the checks cover the real context state and not a record of calls. The
 * fixture starts the host and opens two viewports; the queries rely on the second one's context
 * being current. Some tests set flags, camera or viewport first, because later calls are
 * interpreted under them. The last part installs a fake scene as the host's core before the
 * windows open and takes it away again before the scene dies.
 */
#include <gmock/gmock.h>
#include <windows.h>

#include <GL/gl.h>

#include <array>
#include <cstring>
#include <limits>

#include "tests/maxplugin/max_host.h"

namespace zrv::test {
namespace {

class ViewportWindow : public MaxHost {
 protected:
  // Two windows, so that the process's start is complete, and the second one's context current.
  void SetUp() override {
    Start();
    OpenViewports(2);
  }
  HostGraphicsWindow& w() { return window(1); }

  // OpenGL returns the 32 by 32 pattern as 128 bytes, four to a row. The copy uses the machine's
  // byte order, which does not matter for the patterns compared here, since all four bytes of a
  // row are equal.
  static std::array<uint32_t, 32> StippleRows() {
    std::array<GLubyte, 128> bytes{};
    glGetPolygonStipple(bytes.data());
    std::array<uint32_t, 32> rows{};
    for (size_t row = 0; row < rows.size(); ++row) std::memcpy(&rows[row], &bytes[row * 4], 4);
    return rows;
  }
  // The -1 fill makes a query that wrote nothing stand out. For a scalar such as the spot cutoff,
  // only element 0 is written and the rest stay -1.
  static std::array<GLfloat, 4> LightValue(GLenum light, GLenum name) {
    std::array<GLfloat, 4> value{-1, -1, -1, -1};
    glGetLightfv(light, name, value.data());
    return value;
  }
};

// Half the bits of each row are set, shifted by one pixel from row to row, which makes a
// checkerboard.
TEST_F(ViewportWindow, HalfOpacityLoadsAlternatingStippleRows) {
  w().SetMaterial(PlainMaterial(0.5f), 0);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_STIPPLE));
  const auto rows = StippleRows();
  for (size_t row = 0; row < rows.size(); ++row) {
    EXPECT_EQ(rows[row], row % 2 == 0 ? 0xAAAAAAAAu : 0x55555555u) << "row " << row;
  }
  // At 0.95 the material counts as solid, and the pattern enabled by the previous material has to
  // be switched off again.
  w().SetMaterial(PlainMaterial(0.95f), 0);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
}

// The host's opacity is any float; one below the range, or none at all, gets the sparsest pattern.
TEST_F(ViewportWindow, NegativeOpacityUsesTheSparsestStipple) {
  // NaN fails every ordered comparison, so a range check has to be written with it in mind to send
  // it to the sparse end.
  for (const float opacity :
       {-3.0f, -1e30f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    // Going through half opacity first replaces the pattern of the previous round, so each value
    // has to load the sparse one itself.
    w().SetMaterial(PlainMaterial(0.5f), 0);
    w().SetMaterial(PlainMaterial(opacity), 0);
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_STIPPLE)) << opacity;
    const auto rows = StippleRows();
    // 0x80808080 is one pixel in eight. Row 8 repeats row 0 and row 1 is empty.
    EXPECT_EQ(rows[0], 0x80808080u) << opacity;
    EXPECT_EQ(rows[8], 0x80808080u) << opacity;
    EXPECT_EQ(rows[1], 0u) << opacity;
  }
}

// The same opacity of 0.5 that loads a stipple above must leave it off once 0x20000 is in the
// flags.
TEST_F(ViewportWindow, AlphaTestedMaterialHasNoScreenDoor) {
  w().SetRenderFlags(0x20000);
  w().SetMaterial(PlainMaterial(0.5f), 0);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
}

// The host's own flags must read back unchanged while the effective ones differ: 0x1A goes in, the
// material takes out 0x8 and 0x10 and adds 0x1 and 0x200, which leaves 0x203.
TEST_F(ViewportWindow, MaterialAdjustsTheEffectiveFlags) {
  w().SetRenderFlags(0x2 | 0x8 | 0x10);
  Material material = PlainMaterial(1);
  material.shadeLimit = 0;
  material.doubleSided = TRUE;
  material.specular = {};
  w().SetMaterial(material, 0);
  EXPECT_EQ(w().GetRenderFlags(), 0x2u | 0x8 | 0x10);
  EXPECT_EQ(w().GetState60(), 0x2u | 0x1 | 0x200) << "wireframe, two-sided, no specular, no texture";
  // This query writes two values, front and back, so a single GLint would be overrun.
  GLint modes[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_LINE);
  GLint twoSided = 0;
  glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
  EXPECT_EQ(twoSided, 1);
  // The host's flags again, after the material had adjusted them, are applied again.
  w().SetRenderFlags(0x2 | 0x8 | 0x10);
  // The flags passed are equal to the ones already stored, so skipping the call as "no change"
  // would leave the lines mode of the material behind.
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
}

TEST_F(ViewportWindow, RenderFlagsDriveTheEnables) {
  w().SetRenderFlags(0x20 | 0x100);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  // 0x200 overrides 0x100: culling was on a moment ago and must go off although its flag is still
  // set.
  w().SetRenderFlags(0x20 | 0x100 | 0x200 | 0x400);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "two-sided faces are not culled";
  EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
  w().SetRenderFlags(0);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ViewportWindow, TransparencyFollowsTheFlagsUnlessWireframe) {
  w().SetRenderFlags(0x20000);
  w().SetTransparency(0x20000 | 0x40000);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  // Starts as true, so that the false below can come only from the query.
  GLboolean depthWrites = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_FALSE(depthWrites);
  w().SetTransparency(0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));

  // Blending was switched off just above, so it stays off if the call returns early because of
  // 0x1.
  w().SetRenderFlags(0x20000 | 0x1);
  w().SetTransparency(0x20000 | 0x40000);
  EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "nothing changes in wireframe";
}

// The first argument selects what is offset: -1 stands for lines, which need 0x1 in the flags, and
// 0 for filled polygons, which get their offset even with 0x1 set.
TEST_F(ViewportWindow, DepthOffsetOfLinesOnlyInLineMode) {
  w().SetRenderFlags(0);
  w().SetDepthOffset(-1, 1, 0);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
  w().SetRenderFlags(0x1);
  w().SetDepthOffset(-1, 1, 0);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
  GLfloat factor = 0;
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
  EXPECT_EQ(factor, -2);
  w().SetDepthOffset(0, 1, 0);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(ViewportWindow, AmbientLightAndIgnoredIndexes) {
  // Index -1 is the ambient light. Null there means black, with alpha still 1.
  w().SetLight(-1, nullptr);
  std::array<GLfloat, 4> ambient{};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient.data());
  EXPECT_EQ(ambient, (std::array<GLfloat, 4>{0, 0, 0, 1}));

  Light light;
  const int count = w().GetMaxLights();
  ASSERT_EQ(count, 8);
  // The valid indexes are -1 to 7. Both 8, one past the last light, and -2, one below the ambient
  // index, must be dropped without enabling anything.
  w().SetLight(count, &light);
  w().SetLight(-2, &light);
  for (int i = 0; i < count; ++i) EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + static_cast<GLenum>(i)));
  w().SetLight(3, &light);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
  w().SetLight(3, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
}

TEST_F(ViewportWindow, LightAttenuation) {
  struct Case {
    int flags;
    float start, end;
    float linear, quadratic;
  };
  // Inverse square gives 1 / start squared, so 2 becomes 0.25, and inverse gives 1 / start, so 4
  // becomes 0.25. The two falloff rows agree with 4 / end: 4 / 8 is 0.5, and with the end moved
  // from 2 to 4 it is 1. The expected values are exact in binary, so they can be compared with
  // EXPECT_EQ.
  const Case cases[] = {
      {kAttenuateInverseSquare, 2, 10, 0, 0.25f},
      {kAttenuateInverseSquare, 0, 10, 0, 0},  // A start at 0 leaves the light unattenuated.
      {kAttenuateInverse, 4, 10, 0.25f, 0},
      {kAttenuateInverse, 0, 10, 0, 0},
      {kAttenuateLinearFalloff, 1, 8, 0.5f, 0},
      {kAttenuateLinearFalloff, 3, 2, 1, 0},  // An end not past the start becomes start + 1.
      {0, 1, 8, 0, 0},
  };
  for (const Case& each : cases) {
    Light light;
    light.attenuation = each.flags;
    light.attenuationStart = each.start;
    light.attenuationEnd = each.end;
    // Every case reuses light 0, so a term that a mode does not use has to be written back to 0 or
    // the previous case would show through.
    w().SetLight(0, &light);
    EXPECT_EQ(LightValue(GL_LIGHT0, GL_LINEAR_ATTENUATION)[0], each.linear) << each.flags << " " << each.start;
    EXPECT_EQ(LightValue(GL_LIGHT0, GL_QUADRATIC_ATTENUATION)[0], each.quadratic) << each.flags << " " << each.start;
    EXPECT_EQ(LightValue(GL_LIGHT0, GL_CONSTANT_ATTENUATION)[0], 1);
  }
}

TEST_F(ViewportWindow, LightTermsFollowWhatTheLightAffects) {
  Light light;
  light.color = {1, 0.5f, 0.25f};
  light.intensity = 2;
  light.type = kSpotLight;
  light.spotAngle = 30;
  light.affectsDiffuse = TRUE;
  light.affectsSpecular = FALSE;
  w().SetLight(1, &light);
  // Colour times intensity, not clamped: {1, 0.5, 0.25} times 2 is {2, 1, 0.5}. Alpha is not
  // scaled.
  EXPECT_EQ(LightValue(GL_LIGHT1, GL_DIFFUSE), (std::array<GLfloat, 4>{2, 1, 0.5f, 1}));
  EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPECULAR), (std::array<GLfloat, 4>{0, 0, 0, 1}));
  EXPECT_EQ(LightValue(GL_LIGHT1, GL_AMBIENT), (std::array<GLfloat, 4>{0, 0, 0, 1}));
  EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPOT_CUTOFF)[0], 30);
  // A light that affects neither diffuse nor specular contributes its whole colour as ambient
  // instead.
  light.affectsDiffuse = FALSE;
  w().SetLight(1, &light);
  EXPECT_EQ(LightValue(GL_LIGHT1, GL_AMBIENT), (std::array<GLfloat, 4>{2, 1, 0.5f, 1}));
}

// Negating one axis makes the determinant negative, which reverses the winding of every triangle
// on screen. The front face has to turn with it, or culling would remove the wrong side, and it
// has to turn back for the next unmirrored transform.
TEST_F(ViewportWindow, MirroredTransformTurnsTheFrontFace) {
  Matrix3 mirrored;
  mirrored.m[0][0] = -1;
  w().SetTransform(mirrored);
  GLint face = 0;
  glGetIntegerv(GL_FRONT_FACE, &face);
  EXPECT_EQ(face, GL_CW);
  EXPECT_EQ(w().GetState53(), 1);
  w().SetTransform(Matrix3{});
  glGetIntegerv(GL_FRONT_FACE, &face);
  EXPECT_EQ(face, GL_CCW);
  EXPECT_EQ(w().GetState53(), 0);
}

TEST_F(ViewportWindow, TransformPointMapsToBothWindowConventions) {
  w().SetCamera(Camera{});
  w().SetViewport(0, 0, 101, 51);
  // The 77 is a marker that shows whether depth was written.
  IPoint3 gl{0, 0, 77};
  EXPECT_EQ(w().TransformPoint({0.5f, 0.6f, 0}, &gl), 0u);
  // Scale (w - 0.51) / 2 with y up; (w - 1) / 2 with y down on the host's side.
  EXPECT_EQ(gl.x, 75);
  // In GL terms y is 1.6 * (51 - 0.51) / 2 = 40.39, cut to 40. On the host's side below it is (1 -
  // 0.6) * 25 = 10, measured from the top.
  EXPECT_EQ(gl.y, 40);
  EXPECT_EQ(gl.z, 77) << "depth untouched without the z-buffer flag";
  IPoint3 host{};
  EXPECT_EQ(w().TransformPointNoClip({0.5f, 0.6f, 0}, &host), 0u);
  EXPECT_EQ(host.x, 75);
  EXPECT_EQ(host.y, 10);
  w().SetRenderFlags(0x20);
  // x = 2 lies past the right edge, which sets 512, yet the point is still mapped. Depth -0.5 is a
  // quarter of the way from -1 to 1, and 16384 is a quarter of 65536.
  EXPECT_EQ(w().TransformPoint({2, 0, -0.5f}, &gl), 512u);
  EXPECT_EQ(gl.z, 16384);
}

TEST_F(ViewportWindow, PointWithZeroWIsMappedUndividedWithItsOutcode) {
  Camera camera;
  camera.projection[15] = 0;  // Clip w is 0 for every point.
  w().SetCamera(camera);
  w().SetViewport(0, 0, 100, 100);
  Point3 out;
  // The outcode compares with w = 0: 0.5 is above it, giving 512, and -2 is below it, giving 1024.
  // The mapping skips the division, which would yield infinity, and takes x as it is: 0.5 * 49.5 +
  // 49.5 = 74.25.
  EXPECT_EQ(w().TransformVector({0.5f, -2, 0}, &out), 512u | 1024u);
  EXPECT_FLOAT_EQ(out.x, 0.5f * 49.5f + 49.5f);
}

TEST_F(ViewportWindow, ViewportIsWidenedByThePickZoomInHitMode) {
  w().SetViewport(10, 20, 100, 50);
  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{10, 20, 100, 50}));
  w().SetHitMode(1);
  w().SetState45(3, 0.5f, 0.25f);
  // The viewport has to be set again to pick up the zoom. Its size is multiplied by 3, and the
  // origin moves back by the given fraction of the growth: 10 - 0.5 * 200 = -90 and 20 - 0.25 *
  // 100 = -5.
  w().SetViewport(10, 20, 100, 50);
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{-90, -5, 300, 150}));
}

TEST_F(ViewportWindow, PerspectivePointDepth) {
  const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};  // w = z
  w().SetProjection(projection, Matrix3{}, 1, 1, 100);
  EXPECT_EQ(w().IsPerspective(), 1);
  Point3 out;
  // Halfway on screen is not halfway in depth. With w being 1 and 3 at the ends, t is 0.5 / 2 =
  // 0.25, so the point lies at z = 1.5.
  const float t = w().GetPointDepth({0, 0, 1}, {0, 0, 3}, 0.5f, &out);
  EXPECT_FLOAT_EQ(t, 0.5f * 1 / (3 - 0.5f * 2));
  EXPECT_FLOAT_EQ(out.z, 1 + 2 * t);
  float p[16];
  Matrix3 view;
  int perspective = 0;
  float nearRange = 0, farRange = 0;
  w().GetCameraParams(p, &view, &perspective, &nearRange, &farRange);
  EXPECT_EQ(std::memcmp(p, projection, sizeof p), 0);
  EXPECT_EQ(perspective, 1);
  EXPECT_EQ(farRange, 100);
}

// Colour 3 goes to the clear colour with alpha 0, and colour 0 to the current colour with alpha 1.
TEST_F(ViewportWindow, BackgroundColourIsTheClearColour) {
  w().SetColor(3, 0.25f, 0.5f, 0.75f);
  std::array<GLfloat, 4> clear{};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
  EXPECT_EQ(clear, (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 0}));
  w().SetColor(0, 0.1f, 0.2f, 0.3f);
  glGetFloatv(GL_CURRENT_COLOR, clear.data());
  EXPECT_EQ(clear, (std::array<GLfloat, 4>{0.1f, 0.2f, 0.3f, 1}));
}

TEST_F(ViewportWindow, SoftwareVertexColourIsEmissionAndAmbient) {
  Material material = PlainMaterial(1);
  material.selfIllumination = 0.5f;
  material.diffuse = {1, 0.4f, 0};
  material.ambient = {1, 1, 0.5f};
  w().SetMaterial(material, 0);
  Light ambient;
  ambient.color = {0.8f, 0.2f, 0.2f};
  w().SetLight(-1, &ambient);
  Point3 color;
  // Only the ambient light is set, so the sum is self-illumination times diffuse plus light times
  // material ambient. For green that is 0.5 * 0.4 + 0.2 * 1.
  w().LightVertex({}, {}, &color);
  EXPECT_FLOAT_EQ(color.x, 1);  // 0.5 + 0.8, clamped
  EXPECT_FLOAT_EQ(color.y, 0.2f + 0.2f);
  EXPECT_FLOAT_EQ(color.z, 0.1f);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// A scene with one standard fog seen through a camera whose environment ranges are 10 and 50.
class FoggyScene final : public HostCore, AtmosphericEffect, HostViewport, SceneNode, CameraObject {
 public:
  bool active = true;

  // IsActive accepts this time and no other, so the fog appears only if the window passes the
  // core's time on to the effect.
  TimeValue CurrentTime() const override { return 160; }
  int AtmosphericCount() const override { return 1; }
  // One object plays every role, so each lookup returns the scene itself.
  const AtmosphericEffect* Atmospheric(int) const override { return this; }
  HostViewport* FindViewport(HWND) override { return this; }
  // Nothing to free, since the scene is a local variable of the test.
  void ReleaseViewport(HostViewport*) override {}
  int AutoCrossing() const override { return 0; }
  int AutoCrossingDirection() const override { return 0; }
  COLORREF UIColor(int) const override { return 0; }

  ClassId Class() const override { return kStandardFogClass; }
  bool IsActive(TimeValue time) const override { return active && time == 160; }
  bool SecondFlag() const override { return false; }
  Point3 Color(TimeValue) const override { return {1, 0, 0}; }
  // The fog's share of the background colour: a quarter fog and three quarters background in the
  // test below.
  float FarValue(TimeValue) const override { return 0.25f; }
  bool FogsBackground() const override { return true; }

  const SceneNode* ViewCamera() const override { return this; }
  const SceneObject* EvaluatedObject(TimeValue) const override { return this; }
  float EnvironmentRange(TimeValue, CameraRange which) const override { return which == kNearRange ? 10 : 50; }
};

// Built on MaxHost directly, because ViewportWindow opens its windows in SetUp, before a test
// could install a core.
TEST_F(MaxHost, FogFromTheScenesFogEffect) {
  FoggyScene scene;
  Start();
  SetCOREInterface(&scene);
  OpenViewports(2);
  HostGraphicsWindow& w = window(1);
  w.SetColor(3, 0, 0, 1);
  w.UpdateFog();
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GLfloat start = 0, end = 0;
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 50);
  std::array<GLfloat, 4> color{};
  glGetFloatv(GL_FOG_COLOR, color.data());
  EXPECT_EQ(color, (std::array<GLfloat, 4>{1, 0, 0, 1}));
  glGetFloatv(GL_COLOR_CLEAR_VALUE, color.data());
  EXPECT_EQ(color, (std::array<GLfloat, 4>{0.25f, 0, 0.75f, 0})) << "the background seen through the fog";

  // The window has to keep the unmixed background, or the clear colour could not return to pure
  // blue when the fog goes.
  scene.active = false;
  w.UpdateFog();
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  glGetFloatv(GL_COLOR_CLEAR_VALUE, color.data());
  EXPECT_EQ(color, (std::array<GLfloat, 4>{0, 0, 1, 0}));
  // While the host's process is still there to say whose core it is.
  SetCOREInterface(nullptr);
  // The scene is destroyed when the test body returns, before the fixture is torn down, so the
  // host is closed here.
  ShutDown();
}

}  // namespace
}  // namespace zrv::test
