// Pixel rectangles are fragments like any other: an image drawn by glDrawPixels, one copied by glCopyPixels and a
// bitmap are textured with the raster position's coordinates, fogged, tested and combined with the frame as the state
// says, and every generation's card shows what the software rasteriser draws.
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kTexture = 16;
constexpr int kImage = 48;

void Frame(int width, int height) {
  SpanTheViewport(width, height);
  glClearColor(0.2f, 0.1f, 0.3f, 1);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Something to copy: a shaded square in the lower left, drawn as two triangles, since how a quad of four colours
  // is split is each road's own choice.
  constexpr std::array<std::array<float, 5>, 6> kCorners{{{4, 4, 1, 0.2f, 0.2f},
                                                          {70, 4, 0.2f, 1, 0.2f},
                                                          {70, 70, 0.2f, 0.2f, 1},
                                                          {4, 4, 1, 0.2f, 0.2f},
                                                          {70, 70, 0.2f, 0.2f, 1},
                                                          {4, 70, 1, 1, 1}}};
  glBegin(GL_TRIANGLES);
  for (const auto& [x, y, r, g, b] : kCorners) {
    glColor3f(r, g, b);
    glVertex2f(x, y);
  }
  glEnd();
}

void BindCheckerTexture() {
  std::vector<std::array<uint8_t, 4>> texels;
  for (int t = 0; t < kTexture; ++t) {
    for (int s = 0; s < kTexture; ++s) {
      const bool dark = ((s / 4) + (t / 4)) % 2 != 0;
      texels.push_back({static_cast<uint8_t>(dark ? 60 : 250), static_cast<uint8_t>(s * 16), 120, 255});
    }
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexture, kTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// The image of glDrawPixels: a ramp across and down.
std::vector<uint8_t> Ramp() {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < kImage; ++y) {
    for (int x = 0; x < kImage; ++x) {
      for (const int c : {x * 5, y * 5, 200, 255}) pixels.push_back(static_cast<uint8_t>(c));
    }
  }
  return pixels;
}

struct Stage {
  const char* name;
  void (*enable)();
};

// Each stage changes every fragment of the rectangle from what the image holds.
constexpr Stage kStages[] = {
    {"Texture",
     [] {
       BindCheckerTexture();
       glEnable(GL_TEXTURE_2D);
       glTexCoord2f(0.3f, 0.6f);
     }},
    {"Fog",
     [] {
       glEnable(GL_FOG);
       glFogi(GL_FOG_MODE, GL_LINEAR);
       glFogf(GL_FOG_START, -1);
       glFogf(GL_FOG_END, 1);
       const GLfloat grey[] = {0.6f, 0.6f, 0.6f, 1};
       glFogfv(GL_FOG_COLOR, grey);
     }},
    {"AlphaTest",
     [] {
       glEnable(GL_ALPHA_TEST);
       glAlphaFunc(GL_LESS, 0.5f);
     }},
    {"LogicOp",
     [] {
       glEnable(GL_COLOR_LOGIC_OP);
       glLogicOp(GL_XOR);
     }},
    {"DepthTest",
     [] {
       glEnable(GL_DEPTH_TEST);
       glDepthFunc(GL_GREATER);
     }},
    {"StencilTest",
     [] {
       glEnable(GL_STENCIL_TEST);
       glStencilFunc(GL_EQUAL, 1, 0xFF);
     }},
};

// Each cell is one stage on one generation's card.
class PixelFragments : public TwoRoads, public ::testing::WithParamInterface<std::tuple<sim::Generation, Stage>> {
 protected:
  PixelFragments() : TwoRoads(kPictureArea, std::get<0>(GetParam())) {}

  const Stage& TheStage() const { return std::get<1>(GetParam()); }
};

std::string CellName(const ::testing::TestParamInfo<PixelFragments::ParamType>& info) {
  return GenerationName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

TEST_P(PixelFragments, CopiedPixelsPassThroughTheStage) {
  ExpectTheRoadsAgree([&](int width, int height) {
    Frame(width, height);
    TheStage().enable();
    glRasterPos2i(100, 20);
    glCopyPixels(4, 4, 66, 66, GL_COLOR);
  });
}

TEST_P(PixelFragments, DrawnPixelsPassThroughTheStage) {
  const std::vector<uint8_t> ramp = Ramp();
  ExpectTheRoadsAgree([&](int width, int height) {
    Frame(width, height);
    TheStage().enable();
    glRasterPos2i(100, 20);
    glDrawPixels(kImage, kImage, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
  });
}

// Bitmaps too: the card draws their set bits as points only while nothing but the colour reaches the fragments.
TEST_P(PixelFragments, BitmapsPassThroughTheStage) {
  std::vector<GLubyte> bits;
  for (int row = 0; row < kImage; ++row) {
    for (int byte = 0; byte < kImage / 8; ++byte) bits.push_back(static_cast<GLubyte>(row % 3 == 0 ? 0xFF : 0xA5));
  }
  ExpectTheRoadsAgree([&](int width, int height) {
    Frame(width, height);
    TheStage().enable();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glColor4f(0.9f, 0.8f, 0.1f, 0.3f);
    glRasterPos2i(100, 20);
    glBitmap(kImage, kImage, 0, 0, 0, 0, bits.data());
  });
}

INSTANTIATE_TEST_SUITE_P(Boards, PixelFragments,
                         ::testing::Combine(::testing::ValuesIn(kDrawingGenerations), ::testing::ValuesIn(kStages)),
                         CellName);

}  // namespace
}  // namespace zrv::test
