// The pixel paths beside the pixel draws: bitmaps, copies of the colour buffer, draws into both buffers and the
// accumulation buffer, under the scissor and the write masks, look on the card as the software pipeline draws them.
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

void Rect(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

void WindowProjection(int width, int height) { SpanTheViewport(width, height); }

// Four squares of distinct colours with a band across them, for the copies to move.
void Source(float x, float y) {
  constexpr float kColours[][3] = {{0.9f, 0.2f, 0.1f}, {0.1f, 0.8f, 0.3f}, {0.2f, 0.3f, 0.9f}, {0.9f, 0.9f, 0.2f}};
  for (int i = 0; i < 4; ++i) {
    glColor3fv(kColours[i]);
    Rect(x + 10 * (i % 2), y + 10 * (i / 2), x + 10 * (i % 2) + 10, y + 10 * (i / 2) + 10);
  }
  glColor3f(1, 1, 1);
  Rect(x + 2, y + 8, x + 18, y + 11);
}

void BitmapsAndCopies(int width, int height) {
  WindowProjection(width, height);
  glClearColor(0.15f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  Source(4, 4);

  // Copies: plain, zoomed, mirrored, onto themselves shifted, through a colour mask and under the scissor.
  glRasterPos2i(30, 4);
  glCopyPixels(4, 4, 20, 20, GL_COLOR);
  glPixelZoom(2, 1.5f);
  glRasterPos2i(56, 4);
  glCopyPixels(4, 4, 20, 20, GL_COLOR);
  glPixelZoom(-1, 1);
  glRasterPos2i(120, 4);
  glCopyPixels(4, 4, 20, 20, GL_COLOR);
  glPixelZoom(1, 1);
  glRasterPos2i(7, 6);
  glCopyPixels(4, 4, 20, 20, GL_COLOR);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  glRasterPos2i(130, 4);
  glCopyPixels(4, 4, 20, 20, GL_COLOR);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(158, 8, 12, 9);
  glRasterPos2i(155, 4);
  glCopyPixels(4, 4, 20, 20, GL_COLOR);
  glDisable(GL_SCISSOR_TEST);

  // Bitmaps: a ring of 16 x 16, in several colours, stepped by its move, under the scissor and a colour mask.
  std::vector<GLubyte> ring(2 * 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int dx = 2 * x - 15, dy = 2 * y - 15;
      if (dx * dx + dy * dy <= 15 * 15 && dx * dx + dy * dy >= 9 * 9) ring[2 * y + x / 8] |= 0x80 >> x % 8;
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glColor3f(1, 0.6f, 0.2f);
  glRasterPos2i(4, 40);
  for (int i = 0; i < 4; ++i) {
    glBitmap(16, 16, 0, 0, 18, 3, ring.data());
    glColor3f(0.2f + 0.2f * i, 1 - 0.2f * i, 0.5f);
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(90, 44, 20, 8);
  glRasterPos2i(90, 40);
  glBitmap(16, 16, 0, 0, 0, 0, ring.data());
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
  glColor3f(1, 1, 1);
  glRasterPos2i(115, 40);
  glBitmap(16, 16, 0, 0, 0, 0, ring.data());
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Both buffers at once: a scissored clear and a quad, then the front is copied back into the back's picture.
  glDrawBuffer(GL_FRONT_AND_BACK);
  glEnable(GL_SCISSOR_TEST);
  glScissor(4, 70, 40, 30);
  glClearColor(0.3f, 0.6f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColor3f(0.8f, 0.2f, 0.6f);
  Rect(10, 76, 30, 90);
  glDrawBuffer(GL_BACK);
  glColor3f(0.2f, 0.2f, 0.9f);
  Rect(14, 80, 40, 84);  // In the back alone.
  glReadBuffer(GL_FRONT);
  glRasterPos2i(60, 70);
  glCopyPixels(4, 70, 40, 30, GL_COLOR);
  glReadBuffer(GL_BACK);
}

class PixelPathPictures : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  PixelPathPictures() : TwoRoads(kPictureArea, GetParam()) {}
};

TEST_P(PixelPathPictures, BitmapsAndCopiesLookAsTheSoftwareDrawsThem) { ExpectTheRoadsAgree(BitmapsAndCopies); }

// Copies of the back, and of the front, into each choice of draw buffer; then the front is copied into the back's
// picture, so that what each copy left in the front shows too.
void CopiesIntoEachBuffer(int width, int height) {
  WindowProjection(width, height);
  glDrawBuffer(GL_FRONT_AND_BACK);
  glClearColor(0.15f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawBuffer(GL_BACK);
  Source(4, 4);
  const GLenum kBuffers[] = {GL_FRONT_AND_BACK, GL_LEFT, GL_FRONT, GL_BACK};
  for (int i = 0; i < 4; ++i) {
    glDrawBuffer(kBuffers[i]);
    glRasterPos2i(30 + 24 * i, 4);
    glCopyPixels(4, 4, 20, 20, GL_COLOR);
  }
  // The front as the copy's read buffer, into both buffers and onto an overlapping rectangle of itself.
  glReadBuffer(GL_FRONT);
  glDrawBuffer(GL_FRONT_AND_BACK);
  glRasterPos2i(130, 10);
  glCopyPixels(30, 4, 20, 20, GL_COLOR);
  glDrawBuffer(GL_FRONT);
  glRasterPos2i(36, 8);
  glCopyPixels(30, 4, 20, 20, GL_COLOR);
  glDrawBuffer(GL_BACK);
  glRasterPos2i(0, 40);
  glCopyPixels(0, 0, width, 36, GL_COLOR);
  glReadBuffer(GL_BACK);
}

TEST_P(PixelPathPictures, CopiesIntoEachDrawBufferLookAsTheSoftwareDrawsThem) {
  ExpectTheRoadsAgree(CopiesIntoEachBuffer);
}

// A copy into two draw buffers named one by one lands in each of them; the front is then copied into the back's
// picture.
void CopiesIntoNamedDrawBuffers(int width, int height) {
  const auto drawBuffers = reinterpret_cast<PFNGLDRAWBUFFERSZRVPROC>(wglGetProcAddress("glDrawBuffersZRV"));
  ASSERT_NE(drawBuffers, nullptr);
  WindowProjection(width, height);
  glDrawBuffer(GL_FRONT_AND_BACK);
  glClearColor(0.15f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawBuffer(GL_BACK);
  Source(4, 4);
  const GLenum both[] = {GL_FRONT_LEFT, GL_BACK_LEFT};
  drawBuffers(2, both);
  glRasterPos2i(40, 4);
  glCopyPixels(4, 4, 20, 20, GL_COLOR);
  const GLenum secondOnly[] = {GL_NONE, GL_FRONT_LEFT};
  drawBuffers(2, secondOnly);
  glRasterPos2i(70, 4);
  glCopyPixels(4, 4, 20, 20, GL_COLOR);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_FRONT);
  glRasterPos2i(0, 40);
  glCopyPixels(0, 0, width, 36, GL_COLOR);
  glReadBuffer(GL_BACK);
}

class ThirdGenerationCopies : public TwoRoads {
 protected:
  ThirdGenerationCopies() : TwoRoads(kPictureArea, sim::Generation::kG3) {}
};

TEST_F(ThirdGenerationCopies, ACopyIntoTwoNamedDrawBuffersLandsInEach) {
  ExpectTheRoadsAgree(CopiesIntoNamedDrawBuffers);
}

// The front buffer is the window's part of the screen. A clear of all of it, one of a part and a quad, into it alone
// or with the back buffer, land in the window, where a read of the front finds them; on the software road the card
// clears too, so the pictures alone would not show a clear that missed.
TEST_P(PixelPathPictures, WhatIsDrawnIntoTheFrontLandsInTheWindow) {
  for (const GLenum buffers : {GL_FRONT, GL_FRONT_AND_BACK}) {
    SCOPED_TRACE(buffers);
    Start(area_, format_);
    WindowProjection(area_.width, area_.height);
    glDrawBuffer(buffers);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(20, 30, 40, 20);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColor3f(0, 1, 0);
    Rect(70, 30, 90, 50);
    glReadBuffer(GL_FRONT);
    const auto read = [](int x, int y) {
      std::array<GLubyte, 4> pixel{};
      glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
      return std::array<GLubyte, 3>{pixel[0], pixel[1], pixel[2]};
    };
    using Rgb = std::array<GLubyte, 3>;
    EXPECT_EQ(read(10, 10), (Rgb{0, 0, 255}));
    EXPECT_EQ(read(190, 140), (Rgb{0, 0, 255}));
    EXPECT_EQ(read(30, 40), (Rgb{255, 0, 0}));
    EXPECT_EQ(read(80, 40), (Rgb{0, 255, 0}));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    ShutDown();
  }
}

// Two scenes gathered with every operation of the accumulation buffer, returned whole, then under the scissor and a
// colour mask.
void Accumulation(int width, int height) {
  WindowProjection(width, height);
  glClearColor(0.1f, 0.1f, 0.1f, 1);
  glClearAccum(0.2f, 0, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
  glColor3f(0.9f, 0.3f, 0.1f);
  Rect(10, 10, 120, 100);
  glAccum(GL_ACCUM, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(0.1f, 0.5f, 0.9f);
  Rect(60, 40, 180, 140);
  glAccum(GL_ACCUM, 0.5f);
  glAccum(GL_MULT, 0.9f);
  glAccum(GL_ADD, 0.05f);
  glAccum(GL_RETURN, 1.0f);
  Source(150, 10);
  glAccum(GL_LOAD, 0.8f);
  glEnable(GL_SCISSOR_TEST);
  glScissor(20, 20, 60, 40);
  glAccum(GL_RETURN, 1.2f);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  glAccum(GL_ADD, -0.3f);
  glAccum(GL_RETURN, 0.5f);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

class AccumulationPictures : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  AccumulationPictures() : TwoRoads(kPictureArea, GetParam()) { format_.cAccumBits = 64; }
};

TEST_P(AccumulationPictures, TheAccumulationBufferLooksAsTheSoftwareDrawsIt) { ExpectTheRoadsAgree(Accumulation); }

const auto kNamed = [](const auto& info) { return GenerationName(info.param); };
INSTANTIATE_TEST_SUITE_P(Cards, PixelPathPictures, ::testing::ValuesIn(kDrawingGenerations), kNamed);
INSTANTIATE_TEST_SUITE_P(Cards, AccumulationPictures, ::testing::ValuesIn(kDrawingGenerations), kNamed);

}  // namespace
}  // namespace zrv::test
