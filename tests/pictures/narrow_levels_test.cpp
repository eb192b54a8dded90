// Mipmap levels a few texels wide, whose rows are shorter than the engine's 16-byte units: the third generation's
// card samples them where the upload put them, whether the program gave the levels or the card filtered them from a
// new base level.
#include <GL/glext.h>

#include <cstdint>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kBase = 32;

void DrawQuads() {
  // Each quad of 64 pixels repeats the texture so often that its pixels step 4, 8 and 16 texels of the base: they
  // sample the levels of 8, 4 and 2 texels.
  constexpr float kSide = 64;
  float x = 4;
  for (const float repeats : {8.0f, 16.0f, 32.0f}) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, 4);
    glTexCoord2f(repeats, 0);
    glVertex2f(x + kSide, 4);
    glTexCoord2f(repeats, repeats);
    glVertex2f(x + kSide, 4 + kSide);
    glTexCoord2f(0, repeats);
    glVertex2f(x, 4 + kSide);
    glEnd();
    x += kSide;
  }
}

// One byte a texel, so that the levels of 8 texels and less have rows of 8 bytes when micro-tiled.
void DrawNarrowLevels(int width, int height, bool generated) {
  SpanTheViewport(width, height);
  glClearColor(0.2f, 0.1f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  if (generated) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  for (int level = 0, side = kBase; side >= 1; ++level, side /= 2) {
    if (generated && level > 0) break;
    std::vector<uint8_t> texels;
    for (int t = 0; t < side; ++t) {
      for (int s = 0; s < side; ++s) texels.push_back(static_cast<uint8_t>((s * 37 + t * 91 + level * 50) % 256));
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_LUMINANCE8, side, side, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels.data());
  }
  glEnable(GL_TEXTURE_2D);
  if (generated) {
    // Once the texture lives in video memory, a new base level has the card filter the levels below it.
    DrawQuads();
    std::vector<uint8_t> texels;
    for (int i = 0; i < kBase * kBase; ++i) texels.push_back(static_cast<uint8_t>((i * 53 + i / kBase * 17) % 256));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kBase, kBase, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels.data());
  }
  DrawQuads();
}

class NarrowLevels : public TwoRoads, public ::testing::WithParamInterface<bool> {
 protected:
  NarrowLevels() : TwoRoads(kPictureArea, sim::Generation::kG3) {}
};

TEST_P(NarrowLevels, TheCardSamplesThemAsTheSoftwareDoes) {
  ExpectTheRoadsAgree([](int width, int height) { DrawNarrowLevels(width, height, GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(Levels, NarrowLevels, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Generated" : "Given"; });

}  // namespace
}  // namespace zrv::test
