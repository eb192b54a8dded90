// Copies that the card makes between two draws of one frame, with no swap between them: a rectangle of the frame
// copied by glCopyPixels, into a texture by glCopyTexSubImage2D, a texture read back for glGetTexImage, and the
// frame read by glReadPixels. The draws after each take the context's own shader, streams and texture again, so the
// card's picture is the software rasteriser's.
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <vector>

#include "opengl/state/settings.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kTexture = 16;

void TexturedFrame(int width, int height) {
  SpanTheViewport(width, height);
  glClearColor(0.2f, 0.1f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  std::vector<std::array<uint8_t, 4>> texels;
  for (int t = 0; t < kTexture; ++t) {
    for (int s = 0; s < kTexture; ++s) {
      texels.push_back({static_cast<uint8_t>(s * 16), static_cast<uint8_t>(t * 16), 200, 255});
    }
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexture, kTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
}

// A textured, shaded quad at (x, y): it needs the texture unit, the pixel shader and the colour and coordinate
// streams.
void Quad(float x, float y, float side) {
  glBegin(GL_QUADS);
  glColor3f(1, 0.5f, 0.5f);
  glTexCoord2f(0, 0);
  glVertex2f(x, y);
  glColor3f(0.5f, 1, 0.5f);
  glTexCoord2f(1, 0);
  glVertex2f(x + side, y);
  glColor3f(0.5f, 0.5f, 1);
  glTexCoord2f(1, 1);
  glVertex2f(x + side, y + side);
  glColor3f(1, 1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(x, y + side);
  glEnd();
}

using Copy = void (*)();

// Each copy between the quads: the first quad is drawn before it, the second after it.
// The copied pixels themselves are left untextured.
void CopyPixels() {
  glDisable(GL_TEXTURE_2D);
  glRasterPos2i(100, 10);
  glCopyPixels(10, 10, 40, 40, GL_COLOR);
  glEnable(GL_TEXTURE_2D);
}
void CopyIntoTexture() { glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 20, 20, 8, 8); }
void ReadTextureBack() {
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 8, 8, 30, 30, 8, 8);
  std::vector<uint8_t> texels(kTexture * kTexture * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
}
void ReadFrame() {
  std::vector<uint8_t> pixels(64 * 64 * 4);
  glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

void CopyFrontToBack() {
  glReadBuffer(GL_FRONT);
  glRasterPos2i(0, 100);
  glDisable(GL_TEXTURE_2D);
  glCopyPixels(0, 0, 30, 30, GL_COLOR);
  glEnable(GL_TEXTURE_2D);
  glReadBuffer(GL_BACK);
}

struct Case {
  const char* name;
  Copy copy;
};
constexpr Case kCopies[] = {{"CopyPixels", CopyPixels},
                            {"CopyIntoTexture", CopyIntoTexture},
                            {"ReadTextureBack", ReadTextureBack},
                            {"ReadFrame", ReadFrame},
                            {"CopyFrontToBack", CopyFrontToBack}};

struct CopiesBetweenDraws : TwoRoads, testing::WithParamInterface<int> {
  CopiesBetweenDraws() : TwoRoads(kPictureArea, sim::Generation::kG3) {}
  void SetUp() override {
    if (GetParam() > 1) Set(gl::setting::kFullSceneAaScale, GetParam());
  }
};

TEST_P(CopiesBetweenDraws, TheDrawsAfterACopyLookAsTheSoftwareDrawsThem) {
  for (const Case& c : kCopies) {
    SCOPED_TRACE(c.name);
    ExpectTheRoadsAgree([&](int width, int height) {
      TexturedFrame(width, height);
      Quad(10, 10, 60);
      c.copy();
      Quad(60, 70, 70);
      Quad(150, 20, 40);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, CopiesBetweenDraws, testing::Values(1, 4),
                         [](const auto& info) { return "Samples" + std::to_string(info.param); });

}  // namespace
}  // namespace zrv::test
