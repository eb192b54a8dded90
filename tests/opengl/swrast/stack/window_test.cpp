// The software pipeline on a card: real drivers, a real window, and nothing but GL to look at the result.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "opengl/base/vector.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// Vertex coordinates are window coordinates, and z is the window depth.
class SoftwareWindow : public WglTest {
 protected:
  static constexpr int kSize = 32;

  SoftwareWindow() {
    // The mode and the software setting go into the constructor because SetUp starts the machine.
    // A derived fixture's constructor runs between the two, so it can still add device values of
    // its own.
    config.mode = {640, 480, 32, 60};
    Set(gl::setting::kForceSoftware, 1);
  }

  void SetUp() override {
    Start({40, 30, kSize, kSize});
    glMatrixMode(GL_PROJECTION);
    // With near at 0 and far at -1, clip z is 2z - 1, and the default depth range turns that back
    // into z: a vertex at 0.6 lands at depth 0.6.
    glOrtho(0, kSize, 0, kSize, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  static void Draw(GLenum mode, const std::vector<gl::Vec3>& vertices) {
    glBegin(mode);
    for (const gl::Vec3& vertex : vertices) glVertex3fv(vertex.data());
    glEnd();
  }

  // Bottom row first.
  static std::vector<GLubyte> Read(GLenum component, int x, int y, int width = 1, int height = 1) {
    std::vector<GLubyte> values(width * height * (component == GL_RGB ? 3 : 1));
    // The default alignment of 4 would pad a row of 7 bytes to 8 and write past the end of the
    // vector, which is sized without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, component, GL_UNSIGNED_BYTE, values.data());
    return values;
  }

  // How many primitives of one kind reach the feedback buffer.
  static int FedBack(GLenum token, const std::function<void()>& draw) {
    // GL keeps the pointer after glFeedbackBuffer returns, hence the static storage. The longest
    // batch here is 98 triangles of 9 floats (token, vertex count, three x/y pairs), 882 in all.
    static std::array<GLfloat, 1024> buffer;
    glFeedbackBuffer(buffer.size(), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint size = glRenderMode(GL_RENDER);
    EXPECT_GE(size, 0);
    // An overflow makes glRenderMode return -1, so the size is clamped to keep the range valid.
    // Counting by value works because the tokens lie far above any window coordinate, which ends
    // at 32.
    return std::count(buffer.begin(), buffer.begin() + std::max(size, 0), token);
  }
};

TEST_F(SoftwareWindow, TrianglesLinesAndPointsLandOnTheirPixels) {
  glEnable(GL_BLEND);
  // Adding red 1 for each hit turns the colour into a counter. The first triangle takes 4 + 3 + 2
  // + 1 pixels, among them those with centres on the shared diagonal, such as (3.5, 0.5). The
  // second has to fill the other six without raising any of the ten to 2.
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3ub(1, 0, 0);
  Draw(GL_TRIANGLES, {{0, 0}, {4, 0}, {0, 4}});
  EXPECT_THAT(Read(GL_RED, 0, 0, 4, 4), ElementsAre(1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0));
  Draw(GL_TRIANGLES, {{4, 0}, {4, 4}, {0, 4}});
  EXPECT_THAT(Read(GL_RED, 0, 0, 4, 4), Each(1));

  // A line leaves out its last pixel, so this one covers x 5 to 9 and not 10. Otherwise joined
  // segments would draw their common pixel twice.
  Draw(GL_LINES, {{5.5f, 3.5f}, {10.5f, 3.5f}});
  EXPECT_THAT(Read(GL_RED, 4, 3, 7, 1), ElementsAre(0, 1, 1, 1, 1, 1, 0));
  // Size 3 around the centre of pixel (10, 20) covers 9 to 11 by 19 to 21. The two reads run along
  // the left column and the top row of that square, each with a blank pixel at both ends.
  glPointSize(3);
  Draw(GL_POINTS, {{10.5f, 20.5f}});
  EXPECT_THAT(Read(GL_RED, 9, 18, 1, 5), ElementsAre(0, 1, 1, 1, 0));
  EXPECT_THAT(Read(GL_RED, 8, 21, 5, 1), ElementsAre(0, 1, 1, 1, 0));
}

// The engine clears and the processor draws, so each has to wait for the other.
TEST_F(SoftwareWindow, ClearsKeepToScissorAndMaskAndStayInOrderWithDrawing) {
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(10, 20, 30);
  glRecti(0, 0, 4, 2);

  glEnable(GL_SCISSOR_TEST);
  // The scissor holds pixels (3, 1) and (4, 1), one from the rectangle and one from the white
  // background. The mask lets green through alone, so it becomes 0.2 * 255 = 51 in both, while red
  // and blue stay 10 and 30 in one and 255 in the other.
  glScissor(3, 1, 2, 1);
  glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
  glClearColor(0, 0.2f, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_THAT(Read(GL_GREEN, 2, 0, 4, 3), ElementsAre(20, 20, 255, 255, 20, 51, 51, 255, 255, 255, 255, 255));
  EXPECT_THAT(Read(GL_RGB, 3, 1, 2, 1), ElementsAre(10, 51, 30, 255, 51, 255));
}

TEST_F(SoftwareWindow, StencilValuesWrapThroughTheirMaskAndSurviveDepthWrites) {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_STENCIL_TEST);
  glStencilOp(GL_KEEP, GL_KEEP, GL_DECR_WRAP_EXT);
  glTranslatef(0, 0, 0.6f);
  // Pixel 0 goes from 0 to 255. The next rectangle has the same depth, so GL_LESS fails there and
  // the value is kept. In pixel 1 it passes, and 0 - 1 under the mask 0x0F gives 15.
  glRecti(0, 0, 1, 1);
  glStencilMask(0x0F);
  glRecti(0, 0, 2, 1);
  glDisable(GL_STENCIL_TEST);
  // Now at depth 0.4, with the stencil test off: pixel 1 gets a new depth but must keep its 15,
  // and pixel 2 gets a depth while its stencil stays 0.
  glTranslatef(0, 0, -0.2f);
  glRecti(1, 0, 3, 1);
  EXPECT_THAT(Read(GL_STENCIL_INDEX, 0, 0, 4, 1), ElementsAre(255, 15, 0, 0));

  std::array<GLfloat, 4> depths{};
  glReadPixels(0, 0, 4, 1, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  EXPECT_THAT(depths, testing::Pointwise(testing::FloatNear(1e-5f), {0.6f, 0.4f, 0.4f, 1.0f}));
}

TEST_F(SoftwareWindow, LightingFogAndBlendingTogetherFollowTheirEquations) {
  constexpr gl::Color kDiffuse{0.9f, 0.5f, 0.1f, 0.75f}, kFog{0.1f, 0.2f, 0.9f, 1}, kBackground{0.2f, 1, 0.4f, 1};
  glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
  glClear(GL_COLOR_BUFFER_BIT);
  for (const GLenum capability : {GL_LIGHTING, GL_LIGHT0, GL_FOG, GL_BLEND}) glEnable(capability);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, kDiffuse.data());
  glFogfv(GL_FOG_COLOR, kFog.data());
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Light 0 shines along +z by default, so this unit normal gives a diffuse factor of 0.8. The
  // default ambient terms add 0.2 * 0.2 = 0.04.
  glNormal3f(0.6f, 0, 0.8f);
  glTranslatef(0, 0, 0.5f);
  glRecti(0, 0, kSize, kSize);

  const std::vector<GLubyte> pixel = Read(GL_RGB, 16, 16);
  for (size_t c = 0; c < pixel.size(); ++c) {
    // Default fog is exponential with density 1, and the eye distance is 0.5. For red, the lit
    // 0.76 is fogged to 0.1 + 0.66 * 0.607 = 0.50, then blended over 0.2 with alpha 0.75 to 0.425,
    // or about 108. Fog leaves alpha alone.
    const float fogged = std::lerp(kFog[c], 0.04f + 0.8f * kDiffuse[c], std::exp(-0.5f));
    EXPECT_NEAR(pixel[c], std::lerp(kBackground[c], fogged, kDiffuse[3]) * 255, 2) << c;
  }
}

TEST_F(SoftwareWindow, FeedbackSeesEveryPrimitiveOfLongAndClippedBatches) {
  const auto zigzag = [](int count) {
    std::vector<gl::Vec3> vertices;
    // Even 100 vertices end at x = 25.75, inside the window, so clipping cannot change the counts.
    for (int i = 0; i < count; ++i) vertices.push_back({1 + i / 4.0f, i % 2 ? 5.0f : 9.0f, 0.5f});
    return vertices;
  };
  EXPECT_EQ(FedBack(GL_POLYGON_TOKEN, [&] { Draw(GL_TRIANGLE_STRIP, zigzag(100)); }), 98);
  // A loop of 60 vertices has 60 segments. The first comes back as a reset token and the rest as
  // plain lines, so a loop that restarted its stipple at a batch boundary would upset both counts.
  EXPECT_EQ(FedBack(GL_LINE_TOKEN, [&] { Draw(GL_LINE_LOOP, zigzag(60)); }), 59);
  EXPECT_EQ(FedBack(GL_LINE_RESET_TOKEN, [&] { Draw(GL_LINE_LOOP, zigzag(60)); }), 1);
  // The right side of the window cuts off the corner at x = 50. That leaves four corners, which
  // come back as two polygons.
  EXPECT_EQ(FedBack(GL_POLYGON_TOKEN, [] { Draw(GL_TRIANGLES, {{5, 5}, {50, 9}, {5, 20}}); }), 2);
  EXPECT_THAT(Read(GL_RED, 0, 0, kSize, kSize), Each(0));
}

TEST_F(SoftwareWindow, ASelectedLineRecordsItsDepthsUnderItsName) {
  std::array<GLuint, 4> buffer{};
  // A hit record takes four values: the number of names, the least and greatest depth, and the
  // name. Two slots overflow and give -1; four hold one hit. The name is pushed anew in each pass
  // because entering GL_SELECT empties the name stack.
  for (const auto& [size, hits] : {std::pair{2, -1}, {4, 1}}) {
    glSelectBuffer(size, buffer.data());
    glRenderMode(GL_SELECT);
    glPushName(7);
    Draw(GL_LINES, {{5, 5, 0}, {9, 9, 1}});
    EXPECT_EQ(glRenderMode(GL_RENDER), hits);
  }
  EXPECT_THAT(buffer, ElementsAre(1, 0, 0xFFFFF700, 7));
}

// The front buffer is the screen, so a fragment that strayed would show on the desktop.
TEST_F(SoftwareWindow, WildCoordinatesInAnyStateStayInsideTheWindow) {
  using Limits = std::numeric_limits<float>;
  constexpr std::array kValues{0.0f,
                               1.0f,
                               0.5f,
                               16.0f,
                               31.9f,
                               32.0f,
                               -3.0f,
                               40.0f,
                               1.0f,
                               0.25f,
                               1e-30f,
                               -1e9f,
                               1e20f,
                               Limits::max(),
                               -Limits::infinity(),
                               Limits::quiet_NaN()};
  constexpr std::array<GLenum, 11> kCapabilities{
      GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_LINE_STIPPLE,        GL_DEPTH_TEST, GL_STENCIL_TEST,
      GL_FOG,          GL_TEXTURE_2D,  GL_CLIP_PLANE0,    GL_POLYGON_OFFSET_FILL, GL_LIGHTING};
  std::mt19937 random(19);
  const auto wild = [&] { return kValues[random() % kValues.size()]; };

  const std::array<GLubyte, 16> texels{255, 255, 255, 255};
  // Both levels are needed, since the default minifying filter uses mipmaps and would find the
  // texture incomplete with level 0 alone.
  for (const int level : {0, 1}) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, 2 >> level, 2 >> level, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  const GLdouble plane[]{1, 1, 0, -4};
  glClipPlane(GL_CLIP_PLANE0, plane);
  glDrawBuffer(GL_FRONT_AND_BACK);
  // The viewport reaches 8 pixels past the window on each side, so clipping to the view volume is
  // not enough to keep fragments inside. Wide points and lines reach further still.
  glViewport(-8, -8, kSize + 16, kSize + 16);
  glPointSize(9);
  glLineWidth(5);
  const sim::Image before = Screen();

  for (int round = 0; round < 400; ++round) {
    for (const GLenum capability : kCapabilities) (random() % 2 ? glEnable : glDisable)(capability);
    glPolygonMode(GL_FRONT, GL_POINT + random() % 3);
    glHint(GL_FOG_HINT, random() % 2 ? GL_NICEST : GL_FASTEST);
    glPolygonOffset(wild(), 1);
    glBegin(random() % (GL_POLYGON + 1));
    for (int i = 0; i < 8; ++i) {
      glTexCoord4fv(std::array{wild(), wild(), wild(), wild()}.data());
      glNormal3fv(std::array{wild(), wild(), wild()}.data());
      // Depth is wild for vertices 0 and 4, and w for 0, 3 and 6. The others keep plausible
      // values, so some primitives get as far as the rasterizer. Braces fix the order of the
      // wild() calls, and with the fixed seed each run draws the same.
      glVertex4fv(std::array{wild(), wild(), i % 4 ? 0.5f : wild(), i % 3 ? 1 : wild()}.data());
    }
    glEnd();
  }
  glFinish();

  const sim::Image after = Screen();
  int inside = 0, outside = 0;
  for (size_t i = 0; i < after.pixels.size(); ++i) {
    // Takes the window's position from SetUp, (40, 30), off the screen position. The two must
    // change together.
    const int x = i % after.width - 40, y = i / after.width - 30;
    (x >= 0 && x < kSize && y >= 0 && y < kSize ? inside : outside) += after.pixels[i] != before.pixels[i];
  }
  // Without this, a run that drew nothing at all would pass.
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

class SoftwareOverlay : public SoftwareWindow {
 protected:
  SoftwareOverlay() { SetDeviceValue("VisualEnhancements_Capabilities", 1); }
};

TEST_F(SoftwareOverlay, IndicesAreClearedDrawnAndReadBack) {
  const TestWindow overlaid({200, 30, kSize, kSize});
  PIXELFORMATDESCRIPTOR described{};
  // Formats count from 1, hence the increment before use. The loop looks for one whose bReserved
  // reports layer planes, and the assertion ends it once the formats run out.
  int format = 0;
  while (!described.bReserved) ASSERT_TRUE(DescribePixelFormat(overlaid.dc(), ++format, sizeof described, &described));
  ASSERT_TRUE(SetPixelFormat(overlaid.dc(), format, &described));
  const HGLRC overlay = wglCreateLayerContext(overlaid.dc(), 1);
  ASSERT_TRUE(wglMakeCurrent(overlaid.dc(), overlay));

  glClearIndex(9);
  glClear(GL_COLOR_BUFFER_BIT);
  glIndexi(200);
  // The new context has identity matrices, not the projection from SetUp, so x from 0 to 1 is the
  // right half of the window, starting at pixel 16.
  glRecti(0, -1, 1, 1);
  EXPECT_THAT(Read(GL_COLOR_INDEX, 14, 5, 4, 1), ElementsAre(9, 9, 200, 200));
  EXPECT_TRUE(wglDeleteContext(overlay));
}

}  // namespace
}  // namespace zrv::test
