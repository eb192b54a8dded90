// Clears of the colour, depth and stencil buffers, whole and under the scissor and the write masks, look on the card
// as the software pipeline draws them: quads tested against the depth and stencil values show what each clear left.
#include <GL/wglext.h>

#include <array>
#include <iterator>

#include "tests/pictures/catalog.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

void Rect(float x0, float y0, float x1, float y1, float z) {
  glBegin(GL_QUADS);
  glVertex3f(x0, y0, z);
  glVertex3f(x1, y0, z);
  glVertex3f(x1, y1, z);
  glVertex3f(x0, y1, z);
  glEnd();
}

void ScissoredClear(GLint x, GLint y, GLsizei width, GLsizei height, GLbitfield mask) {
  glScissor(x, y, width, height);
  glClear(mask);
}

void BufferFills(int width, int height) {
  SpanTheViewport(width, height);
  // The whole window, as a fill of the interior and its border strips.
  glClearColor(0.2f, 0.3f, 0.4f, 1);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  glEnable(GL_SCISSOR_TEST);
  glClearColor(0.9f, 0.1f, 0.1f, 1);
  ScissoredClear(5, 7, 30, 20, GL_COLOR_BUFFER_BIT);
  // Red kept, and then nothing written at all.
  glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.1f, 0.8f, 0.6f, 1);
  ScissoredClear(20, 15, 40, 30, GL_COLOR_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glClearColor(1, 1, 1, 1);
  ScissoredClear(70, 5, 20, 20, GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Depth near the eye over one box; a masked depth clear changes nothing.
  glClearDepth(0.2);
  ScissoredClear(100, 10, 40, 50, GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_FALSE);
  glClearDepth(0);
  ScissoredClear(150, 10, 30, 50, GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_TRUE);

  // Stencil 5 over one box; 0xF through a write mask of 3 over another, which leaves 3.
  glClearStencil(5);
  ScissoredClear(10, 70, 50, 30, GL_STENCIL_BUFFER_BIT);
  glStencilMask(0x3);
  glClearStencil(0xF);
  ScissoredClear(70, 70, 50, 30, GL_STENCIL_BUFFER_BIT);
  glStencilMask(0xFF);
  // Colour and depth at once under the scissor.
  glClearColor(0.5f, 0.5f, 0.1f, 1);
  glClearDepth(0.1);
  ScissoredClear(130, 100, 50, 40, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  // A quad at depth 0.5 over the depth boxes: drawn only where the depth stayed 1.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glColor3f(1, 0.8f, 0);
  Rect(95, 5, 195, 145, 0);
  glDisable(GL_DEPTH_TEST);
  // Quads across the stencil boxes, each where the stencil holds its value.
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 5, 0xFF);
  glColor3f(0, 0, 1);
  Rect(0, 60, 130, 110, 0);
  glStencilFunc(GL_EQUAL, 3, 0xFF);
  glColor3f(1, 0, 1);
  Rect(0, 60, 130, 110, 0);
  glDisable(GL_STENCIL_TEST);
}

[[maybe_unused]] const bool kCatalogued = Catalogue({{"BufferFills", BufferFills}});

class BufferFillPictures : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  BufferFillPictures() : TwoRoads(kPictureArea, GetParam()) {}
};

TEST_P(BufferFillPictures, ClearsUnderScissorAndMasksLookAsTheSoftwareDrawsThem) { ExpectTheRoadsAgree(BufferFills); }

// Each clear fills the buffers drawn at its time, whichever of them the context drew into before. Read back from
// each buffer, since on both roads a clear may be the card's fill.
TEST_P(BufferFillPictures, EachClearFillsTheBuffersThatAreDrawnAtItsTime) {
  using Rgb = std::array<GLubyte, 3>;
  struct Step {
    GLenum buffers;
    Rgb colour;
  };
  constexpr Step kSteps[] = {
      {GL_FRONT, {255, 0, 0}}, {GL_BACK, {0, 255, 0}}, {GL_LEFT, {255, 255, 0}}, {GL_FRONT_AND_BACK, {255, 0, 255}}};
  constexpr Rgb kFirst = {0, 0, 255};
  const auto read = [](GLenum buffer, int x, int y) {
    glReadBuffer(buffer);
    std::array<GLubyte, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return Rgb{pixel[0], pixel[1], pixel[2]};
  };
  for (const bool hardware : {false, true}) {
    SCOPED_TRACE(hardware ? "card" : "software");
    Set(gl::setting::kForceSoftware, hardware ? 0 : 1);
    Start(area_, format_);
    glDrawBuffer(GL_FRONT_AND_BACK);
    glClearColor(kFirst[0] / 255.0f, kFirst[1] / 255.0f, kFirst[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (size_t i = 0; i < std::size(kSteps); ++i) {
      const Rgb& c = kSteps[i].colour;
      glDrawBuffer(kSteps[i].buffers);
      glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1);
      ScissoredClear(10 + 30 * static_cast<GLint>(i), 10, 20, 20, GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    for (size_t i = 0; i < std::size(kSteps); ++i) {
      SCOPED_TRACE(kSteps[i].buffers);
      const int x = 20 + 30 * static_cast<int>(i);
      const bool front = kSteps[i].buffers != GL_BACK;
      const bool back = kSteps[i].buffers != GL_FRONT;
      EXPECT_EQ(read(GL_FRONT, x, 20), front ? kSteps[i].colour : kFirst);
      EXPECT_EQ(read(GL_BACK, x, 20), back ? kSteps[i].colour : kFirst);
    }
    EXPECT_EQ(read(GL_FRONT, 150, 100), kFirst);
    EXPECT_EQ(read(GL_BACK, 150, 100), kFirst);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    ShutDown();
  }
}

// A pbuffer's auxiliary buffer is a buffer of its own: a clear of it leaves the front alone, and one of the front
// leaves it alone.
TEST_P(BufferFillPictures, AClearOfAnAuxiliaryBufferFillsThatBufferAlone) {
  using Rgb = std::array<GLubyte, 3>;
  constexpr int kSide = 64;
  const auto clear = [](GLenum buffer, const Rgb& c) {
    glDrawBuffer(buffer);
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  const auto read = [](GLenum buffer, int x, int y) {
    glReadBuffer(buffer);
    std::array<GLubyte, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return Rgb{pixel[0], pixel[1], pixel[2]};
  };
  constexpr Rgb kBlue{0, 0, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kYellow{255, 255, 0};
  for (const bool hardware : {false, true}) {
    SCOPED_TRACE(hardware ? "card" : "software");
    Set(gl::setting::kForceSoftware, hardware ? 0 : 1);
    Start(area_, format_);
    const int wanted[] = {WGL_AUX_BUFFERS_ARB, 1, 0};
    const float onPbuffer[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, 0};
    int format = 0;
    UINT count = 0;
    ASSERT_TRUE(ext.wglChoosePixelFormatARB(dc(), wanted, onPbuffer, 1, &format, &count));
    ASSERT_EQ(count, 1u);
    const int none[] = {0};
    HPBUFFERARB pbuffer = ext.wglCreatePbufferARB(dc(), format, kSide, kSide, none);
    ASSERT_NE(pbuffer, nullptr);
    HDC pbufferDc = ext.wglGetPbufferDCARB(pbuffer);
    HGLRC pbufferContext = wglCreateContext(pbufferDc);
    EXPECT_TRUE(wglMakeCurrent(pbufferDc, pbufferContext));

    clear(GL_FRONT, kBlue);
    clear(GL_AUX0, kRed);
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 10, 20, 20);
    clear(GL_FRONT, kGreen);
    glScissor(40, 10, 20, 20);
    clear(GL_AUX0, kYellow);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(read(GL_FRONT, 20, 20), kGreen);
    EXPECT_EQ(read(GL_FRONT, 50, 20), kBlue);
    EXPECT_EQ(read(GL_FRONT, 5, 50), kBlue);
    EXPECT_EQ(read(GL_AUX0, 20, 20), kRed);
    EXPECT_EQ(read(GL_AUX0, 50, 20), kYellow);
    EXPECT_EQ(read(GL_AUX0, 5, 50), kRed);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    EXPECT_TRUE(wglMakeCurrent(dc(), context()));
    EXPECT_TRUE(wglDeleteContext(pbufferContext));
    EXPECT_EQ(ext.wglReleasePbufferDCARB(pbuffer, pbufferDc), 1);
    EXPECT_TRUE(ext.wglDestroyPbufferARB(pbuffer));
    ShutDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, BufferFillPictures, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
