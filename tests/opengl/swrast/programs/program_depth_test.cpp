// A fragment program's depth result, and programs on the edges of smoothed polygons.
#include "tests/opengl/swrast/programs/program_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// Loads text programs that compute their own depth or colour and reads back colour, depth and
// stencil to see which values the later tests and blending used. Fixed-function depths and colours
// are chosen to differ from the program's, so that a mix-up shows. Each test sets its state first,
// then calls Use, which leaves the program enabled, and then draws.
class ProgramDepth : public ProgramRaster {
 protected:
  void Use(const std::string& statements) {
    const std::string text = "!!ARBfp1.0\n" + statements + "\nEND";
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                       text.data());
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR})
        << reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB)) << "\n"
        << text;
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
  }
};

constexpr uint32_t kDepthMaximum = 0xFFFFFF;

TEST_F(ProgramDepth, TheDepthResultTakesThePlaceOfTheInterpolatedDepth) {
  glEnable(GL_DEPTH_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Deeper to the right: x / 32.
  Use("MOV result.color, {1, 0, 0, 1}; MUL result.depth.z, fragment.position.x, 0.03125;");
  Cover(0.5f);
  EXPECT_NEAR(Depth(4, 4), 4.5 / 32 * kDepthMaximum, 2);
  EXPECT_NEAR(Depth(28, 20), 28.5 / 32 * kDepthMaximum, 2);

  // A plain quad at 0.5 now lies in front of the right half only.
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  glColor4f(0, 1, 0, 1);
  // With the default GL_LESS, 0.5 loses to the 4.5 / 32 stored at pixel 4 and wins against 28.5 /
  // 32 at pixel 28.
  Cover(0.5f);
  EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
  EXPECT_EQ(Pixel(28, 4), 0xFF00FF00u);

  // Depths beyond the range are clamped, and a point takes the program's depth as well.
  glClear(GL_DEPTH_BUFFER_BIT);
  // 1.5 clamps to 1, which equals the cleared depth, so GL_LESS would reject the point. The colour
  // is checked too, since the depth alone looks the same as after the clear.
  glDepthFunc(GL_ALWAYS);
  Use("MOV result.color, {0, 0, 1, 1}; MOV result.depth.z, 1.5;");
  glPointSize(2);
  Draw(GL_POINTS, {{10, 10, 0.25f}});
  EXPECT_EQ(Depth(9, 9), kDepthMaximum);
  EXPECT_EQ(Pixel(9, 9), 0xFF0000FFu);
  Use("MOV result.color, {0, 0, 1, 1}; MOV result.depth.z, -1;");
  Cover(0.75f);
  EXPECT_EQ(Depth(20, 20), 0u);
}

TEST_F(ProgramDepth, StencilAndAlphaTestsStillApplyToProgramDepths) {
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
  // In order: stencil failure keeps, depth failure increments, and passing both stores the
  // reference.
  glStencilOp(GL_KEEP, GL_INCR, GL_REPLACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Alpha 1 left of x = 16, 0 right of it; depth 0.25 on the top half, 0.75 below.
  Use("TEMP t; SLT t, fragment.position.xyxy, {16, 16, 16, 16};"
      "MOV result.color, {1, 1, 1, 1}; MOV result.color.w, t.x; MAD result.depth.z, t.y, 0.5, 0.25;");
  glClearDepth(0.5);
  glClear(GL_DEPTH_BUFFER_BIT);
  // The quad's own 0.5 equals the cleared depth and would fail GL_LESS everywhere; only the
  // program's 0.25 lets the top half pass.
  Cover(0.5f);
  EXPECT_EQ(Pixel(4, 20), 0xFFFFFFFFu) << "passes both";
  EXPECT_EQ(Stencil(4, 20), 0) << "reference 0 replaced";
  EXPECT_EQ(Pixel(4, 4), 0u) << "fails the depth test";
  EXPECT_EQ(Stencil(4, 4), 1) << "incremented on a failed depth test";
  EXPECT_EQ(Pixel(20, 20), 0u) << "fails the alpha test";
  EXPECT_EQ(Depth(20, 20), 0x7FFFFFu) << "an alpha failure leaves the depth alone";
}

TEST_F(ProgramDepth, TheEdgesOfSmoothedPolygonsRunTheProgram) {
  glEnable(GL_POLYGON_SMOOTH);
  glEnable(GL_BLEND);
  // Coverage scales alpha, and the product is added to black: half coverage gives about 128 green
  // and 64 blue, so blue stays half of green along an edge.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  Use("MOV result.color, {0, 1, 0.5, 1};");
  glColor4f(1, 0, 0, 1);
  Draw(GL_TRIANGLES, {{4, 4, 0.5f}, {28.5f, 4, 0.5f}, {4, 28.5f, 0.5f}});
  int edges = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const uint32_t pixel = Pixel(x, y);
      EXPECT_EQ(pixel >> 16 & 0xFF, 0u) << "no fixed-function red at " << x << ", " << y;
      const uint32_t green = pixel >> 8 & 0xFF;
      // Skips pixels outside the triangle and those fully covered.
      if (green == 0 || green == 0xFF) continue;
      ++edges;
      EXPECT_NEAR(pixel & 0xFF, green / 2.0, 1.0) << "the program's colour, weighted at " << x << ", " << y;
    }
  }
  EXPECT_GT(edges, 20);

  // A discarded edge fragment is not drawn.
  glClear(GL_COLOR_BUFFER_BIT);
  // The current colour is still red from above, so the operand is -1 and each fragment is
  // discarded.
  Use("KIL -fragment.color.primary.x; MOV result.color, {0, 1, 0.5, 1};");
  Draw(GL_TRIANGLES, {{4, 4, 0.5f}, {28.5f, 4, 0.5f}, {4, 28.5f, 0.5f}});
  EXPECT_THAT(BackPixels(), testing::Each(0u));
}

}  // namespace
}  // namespace zrv::test
