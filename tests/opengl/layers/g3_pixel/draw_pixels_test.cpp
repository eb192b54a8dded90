// glDrawPixels on the third generation: the rectangle that draws the image, and the images left to software.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <vector>

#include "opengl/layers/g3/pixel/draw_pixels.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"
#include "tests/opengl/layers/g3_pixel/g3_bare_context.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

TEST(G3ImageAxis, AnImagePastAnEdgeIsCutNotSqueezed) {
  struct Row {
    ImageEdge first, last;
    float limit;
    ImageEdge clampedFirst, clampedLast;
  };
  for (const Row& row : {
           Row{{-10, 0}, {90, 1}, 640, {0, 0.1f}, {90, 1}},
           Row{{600, 0}, {700, 1}, 640, {600, 0}, {640, 0.4f}},
           Row{{50, 0}, {-50, 1}, 480, {50, 0}, {0, 0.5f}},  // Rows drawn upwards.
           Row{{10, 0}, {20, 1}, 640, {10, 0}, {20, 1}},
       }) {
    ImageEdge first = row.first, last = row.last;
    G3ClampImageAxis(first, last, row.limit);
    EXPECT_FLOAT_EQ(first.position, row.clampedFirst.position);
    EXPECT_FLOAT_EQ(first.coordinate, row.clampedFirst.coordinate);
    EXPECT_FLOAT_EQ(last.position, row.clampedLast.position);
    EXPECT_FLOAT_EQ(last.coordinate, row.clampedLast.coordinate);
  }
}

class G3ImageDraw : public G3BareTest {
 protected:
  ImageDraw Draw(GLenum format, GLenum type) {
    ImageDraw draw{.format = format,
                   .type = type,
                   .width = 3,
                   .height = 2,
                   .texturePitch = 8,
                   .blockAddress = 0x123440,
                   .destination = {.address = 0x400000, .width = 100, .height = 100, .pitchPixels = 128,
                                   .format = kSurfaceArgb8888, .tiling = kMicroTiled}};
    draw.left = {10, 0};
    draw.right = {13, 1};
    draw.top = {20, 0};
    draw.bottom = {18, 1};
    return draw;
  }
};

TEST_F(G3ImageDraw, TheImageIsTextureZeroOfOneRectangleFromTheRasterPosition) {
  const PacketLog log = Written([&](uint32_t* p) { return G3WriteImageDraw(ctx(), p, Draw(GL_RGBA, GL_UNSIGNED_BYTE)); });
  EXPECT_FALSE(log.Malformed());
  ASSERT_EQ(log.Draws().size(), 1u);
  const auto vertices = log.Draws()[0].Vertices<4>();
  EXPECT_EQ(vertices[1], (std::array<float, 4>{10, 20, 0, 0})) << "The first texel at the raster position";
  EXPECT_EQ(vertices[4], (std::array<float, 4>{13, 18, 1, 1}));
  EXPECT_EQ(log.Last(0x1150), 0x123440u);
  EXPECT_EQ(log.Last(0x1120), 0x80000000u | 1u << 11 | 2u);
  EXPECT_EQ(log.Last(0x1140), 7u) << "The block's row pitch";
  EXPECT_EQ(log.Count(0x138A), 0u) << "Colour goes where the context draws";
  EXPECT_EQ(log.Count(0x13C8), 0u);
  EXPECT_EQ(log.Count(0x12F0), 0u) << "No fog";
}

TEST_F(G3ImageDraw, DepthAndStencilNameTheirDestination) {
  ImageDraw depth = Draw(GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
  depth.depth = true;
  const PacketLog d = Written([&](uint32_t* p) { return G3WriteImageDraw(ctx(), p, depth); });
  EXPECT_EQ(d.Last(0x13C8), 0x400000u);
  EXPECT_EQ(d.Last(0x13C9), 128u | 1u << 17);
  EXPECT_EQ(d.Last(0x12F6), 1u);
  EXPECT_EQ(d.Last(0x11AD), 1u);

  ImageDraw stencil = Draw(GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
  stencil.stencil = true;
  stencil.fogged = true;
  stencil.fogFactor = 0.25f;
  const PacketLog s = Written([&](uint32_t* p) { return G3WriteImageDraw(ctx(), p, stencil); });
  EXPECT_THAT(s.Run(0x138A, 4), ElementsAre(0x400000u, 0u, 0u, 0u));
  EXPECT_EQ(s.Last(0x138E), 128u | 1u << 17 | 6u << 21);
  EXPECT_EQ(s.Last(0x13C0), 4u);
  EXPECT_EQ(s.Last(0x12F0), 7u);
  EXPECT_EQ(s.Last(0x12F1), static_cast<uint32_t>(0.75f * 1023));
}

// Through the kernel drivers of a third-generation board.
class G3DrawPixelsDeclines : public DriverTest {
 protected:
  G3DrawPixelsDeclines() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
  }
  bool DrawPixels(int width, int height, GLenum format, GLenum type) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 16);
    return G3DrawPixels(*ctx, width, height, format, type, pixels.data(), false);
  }
  GlContext* ctx = nullptr;
};

TEST_F(G3DrawPixelsDeclines, TypesFormatsAndStateThatTheShaderCannotTakeGoToSoftware) {
  for (const GLenum type : {GL_BITMAP, GL_INT, GL_UNSIGNED_INT, GL_UNSIGNED_SHORT_5_5_5_1, GL_UNSIGNED_INT_10_10_10_2,
                            GL_UNSIGNED_BYTE_2_3_3_REV}) {
    EXPECT_FALSE(DrawPixels(4, 4, GL_RGBA, type)) << std::hex << type;
  }
  EXPECT_FALSE(DrawPixels(4, 4, GL_STENCIL_INDEX, GL_FLOAT));
  EXPECT_FALSE(DrawPixels(2049, 1, GL_RGBA, GL_UNSIGNED_BYTE)) << "Wider than a texture";
  glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
  EXPECT_FALSE(DrawPixels(4, 4, GL_RGBA, GL_UNSIGNED_BYTE)) << "No shader applies the maps to colours";
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  std::vector<GLfloat> map(512, 0.5f);
  glPixelMapfv(GL_PIXEL_MAP_I_TO_G, 512, map.data());
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_FALSE(DrawPixels(4, 4, GL_COLOR_INDEX, GL_UNSIGNED_BYTE)) << "A map longer than its row";
}

TEST_F(G3DrawPixelsDeclines, AnImageTheShaderTakesIsDrawn) {
  // The card does not yet run this generation's rectangles: the submissions are answered before they reach it.
  Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_OK, KIF_STATUS_OK, KIF_STATUS_OK});
  const size_t before = Submissions().size();
  EXPECT_TRUE(DrawPixels(4, 4, GL_RGBA, GL_UNSIGNED_BYTE));
  EXPECT_GT(Submissions().size(), before);
  StopAnswering();
}

}  // namespace
}  // namespace zrv::test
