// Where the third generation puts each mipmap level and each slice of a level: the upload, the copies from the frame
// buffer and the card's sampler must all find a level's texels at the same bytes, for narrow and flat levels, for
// formats of one to four bytes and blocks, and under every tiling. A level below the size of a macro tile loses the
// macro tiling of the base level, and so the slices of a small volume level lie as far apart as the level's own
// tiling makes them.
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

struct Tiling {
  const char* name;
  int micro, macro;
};
constexpr Tiling kTilings[] = {{"Linear", 0, 0}, {"Micro", 1, 0}, {"Macro", 0, 1}, {"MicroAndMacro", 1, 1}};

struct Format {
  const char* name;
  GLenum internal, format, type;
  int bytes;  // of a client texel; 0 for blocks
};
constexpr Format kFormats[] = {
    {"L8", GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1}, {"Rgb565", GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {"Rgba8", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},        {"Dxt1", GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 0},
    {"Dxt5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0},
};

uint8_t Byte(int s, int t, int r, int level, int channel) {
  return static_cast<uint8_t>((s * 37 + t * 91 + r * 23 + level * 50 + channel * 71) % 256);
}

std::vector<uint8_t> Texels(const Format& format, int width, int height, int depth, int level) {
  std::vector<uint8_t> texels;
  if (format.bytes == 0) {
    // Blocks of two colours whose indices vary by texel, so that a misplaced row or block shows.
    for (int block = 0; block < std::max(width / 4, 1) * std::max(height / 4, 1); ++block) {
      if (format.internal == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) {
        // Two alphas and their indices, before the colours.
        for (int i = 0; i < 8; ++i) texels.push_back(static_cast<uint8_t>((block * 13 + i * 89) ^ level * 0x33));
      }
      const auto colour = static_cast<uint16_t>(block * 2654435761u >> 16 ^ level * 0x1234);
      const auto other = static_cast<uint16_t>(~colour);
      for (const uint16_t c : {std::max(colour, other), std::min(colour, other)}) {
        texels.push_back(static_cast<uint8_t>(c));
        texels.push_back(static_cast<uint8_t>(c >> 8));
      }
      for (int i = 0; i < 4; ++i) texels.push_back(static_cast<uint8_t>((block + i) * 0x1B ^ level * 0x55));
    }
    return texels;
  }
  for (int r = 0; r < depth; ++r) {
    for (int t = 0; t < height; ++t) {
      for (int s = 0; s < width; ++s) {
        for (int c = 0; c < format.bytes; ++c) texels.push_back(Byte(s, t, r, level, c));
      }
    }
  }
  return texels;
}

void Orthographic(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glClearColor(0.2f, 0.1f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// A quad at (x, y) of the given size that spans the texture `repeats` times in s and t, at depth r.
void Quad(float x, float y, float width, float height, float repeatsS, float repeatsT, float r = 0) {
  glBegin(GL_QUADS);
  glTexCoord3f(0, 0, r);
  glVertex2f(x, y);
  glTexCoord3f(repeatsS, 0, r);
  glVertex2f(x + width, y);
  glTexCoord3f(repeatsS, repeatsT, r);
  glVertex2f(x + width, y + height);
  glTexCoord3f(0, repeatsT, r);
  glVertex2f(x, y + height);
  glEnd();
}

class LevelPlaces : public TwoRoads, public ::testing::WithParamInterface<Tiling> {
 protected:
  LevelPlaces() : TwoRoads(kPictureArea, sim::Generation::kG3) {
    Set(gl::setting::kTextureMicroTiling, GetParam().micro);
    Set(gl::setting::kTextureMacroTiling, GetParam().macro);
  }

  // Every level of a chain from width x height down to 1 x 1, given by the program.
  void GiveLevels(const Format& format, int width, int height) {
    for (int level = 0, w = width, h = height;; ++level, w = std::max(w / 2, 1), h = std::max(h / 2, 1)) {
      const std::vector<uint8_t> texels = Texels(format, w, h, 1, level);
      if (format.bytes == 0) {
        ext.glCompressedTexImage2DARB(GL_TEXTURE_2D, level, format.internal, w, h, 0,
                                      static_cast<GLsizei>(texels.size()), texels.data());
      } else {
        glTexImage2D(GL_TEXTURE_2D, level, format.internal, w, h, 0, format.format, format.type, texels.data());
      }
      if (w == 1 && h == 1) break;
    }
  }
};

// Chains that are wide and flat, or narrow and tall, so that most of their levels are smaller than a block or a tile
// one way and their rows are padded to the pitch.
TEST_P(LevelPlaces, NarrowAndFlatChainsOfEveryFormatAreSampledWhereTheyWereWritten) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    ExpectTheRoadsAgree([&](int width, int height) {
      Orthographic(width, height);
      glEnable(GL_TEXTURE_2D);
      float y = 2;
      for (const auto& [w, h] : {std::pair{128, 8}, std::pair{8, 64}}) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GiveLevels(format, w, h);
        // Quads that shrink the chain by 1, 2, 4 and 8 sample its first four levels.
        float x = 2;
        for (const float scale : {1.0f, 2.0f, 4.0f, 8.0f}) {
          const float side = 40;
          Quad(x, y, side, side, side * scale / static_cast<float>(w), side * scale / static_cast<float>(h));
          x += side + 4;
        }
        glDeleteTextures(1, &name);
        y += 44;
      }
    });
  }
}

// A volume whose base level is macro-tiled and whose second level is not: a copy from the frame buffer into a slice of
// the second level lands where the upload put that slice and where the card samples it.
TEST_P(LevelPlaces, ACopyIntoASliceOfASmallVolumeLevelIsSampledThere) {
  ExpectTheRoadsAgree([&](int width, int height) {
    constexpr int kSide = 64;
    constexpr int kDepth = 4;
    const Format& format = kFormats[2];
    Orthographic(width, height);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_3D, name);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (int level = 0, side = kSide, depth = kDepth; side >= 1; ++level, side /= 2, depth = std::max(depth / 2, 1)) {
      const std::vector<uint8_t> texels = Texels(format, side, side, depth, level);
      ext.glTexImage3DEXT(GL_TEXTURE_3D, level, format.internal, side, side, depth, 0, format.format, format.type,
                          texels.data());
    }
    glEnable(GL_TEXTURE_3D);
    // The first draw puts the texture in video memory.
    Quad(2, 2, 32, 32, 1, 1, 0.75f);

    // A pattern of bars to copy from.
    glDisable(GL_TEXTURE_3D);
    for (int bar = 0; bar < 8; ++bar) {
      glColor3f(static_cast<float>(bar % 2), static_cast<float>(bar % 3) / 2, static_cast<float>(bar) / 7);
      glRecti(100 + bar * 4, 60, 104 + bar * 4, 60 + kSide / 2);
      glColor3f(static_cast<float>(bar) / 7, static_cast<float>(bar % 2), 0.5f);
      glRecti(100, 60 + bar * 4, 100 + kSide / 2, 62 + bar * 4);
    }
    glColor3f(1, 1, 1);
    ext.glCopyTexSubImage3DEXT(GL_TEXTURE_3D, 1, 0, 0, 1, 100, 60, kSide / 2, kSide / 2);
    glClear(GL_COLOR_BUFFER_BIT);

    glEnable(GL_TEXTURE_3D);
    // Both slices of the second level, the base level, and a slice of the third.
    Quad(2, 2, kSide / 2, kSide / 2, 1, 1, 0.75f);
    Quad(40, 2, kSide / 2, kSide / 2, 1, 1, 0.25f);
    Quad(78, 2, kSide, kSide, 1, 1, 0.6f);
    Quad(2, 70, kSide / 4, kSide / 4, 1, 1, 0.5f);
    glDeleteTextures(1, &name);
  });
}

INSTANTIATE_TEST_SUITE_P(Tilings, LevelPlaces, ::testing::ValuesIn(kTilings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test
