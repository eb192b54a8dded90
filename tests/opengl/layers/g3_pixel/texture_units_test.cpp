// What the card's texture units read of a context's textures on a third-generation board: the words that the layer
// writes for a unit, and the texels that they point at in video memory, sampled by the card, against the texels of
// the texture's own images.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <array>
#include <cmath>
#include <vector>

#include "opengl/state/dispatch_table.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/g3/texture_units.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// Each test uploads textures through GL, draws once so that the layer sends the unit's words, and
// then reads those words back through the simulated chip's own sampler. The reference is the
// driver's fetch from the same texture object, not the bytes that were uploaded, so a conversion
// at upload does not count as a difference. Everything happens on unit 0, which is GL's active
// unit until a test selects another.
class G3TextureUnits : public DriverTest {
 protected:
  // Chosen in the constructor because SetUp calls Start, and the adapter has to have its
  // generation by then.
  G3TextureUnits() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
  }

  // Draws once with the texture bound, so that validation sends the unit's words, and lets the card run them.
  void DrawWithTexture() {
    // One point is enough: validation comes with the draw, whatever the draw covers.
    glBegin(GL_POINTS);
    glVertex2f(0.0f, 0.0f);
    glEnd();
    glFinish();
  }

  // Every texel of `level` of the texture on unit 0, as the card samples it at its centre, against the image's own.
  int WrongTexels(int level) {
    const TextureObject& texture = *ctx->unitTextures->unitTexture[0];
    const TextureLevel& image = *texture.levels[level];
    sim::Chip& chip = machine().adapter().chip();
    // Held until the function returns, over the reading of the unit's registers and of every
    // texel.
    const auto lock = chip.Lock();
    const sim::g3::TextureUnits units(chip, ~0u);  // as for a shader that samples every unit
    // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
    EXPECT_FALSE(units.UnknownState());
    const sim::texture::Sampler* sampler = units.SamplerOf(0);
    // Without a sampler every texel counts as wrong, so the caller's comparison with zero fails
    // instead of a null pointer being followed.
    if (sampler == nullptr) return image.width * image.height;
    int wrong = 0;
    for (int t = 0; t < image.height; ++t) {
      for (int s = 0; s < image.width; ++s) {
        // The image's fetch writes the components that the format has; the others are GL's.
        Color expected{0.0f, 0.0f, 0.0f, 1.0f};
        // The fetch takes slice, row and column in that order; a flat image has slice 0 only.
        image.fetchProc(image, texture, 0, t, s, expected);
        // Half a texel is added so that nearest filtering cannot fall on an edge: column 0 of 16
        // is sampled at 0.5 / 16 = 0.03125.
        const float u = (static_cast<float>(s) + 0.5f) / static_cast<float>(image.width);
        const float v = (static_cast<float>(t) + 0.5f) / static_cast<float>(image.height);
        // The step between pixels selects the level. For level 2 of a texture 32 wide it is 4 / 32
        // = 0.125, four texels of level 0 for each pixel, whose base-two logarithm is 2.
        const float scale = std::exp2(static_cast<float>(level)) / static_cast<float>(texture.levels[0]->width);
        const sim::texture::Rgba got =
            sampler->Sample({.at = {u, v, 0.0f}, .perX = {scale, 0.0f, 0.0f}, .perY = {0.0f, scale, 0.0f}});
        bool same = true;
        // An alpha texture has no colour: its units' environments never read one.
        for (int c = image.baseFormat == GL_ALPHA ? 3 : 0; c < 4; ++c) {
          // The tolerance is one and a half steps of an eight-bit component: a difference of one
          // step passes, two steps do not. A texel counts once however many of its components
          // differ.
          same = same && std::fabs(got[c] - expected[c]) <= 1.5f / 255.0f;
        }
        wrong += same ? 0 : 1;
      }
    }
    return wrong;
  }

  GlContext* ctx = nullptr;
};

// The image is twice as wide as it is high, so exchanged rows and columns would show up as wrong
// texels.
TEST_F(G3TextureUnits, EachFormatSamplesAsTheTexturesImageHoldsIt) {
  constexpr int kWidth = 16, kHeight = 8;
  std::vector<uint8_t> texels(kWidth * kHeight * 4);
  // The cast keeps bits 24 to 31 of the product, whatever the width of size_t. The bytes begin 0,
  // 158, 60, so neighbouring texels differ.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  glEnable(GL_TEXTURE_2D);
  for (const GLenum format :
       {GL_RGBA8, GL_RGB8, GL_RGBA4, GL_RGB5_A1, GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8, GL_INTENSITY8, GL_ALPHA8}) {
    SCOPED_TRACE(format);
    // A new texture object for each format, so that no level or parameter of the previous one
    // carries over.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL's default minification filter uses mipmaps, and a texture with only level 0 would then be
    // incomplete and not sampled at all.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    DrawWithTexture();
    EXPECT_EQ(WrongTexels(0), 0);
  }
}

// Six levels, from 32 by 32 down to 1 by 1, make the chain complete, which GL requires before a
// mipmap filter takes effect. The filter picks a single level and a single texel, so nothing is
// blended and each level can be compared by itself.
TEST_F(G3TextureUnits, EveryMipmapLevelIsWhereTheUnitLooksForIt) {
  glEnable(GL_TEXTURE_2D);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Halving 1 gives 0 and ends the loop, after levels 0 to 5.
  for (int level = 0, size = 32; size >= 1; ++level, size /= 2) {
    std::vector<uint8_t> texels(size * size * 4);
    // The level shifts the pattern: level 1 starts with the byte that level 0 holds at index 37. A
    // level read from another's place therefore does not match.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>((i + 37 * level) * 2654435761u >> 24);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  DrawWithTexture();
  for (int level = 0; level <= 5; ++level) EXPECT_EQ(WrongTexels(level), 0) << "level " << level;
}

// The volume is checked texel by texel, the cube map at the centre of each face. Both take their
// texels from one array and are sampled through unit 0, one after the other.
TEST_F(G3TextureUnits, AVolumesSlicesAndACubeMapsFacesLieWhereTheUnitReadsThem) {
  constexpr int kSize = 8;
  // Room for six faces of 256 bytes each; the volume's four slices use the first 1024 bytes.
  std::vector<uint8_t> texels(kSize * kSize * 4 * 6);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  GLuint names[2] = {};
  glGenTextures(2, names);

  glBindTexture(GL_TEXTURE_3D, names[0]);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  ctx->immediate->glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA8, kSize, kSize, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                  texels.data());
  glEnable(GL_TEXTURE_3D);
  DrawWithTexture();
  {
    const TextureObject& texture = *ctx->unitTextures->unitTexture[0];
    const TextureLevel& image = *texture.levels[0];
    sim::Chip& chip = machine().adapter().chip();
    // The lock ends with this block, before the GL calls that upload and draw the cube map.
    const auto lock = chip.Lock();
    const sim::g3::TextureUnits units(chip, ~0u);
    const sim::texture::Sampler* sampler = units.SamplerOf(0);
    ASSERT_NE(sampler, nullptr);
    int wrong = 0;
    for (int r = 0; r < 4; ++r) {
      for (int t = 0; t < kSize; ++t) {
        for (int s = 0; s < kSize; ++s) {
          Color expected{0.0f, 0.0f, 0.0f, 1.0f};
          image.fetchProc(image, texture, r, t, s, expected);
          const auto at = [](int i, int n) { return (static_cast<float>(i) + 0.5f) / static_cast<float>(n); };
          const sim::texture::Rgba got = sampler->Sample({.at = {at(s, kSize), at(t, kSize), at(r, 4)}});
          // Components are counted here, not texels as in WrongTexels.
          for (int c = 0; c < 4; ++c) wrong += std::fabs(got[c] - expected[c]) > 1.5f / 255.0f ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "volume";
  }
  glDisable(GL_TEXTURE_3D);

  glBindTexture(GL_TEXTURE_CUBE_MAP, names[1]);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // GL numbers the face targets consecutively as +X, -X, +Y, -Y, +Z, -Z, and kAxes below keeps the
  // same order.
  for (int face = 0; face < 6; ++face) {
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data() + face * kSize * kSize * 4);
  }
  glEnable(GL_TEXTURE_CUBE_MAP);
  DrawWithTexture();
  const TextureObject& cube = *ctx->unitTextures->unitTexture[0];
  sim::Chip& chip = machine().adapter().chip();
  const auto lock = chip.Lock();
  const sim::g3::TextureUnits units(chip, ~0u);
  const sim::texture::Sampler* sampler = units.SamplerOf(0);
  ASSERT_NE(sampler, nullptr);
  // The centre of each face, along its axis.
  constexpr std::array<std::array<float, 3>, 6> kAxes{
      {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
  for (int face = 0; face < 6; ++face) {
    // The faces stand from index 1 in faceLevels, so face 0 is read at 1.
    const TextureLevel& image = *cube.faceLevels[1 + face][0];
    Color expected{0.0f, 0.0f, 0.0f, 1.0f};
    // An axis meets its face at coordinate 0.5, on the border between texels 3 and 4 of 8. Nearest
    // filtering takes floor(0.5 * 8) = 4, which is kSize / 2 in both directions.
    image.fetchProc(image, cube, 0, kSize / 2, kSize / 2, expected);
    const sim::texture::Rgba got = sampler->Sample({.at = kAxes[face]});
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], expected[c], 1.5f / 255.0f) << "face " << face;
  }
}

}  // namespace
}  // namespace zrv::test
