/*
 * Runs the software samplers and texture environments on small textures whose texels reveal which
 * one was read. The Sampling fixture gets a sampler picked for unit 0 and applies it to a
 * fragment, so wrap modes, filters, level choice, cube faces and environments are all checked on
 * the resulting colour. Parameters have to be set before the sampler is picked, which Apply does
 * afresh on each call. The expected values are in the buffer's scale, not in 0 to 1.
 */
#include <cmath>

#include "opengl/state/color_scaling.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/texel/sampler.h"
#include "tests/opengl/texture/objects/texture_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::FloatNear;
using ::testing::Pointwise;

class Sampling : public TextureTest {
 protected:
  // With a scale of 255 and GL_REPLACE the fragment comes out as the texel's own byte values, so
  // the tests can compare with the reds they stored.
  Sampling() {
    ctx().scaling->bufferScale = {255, 255, 255, 255};
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }

  // Sets both filters, so the result does not depend on whether a point counts as minified or
  // magnified, and a texture with a single level is complete.
  static void Filter(GLenum filter, GLenum target = GL_TEXTURE_2D) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
  }

  // Puts the texture into unit 0 directly and lets TexPickSampler fill that unit's slot. The
  // reference is to the slot itself, so a later pick shows through it.
  const TextureSampler& Pick(GLenum target = GL_TEXTURE_2D) {
    ctx().unitTextures->unitTexture[0] = &Bound(target);
    TexPickSampler(ctx(), 0);
    return ctx().swTexture->samplers[0];
  }

  // Also holds the span procedure to the single one.
  Color Apply(const SamplePoint& point, GLenum target = GL_TEXTURE_2D, Color fragment = {}) {
    // The row is filled before the single procedure changes the fragment, so both start from the
    // same input. The comparison has no tolerance: the two must agree exactly.
    const TextureSampler& sampler = Pick(target);
    std::vector<Color> row(70, fragment);
    sampler.applySpanProc(sampler, row, std::vector(row.size(), point).data(), nullptr);
    sampler.TexApplyProc(sampler, fragment, point, nullptr);
    EXPECT_THAT(row, ::testing::Each(fragment));
    return fragment;
  }
};

TEST_F(Sampling, WrapModes) {
  const Texels row = WithReds({10, 20, 30, 40});
  const Color border{100.0f / 255, 0, 0, 0};
  Define(0, GL_RGBA8, 4, 1, row);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border.data());
  // u counts in texels and is divided by the width of 4 below. GL_REPEAT takes -0.25 to 3.75, in
  // the texel of 40; linear filtering lies a quarter of the way from its centre to the next, 0.75
  // * 40 + 0.25 * 10 = 32.5. GL_CLAMP stops -3 at the edge, halfway between border and texel: (100
  // + 10) / 2 = 55.
  const struct {
    GLenum wrap;
    float u, nearest, linear;
  } cases[] = {
      {GL_REPEAT, -0.25f, 40, 32.5f},
      {GL_REPEAT, 4, 10, 25},
      {GL_CLAMP, -3, 10, 55},
      {GL_CLAMP_TO_EDGE, 9, 40, 40},
      {GL_CLAMP_TO_BORDER, -1, 100, 100},
      {GL_CLAMP_TO_BORDER, 3.75f, 40, 55},
      {GL_MIRRORED_REPEAT, 5.25f, 30, 32.5f},
      {GL_MIRROR_CLAMP_ZRV, -0.5f, 10, 10},
      {0x6080, -8, 40, 70},
      {GL_MIRROR_CLAMP_TO_EDGE_ZRV, -8, 40, 40},
  };
  for (const auto& c : cases) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, c.wrap);
    Filter(GL_NEAREST);
    EXPECT_NEAR(Apply({c.u / 4, 0.5f})[kRed], c.nearest, 1e-3) << &c - cases;
    Filter(GL_LINEAR);
    EXPECT_NEAR(Apply({c.u / 4, 0.5f})[kRed], c.linear, 1e-3) << &c - cases;
  }
}

TEST_F(Sampling, NoCoordinateReachesBeyondAStoredBorder) {
  glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA8, 3, 3, 3, 1, GL_RGBA, GL_UNSIGNED_BYTE, Texels(27, kOpaqueRed).data());
  for (const GLenum wrap : {GL_CLAMP_TO_BORDER, GL_CLAMP, GL_REPEAT, GL_MIRRORED_REPEAT}) {
    for (const GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
      glTexParameteri(GL_TEXTURE_3D, axis, wrap);
    for (const GLenum filter : {GL_NEAREST, GL_LINEAR}) {
      Filter(filter, GL_TEXTURE_3D);
      // The stored border is red like the inside, so anything read from beyond it would show as
      // less than 255. Infinity and NaN must still end at a stored texel.
      for (const float far : {5.0f, -1e30f, INFINITY, NAN})
        EXPECT_NEAR(Apply({far, far, far}, GL_TEXTURE_3D)[kRed], 255, 1e-3);
    }
  }
}

TEST_F(Sampling, LevelsCountFromTheBase) {
  for (int level = 0; level <= 4; ++level) Fill(level, GL_RGBA8, 16 >> level, {uint8_t(40 * level), 0, 0, 255});
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // The scale is the square of texels per pixel, so 4 is one level up. Its logarithm is taken as
  // linear between powers of two: 1.5 gives 0.5, halved to a quarter of a level, and 40 + 0.25 *
  // 40 = 50. The largest scale stops at the last level, 160.
  for (const auto& [scale, red] : {std::pair{0.5f, 40.0f}, {1.5f, 50}, {4, 80}, {6, 90}, {1e30f, 160}}) {
    EXPECT_NEAR(Apply({0.5f, 0.5f, 0, scale})[kRed], red, 1e-3) << scale;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
  // A scale of 2 is exactly half a level and stays at the base; just above, the next level is
  // taken. The maximum level counts from level 0, not from the base, so the end is level 3 with
  // 120.
  for (const auto& [scale, red] : {std::pair{2.0f, 40.0f}, {2.1f, 80}, {1e30f, 120}}) {
    EXPECT_NEAR(Apply({0.5f, 0.5f, 0, scale})[kRed], red, 1e-3) << scale;
  }

  // A quarter of the base level's eight texels to a pixel, wherever on the texture.
  const TextureSampler& sampler = Pick();
  for (const float s : {0.0f, 3.0f}) {
    // 0.25 of eight texels is 2 texels to a pixel, squared 4.
    EXPECT_FLOAT_EQ(sampler.TexLodVertexProc(sampler, {.dx = {0.25f, 0, 0, 0}}, {s, 0, 0, 1}), 4);
    EXPECT_FLOAT_EQ(sampler.TexLodScaleProc(sampler, {0, 4, {1, 0, 0, 0}}, {s, 0, 0, 1}), 4);
  }
}

TEST_F(Sampling, ADirectionPicksItsFaceAndPlace) {
  Filter(GL_NEAREST, GL_TEXTURE_CUBE_MAP);
  for (uint8_t face = 0; face < 6; ++face) {
    // Red names the face and green the texel, counted along s first and then t.
    Define(0, GL_RGBA8, 2, 2, {{face, 0}, {face, 1}, {face, 2}, {face, 3}}, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
  }
  // For {2, 1, 1} the major axis is x, and s and t both become (-1 / 2 + 1) / 2 = 0.25, which is
  // texel 0 of the first face.
  const std::pair<SamplePoint, int> cases[] = {{{2, 1, 1}, 0},  {{-2, 1, 1}, 1}, {{1, 2, 1}, 3},
                                               {{1, -2, 1}, 1}, {{1, -1, 2}, 3}, {{1, -1, -2}, 2}};
  for (int face = 0; face < 6; ++face) {
    const Color color = Apply(cases[face].first, GL_TEXTURE_CUBE_MAP);
    EXPECT_NEAR(color[kRed], face, 1e-3);
    EXPECT_NEAR(color[kGreen], cases[face].second, 1e-3) << face;
  }
}

TEST_F(Sampling, EnvironmentsOnABufferWhoseChannelsDiffer) {
  ctx().scaling->bufferScale = {10, 20, 10, 100};
  const Color constant{1, 0, 1, 0};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant.data());
  Filter(GL_NEAREST);
  const auto apply = [&](GLenum mode, GLenum format) {
    // The texel is 0.2, 0.4, 0.8, 0.6, and the fragment passed below is half of each channel's
    // scale. So GL_MODULATE gives red 0.2 * 0.5 * 10 = 1 and alpha 0.6 * 0.5 * 100 = 30.
    Fill(0, format, 1, {51, 102, 204, 153});
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    return Apply({}, GL_TEXTURE_2D, {5, 10, 5, 50});
  };
  const auto is = [](Color expected) { return Pointwise(FloatNear(1e-3f), expected); };
  EXPECT_THAT(apply(GL_MODULATE, GL_RGBA), is({1, 4, 4, 30}));
  EXPECT_THAT(apply(GL_MODULATE, GL_LUMINANCE), is({1, 2, 1, 50}));
  EXPECT_THAT(apply(GL_REPLACE, GL_ALPHA), is({5, 10, 5, 60}));
  EXPECT_THAT(apply(GL_REPLACE, GL_RGB), is({2, 8, 8, 50}));
  EXPECT_THAT(apply(GL_DECAL, GL_RGBA), is({3.2f, 8.8f, 6.8f, 50}));
  EXPECT_THAT(apply(GL_DECAL, GL_INTENSITY), is({5, 10, 5, 50}));
  EXPECT_THAT(apply(GL_BLEND, GL_INTENSITY), is({6, 8, 6, 40}));
  EXPECT_THAT(apply(GL_BLEND, GL_LUMINANCE_ALPHA), is({6, 8, 6, 30}));
  // Blue would be 5 + 8 = 13 and is clamped to its channel's scale of 10.
  EXPECT_THAT(apply(GL_ADD, GL_RGBA), is({7, 18, 10, 30}));
  EXPECT_THAT(apply(GL_COMBINE, GL_LUMINANCE), is({1, 2, 1, 50}));

  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_SUBTRACT);
  glTexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 2);
  // Interpolating by the texture's alpha gives the colours of GL_DECAL. Alpha is (0.6 - 0.5) * 2 =
  // 0.2, or 20.
  EXPECT_THAT(apply(GL_COMBINE, GL_RGBA), is({3.2f, 8.8f, 6.8f, 20}));
  // The dot product is scaled like any other function; the older form ignores the scales.
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGBA);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
  // The dot product is 4 * (-0.3 * 0.5 + -0.1 * -0.5 + 0.3 * 0.5) = 0.2. The alpha scale of 2 is
  // still set, hence 40 in alpha.
  EXPECT_THAT(apply(GL_COMBINE, GL_RGB), is({2, 4, 2, 40}));
  glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
  EXPECT_THAT(apply(GL_COMBINE, GL_RGB), is({4, 8, 4, 40}));
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
  EXPECT_THAT(apply(GL_COMBINE, GL_RGB), is({4, 8, 4, 100}));
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGBA_EXT);
  EXPECT_THAT(apply(GL_COMBINE, GL_RGB), is({2, 4, 2, 20}));
  glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGBA);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE1);
  // Unit 1 has no texture to give, and the fragment passes unchanged. With the alpha scale still
  // at 2, no dot product would give one half in all four channels.
  EXPECT_THAT(apply(GL_COMBINE, GL_RGB), is({5, 10, 5, 50}));
}

}  // namespace
}  // namespace zrv::test
