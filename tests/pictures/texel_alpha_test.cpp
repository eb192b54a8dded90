// Textures whose formats keep no alpha, loaded from images that have one: the card reads their alpha as one, as GL
// has it, whatever the image's alpha was, through the texture environment and through a fragment program alike.
#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kSide = 16;

struct Format {
  const char* name;
  GLenum internalFormat;
  GLenum imageFormat;
  GLenum imageType;
};

class TexelsWithoutAlpha : public TwoRoads, public ::testing::WithParamInterface<Format> {
 protected:
  TexelsWithoutAlpha() : TwoRoads(kPictureArea, sim::Generation::kG3) {}
};

// A ramp whose alpha runs from 0 to nearly 1, in the image's component type.
template <typename T>
std::vector<T> Ramp(T most) {
  std::vector<T> texels;
  for (int t = 0; t < kSide; ++t) {
    for (int s = 0; s < kSide; ++s) {
      const double a = s / double{kSide}, b = t / double{kSide};
      for (const double c : {a, b, 0.5 * (a + b), 0.9 * a * b}) texels.push_back(static_cast<T>(c * most));
    }
  }
  return texels;
}

void Square(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y0);
  glTexCoord2f(1, 0);
  glVertex2f(x1, y0);
  glTexCoord2f(1, 1);
  glVertex2f(x1, y1);
  glTexCoord2f(0, 1);
  glVertex2f(x0, y1);
  glEnd();
}

// Pixels of the square at `left` that differ by more than the tolerance from those of the square at `right`, as the
// squares lie across a picture; the edges are left out.
size_t Unlike(const sim::Image& a, int aLeft, const sim::Image& b, int bLeft, int width) {
  size_t unlike = 0;
  for (uint32_t y = a.height / 5; y < a.height * 4 / 5; ++y) {
    for (int x = 2; x < width - 2; ++x) {
      const uint32_t p = a.At(static_cast<uint32_t>(aLeft + x), y), q = b.At(static_cast<uint32_t>(bLeft + x), y);
      for (const int shift : {0, 8, 16}) {
        if (std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)) > kTolerance) {
          ++unlike;
          break;
        }
      }
    }
  }
  return unlike;
}

// Two textured squares side by side that take the texture's colour and alpha, blended over a background by that
// alpha: the left through a combiner, the right through a fragment program. By GL's rule both read an alpha of one.
TEST_P(TexelsWithoutAlpha, ShowNoneOfTheBackgroundThroughThem) {
  const Format format = GetParam();
  const Program program = [&](int width, int height) {
    SpanTheViewport(width, height);
    glClearColor(0.3f, 0.2f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (format.imageType == GL_FLOAT) {
      const std::vector<float> texels = Ramp(1.0f);
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), kSide, kSide, 0, format.imageFormat,
                   GL_FLOAT, texels.data());
    } else {
      const std::vector<uint8_t> texels = Ramp<uint8_t>(255);
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), kSide, kSide, 0, format.imageFormat,
                   GL_UNSIGNED_BYTE, texels.data());
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.25f);
    const auto w = static_cast<float>(width), h = static_cast<float>(height);

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
    Square(0.05f * w, 0.1f * h, 0.45f * w, 0.9f * h);

    const std::string text = "!!ARBfp1.0\nTEX result.color, fragment.texcoord[0], texture[0], 2D;\nEND\n";
    ext.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
    ext.glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                           text.data());
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    Square(0.55f * w, 0.1f * h, 0.95f * w, 0.9f * h);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
  };
  const sim::Image software = Picture(false, program);
  const sim::Image card = Picture(true, program);
  const int side = static_cast<int>(card.width * 2 / 5), left = static_cast<int>(card.width / 20);
  const int right = left + static_cast<int>(card.width / 2);
  EXPECT_EQ(Unlike(card, left, software, left, side), 0u) << "the combined square differs from the software road's";
  EXPECT_EQ(Unlike(card, right, card, left, side), 0u) << "the program's square differs from the combined one";
  EXPECT_EQ(Unlike(software, right, software, left, side), 0u)
      << "the software road's program square differs from its combined one";
  EXPECT_GT(PixelsUnlikeTheFirst(card), card.pixels.size() / 4) << "the squares show no texture";
}

INSTANTIATE_TEST_SUITE_P(ThirdGeneration, TexelsWithoutAlpha,
                         ::testing::Values(Format{"RGB8", GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE},
                                           Format{"RGB", GL_RGB, GL_BGRA, GL_UNSIGNED_BYTE},
                                           Format{"RGBFloat16", GL_RGB_FLOAT16_ZRV, GL_RGBA, GL_FLOAT},
                                           Format{"RGBFloat32", GL_RGB_FLOAT32_ZRV, GL_RGBA, GL_FLOAT},
                                           Format{"RGB5", GL_RGB5, GL_RGBA, GL_UNSIGNED_BYTE},
                                           Format{"Luminance8", GL_LUMINANCE8, GL_RGBA, GL_UNSIGNED_BYTE}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test
