// Depth textures, their comparison with r and the ambient value of a failed one, the bias of the level of detail,
// combiners that read the texels of units by name, and bump maps that move another unit's coordinates.
#include "tests/opengl/swrast/raster/raster_fixture.h"

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"

namespace zrv::test {
namespace {

// Four depths across a row; s runs over them from the left of the window to x = 4.
void DefineDepths(GLenum internalFormat) {
  const GLfloat depths[]{0.0f, 0.5f, 0.75f, 1.0f};
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 4, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
}

// Every fragment has the same r, which a q other than 1 divides.
void CoverWithR(float r, float q = 1.0f) {
  glBegin(GL_QUADS);
  for (const auto& [x, y] : {gl::Vec2{0, 0}, {4, 0}, {4, 1}, {0, 1}}) {
    glTexCoord4f(x / 4 * q, 0, r * q, q);
    glVertex2f(x, y);
  }
  glEnd();
}

class DepthTexture : public SoftwareRaster {
 protected:
  std::vector<int> RowOfReds() { return {Red(0, 0), Red(1, 0), Red(2, 0), Red(3, 0)}; }
};

TEST_F(DepthTexture, WithoutAComparisonTheDepthIsTheTexelInTheTexturesDepthMode) {
  struct Case {
    GLenum mode;
    int red;  // of a white fragment, modulated by a depth of 0.5
  };
  for (const GLenum internalFormat : {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24}) {
    DefineDepths(internalFormat);
    for (const auto& [mode, red] : {Case{GL_LUMINANCE, 128}, {GL_INTENSITY, 128}, {GL_ALPHA, 255}}) {
      glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, mode);
      CoverWithR(0.0f);
      EXPECT_NEAR(Red(1, 0), red, 1) << internalFormat << ' ' << mode;
      EXPECT_NEAR(Red(2, 0), mode == GL_ALPHA ? 255 : 191, 1) << internalFormat << ' ' << mode;
    }
  }
}

// The depths are 0, 0.5, 0.75 and 1; a comparison that passes gives 1, one that fails the ambient value.
TEST_F(DepthTexture, TheComparisonOfRWithTheDepthGivesOneOrTheAmbientValue) {
  struct Case {
    GLenum function;
    float ambient;
    float r;
    float q;
    std::vector<int> reds;
  };
  const Case kCases[]{
      {GL_LEQUAL, 0.0f, 0.6f, 1.0f, {0, 0, 255, 255}},   {GL_GEQUAL, 0.0f, 0.6f, 1.0f, {255, 255, 0, 0}},
      {GL_LEQUAL, 0.2f, 0.6f, 1.0f, {51, 51, 255, 255}}, {GL_GEQUAL, 0.2f, 0.6f, 1.0f, {255, 255, 51, 51}},
      {GL_LEQUAL, 0.0f, 0.4f, 2.0f, {0, 255, 255, 255}},  // r is divided by q
      {GL_GEQUAL, 0.0f, -1.0f, 1.0f, {255, 0, 0, 0}},     // and clamped to 0
  };
  for (const GLenum internalFormat : {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24}) {
    DefineDepths(internalFormat);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    for (const Case& c : kCases) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, c.function);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FAIL_VALUE_ARB, c.ambient);
      CoverWithR(c.r, c.q);
      EXPECT_EQ(RowOfReds(), c.reds) << internalFormat << ' ' << c.function << " ambient " << c.ambient << " r " << c.r
                                     << " q " << c.q;
    }
  }
}

// A comparison's result, not the depth, goes through the depth mode and the environment.
TEST_F(DepthTexture, TheResultOfAComparisonTakesTheDepthMode) {
  DefineDepths(GL_DEPTH_COMPONENT24);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FAIL_VALUE_ARB, 0.2f);
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor3ub(100, 0, 0);
  CoverWithR(0.6f);
  EXPECT_EQ(RowOfReds(), (std::vector{100, 100, 100, 100}));
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_INTENSITY);
  CoverWithR(0.6f);
  EXPECT_EQ(RowOfReds(), (std::vector{51, 51, 255, 255}));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
  CoverWithR(0.6f);
  EXPECT_THAT(RowOfReds(), testing::ElementsAre(0, testing::AllOf(testing::Ge(127), testing::Le(128)),
                                                testing::AllOf(testing::Ge(191), testing::Le(192)), 255));
}

// Level n has the red n + 1, and level 0 has as many texels across as the window has pixels.
TEST_F(SoftwareRaster, TheUnitsBiasMovesTheLevelOfDetailUpToTheLimit) {
  ctx().limits->maxTextureLodBias = 4.0f;
  for (int level = 0; level <= 5; ++level) {
    const std::vector<GLubyte> reds(kSize >> level, static_cast<GLubyte>(level + 1));
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, reds.size(), 1, 0, GL_RED, GL_UNSIGNED_BYTE, reds.data());
  }
  glEnable(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // The level is the nearest to the biased level of detail, rounding a half down; at 0 or below it magnifies.
  const std::pair<float, int> kCases[]{{-1.0f, 1}, {0.0f, 1}, {0.25f, 1}, {0.75f, 2}, {1.0f, 2}, {2.0f, 3}, {9.0f, 5}};
  for (const auto& [bias, red] : kCases) {
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {gl::Vec2{0, 0}, {kSize, 0}, {kSize, kSize}, {0, kSize}}) {
      glTexCoord2f(x / kSize, 0);
      glVertex2f(x, y);
    }
    glEnd();
    EXPECT_EQ(Red(16, 16), red) << bias;
  }
}

// Unit 0 has the red 10 and an alpha of 40, unit 1 the red 20, and unit 2 no texture. Unit 0 replaces with its source;
// unit 1 adds its source to what unit 0 gave.
class Crossbar : public SoftwareRaster {
 protected:
  Crossbar() {
    for (const auto& [unit, red] : {std::pair{GL_TEXTURE0, GLubyte{10}}, {GL_TEXTURE1, GLubyte{20}}}) {
      gl::glActiveTextureARB(unit);
      glBindTexture(GL_TEXTURE_2D, red);
      const GLubyte texel[]{red, 0, 0, 40};
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, unit == GL_TEXTURE0 ? GL_REPLACE : GL_ADD);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
    }
    glColor4ub(1, 0, 0, 255);
  }

  static void UseSources(GLenum first, GLenum second) {
    for (const auto& [unit, source] : {std::pair{GL_TEXTURE0, first}, {GL_TEXTURE1, second}}) {
      gl::glActiveTextureARB(unit);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, source);
    }
  }
};

TEST_F(Crossbar, EachUnitReadsTheTexelOfTheUnitThatItNames) {
  struct Case {
    GLenum first;
    GLenum second;
    int red;
  };
  const Case kCases[]{
      {GL_TEXTURE, GL_TEXTURE, 30},    // each its own
      {GL_TEXTURE0, GL_TEXTURE1, 30},  // each its own, by name
      {GL_TEXTURE1, GL_TEXTURE0, 30},  // each the other's
      {GL_TEXTURE1, GL_TEXTURE1, 40},  // a later unit's
      {GL_TEXTURE0, GL_TEXTURE0, 20},  // an earlier unit's
      {GL_TEXTURE2, GL_TEXTURE0, 11},  // a unit without a texture leaves the fragment as it was
  };
  for (const Case& c : kCases) {
    UseSources(c.first, c.second);
    Cover();
    Draw(GL_POINTS, {{20.5f, 20.5f}});
    glEnable(GL_POINT_SPRITE);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    Draw(GL_POINTS, {{25.5f, 25.5f}});
    glDisable(GL_POINT_SPRITE);
    for (const auto& [x, y] : {std::pair{5, 5}, {20, 20}, {25, 25}}) {
      EXPECT_EQ(Red(x, y), c.red) << std::hex << c.first << ' ' << c.second << std::dec << " at " << x << ',' << y;
    }
  }
}

// The alpha of a unit's texel is read by name as well, and takes the operand.
TEST_F(Crossbar, AnAlphaIsReadFromTheUnitThatItNames) {
  UseSources(GL_TEXTURE1, GL_TEXTURE0);
  gl::glActiveTextureARB(GL_TEXTURE1);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Cover();
  EXPECT_EQ(Red(5, 5), 20 + 40);
  EXPECT_EQ(Alpha(5, 5), 255 - 40);
}

// A depth of 1.0 passes a comparison with r = 1 in every depth format, and so does 0 with r = 0.
TEST_F(SoftwareRaster, TheEndsOfTheDepthRangeCompareEqualToThemselves) {
  for (const GLenum internalFormat : {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32}) {
    DefineDepths(internalFormat);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    for (const GLenum function : {GL_LEQUAL, GL_GEQUAL}) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, function);
      CoverWithR(1.0f);
      EXPECT_EQ(Red(3, 0), 255) << internalFormat << ' ' << function;  // the texel 1.0
      CoverWithR(0.0f);
      EXPECT_EQ(Red(0, 0), 255) << internalFormat << ' ' << function;  // the texel 0
    }
  }
}

// The driver's bias setting adds to the unit's.
TEST_F(SoftwareRaster, TheBiasSettingMovesTheLevelOfDetailToo) {
  gl::ContextDescription description = BareContext::UsualDescription();
  description.settings.lodBiasSetting = 1.0f;
  Start(description);
  for (int level = 0; level <= 5; ++level) {
    const std::vector<GLubyte> reds(kSize >> level, static_cast<GLubyte>(level + 1));
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, reds.size(), 1, 0, GL_RED, GL_UNSIGNED_BYTE, reds.data());
  }
  glEnable(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (const auto& [bias, red] : {std::pair{0.0f, 2}, {1.0f, 3}}) {
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {gl::Vec2{0, 0}, {kSize, 0}, {kSize, kSize}, {0, kSize}}) {
      glTexCoord2f(x / kSize, 0);
      glVertex2f(x, y);
    }
    glEnd();
    EXPECT_EQ(Red(16, 16), red) << bias;
  }
}

// Unit 0 holds one pair of offsets (du, dv) in the bump environment, aimed at unit 1, whose 4 x 4 texels have the reds
// 10 + 15 (4t + s). Unit 1's coordinates are the centre of its texel (0, 0) everywhere.
class BumpEnvironment : public SoftwareRaster {
 protected:
  BumpEnvironment() {
    gl::glActiveTextureARB(GL_TEXTURE1);
    std::vector<GLubyte> texels;
    for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {static_cast<GLubyte>(10 + 15 * i), 0, 0, 255});
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    UseNearestFilter();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    gl::glActiveTextureARB(GL_TEXTURE0);
    UseNearestFilter();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_BUMP_ENVMAP_ZRV);
    glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ZRV, GL_TEXTURE1);
  }

  static void UseNearestFilter() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
  }

  static void DefineOffsets(GLbyte du, GLbyte dv) {
    const GLbyte pair[]{du, dv};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DU8DV8_ZRV, 1, 1, 0, GL_DUDV_ZRV, GL_BYTE, pair);
  }

  static void CoverWithUnitOneAt(float s, float t) {
    gl::glMultiTexCoord2fARB(GL_TEXTURE1, s, t);
    Cover();
  }
};

TEST_F(BumpEnvironment, TheTurnedOffsetsMoveTheTargetsCoordinates) {
  struct Case {
    GLbyte du;
    GLbyte dv;
    gl::Vec4 matrix;
    int s;  // of the texel that unit 1 then reads
    int t;
  };
  const Case kCases[]{
      {0, 0, {1, 0, 0, 1}, 0, 0},           {127, 0, {0.25f, 0, 0, 0.25f}, 1, 0},
      {0, 127, {0.25f, 0, 0, 0.25f}, 0, 1}, {127, 127, {0.5f, 0.25f, 0, 0.25f}, 3, 1},
      {127, 0, {0, 0, 0.5f, 0}, 0, 2},    // du reaches t through the matrix's second row
      {0, -127, {0, 0.5f, 0, 0}, 2, 0},   // -127 is -1, and s goes back past 0, where the texture repeats
      {-128, 0, {0.25f, 0, 0, 0}, 3, 0},  // and so is -128
      {64, 0, {0.5f, 0, 0, 0}, 1, 0},     // 64 is a little over half
  };
  for (const Case& c : kCases) {
    DefineOffsets(c.du, c.dv);
    gl::glTexBumpParameterfvZRV(GL_BUMP_ROT_MATRIX_ZRV, c.matrix.data());
    CoverWithUnitOneAt(0.125f, 0.125f);
    const int red = 10 + 15 * (4 * c.t + c.s);
    EXPECT_EQ(Red(3, 3), red) << int{c.du} << ' ' << int{c.dv} << " to " << c.s << ',' << c.t;
    EXPECT_EQ(Red(28, 20), red) << int{c.du} << ' ' << int{c.dv} << " to " << c.s << ',' << c.t;
  }
}

// The bump unit itself leaves the fragment's colour alone; without a textured target it moves nothing.
TEST_F(BumpEnvironment, TheBumpUnitPassesTheFragmentOn) {
  DefineOffsets(127, 0);
  const GLfloat matrix[]{0.25f, 0, 0, 0.25f};
  gl::glTexBumpParameterfvZRV(GL_BUMP_ROT_MATRIX_ZRV, matrix);
  gl::glActiveTextureARB(GL_TEXTURE1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4ub(128, 0, 0, 255);
  CoverWithUnitOneAt(0.125f, 0.125f);
  EXPECT_NEAR(Red(5, 5), 25 / 2, 1);  // the texel (1, 0), modulated by the primary colour

  glDisable(GL_TEXTURE_2D);
  CoverWithUnitOneAt(0.125f, 0.125f);
  EXPECT_EQ(Red(5, 5), 128);
  Draw(GL_POINTS, {{20.5f, 20.5f}});
  EXPECT_EQ(Red(20, 20), 128);
}

// A point takes the same road as a polygon, one fragment at a time.
TEST_F(BumpEnvironment, APointIsMovedAsAPolygonIs) {
  DefineOffsets(0, 127);
  const GLfloat matrix[]{0, 0, 0, 0.5f};
  gl::glTexBumpParameterfvZRV(GL_BUMP_ROT_MATRIX_ZRV, matrix);
  gl::glMultiTexCoord2fARB(GL_TEXTURE1, 0.375f, 0.125f);
  Draw(GL_POINTS, {{20.5f, 20.5f}});
  glLineWidth(1);
  Draw(GL_LINES, {{2, 8.5f, 0}, {30, 8.5f, 0}});
  const int red = 10 + 15 * (4 * 2 + 1);
  EXPECT_EQ(Red(20, 20), red);
  EXPECT_EQ(Red(15, 8), red);
}

// The texel's red is 0.4 and the primary colour's 0.5; the constant's is 0.2. Sources 0, 1 and 2 are the texture, the
// primary colour and the constant unless the case names others.
TEST_F(SoftwareRaster, CombinersModulateAndAddAndTakeZeroAndOne) {
  struct Case {
    GLenum function;
    GLenum second;
    float red;
  };
  const Case kCases[]{
      {GL_MODULATE_ADD_ZRV, GL_PRIMARY_COLOR, 0.4f * 0.2f + 0.5f},
      {GL_MODULATE_SIGNED_ADD_ZRV, GL_PRIMARY_COLOR, 0.4f * 0.2f + 0.5f - 0.5f},
      {GL_MODULATE_SUBTRACT_ZRV, GL_ZERO, 0.4f * 0.2f},
      {GL_MODULATE_SUBTRACT_ZRV, GL_PRIMARY_COLOR, 0.0f},  // clamped
      {GL_ADD, GL_ONE, 1.0f},
      {GL_MODULATE, GL_ONE, 0.4f},
  };
  const GLubyte texel[]{102, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  const GLfloat constant[]{0.2f, 0, 0, 1};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_COLOR);
  glColor4f(0.5f, 0, 0, 1);
  for (const Case& c : kCases) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, c.function);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, c.second);
    Cover();
    EXPECT_NEAR(Red(5, 5), c.red * 255, 1.5) << std::hex << c.function << ' ' << c.second;
  }
}

}  // namespace
}  // namespace zrv::test
