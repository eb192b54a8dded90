// The fourth generation's small mipmap levels: with tiling, the levels whose shorter side is 16 texels or less share
// one tail, each at its own place in it, whatever the size of a texel. The upload and the card's sampler must find
// every level there, for texels of one, two and four bytes, for square and flat chains; without tiling every level
// has rows of its own.
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

struct Format {
  const char* name;
  GLenum internal, format, type;
  int bytes;  // of a client texel
};
constexpr Format kFormats[] = {
    {"L8", GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {"Rgb565", GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {"Rgba8", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
};

// Texels that differ from their neighbours and from level to level, so that a level read from another's place shows.
std::vector<uint8_t> Texels(const Format& format, int width, int height, int level) {
  std::vector<uint8_t> texels;
  for (int t = 0; t < height; ++t) {
    for (int s = 0; s < width; ++s) {
      for (int c = 0; c < format.bytes; ++c) {
        texels.push_back(static_cast<uint8_t>((s * 37 + t * 91 + level * 50 + c * 71) % 256));
      }
    }
  }
  return texels;
}

void Quad(float x, float y, float side, float repeatsS, float repeatsT) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x, y);
  glTexCoord2f(repeatsS, 0);
  glVertex2f(x + side, y);
  glTexCoord2f(repeatsS, repeatsT);
  glVertex2f(x + side, y + side);
  glTexCoord2f(0, repeatsT);
  glVertex2f(x, y + side);
  glEnd();
}

class PackedTail : public TwoRoads, public ::testing::WithParamInterface<bool> {
 protected:
  PackedTail() : TwoRoads(kPictureArea, sim::Generation::kG4) { Set(gl::setting::kTextureMicroTiling, GetParam()); }
};

// Quads that shrink each chain by 1 to 64 sample every one of its levels, those of the tail among them.
TEST_P(PackedTail, EveryLevelOfEveryTexelSizeIsSampledWhereItWasWritten) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    ExpectTheRoadsAgree([&](int width, int height) {
      SpanTheViewport(width, height);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glClearColor(0.2f, 0.1f, 0.3f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glEnable(GL_TEXTURE_2D);
      float y = 2;
      for (const auto& [w, h] : {std::pair{64, 64}, std::pair{128, 32}, std::pair{16, 64}}) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        for (int level = 0, lw = w, lh = h;; ++level, lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1)) {
          const std::vector<uint8_t> texels = Texels(format, lw, lh, level);
          glTexImage2D(GL_TEXTURE_2D, level, format.internal, lw, lh, 0, format.format, format.type, texels.data());
          if (lw == 1 && lh == 1) break;
        }
        float x = 2;
        for (const float scale : {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f, 64.0f}) {
          constexpr float kSide = 24;
          Quad(x, y, kSide, kSide * scale / static_cast<float>(w), kSide * scale / static_cast<float>(h));
          x += kSide + 3;
        }
        glDeleteTextures(1, &name);
        y += 28;
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Tilings, PackedTail, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "TiledOnG4" : "LinearOnG4"); });

}  // namespace
}  // namespace zrv::test
