// Textures deleted and bound again between draws, and copied into from the frame buffer, on every generation and on
// both roads to the picture.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gmock/gmock.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Each;
using Rgb = std::array<uint8_t, 3>;

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255};

struct Road {
  sim::Generation generation;
  bool software;
};

class Rebinding : public WglTest, public ::testing::WithParamInterface<Road> {
 protected:
  Rebinding() {
    config.adapter.generation = GetParam().generation;
    Set(gl::setting::kForceSoftware, GetParam().software ? 1 : 0);
  }

  void TearDown() override {
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    WglTest::TearDown();
  }

  static GLuint MakeTexture(Rgb color) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const std::vector<Rgb> texels(4 * 4, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return name;
  }

  // Covers the window with the texture, replacing the colour.
  static void DrawTexturedQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(-1, -1);
    glTexCoord2f(1, 0), glVertex2f(1, -1);
    glTexCoord2f(1, 1), glVertex2f(1, 1);
    glTexCoord2f(0, 1), glVertex2f(-1, 1);
    glEnd();
  }

  // The simulated card does not rasterise 3D draws: only what the software rasteriser drew can be read back, and the
  // second and third generations' engines draw these quads themselves.
  static bool Pictured() {
    return GetParam().software || GetParam().generation == sim::Generation::kG1 ||
           GetParam().generation == sim::Generation::kG4;
  }

  static std::vector<Rgb> ReadCentre() {
    std::vector<Rgb> pixels(8 * 8);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(28, 28, 8, 8, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
};

TEST_P(Rebinding, ATextureBoundAfterTheDrawnOneIsDeletedIsTheOneDrawn) {
  Start();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  GLuint first = MakeTexture(kRed);
  DrawTexturedQuad();
  if (Pictured()) {
    EXPECT_THAT(ReadCentre(), Each(kRed));
  }

  glDeleteTextures(1, &first);
  GLuint second = MakeTexture(kBlue);
  DrawTexturedQuad();
  if (Pictured()) {
    EXPECT_THAT(ReadCentre(), Each(kBlue));
  }
  glDeleteTextures(1, &second);
}

TEST_P(Rebinding, DrawingWhileTheDefaultTextureIsBoundAgainLeavesTheColourAsItIs) {
  Start();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  GLuint first = MakeTexture(kRed);
  DrawTexturedQuad();
  glDeleteTextures(1, &first);

  // The default texture has no image, so the unit is not textured at all.
  glColor3ub(0, 0, 255);
  DrawTexturedQuad();
  if (Pictured()) {
    EXPECT_THAT(ReadCentre(), Each(kBlue));
  }
}

// The scale is part of the copy, once, whichever of the processor and the card makes it.
TEST_P(Rebinding, ACopyIntoATextureScalesItsColourOnce) {
  Start();
  glClearColor(47 / 255.0f, 30 / 255.0f, 20 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPixelTransferf(GL_RED_SCALE, 2.0f);
  GLuint name = MakeTexture(kBlue);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, 4, 4, 0);
  glPixelTransferf(GL_RED_SCALE, 1.0f);
  std::vector<Rgb> texels(4 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_THAT(texels, Each(Rgb{94, 30, 20}));

  glPixelTransferf(GL_RED_SCALE, 2.0f);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 2, 2);
  glPixelTransferf(GL_RED_SCALE, 1.0f);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_THAT(texels, Each(Rgb{94, 30, 20}));
  glDeleteTextures(1, &name);
}

std::string NameOf(const ::testing::TestParamInfo<Road>& info) {
  return "Generation" + std::to_string(static_cast<int>(info.param.generation)) +
         (info.param.software ? "Software" : "Card");
}

INSTANTIATE_TEST_SUITE_P(Roads, Rebinding,
                         ::testing::Values(Road{sim::Generation::kG1, false}, Road{sim::Generation::kG1, true},
                                           Road{sim::Generation::kG2, false}, Road{sim::Generation::kG2, true},
                                           Road{sim::Generation::kG3, false}, Road{sim::Generation::kG3, true},
                                           Road{sim::Generation::kG4, false}, Road{sim::Generation::kG4, true}),
                         NameOf);

}  // namespace
}  // namespace zrv::test
