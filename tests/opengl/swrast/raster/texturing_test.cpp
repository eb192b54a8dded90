#include <cmath>
#include <numbers>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/state/point_state.h"
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {
namespace {

// One row of texels, which have only red.
void DefineLevel(int level, const std::vector<GLubyte>& reds) {
  glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, reds.size(), 1, 0, GL_RED, GL_UNSIGNED_BYTE, reds.data());
}

void UseTexture(GLenum minFilter, GLenum magFilter) {
  glEnable(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

// Lies one unit below the eye, from distance 1 to 9; s runs from 0 to 1 over that stretch.
void DrawFloor() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 20);
  glBegin(GL_QUADS);
  for (const auto& [x, distance] : {gl::Vec2{-1, 1}, {1, 1}, {1, 9}, {-1, 9}}) {
    glTexCoord2f((distance - 1) / 8, 0);
    glVertex3f(x, -1, -distance);
  }
  glEnd();
}

TEST_F(SoftwareRaster, TexturesAreInterpolatedInPerspective) {
  std::vector<GLubyte> ramp(256);
  std::ranges::generate(ramp, [red = 0]() mutable { return red++; });
  DefineLevel(0, ramp);
  UseTexture(GL_NEAREST, GL_NEAREST);
  DrawFloor();
  for (int y = 0; y < 14; ++y) {
    const double distance = 1 / (1 - (y + 0.5) / 16);
    EXPECT_NEAR(Red(16, y), (distance - 1) / 8 * 256, 1) << y;
  }
}

TEST_F(SoftwareRaster, TheMipmapLevelRisesWithDistanceOnceTheChainIsComplete) {
  UseTexture(GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST);
  for (int level = 0; level < 5; ++level) DefineLevel(level, std::vector<GLubyte>(32 >> level, level + 1));
  DrawFloor();
  EXPECT_EQ(Pixel(16, 0), kWhite);

  DefineLevel(5, {6});
  DrawFloor();
  // Half the way from the row below to the row above is 0.27, 2.2, 3.3 and 12.2 texels.
  EXPECT_EQ(Red(16, 0), 1);
  EXPECT_EQ(Red(16, 10), 2);
  EXPECT_EQ(Red(16, 11), 3);
  EXPECT_EQ(Red(16, 13), 5);
}

TEST_F(SoftwareRaster, TheNicestFogFollowsTheTrueDistance) {
  glEnable(GL_FOG);
  glHint(GL_FOG_HINT, GL_NICEST);
  glFogf(GL_FOG_DENSITY, 0.3f);
  DrawFloor();
  for (int y = 0; y < 14; ++y) EXPECT_NEAR(Red(16, y), std::exp(-0.3 / (1 - (y + 0.5) / 16)) * 255, 1) << y;
}

TEST_F(SoftwareRaster, AnIncompleteCubeMapHidesTheTextureBeneathIt) {
  DefineLevel(0, {7});
  UseTexture(GL_NEAREST, GL_NEAREST);
  Cover();
  EXPECT_EQ(Red(5, 5), 7);
  glEnable(GL_TEXTURE_CUBE_MAP);
  Cover();
  EXPECT_EQ(Pixel(5, 5), kWhite);
}

// A cube map is sampled at the place on the face: its level follows how fast that place moves, whatever the length
// of the direction. Each level is a red of its own on every face, of 16 texels at the base; the face runs across
// 6 pixels, 2.7 texels a pixel: level 1.
TEST_F(SoftwareRaster, ACubeMapsLevelFollowsThePlaceOnTheFace) {
  glEnable(GL_TEXTURE_CUBE_MAP);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (GLenum face = 0; face < 6; ++face) {
    for (int level = 0, size = 16; size > 0; ++level, size /= 2) {
      const std::vector<GLubyte> reds(size * size, static_cast<GLubyte>(level + 1));
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE,
                   reds.data());
    }
  }
  for (const float length : {1.0f, 2.0f, 8.0f}) {
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {gl::Vec2{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      glTexCoord3f(length * x, length * y, length);
      glVertex2f(3 * x + 8, 3 * y + 8);
    }
    glEnd();
    EXPECT_EQ(Red(8, 8), 2) << "a direction of length " << length;
    // A line across the face at the same rate.
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_LINES);
    glTexCoord3f(-length, 0, length);
    glVertex2f(2, 20.5f);
    glTexCoord3f(length, 0, length);
    glVertex2f(8, 20.5f);
    glEnd();
    EXPECT_EQ(Red(5, 20), 2) << "a line of a direction of length " << length;
  }
}

TEST_F(SoftwareRaster, LinesSpritesAndGeneratedCoordinatesRunAcrossTheTexture) {
  DefineLevel(0, {1, 2, 3, 4});
  UseTexture(GL_NEAREST, GL_NEAREST);
  glBegin(GL_LINES);
  glTexCoord1f(0);
  glVertex2f(0.25f, 0.5f);
  glTexCoord1f(1);
  glVertex2f(8.25f, 0.5f);
  glEnd();
  EXPECT_EQ(Reds({0, 0, 8, 1}), Picture{"11223344"});

  glEnable(GL_POINT_SPRITE);
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
  glPointSize(4);
  Draw(GL_POINTS, {{10, 10}});
  EXPECT_EQ(Reds({7, 9, 6, 1}), Picture{".1234."});

  const GLfloat plane[]{0.25f, 0, 0, 0};
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_S, GL_OBJECT_PLANE, plane);
  glEnable(GL_TEXTURE_GEN_S);
  Cover();
  EXPECT_EQ(Reds({0, 0, 8, 1}), Picture{"12341234"});
}

TEST_F(SoftwareRaster, ASpriteLiesTheSameWayUpWhetherSmoothOrAQuadOrCutByTheWindow) {
  const GLubyte texels[]{1, 2, 0, 0, 3, 4, 0, 0};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RED, GL_UNSIGNED_BYTE, texels);
  UseTexture(GL_NEAREST, GL_NEAREST);
  glEnable(GL_POINT_SPRITE);
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
  glPointSize(8);
  for (const bool quads : {false, true}) {
    for (const bool smooth : {false, true}) {
      SCOPED_TRACE(testing::Message() << "quads " << quads << ", smooth " << smooth);
      gl::glPointParameterfARB(gl::kPointQuadModeParameter, quads ? gl::kPointQuadModeOn : gl::kPointQuadModeOff);
      (smooth ? glEnable : glDisable)(GL_POINT_SMOOTH);
      glClear(GL_COLOR_BUFFER_BIT);
      Draw(GL_POINTS, {{16.25f, 15.75f}, {3.25f, 2.75f}, {29.25f, 28.75f}});
      for (const int centre : {16, 3, 29}) {
        EXPECT_EQ(Reds({centre - 2, centre - 2, 4, 4}), (Picture{"1122", "1122", "3344", "3344"})) << centre;
      }
      EXPECT_EQ(Red(12, 12), smooth ? 0 : 3);
    }
  }
}

// Each unit adds its own texel, at its own coordinate. The far vertices make the clipper interpolate all of them.
TEST_F(SoftwareRaster, EveryUnitInUseTexturesEveryKindOfPrimitive) {
  constexpr std::array<std::pair<GLenum, GLubyte>, 3> kUnits{{{GL_TEXTURE0, 1}, {GL_TEXTURE1, 4}, {GL_TEXTURE2, 16}}};
  for (const auto& [unit, red] : kUnits) {
    gl::glActiveTextureARB(unit);
    glBindTexture(GL_TEXTURE_2D, red);
    DefineLevel(0, {red, static_cast<GLubyte>(2 * red)});
    UseTexture(GL_NEAREST, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  }
  glColor3f(0, 0, 0);

  // The middle unit runs the other way.
  const auto vertex = [](float x, float y) {
    gl::glMultiTexCoord1fARB(GL_TEXTURE0, x / kSize);
    gl::glMultiTexCoord1fARB(GL_TEXTURE1, 1 - x / kSize);
    gl::glMultiTexCoord1fARB(GL_TEXTURE2, x / kSize);
    glVertex2f(x, y);
  };
  const std::pair<GLenum, std::vector<gl::Vec2>> kCases[]{{GL_POINTS, {{4.5f, 5.5f}, {20.5f, 5.5f}}},
                                                          {GL_LINES, {{-40, 5.5f}, {90, 5.5f}}},
                                                          {GL_TRIANGLES, {{-40, -9}, {90, -9}, {16, 70}}}};
  for (const auto& [mode, positions] : kCases) {
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(mode);
    for (const auto& [x, y] : positions) vertex(x, y);
    glEnd();
    EXPECT_EQ(Red(4, 5), 1 + 8 + 16) << mode;
    EXPECT_EQ(Red(20, 5), 2 + 4 + 32) << mode;
  }
}

// The first unit replaces the colour with its texel; the second's combiner reads the primary colour, which is the
// colour that the primitive came with, not what the first unit left.
TEST_F(SoftwareRaster, ALaterUnitsCombinerReadsThePrimaryColour) {
  for (const GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
    gl::glActiveTextureARB(unit);
    glBindTexture(GL_TEXTURE_2D, unit == GL_TEXTURE0 ? 1 : 2);
    DefineLevel(0, {200});
    UseTexture(GL_NEAREST, GL_NEAREST);
  }
  gl::glActiveTextureARB(GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  gl::glActiveTextureARB(GL_TEXTURE1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
  glColor3ub(50, 0, 0);

  const std::pair<GLenum, std::vector<gl::Vec3>> kCases[]{{GL_POINTS, {{4.5f, 5.5f}}},
                                                          {GL_LINES, {{-40, 5.5f}, {90, 5.5f}}},
                                                          {GL_TRIANGLES, {{-40, -9}, {90, -9}, {16, 70}}}};
  for (const auto& [mode, positions] : kCases) {
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(mode);
    for (const gl::Vec3& position : positions) glVertex3fv(position.data());
    glEnd();
    EXPECT_EQ(Red(4, 5), 100) << mode;
  }
}

// With as many units as the vertices have room for, the last is interpolated like the first. An image unit beyond them
// has no coordinates, and fixed function does not sample it.
TEST_F(SoftwareRaster, TheLastCoordinateUnitIsInterpolatedAndImageUnitsBeyondAreIgnored) {
  ctx().coordUnitCounts->MaxTextureCoordUnits = ctx().textureUnitCounts->MaxTextureUnits = gl::kTextureCoordSlots;
  ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits =
      2 * gl::kTextureCoordSlots;
  for (const auto& [unit, reds] :
       {std::pair<GLenum, std::vector<GLubyte>>{GL_TEXTURE0 + 7, {1, 2}}, {GL_TEXTURE15, {9}}}) {
    gl::glActiveTextureARB(unit);
    DefineLevel(0, reds);
    UseTexture(GL_NEAREST, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }
  const std::pair<GLenum, std::vector<gl::Vec2>> kCases[]{{GL_POINTS, {{4.5f, 5.5f}, {20.5f, 5.5f}}},
                                                          {GL_LINES, {{-40, 5.5f}, {90, 5.5f}}},
                                                          {GL_TRIANGLES, {{-40, -9}, {90, -9}, {16, 70}}}};
  for (const auto& [mode, positions] : kCases) {
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(mode);
    for (const auto& [x, y] : positions) {
      gl::glMultiTexCoord1fARB(GL_TEXTURE0 + 7, x / kSize);
      glVertex2f(x, y);
    }
    glEnd();
    EXPECT_EQ(Red(4, 5), 1) << mode;
    EXPECT_EQ(Red(20, 5), 2) << mode;
  }
}

// A q of 0 would divide by 0; such coordinates stand for the texture's origin.
TEST_F(SoftwareRaster, CoordinatesWithoutQAreTakenAsTheOrigin) {
  const GLubyte texels[]{10, 20, 0, 0, 30, 40, 0, 0};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RED, GL_UNSIGNED_BYTE, texels);
  UseTexture(GL_NEAREST, GL_NEAREST);
  glTexCoord4f(0.75f, 0.75f, 0, 0);
  Draw(GL_TRIANGLES, {{3, 4}, {9, 4}, {4, 8}});
  Draw(GL_POINTS, {{20.5f, 20.5f}});
  Draw(GL_LINES, {{10.5f, 25.5f}, {20.5f, 25.5f}});
  for (const auto& [x, y] : {std::pair{5, 5}, {20, 20}, {15, 25}}) EXPECT_EQ(Red(x, y), 10) << x << ',' << y;
}

TEST_F(SoftwareRaster, SphereMappingAndLightingTurnTheNormalOnceBetweenThem) {
  DefineLevel(0, {0, 0, 0, 200, 0, 0, 0, 0});
  UseTexture(GL_NEAREST, GL_NEAREST);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, 99, 101);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0, 0, -100);
  glRotatef(-60, 0, 1, 0);

  // In eye space the normal is 10 degrees to the left of the light, which makes s 0.41.
  const float angle = 50 * std::numbers::pi_v<float> / 180;
  glNormal3f(std::sin(angle), 0, std::cos(angle));
  glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
  EXPECT_NEAR(Red(16, 16), 200 * (0.04 + 0.8 * std::cos(std::numbers::pi / 18)), 1);
}

}  // namespace
}  // namespace zrv::test
