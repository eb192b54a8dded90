/*
 * Checks what vertex processing computes: positions, fog, texture coordinates, lighting and
 * blending. Most tests set GL state, draw a small primitive and read the processed vertices back
 * through Take, while the last calls the coordinate-source summary directly. State set through GL
 * calls persists within a test, so later draws build on earlier ones.
 */
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/limits.h"
#include "opengl/state/current_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/geometry_state.h"
#include "opengl/swrast/vertex/paths.h"
#include "tests/opengl/swrast/geometry/capture.h"

namespace zrv::test {
namespace {

using namespace gl;

class Vertices : public CaptureTest {
 protected:
  // The point must lie inside the view: a clipped one leaves nothing to take, and at(0) throws.
  static SwVertex Process(const Vec3& position) {
    Draw(GL_POINTS, {position});
    return Take().at(0).vertices[0];
  }

  static void UseTexture(uint32_t unit) {
    const uint32_t texel = 0;
    glActiveTextureARB(GL_TEXTURE0 + unit);
    // The default minifying filter needs mipmaps, and without them a texture with one level is
    // incomplete and its unit counts as untextured. The unit stays active, so later matrix and
    // generation calls apply to it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    glEnable(GL_TEXTURE_2D);
  }

  static void UseLight() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
};

TEST_F(Vertices, PositionsOfEverySizeReachTheWindow) {
  glTranslatef(10, 20, 0);
  glBegin(GL_TRIANGLES);
  glVertex2f(1, 2);
  glVertex3f(3, 4, 5);
  // The translation is scaled by w: x is (10 + 10 * 2) / 2 = 15, y is (12 + 20 * 2) / 2 = 26, and
  // z is -10 / 2 = -5, which maps to depth 0.75.
  glVertex4f(10, 12, -10, 2);
  glEnd();
  const std::vector<SwVertex> vertices = Take().at(0).vertices;
  EXPECT_THAT(WindowOf(vertices[0]), Near(Vec2{11, 22}, 0.01f));
  EXPECT_THAT(WindowOf(vertices[1]), Near(Vec2{13, 24}, 0.01f));
  EXPECT_THAT(WindowOf(vertices[2]), Near(Vec2{15, 26}, 0.01f));
  EXPECT_FLOAT_EQ(vertices[1].win[kZ], 0.25f);
  EXPECT_FLOAT_EQ(vertices[2].win[kZ], 0.75f);
  EXPECT_FLOAT_EQ(vertices[2].invW, 0.5f);
}

TEST_F(Vertices, FogFollowsItsModeAndSource) {
  glEnable(GL_FOG);
  glFogf(GL_FOG_DENSITY, 0.25f);
  glFogf(GL_FOG_END, 8);
  ctx().current->fogCoord = 6;
  for (const auto& [source, d] : {std::pair{GL_FRAGMENT_DEPTH_EXT, 2.0f}, {GL_FOG_COORDINATE_EXT, 6.0f}}) {
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, source);
    // The start keeps its default of 0, so the linear factor is (8 - d) / 8. With the density of
    // 0.25, a depth of 2 gives 0.75, exp(-0.5) and exp(-0.25).
    for (const auto& [mode, factor] :
         {std::pair{GL_LINEAR, 1 - d / 8}, {GL_EXP, std::exp(-d / 4)}, {GL_EXP2, std::exp(-d * d / 16)}}) {
      glFogi(GL_FOG_MODE, mode);
      EXPECT_NEAR(Process({5, 5, -2}).fogFactor, factor, 1e-5f) << source << " " << mode;
    }
  }
}

TEST_F(Vertices, EveryTexturedUnitGetsItsCoordinatesAndMatrix) {
  for (uint32_t unit = 0; unit < ctx().coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    UseTexture(unit);
    glMultiTexCoord2fARB(GL_TEXTURE0 + unit, 1, static_cast<float>(unit));
    EXPECT_THAT(Process({5, 5, 0}).texCoord[unit], Near(Vec4{1, static_cast<float>(unit), 0, 1}));
    glMatrixMode(GL_TEXTURE);
    glScalef(3, 1, 1);
    EXPECT_THAT(Process({5, 5, 0}).texCoord[unit], Near(Vec4{3, static_cast<float>(unit), 0, 1}));
  }
}

TEST_F(Vertices, AChangeOfGenerationModeBringsTheNormalAlong) {
  UseTexture(0);
  glEnable(GL_TEXTURE_GEN_S);
  glNormal3f(0.6f, 0, 0.8f);
  EXPECT_FLOAT_EQ(Process({5, 5, 0}).texCoord[0][kX], 5);
  // The default mode, eye linear, needed no normal. Lighting is off, so only this change makes the
  // vertex stage pass the normal on.
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
  EXPECT_FLOAT_EQ(Process({5, 5, 0}).texCoord[0][kX], 0.6f);
}

TEST_F(Vertices, AMaterialChangeLightsEarlierVerticesOnceAndWithTheOldMaterial) {
  UseLight();
  glEnable(GL_RESCALE_NORMAL);
  glScalef(2, 2, 2);
  glRotatef(60, 0, 1, 0);
  const Color red{1, 0, 0, 1};
  glBegin(GL_LINES);
  glVertex2f(1, 1);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, red.data());
  glVertex2f(2, 2);
  glEnd();

  const std::vector<SwVertex> ends = Take().at(0).vertices;
  // The normal turned by 60 degrees meets the default light at a cosine of 0.5. Global ambient
  // gives 0.2 * 0.2 = 0.04 and diffuse 0.8 * 0.5 = 0.4; with the red material, red becomes 0.04 +
  // 0.5.
  EXPECT_THAT(ends[0].frontColor, Near(Color{0.44f, 0.44f, 0.44f, 1}));
  EXPECT_THAT(ends[1].frontColor, Near(Color{0.54f, 0.04f, 0.04f, 1}));
  EXPECT_THAT(ends[0].normal, Near(ends[1].normal));
}

TEST_F(Vertices, SurvivorsOfABatchThatWasNotDrawnAreStillLit) {
  UseLight();
  std::vector<Vec3> strip(kSwBatchSize, Vec3{-10, 40, 0});
  // The first batch lies wholly outside one plane. Its last two vertices still form the only
  // visible triangle with the vertex that opens the next batch, so they need their colours
  // although their own batch draws nothing.
  strip.back() = {-10, 60, 0};
  strip.push_back({50, 50, 0});
  const GLdouble rightOfTen[] = {1, 0, 0, -10};
  // The plane is fixed in eye space under the identity matrix, so the later translation moves the
  // strip but not the plane: x = -10 becomes 5, still left of 10.
  glClipPlane(GL_CLIP_PLANE0, rightOfTen);

  for (const bool userPlane : {false, true}) {
    if (userPlane) {
      glTranslatef(15, 0, 0);
      glEnable(GL_CLIP_PLANE0);
    }
    Draw(GL_TRIANGLE_STRIP, strip);
    const std::vector<Primitive> triangles = Take();
    ASSERT_EQ(triangles.size(), 1u);
    for (const SwVertex& vertex : triangles[0].vertices) {
      EXPECT_THAT(vertex.frontColor, Near(Color{0.84f, 0.84f, 0.84f, 1}));
      EXPECT_GE(WindowOf(vertex)[kX], userPlane ? 9.99f : -0.01f);
    }
  }
}

TEST_F(Vertices, BlendingWeighsThePositionsAndNormalsOfTheUnits) {
  UseLight();
  glEnable(GL_VERTEX_BLEND_ARB);
  glVertexBlendARB(2);
  glMatrixMode(GL_MODELVIEW1_ARB);
  glTranslatef(40, 0, 0);
  glRotatef(90, 0, 1, 0);
  const GLfloat weights[] = {0.75f, 0.25f};
  glWeightfvARB(2, weights);

  // The second matrix takes the point to (40, 30, -8), so x is 0.75 * 8 + 0.25 * 40 = 16. The
  // normals (0, 0, 1) and (1, 0, 0) blend to (0.25, 0, 0.75), which is lit without being
  // normalized.
  const SwVertex vertex = Process({8, 30, 0});
  EXPECT_THAT(WindowOf(vertex), Near(Vec2{16, 30}, 0.01f));
  EXPECT_NEAR(vertex.normal[kX], 0.25f, 1e-5f);
  EXPECT_NEAR(vertex.frontColor[kRed], 0.04f + 0.8f * 0.75f, 1e-5f);
}

TEST_F(Vertices, FixedFunctionLeavesAProgramsOutputsAlone) {
  UseLight();
  ctx().geometry->program.ShadeAndClipVertices = [](GlContext& context, SwVertexBuffer& buffer) {
    for (SwVertex& vertex : buffer.NewVertices()) {
      vertex.clip = {0, 0, 0, 1};
      vertex.frontColor = {0, 1, 0, 1};
      // The AND keeps only the planes that every vertex is outside of. A vertex at the clip-space
      // origin is outside none, so the batch is drawn.
      buffer.clipAnd &= SwComputeClipCodes(context, vertex);
    }
  };
  glEnable(GL_VERTEX_PROGRAM_ARB);
  Draw(GL_LINE_STRIP, Zigzag(50));
  const std::vector<Primitive> lines = Take();
  ASSERT_EQ(lines.size(), 49u);
  for (const Primitive& line : lines) {
    EXPECT_EQ(line.vertices[0].frontColor, (Color{0, 1, 0, 1}));
    EXPECT_THAT(WindowOf(line.vertices[1]), Near(Vec2{50, 50}, 0.01f));
  }
}

TEST_F(Vertices, TheSummaryOfCoordinateSourcesNamesGenerationAndTransforms) {
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_TEXTURE);
  glScalef(2, 2, 2);
  glActiveTextureARB(GL_TEXTURE2);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_GEN_Q);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  auto& codes = ctx().fixedFunctionKey->TexCoordCodeWord;
  // A stale word on the inactive unit 1 must lose its low fourteen bits, leaving 0xC000.
  codes[1] = 0xFFFF;

  SwComputeTexCoordSources(ctx());
  const TexCoordSources& sources = *ctx().texCoordSources;
  EXPECT_THAT(std::span(sources.activeUnits).first(sources.activeUnitCount), ::testing::ElementsAre(0, 2));
  EXPECT_THAT(std::span(codes).first(3), ::testing::ElementsAre(0x3, 0xC000, 3 << 5 | 2 << 11 | 1));
  // Sphere mapping reflects the eye vector about the normal, so it needs both the eye position and
  // normals without counting as normal mapping.
  EXPECT_TRUE(sources.unitAboveZero && sources.sphereMapGeneration && sources.eyePositionNeeded);
  EXPECT_FALSE(sources.normalMapGeneration);
  EXPECT_TRUE(ctx().fixedFunctionKey->state.Has(FixedFunctionBit::kGenerationNeedsNormals));
}

}  // namespace
}  // namespace zrv::test
