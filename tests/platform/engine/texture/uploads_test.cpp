// What the first generation's layer uploads and programs, read back by the card's texture units while the draw that
// uses it runs: every format, tiling, road of upload, mipmap level, cube face and slice, under every texture
// environment, must give what OpenGL's texturing makes of the image that the program sent.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/raster/texturing.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using Rgba = std::array<float, 4>;

constexpr Rgba kFragment = {0.25f, 0.5f, 0.75f, 0.6f};
// These are 51, 102, 153 and 204 of 255, so the colour survives being stored in bytes without
// rounding.
constexpr Rgba kEnvironment = {0.2f, 0.4f, 0.6f, 0.8f};
// Allows a channel to be one 8-bit step off, from rounding on the way, but not two.
constexpr float kTolerance = 1.5f / 255;

// The negated comparison makes a channel that is not a number count as different.
bool IsNear(const Rgba& a, const Rgba& b) {
  for (size_t i = 0; i < 4; ++i) {
    if (!(std::abs(a[i] - b[i]) <= kTolerance)) return false;
  }
  return true;
}

std::string Show(const Rgba& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
         std::to_string(c[3]) + ")";
}

// OpenGL's texture functions, of the fragment's colour and the texel of a texture of the given base format.
Rgba Environment(GLenum mode, GLenum base, const Rgba& texel) {
  // An alpha texture leaves the fragment's colour alone, and RGB and luminance textures leave its
  // alpha alone. Starting from kFragment gives both without a case of their own.
  const bool hasColour = base != GL_ALPHA;
  const bool hasAlpha = base != GL_RGB && base != GL_LUMINANCE;
  Rgba out = kFragment;
  for (size_t i = 0; i < 3 && hasColour; ++i) {
    const float f = kFragment[i], t = texel[i], c = kEnvironment[i];
    switch (mode) {
      case GL_REPLACE: out[i] = t; break;
      case GL_MODULATE: out[i] = f * t; break;
      // Only an RGBA texture has an alpha to blend by; an RGB one covers the fragment's colour
      // entirely.
      case GL_DECAL: out[i] = base == GL_RGBA ? f * (1 - texel[3]) + t * texel[3] : t; break;
      case GL_BLEND: out[i] = f * (1 - t) + c * t; break;
      case GL_ADD: out[i] = std::min(f + t, 1.0f); break;
    }
  }
  // Decal keeps the fragment's alpha for every base format, so it never reaches the switch below.
  if (hasAlpha && mode != GL_DECAL) {
    const float f = kFragment[3], t = texel[3], c = kEnvironment[3];
    const bool intensity = base == GL_INTENSITY;
    switch (mode) {
      case GL_REPLACE: out[3] = t; break;
      case GL_MODULATE: out[3] = f * t; break;
      // An intensity texture treats alpha as it does a colour channel, under blend and add alike.
      // The other formats with alpha multiply it in both modes.
      case GL_BLEND: out[3] = intensity ? f * (1 - t) + c * t : f * t; break;
      case GL_ADD: out[3] = intensity ? std::min(f + t, 1.0f) : f * t; break;
    }
  }
  return out;
}

// A channel of `bits` bits, given as the byte that widens it exactly.
struct Channel {
  // The value lies in 0 to 2^bits - 1. Five of four bits is 5/15 as a float and 85 as a byte; 16
  // of five bits is 132, whose top five bits are 16 again.
  uint32_t value;
  uint32_t bits;
  uint8_t Byte() const { return static_cast<uint8_t>(std::lround(value * 255.0 / ((1u << bits) - 1))); }
  float Float() const { return static_cast<float>(value) / static_cast<float>((1u << bits) - 1); }
};

struct Format {
  const char* name;
  GLenum internal;
  GLenum base;
  // These follow the layout in video memory rather than the name of the internal format: GL_RGB5
  // is held as 5-6-5, so its green has six bits. Where a format has no alpha the last number only
  // sizes the opaque byte that is sent.
  std::array<uint32_t, 4> bits;  // Of red, green, blue and alpha as stored.
  GLenum compressed = 0;         // The block format, for images sent compressed.
};

constexpr Format kFormats[] = {
    {"luminance 8", GL_LUMINANCE8, GL_LUMINANCE, {8, 8, 8, 8}},
    {"alpha 8", GL_ALPHA8, GL_ALPHA, {8, 8, 8, 8}},
    {"intensity 8", GL_INTENSITY8, GL_INTENSITY, {8, 8, 8, 8}},
    {"luminance alpha 8", GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, {8, 8, 8, 8}},
    {"rgb 565", GL_RGB5, GL_RGB, {5, 6, 5, 8}},
    {"argb 4444", GL_RGBA4, GL_RGBA, {4, 4, 4, 4}},
    {"argb 1555", GL_RGB5_A1, GL_RGBA, {5, 5, 5, 1}},
    {"argb 8888", GL_RGBA8, GL_RGBA, {8, 8, 8, 8}},
    {"xrgb 8888", GL_RGB8, GL_RGB, {8, 8, 8, 8}},
    {"dxt1", GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_RGB, {5, 6, 5, 8}, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
    {"dxt3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, {5, 6, 5, 4}, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
    {"dxt5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, {5, 6, 5, 8}, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
};

// A compressed level gives each block two colours, of which the first is the larger (so that the block keeps four
// colours), and each texel one of them by its parity. DXT3 gives each texel its own alpha, DXT5 the alpha of its
// colour.
uint32_t PickOf(uint32_t level, uint32_t x, uint32_t y) { return (x + 3 * y + level) % 2; }

Rgba BlockColour(const Format& format, uint32_t level, uint32_t bx, uint32_t by, uint32_t pick) {
  const uint32_t block = bx * 7 + by * 3 + level * 5;
  // The first colour's red is 16 or more and the second's 15 or less. Red has the top bits of a
  // 5-6-5 word, so the first word is larger whatever green and blue are.
  const uint32_t red = pick ? block % 16 : 16 + block % 16;
  // Only DXT5 uses this alpha. The two patterns differ so that a swapped end point shows in alpha
  // as well as in colour.
  const uint32_t alpha = pick ? (block * 91 + 50) % 256 : block * 37 % 256;
  return {red / 31.0f, (block * 11 + pick * 29) % 64 / 63.0f, (block * 3 + pick * 7) % 32 / 31.0f,
          format.compressed == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT ? alpha / 255.0f : 1.0f};
}

// A texel of level `level` at (x, y), in the format's own precision. Luminance and intensity take red.
Rgba TexelOf(const Format& format, uint32_t level, uint32_t x, uint32_t y) {
  // Compressed texels follow from their block and the pick, and BlocksOf encodes from the same two
  // functions. What is sent and what is expected therefore cannot drift apart.
  if (format.compressed) {
    Rgba texel = BlockColour(format, level, x / 4, y / 4, PickOf(level, x, y));
    if (format.compressed == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) texel[3] = (x * 3 + y * 5 + level) % 16 / 15.0f;
    return texel;
  }
  const auto channel = [&](uint32_t i, uint32_t pattern) {
    // The pattern is cut to the width of the channel, so the value is one the format can hold
    // exactly and the comparison needs no allowance for lost bits.
    return Channel{pattern % (1u << format.bits[i]), format.bits[i]};
  };
  // The level goes into the seed, so that a texel read from the wrong level of the chain is
  // noticed, not just one from the wrong place.
  const uint32_t seed = x * 37 + y * 11 + level * 50;
  const Channel r = channel(0, seed * 5 + 3), g = channel(1, seed * 11 + 17), b = channel(2, seed * 3 + 29);
  const Channel a = channel(3, x * 29 + y * 17 + level * 9 + 128);
  Rgba texel = {r.Float(), g.Float(), b.Float(), a.Float()};
  if (format.base == GL_LUMINANCE || format.base == GL_INTENSITY || format.base == GL_LUMINANCE_ALPHA)
    texel[1] = texel[2] = texel[0];
  if (format.base == GL_INTENSITY) texel[3] = texel[0];
  // A format without alpha must read as opaque, whatever the alpha pattern gave.
  if (format.base == GL_RGB || format.base == GL_LUMINANCE) texel[3] = 1.0f;
  return texel;
}

std::vector<uint8_t> ImageOf(const Format& format, uint32_t level, uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const Rgba texel = TexelOf(format, level, x, y);
      // An intensity texel has its one value in red, so the fourth byte is taken from channel 0.
      const uint32_t alpha = format.base == GL_INTENSITY ? 0 : 3;
      for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t bits = format.bits[i == 3 ? alpha : i];
        // Goes back from the fraction to the whole number in the format's precision and widens
        // that to a byte. The layer can then cut the byte down to the same number again.
        bytes.push_back(
            Channel{static_cast<uint32_t>(std::lround(texel[i == 3 ? alpha : i] * ((1u << bits) - 1))), bits}.Byte());
      }
    }
  }
  return bytes;
}

// Red goes to bits 11 to 15, green to 5 to 10 and blue to 0 to 4. The inputs are exact fractions
// of 31 and 63, so rounding just undoes the division.
uint16_t Packed565(const Rgba& c) {
  return static_cast<uint16_t>(std::lround(c[0] * 31) << 11 | std::lround(c[1] * 63) << 5 | std::lround(c[2] * 31));
}

// The blocks of one level, each texel end point 0 or 1 of its block.
std::vector<uint8_t> BlocksOf(const Format& format, uint32_t level, uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes;
  const auto word = [&](uint32_t value) { bytes.push_back(uint8_t(value)), bytes.push_back(uint8_t(value >> 8)); };
  // A level smaller than a block still takes a whole one: the levels of 2 x 1 and 1 x 1 are one
  // block each, whose surplus texels are filled but not read.
  for (uint32_t by = 0; by < std::max(height / 4, 1u); ++by) {
    for (uint32_t bx = 0; bx < std::max(width / 4, 1u); ++bx) {
      // Texels are numbered along the rows of the block: i = 6 is column 2 of row 1.
      const auto pickAt = [&](uint32_t i) { return PickOf(level, 4 * bx + i % 4, 4 * by + i / 4); };
      if (format.compressed == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) {
        // DXT3 puts four 16-bit rows of alpha before the colours, with four bits for a texel and
        // the leftmost texel lowest.
        for (uint32_t y = 0; y < 4; ++y) {
          uint32_t row = 0;
          for (uint32_t x = 0; x < 4; ++x)
            row |= static_cast<uint32_t>(std::lround(TexelOf(format, level, 4 * bx + x, 4 * by + y)[3] * 15)) << 4 * x;
          word(row);
        }
      } else if (format.compressed == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) {
        // Indices 0 and 1 name the end points themselves in both of DXT5's modes, so it does not
        // matter which of the two alphas is the larger.
        for (const uint32_t pick : {0u, 1u})
          bytes.push_back(static_cast<uint8_t>(std::lround(BlockColour(format, level, bx, by, pick)[3] * 255)));
        uint64_t indices = 0;
        // Sixteen indices of three bits make 48 bits, written as six bytes from the lowest. The
        // colour indices further down take two bits each and fill two words.
        for (uint32_t i = 0; i < 16; ++i) indices |= uint64_t{pickAt(i)} << 3 * i;
        for (int i = 0; i < 6; ++i) bytes.push_back(uint8_t(indices >> 8 * i));
      }
      // The larger colour has to come first. In the other order a DXT1 block would switch to three
      // colours.
      word(Packed565(BlockColour(format, level, bx, by, 0)));
      word(Packed565(BlockColour(format, level, bx, by, 1)));
      uint32_t indices = 0;
      for (uint32_t i = 0; i < 16; ++i) indices |= pickAt(i) << 2 * i;
      word(indices & 0xFFFF);
      word(indices >> 16);
    }
  }
  return bytes;
}

// One way for an image to reach video memory: the two kinds of tiling, and whether the processor
// does the upload. The constructor of Uploads hands the numbers to the layer's settings.
struct Roads {
  const char* name;
  int micro, macro, byCpu;
};

class TexturedDraws : public WglTest {
 protected:
  // Draws a triangle with the current state, and hands the card's texture units to `look` while it is drawn.
  void DrawAndLook(const std::function<void(const sim::raster::Texturing&)>& look) {
    // A draw may reach the card in more than one piece. The flag lets `look` run for the first
    // alone, and afterwards tells whether anything arrived.
    bool looked = false;
    sim::Chip& chip = machine().adapter().chip();
    // The watcher runs within the draw, while the registers and the texture memory are those that
    // the draw uses. Reading them after the draw could meet the state of something later.
    machine().adapter().drawEngine().Watch([&](const sim::Draw&) {
      if (!std::exchange(looked, true)) look(sim::raster::Texturing(chip));
    });
    // The triangle only has to make the layer upload the texture and program the units. Its own
    // coordinates do not matter to the result, since `look` shades fragments that it makes itself.
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    // Waits until the draw has run, so that `look` has been called before the checks below.
    glFinish();
    // The watcher holds references to locals of this method and must be gone before it returns.
    machine().adapter().drawEngine().Watch(nullptr);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(looked) << "the draw reached the card";
  }

  // Fills the coordinates of unit 0 only. Tests that use a second unit copy them or set its own.
  // The steps are in coordinates and separate for s and t, as the two sides of a level may differ.
  static sim::raster::TexturedFragment At(float s, float t, float ds, float dt) {
    sim::raster::TexturedFragment fragment;
    fragment.primary = kFragment;
    fragment.units[0] = {.strq = {s, t, 0, 1}, .perX = {ds, 0, 0}, .perY = {0, dt, 0}};
    return fragment;
  }
};

class Uploads : public TexturedDraws, public testing::WithParamInterface<Roads> {
 protected:
  // The settings are made here so that they are in place before the test body calls Start.
  Uploads() {
    Set(gl::setting::kTextureMicroTiling, GetParam().micro);
    Set(gl::setting::kTextureMacroTiling, GetParam().macro);
    Set(gl::setting::kTextureUploadByCpu, GetParam().byCpu);
  }
};

TEST_P(Uploads, EveryFormatAndLevelReadsAsOpenGlTexturesIt) {
  // Seven levels take the width from 64 down to 1. The height reaches 1 at level 5 and has to be
  // held there, since 32 >> 6 is 0.
  constexpr uint32_t kWidth = 64, kHeight = 32, kLevels = 7;
  Start();
  glEnable(GL_TEXTURE_2D);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kEnvironment.data());
  for (const Format& format : kFormats) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Nearest filtering, within a level and between levels, returns single texels, so the results
    // can be compared with TexelOf without any weights.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (uint32_t level = 0; level < kLevels; ++level) {
      const GLsizei width = kWidth >> level, height = std::max(kHeight >> level, 1u);
      if (format.compressed) {
        const std::vector<uint8_t> blocks = BlocksOf(format, level, width, height);
        ext.glCompressedTexImage2DARB(GL_TEXTURE_2D, level, format.compressed, width, height, 0,
                                      static_cast<GLsizei>(blocks.size()), blocks.data());
      } else {
        const std::vector<uint8_t> image = ImageOf(format, level, width, height);
        // Whatever the internal format, the image goes in as four bytes a texel. This makes the
        // layer do the conversion, and rows of any width meet OpenGL's default alignment of 4.
        glTexImage2D(GL_TEXTURE_2D, level, format.internal, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
      }
    }
    for (const GLenum mode : {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD}) {
      // OpenGL defines decal for RGB and RGBA textures only.
      if (mode == GL_DECAL && format.base != GL_RGB && format.base != GL_RGBA) continue;
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
      DrawAndLook([&](const sim::raster::Texturing& units) {
        EXPECT_FALSE(units.UnknownState());
        size_t wrong = 0;
        std::string first;
        for (uint32_t level = 0; level < kLevels; ++level) {
          const uint32_t width = kWidth >> level, height = std::max(kHeight >> level, 1u);
          // A step of 2^level / 64 across moves 2^level texels of level 0 for a pixel, which
          // selects exactly this level. For level 3 that is 8 texels, and the same holds down, by
          // kHeight.
          const float scale = static_cast<float>(1u << level);
          // Every texel for one environment; for the others a sample is enough.
          for (uint32_t i = 0; i < width * height; i += mode == GL_REPLACE ? 1 : 7) {
            const uint32_t x = i % width, y = i / width;
            const Rgba got = units.Shade(At((x + 0.5f) / width, (y + 0.5f) / height, scale / kWidth, scale / kHeight));
            const Rgba expected = Environment(mode, format.base, TexelOf(format, level, x, y));
            if (IsNear(got, expected)) continue;
            // Keeps the first mismatch alone for the message; the count tells how widespread the
            // trouble is.
            if (wrong++ == 0)
              first = "level " + std::to_string(level) + " (" + std::to_string(x) + ", " + std::to_string(y) +
                      "): " + Show(got) + " for " + Show(expected);
          }
        }
        EXPECT_EQ(wrong, 0u) << format.name << ", mode " << std::hex << mode << ", first " << first;
      });
    }
    glDeleteTextures(1, &name);
  }
}

TEST_P(Uploads, ACubeMapGivesEachFaceItsImage) {
  constexpr GLsizei kSize = 16;
  Start();
  glEnable(GL_TEXTURE_CUBE_MAP_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // The default filter wants mipmaps, and with level 0 alone the texture would be incomplete and
  // not applied.
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Red names the face, green the column and blue the row, so a face that is swapped, mirrored or
  // turned gives a wrong colour. The largest values, 200 and 240, still fit a byte.
  const auto colourOf = [](uint32_t face, uint32_t x, uint32_t y) {
    return std::array<uint8_t, 4>{uint8_t(face * 40), uint8_t(x * 16), uint8_t(y * 16), 255};
  };
  for (uint32_t face = 0; face < 6; ++face) {
    std::vector<std::array<uint8_t, 4>> image;
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) image.push_back(colourOf(face, x, y));
    // The names of the six faces are consecutive, from +x to -z, in the order that `direction`
    // uses.
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.data());
  }
  // The direction of the centre of texel (x, y) of each face, by OpenGL's table of faces.
  const auto direction = [](uint32_t face, float sc, float tc) -> std::array<float, 3> {
    // Undoes the choice of face: the axis of the face gets 1 or -1, and the other two take the
    // place within the face with the signs of that face.
    switch (face) {
      case 0: return {1, -tc, -sc};
      case 1: return {-1, -tc, sc};
      case 2: return {sc, 1, tc};
      case 3: return {sc, -1, -tc};
      case 4: return {sc, -tc, 1};
      default: return {-sc, -tc, -1};
    }
  };
  DrawAndLook([&](const sim::raster::Texturing& units) {
    EXPECT_TRUE(units.ThirdCoordinateIsR(0));
    size_t wrong = 0;
    for (uint32_t face = 0; face < 6; ++face) {
      for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
          // Moves the centre of the texel to the range from -1 to 1: column 0 of 16 gives -0.9375.
          // Staying clear of the edges keeps the chosen axis the largest.
          const auto d = direction(face, 2 * (x + 0.5f) / kSize - 1, 2 * (y + 0.5f) / kSize - 1);
          sim::raster::TexturedFragment fragment;
          fragment.units[0].strq = {d[0], d[1], d[2], 1};
          const auto [r, g, b, a] = colourOf(face, x, y);
          wrong += !IsNear(units.Shade(fragment), {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f});
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  });
}

TEST_P(Uploads, AVolumeGivesEachSliceItsImage) {
  constexpr GLsizei kWidth = 16, kHeight = 8, kDepth = 4;
  Start();
  glEnable(GL_TEXTURE_3D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // x, y and z each have a channel, and alpha falls with x, so that an exchange of any two axes is
  // seen.
  const auto colourOf = [](uint32_t x, uint32_t y, uint32_t z) {
    return std::array<uint8_t, 4>{uint8_t(x * 16), uint8_t(y * 32), uint8_t(z * 64), uint8_t(255 - x)};
  };
  std::vector<std::array<uint8_t, 4>> image;
  for (uint32_t z = 0; z < kDepth; ++z)
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) image.push_back(colourOf(x, y, z));
  ext.glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA8, kWidth, kHeight, kDepth, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  DrawAndLook([&](const sim::raster::Texturing& units) {
    EXPECT_TRUE(units.UsesUnit(2)) << "r and q come with the coordinates of unit 2";
    size_t wrong = 0;
    for (uint32_t z = 0; z < kDepth; ++z) {
      for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
          // Only s and t go into unit 0's set; its r stays 0 and must not choose the slice.
          sim::raster::TexturedFragment fragment = At((x + 0.5f) / kWidth, (y + 0.5f) / kHeight, 0, 0);
          // The depth goes into s of the set of unit 2, at the middle of the slice: slice 1 of 4
          // is 0.375.
          fragment.units[2].strq = {(z + 0.5f) / kDepth, 0, 0, 1};
          const auto [r, g, b, a] = colourOf(x, y, z);
          wrong += !IsNear(units.Shade(fragment), {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f});
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  });
}

// Four texels in a row, under each wrap mode (of s and t) and filter that the layer gives the units.
TEST_F(TexturedDraws, WrapModesAndFiltersSampleWhereOpenGlSays) {
  Start();
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const std::array<uint8_t, 4> row[4] = {{40, 0, 0, 255}, {80, 0, 0, 255}, {120, 0, 0, 255}, {160, 0, 0, 255}};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, row);
  // 0.6 and 0.2 are 153 and 51 of 255, so the border has no rounding of its own. Green is used
  // because the texels have none, which makes any share of the border visible.
  const float border[] = {0.0f, 0.6f, 0.0f, 0.2f};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  const Rgba borderColour = {0.0f, 153 / 255.0f, 0.0f, 51 / 255.0f};
  const auto texel = [&](size_t x) { return Rgba{row[x][0] / 255.0f, 0, 0, 1}; };
  // An even mix is enough, as the linear rows sample halfway between two texel centres, where both
  // weigh a half.
  const auto mix = [&](const Rgba& a, const Rgba& b) {
    Rgba m;
    for (size_t i = 0; i < 4; ++i) m[i] = (a[i] + b[i]) / 2;
    return m;
  };
  // Of four texels, 1.3 repeats to 0.3 and hits texel 1, and mirrors to 0.7 and hits texel 2. -0.6
  // mirrored once is 0.6, also texel 2, while -1.6 passes the end and stays at texel 3. Linear at
  // 0 lies between the last texel and the first when repeated, but on the first alone when clamped
  // to the edge.
  const std::tuple<GLenum, GLenum, float, Rgba> cases[] = {
      {GL_REPEAT, GL_NEAREST, 1.3f, texel(1)},
      {GL_REPEAT, GL_LINEAR, 0.0f, mix(texel(3), texel(0))},
      {GL_MIRRORED_REPEAT, GL_NEAREST, 1.3f, texel(2)},
      {GL_MIRRORED_REPEAT, GL_NEAREST, -0.1f, texel(0)},
      {GL_CLAMP_TO_EDGE, GL_NEAREST, 1.3f, texel(3)},
      {GL_CLAMP_TO_EDGE, GL_LINEAR, 0.0f, texel(0)},
      {GL_CLAMP_TO_BORDER, GL_NEAREST, 1.3f, borderColour},
      {GL_CLAMP_TO_BORDER, GL_LINEAR, 1.0f, mix(texel(3), borderColour)},
      {GL_MIRROR_CLAMP_TO_EDGE_ZRV, GL_NEAREST, -0.6f, texel(2)},
      {GL_MIRROR_CLAMP_TO_EDGE_ZRV, GL_NEAREST, -1.6f, texel(3)},
      {GL_LINEAR, GL_LINEAR, 0.25f, mix(texel(0), texel(1))},
  };
  for (const auto& [wrap, filter, s, expected] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << wrap << " " << filter);
    // GL_LINEAR is no wrap mode. The last row uses it as a mark to keep the wrap of the row
    // before, which has no effect at 0.25, between texels 0 and 1.
    if (wrap != GL_LINEAR) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    // Both filters are set alike, so the outcome does not hang on whether a step of 0 counts as
    // magnifying or minifying.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    DrawAndLook([&](const sim::raster::Texturing& units) {
      const Rgba got = units.Shade(At(s, 0.5f, 0, 0));
      EXPECT_TRUE(IsNear(got, expected)) << std::hex << wrap << " " << filter << std::dec << " at " << s << ": "
                                         << Show(got) << " for " << Show(expected);
    });
  }
}

// Levels of one colour each; the bias of the unit and of the texture move the choice, as far as a level either way.
TEST_F(TexturedDraws, TheLodBiasMovesTheChoiceOfLevel) {
  Start();
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The sizes are 8, 4, 2 and 1, and halving 1 gives 0 and ends the loop. The red of level n is
  // 40n, well apart for the tolerance.
  for (GLint level = 0, size = 8; size > 0; ++level, size /= 2) {
    const std::vector<std::array<uint8_t, 4>> image(size * size, {uint8_t(40 * level), 0, 0, 255});
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  }
  // The level is the logarithm of the scale plus the bias, to the nearest: a scale of 4 with a
  // bias of 0.25 gives 2.25 and so level 2, and a scale of 2 with -1 gives level 0.
  const std::tuple<float, float, int> cases[] = {
      {0.0f, 2.0f, 1}, {1.0f, 2.0f, 2}, {-1.0f, 2.0f, 0}, {1.0f, 1.0f, 1}, {0.25f, 4.0f, 2}};
  for (const auto& [bias, texelsPerPixel, level] : cases) {
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
    DrawAndLook([&](const sim::raster::Texturing& units) {
      // The division by 8, the side of level 0, turns texels into a step in coordinates.
      const Rgba got = units.Shade(At(0.5f, 0.5f, texelsPerPixel / 8, texelsPerPixel / 8));
      EXPECT_TRUE(IsNear(got, {40 * level / 255.0f, 0, 0, 1}))
          << "bias " << bias << ", scale " << texelsPerPixel << ": " << Show(got);
    });
  }
}

// Levels of one colour each, from 32 texels square; the units start at the base level and stop at the maximum.
TEST_F(TexturedDraws, TheBaseAndMaximumLevelsBoundTheChain) {
  Start();
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Builds the whole chain, six levels down to 1 x 1, although only levels 2 to 4 are to be used:
  // the levels outside the bounds hold colours that must not appear.
  for (GLint level = 0, size = 32; size > 0; ++level, size /= 2) {
    const std::vector<std::array<uint8_t, 4>> image(size * size, {uint8_t(40 * level), 0, 0, 255});
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 2);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4);
  // Texels of the base level, 8 square, to a pixel.
  const std::pair<float, int> cases[] = {{1.0f, 2}, {2.0f, 3}, {4.0f, 4}, {16.0f, 4}};
  // The scales count texels of level 2, which the units should treat as their first. A scale of 1
  // gives level 2 itself and 2 gives level 3. A scale of 16 would be four levels further on, at 6,
  // and is held at 4.
  DrawAndLook([&](const sim::raster::Texturing& units) {
    for (const auto& [texelsPerPixel, level] : cases) {
      const Rgba got = units.Shade(At(0.5f, 0.5f, texelsPerPixel / 8, texelsPerPixel / 8));
      EXPECT_TRUE(IsNear(got, {40 * level / 255.0f, 0, 0, 1})) << "scale " << texelsPerPixel << ": " << Show(got);
    }
  });
}

// A combiner's setting, and OpenGL's equations for it.
struct Combination {
  const char* name;
  GLenum function;
  // A row lists as many arguments as its function needs and the rest are 0. The test passes over a
  // 0 when it sets the state.
  std::array<GLenum, 3> sources;
  std::array<GLenum, 3> operands;
  GLenum alphaFunction;
  std::array<GLenum, 3> alphaSources;
  std::array<GLenum, 3> alphaOperands;
  float scale = 1.0f;
  float alphaScale = 1.0f;
};

struct CombineSources {
  Rgba previous, texture, constant;
  std::array<Rgba, 2> units;

  // Combined asks for all three arguments even when a function uses fewer, so an unlisted source,
  // 0, has to give something harmless: zeros.
  Rgba Of(GLenum source) const {
    switch (source) {
      case GL_PREVIOUS_ARB: return previous;
      case GL_PRIMARY_COLOR_ARB: return kFragment;
      case GL_CONSTANT_ARB: return constant;
      case GL_TEXTURE: return texture;
      case GL_TEXTURE0_ARB: return units[0];
      case GL_TEXTURE1_ARB: return units[1];
      case GL_ONE: return {1, 1, 1, 1};
      default: return {0, 0, 0, 0};
    }
  }
};

// An alpha operand reads channel 3 for whichever channel is being computed, which is how an alpha
// gets spread over the colour. Any operand that is not one of the alpha or complement ones, 0
// included, reads the channel as it is.
float Operand(GLenum operand, const Rgba& colour, size_t channel) {
  const bool alpha = operand == GL_SRC_ALPHA || operand == GL_ONE_MINUS_SRC_ALPHA;
  const float value = colour[alpha ? 3 : channel];
  return operand == GL_ONE_MINUS_SRC_COLOR || operand == GL_ONE_MINUS_SRC_ALPHA ? 1 - value : value;
}

// The third argument is the weight in the interpolation, and the second factor in the three
// functions that multiply and then add or subtract. An unknown function gives -1, which Combined
// clamps to 0.
float Function(GLenum function, float a0, float a1, float a2) {
  switch (function) {
    case GL_REPLACE: return a0;
    case GL_MODULATE: return a0 * a1;
    case GL_ADD: return a0 + a1;
    case GL_ADD_SIGNED_ARB: return a0 + a1 - 0.5f;
    case GL_INTERPOLATE_ARB: return a0 * a2 + a1 * (1 - a2);
    case GL_SUBTRACT_ARB: return a0 - a1;
    case GL_MODULATE_ADD_ZRV: return a0 * a2 + a1;
    case GL_MODULATE_SIGNED_ADD_ZRV: return a0 * a2 + a1 - 0.5f;
    case GL_MODULATE_SUBTRACT_ZRV: return a0 * a2 - a1;
    default: return -1;
  }
}

Rgba Combined(const Combination& c, const CombineSources& in) {
  Rgba out;
  // Both dot products give one number to red, green and blue. Only GL_DOT3_RGBA_ARB also puts it
  // into alpha, in place of the alpha function; the other keeps a separate alpha.
  const bool dot = c.function == GL_DOT3_RGB_ARB || c.function == GL_DOT3_RGBA_ARB;
  float product = 0;
  for (size_t i = 0; i < 3; ++i)
    product += (Operand(c.operands[0], in.Of(c.sources[0]), i) - 0.5f) *
               (Operand(c.operands[1], in.Of(c.sources[1]), i) - 0.5f);
  for (size_t i = 0; i < 3; ++i) {
    const auto arg = [&](size_t n) { return Operand(c.operands[n], in.Of(c.sources[n]), i); };
    // The scale applies to the ordinary functions only, not to the dot product; the two dot rows
    // keep a scale of 1. Clamping comes last, after scaling.
    out[i] = std::clamp(dot ? 4 * product : Function(c.function, arg(0), arg(1), arg(2)) * c.scale, 0.0f, 1.0f);
  }
  const auto arg = [&](size_t n) { return Operand(c.alphaOperands[n], in.Of(c.alphaSources[n]), 3); };
  out[3] = std::clamp(
      c.function == GL_DOT3_RGBA_ARB ? 4 * product : Function(c.alphaFunction, arg(0), arg(1), arg(2)) * c.alphaScale,
      0.0f, 1.0f);
  return out;
}

// Unit 0 replaces the fragment with its texel; unit 1 combines as each row says.
TEST_F(TexturedDraws, CombinersFollowOpenGlsCombineEquations) {
  constexpr GLenum kColour = GL_SRC_COLOR, kAlpha = GL_SRC_ALPHA, kNotColour = GL_ONE_MINUS_SRC_COLOR,
                   kNotAlpha = GL_ONE_MINUS_SRC_ALPHA;
  constexpr GLenum kTex = GL_TEXTURE, kPrev = GL_PREVIOUS_ARB, kPrim = GL_PRIMARY_COLOR_ARB, kConst = GL_CONSTANT_ARB;
  // With interpolation the weight is the constant's alpha, 0.4: red is 0.3 x 0.4 + 0.8 x 0.6 =
  // 0.6, from unit 1's texel and unit 0's. Where the rows give colour and alpha different sources
  // or operands, a mix-up of the two halves shows.
  const Combination combinations[] = {
      {"replace", GL_REPLACE, {kConst}, {kNotAlpha}, GL_REPLACE, {kTex}, {kAlpha}},
      {"modulate", GL_MODULATE, {kTex, kPrev}, {kColour, kColour}, GL_MODULATE, {kTex, kPrim}, {kAlpha, kNotAlpha}},
      {"add from unit 0, doubled",
       GL_ADD,
       {kPrim, GL_TEXTURE0_ARB},
       {kColour, kColour},
       GL_ADD,
       {kPrim, kConst},
       {kAlpha, kAlpha},
       2,
       1},
      {"add signed",
       GL_ADD_SIGNED_ARB,
       {kTex, kPrev},
       {kColour, kNotColour},
       GL_ADD_SIGNED_ARB,
       {kTex, kPrev},
       {kAlpha, kAlpha},
       1,
       4},
      {"subtract",
       GL_SUBTRACT_ARB,
       {kPrev, kTex},
       {kColour, kAlpha},
       GL_SUBTRACT_ARB,
       {kPrev, kConst},
       {kAlpha, kAlpha}},
      {"interpolate",
       GL_INTERPOLATE_ARB,
       {kTex, kPrev, kConst},
       {kColour, kColour, kAlpha},
       GL_INTERPOLATE_ARB,
       {kTex, kPrim, kPrev},
       {kAlpha, kAlpha, kNotAlpha}},
      {"dot3 rgb", GL_DOT3_RGB_ARB, {kTex, kPrev}, {kColour, kColour}, GL_MODULATE, {kTex, kPrev}, {kAlpha, kAlpha}},
      {"dot3 rgba", GL_DOT3_RGBA_ARB, {kTex, kPrim}, {kColour, kColour}, GL_REPLACE, {kTex}, {kAlpha}},
      {"modulate add",
       GL_MODULATE_ADD_ZRV,
       {kTex, kPrev, kConst},
       {kColour, kColour, kColour},
       GL_MODULATE_ADD_ZRV,
       {kTex, kPrev, kConst},
       {kAlpha, kAlpha, kAlpha}},
      {"modulate signed add",
       GL_MODULATE_SIGNED_ADD_ZRV,
       {kTex, kPrev, kPrim},
       {kColour, kColour, kColour},
       GL_MODULATE_SIGNED_ADD_ZRV,
       {kTex, kPrev, kPrim},
       {kAlpha, kAlpha, kAlpha}},
      {"modulate subtract, with one",
       GL_MODULATE_SUBTRACT_ZRV,
       {kTex, kPrev, GL_ONE},
       {kColour, kColour, kColour},
       GL_MODULATE_SUBTRACT_ZRV,
       {GL_ONE, kPrev, kTex},
       {kAlpha, kNotAlpha, kAlpha}},
  };
  const std::array<Rgba, 2> texels = {Rgba{0.8f, 0.2f, 0.4f, 0.6f}, Rgba{0.3f, 0.9f, 0.5f, 0.35f}};
  constexpr Rgba kConstant = {0.1f, 0.6f, 0.9f, 0.4f};

  Start();
  GLuint names[2];
  glGenTextures(2, names);
  for (GLenum unit = 0; unit < 2; ++unit) {
    ext.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, names[unit]);
    // The minifying filter has to be set for a texture with one level. The magnifying one can stay
    // linear, since a single repeated texel blends with itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    const std::array<uint8_t, 4> texel = {
        uint8_t(std::lround(texels[unit][0] * 255)), uint8_t(std::lround(texels[unit][1] * 255)),
        uint8_t(std::lround(texels[unit][2] * 255)), uint8_t(std::lround(texels[unit][3] * 255))};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    glEnable(GL_TEXTURE_2D);
    // Because unit 0 replaces, the previous colour that unit 1 receives is exactly unit 0's texel,
    // which is what the expected values assume.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, unit == 0 ? GL_REPLACE : GL_COMBINE_ARB);
  }
  // The environment belongs to the active unit, and the loop leaves unit 1 active. This call and
  // the combiner settings below depend on that.
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kConstant.data());
  std::array<Rgba, 2> stored;
  // The expected values start from the texels as bytes hold them: 0.35 is stored as 89/255. A row
  // that scales by 4 would enlarge a rounding error of half a step to two steps, beyond the
  // tolerance.
  for (size_t unit = 0; unit < 2; ++unit)
    for (size_t i = 0; i < 4; ++i) stored[unit][i] = std::lround(texels[unit][i] * 255) / 255.0f;
  Rgba constant;
  for (size_t i = 0; i < 4; ++i) constant[i] = std::lround(kConstant[i] * 255) / 255.0f;

  for (const Combination& combination : combinations) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, combination.function);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, combination.alphaFunction);
    for (GLenum n = 0; n < 3; ++n) {
      // An argument that the row leaves out keeps the setting of an earlier row. That is harmless,
      // as the row's function does not read it.
      if (combination.sources[n]) glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB + n, combination.sources[n]);
      if (combination.operands[n]) glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB + n, combination.operands[n]);
      if (combination.alphaSources[n]) glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB + n, combination.alphaSources[n]);
      if (combination.alphaOperands[n])
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB + n, combination.alphaOperands[n]);
    }
    // Set for every row, including a scale of 1, since the doubling of an earlier row would
    // otherwise stay in force.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, combination.scale);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, combination.alphaScale);
    DrawAndLook([&](const sim::raster::Texturing& units) {
      sim::raster::TexturedFragment fragment = At(0.5f, 0.5f, 0, 0);
      // At fills unit 0's set alone, and unit 1 needs coordinates as well.
      fragment.units[1] = fragment.units[0];
      const Rgba expected =
          Combined(combination, {.previous = stored[0], .texture = stored[1], .constant = constant, .units = stored});
      const Rgba got = units.Shade(fragment);
      EXPECT_TRUE(IsNear(got, expected)) << combination.name << ": " << Show(got) << " for " << Show(expected);
      EXPECT_FALSE(units.UnknownState()) << combination.name;
    });
  }
  glDeleteTextures(2, names);
}

// Unit 0 holds one signed offset, unit 1 four texels in a row; the offset, turned by the matrix, moves along them.
TEST_F(TexturedDraws, TheBumpUnitMovesTheCoordinatesOfItsTarget) {
  Start();
  GLuint names[2];
  glGenTextures(2, names);
  ext.glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, names[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  const int8_t offsets[2] = {64, -32};
  // A texture of signed pairs: the bytes 64 and -32 stand for 64/127 and -32/127.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DU8DV8_ZRV, 1, 1, 0, GL_DUDV_ZRV, GL_BYTE, offsets);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_BUMP_ENVMAP_ZRV);
  // The offset goes to the coordinates of unit 1. Unit 0 holds the offset and adds no colour of
  // its own to the expected result.
  glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ZRV, GL_TEXTURE1_ARB);
  // Only the diagonal is set, with a different factor for s and t, so that a matrix whose factors
  // are exchanged gives another texel.
  const float matrix[] = {0.5f, 0.0f, 0.0f, 2.0f};
  ext.glTexBumpParameterfvZRV(GL_BUMP_ROT_MATRIX_ZRV, matrix);

  ext.glActiveTextureARB(GL_TEXTURE1_ARB);
  glBindTexture(GL_TEXTURE_2D, names[1]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // Red tells the column and green the row, so one sample shows the move in both directions.
  const std::array<uint8_t, 4> texels[8] = {{0, 0, 0, 255},  {40, 0, 0, 255},  {80, 0, 0, 255},  {120, 0, 0, 255},
                                            {0, 60, 0, 255}, {40, 60, 0, 255}, {80, 60, 0, 255}, {120, 60, 0, 255}};
  // The default is linear, which would blend neighbouring texels; the expected colour is that of a
  // single one.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

  DrawAndLook([&](const sim::raster::Texturing& units) {
    EXPECT_FALSE(units.UnknownState());
    // Unmoved, (0.1, 0.9) would be column 0 of the second row, with red 0 and green 60. A bump
    // that does nothing therefore fails in both channels.
    sim::raster::TexturedFragment fragment = At(0.1f, 0.9f, 0, 0);
    fragment.units[1] = fragment.units[0];
    // s moves by 0.5 x 64/127 to 0.35, the second texel; t by 2 x -32/127 to 0.4, the first row.
    EXPECT_TRUE(IsNear(units.Shade(fragment), {40 / 255.0f, 0, 0, 1})) << Show(units.Shade(fragment));
  });
  glDeleteTextures(2, names);
}

TEST_P(Uploads, ARectangleTextureIsAddressedInTexels) {
  // Neither side is a power of two, which an ordinary texture of this time would need and a
  // rectangle does not.
  constexpr GLsizei kWidth = 40, kHeight = 12;
  Start();
  glEnable(GL_TEXTURE_RECTANGLE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The largest values are 39 x 6 = 234 and 11 x 20 = 220, so no two texels share a colour through
  // overflow of a byte.
  const auto colourOf = [](uint32_t x, uint32_t y) {
    return std::array<uint8_t, 4>{uint8_t(x * 6), uint8_t(y * 20), 99, 255};
  };
  std::vector<std::array<uint8_t, 4>> image;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) image.push_back(colourOf(x, y));
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  DrawAndLook([&](const sim::raster::Texturing& units) {
    size_t wrong = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const auto [r, g, b, a] = colourOf(x, y);
        // The coordinates are whole texels plus a half and are not divided by the size, unlike
        // those of the other textures here.
        wrong += !IsNear(units.Shade(At(x + 0.5f, y + 0.5f, 0, 0)), {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f});
      }
    }
    EXPECT_EQ(wrong, 0u);
  });
}

// Every TEST_P of Uploads runs once for each of these four. The name becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Roads, Uploads,
                         testing::Values(Roads{"Tiled", 1, 1, 0}, Roads{"Linear", 0, 0, 0},
                                         Roads{"MacroTiled", 0, 1, 0}, Roads{"TiledByTheProcessor", 1, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test
