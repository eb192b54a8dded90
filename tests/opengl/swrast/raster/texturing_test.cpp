#include <cmath>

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

}  // namespace
}  // namespace zrv::test
