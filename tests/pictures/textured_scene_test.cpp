// A scene textured in every format that the layers upload, mipmapped, drawn by the card and by the software
// rasteriser: the two pictures must agree.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <set>

#include "platform/adapter/adapter.h"
#include "tests/pictures/known_fields.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr WindowArea kArea = {40, 30, 192, 144};

// The share of pixels in which a channel differs by more than the tolerance.
double ShareDiffering(const sim::Image& a, const sim::Image& b, int tolerance) {
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const auto apart = [&](int shift) {
      return std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels.at(i) >> shift & 0xFF));
    };
    differing += std::max({apart(0), apart(8), apart(16)}) > tolerance;
  }
  return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

using Texel = std::array<uint8_t, 4>;

// Smooth bands of colour with a finer ripple, so that every level of a mipmap differs from the next.
Texel Pattern(uint32_t x, uint32_t y, uint32_t size, uint32_t seed) {
  const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
  const auto wave = [](float t) { return static_cast<uint8_t>(std::lround(127.5f + 127.5f * std::sin(t))); };
  return {wave(6.3f * u + seed), wave(6.3f * v + 2.0f * seed), wave(25.0f * (u + v) + seed),
          wave(3.1f * (u - v) + seed + 1.0f)};
}

std::vector<Texel> Image2D(uint32_t width, uint32_t height, uint32_t seed) {
  std::vector<Texel> image;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) image.push_back(Pattern(x * 64 / width, y * 64 / height, 64, seed));
  return image;
}

// How a tile combines its texture with its colour. The last two have a second unit: it decals its texture over the
// first, or its combiner takes the primary colour again.
enum class Look { kModulate, kInterpolate, kDotProduct, kBlendThenDecal, kPrimaryAgain };

struct Tile {
  GLenum target;
  GLenum internal;
  GLenum minify;
  Look look = Look::kModulate;
};

// Twelve formats on 2D tiles, a volume and a cube map, then combiners and two units.
constexpr Tile kTiles[] = {
    {GL_TEXTURE_2D, GL_LUMINANCE8, GL_LINEAR_MIPMAP_LINEAR},
    {GL_TEXTURE_2D, GL_ALPHA8, GL_LINEAR_MIPMAP_NEAREST},
    {GL_TEXTURE_2D, GL_INTENSITY8, GL_NEAREST_MIPMAP_LINEAR},
    {GL_TEXTURE_2D, GL_LUMINANCE8_ALPHA8, GL_LINEAR_MIPMAP_LINEAR},
    {GL_TEXTURE_2D, GL_RGB5, GL_LINEAR_MIPMAP_LINEAR},
    {GL_TEXTURE_2D, GL_RGBA4, GL_LINEAR},
    {GL_TEXTURE_2D, GL_RGB5_A1, GL_NEAREST_MIPMAP_NEAREST},
    {GL_TEXTURE_2D, GL_RGBA8, GL_LINEAR_MIPMAP_LINEAR},
    {GL_TEXTURE_2D, GL_RGB8, GL_LINEAR_MIPMAP_LINEAR},
    {GL_TEXTURE_2D, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_LINEAR_MIPMAP_LINEAR},
    {GL_TEXTURE_2D, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_LINEAR_MIPMAP_LINEAR},
    {GL_TEXTURE_2D, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_LINEAR_MIPMAP_LINEAR},
    {GL_TEXTURE_3D, GL_RGBA8, GL_LINEAR},
    {GL_TEXTURE_CUBE_MAP_ARB, GL_RGBA8, GL_LINEAR_MIPMAP_LINEAR},
    {GL_TEXTURE_2D, GL_RGBA8, GL_LINEAR_MIPMAP_LINEAR, Look::kInterpolate},
    {GL_TEXTURE_2D, GL_RGB8, GL_LINEAR, Look::kDotProduct},
    {GL_TEXTURE_2D, GL_LUMINANCE8, GL_LINEAR_MIPMAP_LINEAR, Look::kBlendThenDecal},
    {GL_TEXTURE_2D, GL_RGB5, GL_LINEAR_MIPMAP_LINEAR, Look::kPrimaryAgain},
};
constexpr uint32_t kSecondTile = 7;  // Whose texture the second unit takes.
constexpr float kEnvironmentColour[] = {0.9f, 0.3f, 0.1f, 0.5f};

bool IsBlockFormat(GLenum internal) {
  return internal == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || internal == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ||
         internal == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// The second generation's card fetches no volumes, and no word of the fourth's gives a volume's depth: those tiles go
// to the processor there, and so do the fourth's block formats, which its card does not decode.
bool CardDraws(const Tile& tile, sim::Generation generation) {
  switch (generation) {
    case sim::Generation::kG2: return tile.target != GL_TEXTURE_3D;
    case sim::Generation::kG4: return tile.target != GL_TEXTURE_3D && !IsBlockFormat(tile.internal);
    default: return true;
  }
}

// The first and second generations' cards sample only the base level of a cube map: there its cube map has one
// filter.
GLenum MinifyOn(const Tile& tile, sim::Generation generation) {
  const bool baseOnly = generation == sim::Generation::kG1 || generation == sim::Generation::kG2;
  return tile.target == GL_TEXTURE_CUBE_MAP_ARB && baseOnly ? GL_LINEAR : tile.minify;
}

// The address of the texture that the fourth generation's sampler 0 reads, from the last constant loaded for it.
std::optional<uint32_t> FourthSamplerTexture(const sim::DrawEngine& engine) {
  constexpr uint32_t kConstants = 0x2D, kSampler0 = 0x10000 + 6 * 16;
  const std::vector<sim::g4::StatePacket> packets = engine.StatePackets();
  for (auto packet = packets.rbegin(); packet != packets.rend(); ++packet) {
    if (packet->opcode == kConstants && packet->data.size() == 7 && packet->data[0] == kSampler0) {
      return packet->data[2] & ~0xFFFu;
    }
  }
  return std::nullopt;
}

// The address of the texture that the third generation's unit 0 samples, through whichever slot names it.
std::optional<uint32_t> ThirdUnitTexture(const sim::Chip& chip) {
  constexpr uint32_t kSlots = 0x1041, kFilter = 0x1100, kOffset = 0x1150, kSlotCount = 16;
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    if ((chip.Stored(kSlots) >> slot & 1) && chip.Stored(kFilter + slot) >> 28 == 0) {
      return chip.Stored(kOffset + slot) & ~0x1Fu;
    }
  }
  return std::nullopt;
}

class TexturedScene : public WglTest, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  TexturedScene() { config.adapter.generation = GetParam(); }

  // Draws the scene by the card or by the processor, with `meddle` run once the machine has booted.
  sim::Image Picture(bool bySoftware, const std::function<void()>& meddle = {}) {
    Set(gl::setting::kForceSoftware, bySoftware ? 1 : 0);
    Start(kArea);
    if (meddle) meddle();
    // The textures that the card's unit 0 is given, by their addresses.
    std::set<uint32_t> textures;
    sim::Chip& chip = machine().adapter().chip();
    sim::DrawEngine& engine = machine().adapter().drawEngine();
    engine.Watch([&](const sim::Draw& draw) {
      if (GetParam() == sim::Generation::kG3) {
        if (const std::optional<uint32_t> texture = ThirdUnitTexture(chip)) textures.insert(*texture);
      } else if (GetParam() != sim::Generation::kG4) {
        if (chip.Stored(0x70E) & 0x10) textures.insert(chip.Stored(0x717));
      } else if (draw.primitive != sim::Primitive::kRectangles) {  // A tile's quad, not a clear's rectangle.
        if (const std::optional<uint32_t> texture = FourthSamplerTexture(engine)) textures.insert(*texture);
      }
    });
    MakeTextures();
    Draw();
    glFinish();
    machine().adapter().drawEngine().Watch(nullptr);
    const auto drawnByCard =
        std::ranges::count_if(kTiles, [](const Tile& tile) { return CardDraws(tile, GetParam()); });
    EXPECT_EQ(textures.size(), bySoftware ? 0 : drawnByCard) << "every tile is drawn by the road that it tests";
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(SwapBuffers(dc()));
    sim::Image picture = WindowImage();
    // A meddled word is meant to part the pictures, whatever the card makes of it.
    if (!bySoftware && !meddle) ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
    glDeleteTextures(static_cast<GLsizei>(names_.size()), names_.data());
    ShutDown();
    return picture;
  }

 private:
  void MakeTextures() {
    names_.resize(std::size(kTiles));
    glGenTextures(static_cast<GLsizei>(names_.size()), names_.data());
    for (uint32_t i = 0; i < std::size(kTiles); ++i) {
      const Tile& tile = kTiles[i];
      glBindTexture(tile.target, names_[i]);
      glTexParameteri(tile.target, GL_TEXTURE_MIN_FILTER, MinifyOn(tile, GetParam()));
      glTexParameteri(tile.target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      if (tile.target == GL_TEXTURE_3D) {
        std::vector<Texel> image;
        for (uint32_t z = 0; z < 8; ++z) {
          const std::vector<Texel> slice = Image2D(16, 16, 3 * z + 1);
          image.insert(image.end(), slice.begin(), slice.end());
        }
        ext.glTexImage3DEXT(GL_TEXTURE_3D, 0, tile.internal, 16, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
      } else if (tile.target == GL_TEXTURE_CUBE_MAP_ARB) {
        for (GLenum face = 0; face < 6; ++face) {
          for (GLint level = 0, size = 32; size > 0; ++level, size /= 2) {
            const std::vector<Texel> image = Image2D(size, size, 5 * face + 2);
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, level, tile.internal, size, size, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, image.data());
          }
        }
      } else {
        for (GLint level = 0, size = 64; size > 0; ++level, size /= 2) {
          const std::vector<Texel> image = Image2D(size, size, i);
          glTexImage2D(GL_TEXTURE_2D, level, tile.internal, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
        }
      }
    }
  }

  void SetLook(Look look) {
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kEnvironmentColour);
    switch (look) {
      case Look::kModulate: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
      case Look::kInterpolate:
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
        break;
      case Look::kDotProduct:
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_DOT3_RGB_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
        break;
      case Look::kBlendThenDecal: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND); break;
      case Look::kPrimaryAgain: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); break;
    }
  }

  void SetSecondUnit(Look look) {
    if (look == Look::kBlendThenDecal) return glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PRIMARY_COLOR_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_TEXTURE);
  }

  // Each tile leans back, so that its far edge takes smaller levels than its near one.
  void Draw() {
    glViewport(0, 0, kArea.width, kArea.height);
    glClearColor(0.3f, 0.35f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.8, 0.8, -0.6, 0.6, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (uint32_t i = 0; i < std::size(kTiles); ++i) {
      const Tile& tile = kTiles[i];
      const bool twoUnits = tile.look == Look::kBlendThenDecal || tile.look == Look::kPrimaryAgain;
      glLoadIdentity();
      glTranslatef(-2.5f + 1.0f * (i % 6), 1.1f - 1.1f * (i / 6), -4.0f);
      glRotatef(-40.0f, 1, 0, 0);
      glScalef(0.9f, 0.9f, 0.9f);
      glBindTexture(tile.target, names_[i]);
      glEnable(tile.target);
      SetLook(tile.look);
      if (twoUnits) {
        ext.glActiveTextureARB(GL_TEXTURE1_ARB);
        glBindTexture(GL_TEXTURE_2D, names_[kSecondTile]);
        glEnable(GL_TEXTURE_2D);
        SetSecondUnit(tile.look);
        ext.glActiveTextureARB(GL_TEXTURE0_ARB);
      }
      glBegin(GL_QUADS);
      const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
      // Colours that change evenly across the tile, however it is cut into triangles.
      const float colours[4][4] = {{1, 1, 1, 1}, {1, 0.8f, 0.6f, 1}, {0.7f, 0.7f, 0.6f, 0.9f}, {0.7f, 0.9f, 1, 0.9f}};
      for (int corner = 0; corner < 4; ++corner) {
        const auto [x, y] = corners[corner];
        glColor4fv(colours[corner]);
        if (tile.target == GL_TEXTURE_3D) {
          glTexCoord3f(x + 0.5f, y + 0.5f, corner < 2 ? 0.1f : 0.9f);
        } else if (tile.target == GL_TEXTURE_CUBE_MAP_ARB) {
          glTexCoord3f(2 * x, 1.0f, 2 * y);
        } else {
          glTexCoord2f(2 * (x + 0.5f), 2 * (y + 0.5f));
        }
        if (twoUnits) ext.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, x + 0.5f, 0.5f - y);
        glVertex2f(x, y);
      }
      glEnd();
      glDisable(tile.target);
      if (twoUnits) {
        ext.glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        ext.glActiveTextureARB(GL_TEXTURE0_ARB);
      }
    }
  }

  std::vector<GLuint> names_;
};

TEST_P(TexturedScene, TheCardAndTheSoftwareRasteriserDrawOnePicture) {
  const sim::Image bySoftware = Picture(true);
  const sim::Image byCard = Picture(false);
  EXPECT_LE(ShareDiffering(byCard, bySoftware, 3), 0.01);
  const sim::Image background{bySoftware.width, bySoftware.height,
                              std::vector<uint32_t>(bySoftware.pixels.size(), bySoftware.pixels.front())};
  EXPECT_GT(ShareDiffering(bySoftware, background, 3), 0.25) << "the tiles are drawn";
}

// The generations whose texture formats are register words.
class TexturedSceneWords : public TexturedScene {};

// The card reads the format word of every 32-bit texture as 16-bit (the first generation's layer stores them in
// BGRA order, the second's in RGBA order; the third's slots each have a word, whose 32-bit code is 0xC and whose
// 16-bit code is 6): the pictures part.
TEST_P(TexturedSceneWords, AChangedFormatWordPartsThePictures) {
  const sim::Image bySoftware = Picture(true);
  const sim::Image byCard = Picture(false, [this] {
    sim::Chip& chip = machine().adapter().chip();
    const auto meddle = [&chip](uint32_t index, std::set<uint32_t> wide, uint32_t narrow) {
      chip.OnWrite(index, [&chip, index, wide, narrow](const sim::RegisterWrite& write) {
        if (wide.contains(write.value & 0x1F)) chip.Stored(index) = (write.value & ~0x1Fu) | narrow;
      });
    };
    if (GetParam() != sim::Generation::kG3) return meddle(0x716, {6, 22}, 4);
    constexpr uint32_t kFormats = 0x1130, kSlots = 16;
    for (uint32_t slot = 0; slot < kSlots; ++slot) meddle(kFormats + slot, {0xC}, 6);
  });
  EXPECT_GT(ShareDiffering(byCard, bySoftware, 3), 0.01);
}

std::string GenerationName(const ::testing::TestParamInfo<sim::Generation>& info) {
  return "G" + std::to_string(static_cast<int>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Cards, TexturedScene,
                         ::testing::Values(sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3,
                                           sim::Generation::kG4),
                         GenerationName);
INSTANTIATE_TEST_SUITE_P(Cards, TexturedSceneWords,
                         ::testing::Values(sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3),
                         GenerationName);

}  // namespace
}  // namespace zrv::test
