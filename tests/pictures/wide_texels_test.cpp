// Textures of more than eight bits a component: the third generation keeps them in its wide texel formats and reports
// their sizes, the others keep eight bits, and every card draws them as the software pipeline does.
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kSide = 16;

struct WideFormat {
  const char* name;
  GLenum internalFormat;
  GLenum sizeQuery;  // A component that the format has.
  GLint wideBits;    // Its size where the format is kept wide.
};

constexpr WideFormat kWideFormats[] = {
    {"RGB16", GL_RGB16, GL_TEXTURE_RED_SIZE, 16},
    {"RGBA12", GL_RGBA12, GL_TEXTURE_ALPHA_SIZE, 16},
    {"RGB10", GL_RGB10, GL_TEXTURE_GREEN_SIZE, 10},
    {"Luminance16", GL_LUMINANCE16, GL_TEXTURE_LUMINANCE_SIZE, 16},
    {"Alpha16", GL_ALPHA16, GL_TEXTURE_ALPHA_SIZE, 16},
    {"Intensity12", GL_INTENSITY12, GL_TEXTURE_INTENSITY_SIZE, 16},
    {"Luminance16Alpha16", GL_LUMINANCE16_ALPHA16, GL_TEXTURE_LUMINANCE_SIZE, 16},
};

// A ramp of 16-bit components, each texel its own.
void LoadRamp(GLenum internalFormat) {
  std::vector<uint16_t> texels;
  for (int t = 0; t < kSide; ++t) {
    for (int s = 0; s < kSide; ++s) {
      for (const int c : {s * 4000, t * 4000, (s + t) * 2000 + 1000, 65535 - s * 3000}) {
        texels.push_back(static_cast<uint16_t>(c));
      }
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_SHORT,
               texels.data());
}

class WideTexels : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  WideTexels() : TwoRoads(kPictureArea, GetParam()) {}

  bool KeptWide() const { return GetParam() == sim::Generation::kG3; }
};

TEST_P(WideTexels, KeepTheirSizesWhereTheCardReadsThem) {
  Start(area_);
  for (const WideFormat& format : kWideFormats) {
    SCOPED_TRACE(format.name);
    LoadRamp(format.internalFormat);
    GLint bits = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, format.sizeQuery, &bits);
    EXPECT_EQ(bits, KeptWide() ? format.wideBits : 8);
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  ShutDown();
}

// Each format on a square of its own, over a background that shows through its alpha.
void SquaresOfEachFormat(int width, int height) {
  SpanTheViewport(width, height);
  glClearColor(0.3f, 0.2f, 0.4f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  int i = 0;
  for (const WideFormat& format : kWideFormats) {
    LoadRamp(format.internalFormat);
    // Three and four pixels a texel, so that no pixel's centre lies on a texel's edge.
    const auto x = static_cast<float>(3 + (i % 4) * 49), y = static_cast<float>(8 + (i / 4) * 68);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x, y);
    glTexCoord2f(1, 0), glVertex2f(x + 48, y);
    glTexCoord2f(1, 1), glVertex2f(x + 48, y + 64);
    glTexCoord2f(0, 1), glVertex2f(x, y + 64);
    glEnd();
    ++i;
  }
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

TEST_P(WideTexels, LookOnTheCardAsOnTheProcessor) { ExpectTheRoadsAgree(SquaresOfEachFormat); }

INSTANTIATE_TEST_SUITE_P(Generations, WideTexels, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
