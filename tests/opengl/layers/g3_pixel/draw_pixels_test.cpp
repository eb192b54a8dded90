// glDrawPixels on the third generation: the rectangle that draws the image, and the images left to software.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <utility>
#include <vector>

#include "opengl/base/limits.h"
#include "opengl/layers/g3/pixel/draw_pixels.h"
#include "opengl/layers/g3/pixel/draw_pixels_stream.h"
#include "opengl/state/drawable_format.h"
#include "opengl/texture/span/image_descriptor.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"
#include "tests/opengl/layers/g3_pixel/g3_bare_context.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

// Checks how images and pixel copies become rectangles on a third-generation board, at two levels.
// G3ImageDraw fills an ImageDraw by hand, lets G3WriteImageDraw put the packets in a plain buffer
// and reads registers and vertices back through PacketLog, so nothing is submitted.
// G3DrawPixelsDeclines works on a started driver with a window: a false result from a draw, or an
// empty plan from G3PlanCopyPixels, leaves the image to software. Pixel maps and the colour mask
// stay in the context from one check to the next, so their order within a test matters.
TEST(G3ImageAxis, AnImagePastAnEdgeIsCutNotSqueezed) {
  struct Row {
    ImageEdge first, last;
    float limit;
    ImageEdge clampedFirst, clampedLast;
  };
  for (const Row& row : {
           // The image covers 100 pixels from -10 to 90. Cutting at 0 drops 10 of them, so the
           // first coordinate moves to 10 / 100 = 0.1. Keeping it at 0 would squeeze the whole
           // image into the 90 pixels that remain.
           Row{{-10, 0}, {90, 1}, 640, {0, 0.1f}, {90, 1}},
           Row{{600, 0}, {700, 1}, 640, {600, 0}, {640, 0.4f}},
           Row{{50, 0}, {-50, 1}, 480, {50, 0}, {0, 0.5f}},  // Rows drawn upwards.
           Row{{10, 0}, {20, 1}, 640, {10, 0}, {20, 1}},
       }) {
    // The clamp changes both edges in place, so it gets copies and the row keeps its input.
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
  // A 3 x 2 image at zoom one in a block whose rows are 8 texels long. The flags for depth,
  // stencil and fog keep their defaults; a test sets those it needs.
  ImageDraw Draw(GLenum format, GLenum type) {
    ImageDraw draw{.format = format,
                   .type = type,
                   .width = 3,
                   .height = 2,
                   .texturePitch = 8,
                   .blockAddress = 0x123440,
                   .destination = {.address = 0x400000,
                                   .width = 100,
                                   .height = 100,
                                   .pitchPixels = 128,
                                   .format = kSurfaceArgb8888,
                                   .tiling = kMicroTiled}};
    // Each edge pairs a window position with a texture coordinate. The columns run from 10 to 13
    // and the rows from 20 up to 18, because window rows count downwards while the image's first
    // row is its lowest.
    draw.left = {10, 0};
    draw.right = {13, 1};
    draw.top = {20, 0};
    draw.bottom = {18, 1};
    return draw;
  }
};

TEST_F(G3ImageDraw, TheImageIsTextureZeroOfOneRectangleFromTheRasterPosition) {
  const PacketLog log =
      Written([&](uint32_t* p) { return G3WriteImageDraw(ctx(), p, Draw(GL_RGBA, GL_UNSIGNED_BYTE)); });
  EXPECT_FALSE(log.Malformed());
  // Stops the test here on a wrong count, since the next lines index the first draw.
  ASSERT_EQ(log.Draws().size(), 1u);
  const auto vertices = log.Draws()[0].Vertices<4>();
  EXPECT_EQ(vertices[1], (std::array<float, 4>{10, 20, 0, 0})) << "The first texel at the raster position";
  EXPECT_EQ(vertices[4], (std::array<float, 4>{13, 18, 1, 1}));
  EXPECT_EQ(log.Last(0x1150), 0x123440u);
  // The size is stored less one: 3 - 1 = 2 columns in the low bits and 2 - 1 = 1 row from bit 11.
  // The pitch below follows the same rule, 8 - 1 = 7.
  EXPECT_EQ(log.Last(0x1120), 0x80000000u | 1u << 11 | 2u);
  EXPECT_EQ(log.Last(0x1140), 7u) << "The block's row pitch";
  EXPECT_EQ(log.Count(0x138A), 0u) << "Colour goes where the context draws";
  EXPECT_EQ(log.Count(0x13C8), 0u);
  EXPECT_EQ(log.Count(0x12F0), 0u) << "No fog";
}

TEST_F(G3ImageDraw, DepthAndStencilNameTheirDestination) {
  ImageDraw depth = Draw(GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
  // Depth has a destination address and pitch register of its own, unlike stencil, which goes out
  // through the colour destination at 0x138A.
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
  // Run gives 0xDEADBEEF for a register that was not written, so the three zeros show that the
  // other destinations were cleared and not merely left alone.
  EXPECT_THAT(s.Run(0x138A, 4), ElementsAre(0x400000u, 0u, 0u, 0u));
  EXPECT_EQ(s.Last(0x138E), 128u | 1u << 17 | 6u << 21);
  EXPECT_EQ(s.Last(0x13C0), 4u);
  EXPECT_EQ(s.Last(0x12F0), 7u);
  // The register takes the complement of the fog factor on a ten-bit scale: (1 - 0.25) * 1023 =
  // 767.25, cut to 767.
  EXPECT_EQ(s.Last(0x12F1), static_cast<uint32_t>(0.75f * 1023));
}

// Through the kernel drivers of a third-generation board.
class G3DrawPixelsDeclines : public DriverTest {
 protected:
  // Set in the constructor so that it stands before SetUp calls Start.
  G3DrawPixelsDeclines() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
  }
  // Gives 16 bytes a pixel, enough for four components of four bytes, so the largest format and
  // type used here stays within the vector. A false result means that the image was declined.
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
  // One column more than the 2048 that a texture can hold.
  EXPECT_FALSE(DrawPixels(2049, 1, GL_RGBA, GL_UNSIGNED_BYTE)) << "Wider than a texture";
  glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
  EXPECT_FALSE(DrawPixels(4, 4, GL_RGBA, GL_UNSIGNED_BYTE)) << "No shader applies the maps to colours";
  // Turned off again, or the refusal below could come from this flag and would prove nothing about
  // the map's length.
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  std::vector<GLfloat> map(512, 0.5f);
  glPixelMapfv(GL_PIXEL_MAP_I_TO_G, 512, map.data());
  // A rejected glPixelMapfv would leave the old short map in place, and the next check would then
  // test another case.
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_FALSE(DrawPixels(4, 4, GL_COLOR_INDEX, GL_UNSIGNED_BYTE)) << "A map longer than its row";
}

TEST_F(G3DrawPixelsDeclines, AnImageTheShaderTakesIsDrawn) {
  // The card does not yet run this generation's rectangles: the submissions are answered before they reach it.
  Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_OK, KIF_STATUS_OK, KIF_STATUS_OK});
  // The count is taken first because creating the context may already have submitted buffers; only
  // the growth shows that this image was drawn.
  const size_t before = Submissions().size();
  EXPECT_TRUE(DrawPixels(4, 4, GL_RGBA, GL_UNSIGNED_BYTE));
  EXPECT_GT(Submissions().size(), before);
  StopAnswering();
}

// A copy of the 4 x 2 pixels whose lowest row is window row 10 (counted from the top) to the raster position.
ImageDescriptor CopyOf(GLenum kind, float zoomX, float zoomY) {
  ImageDescriptor copy;
  copy.destination.format = kind;
  copy.width = 4;
  copy.height = 2;
  // Window coordinates in the descriptor carry the kWindowOrigin bias, and the plan takes it off
  // again: the tests expect plain window columns and rows. The source is columns 2 to 5 of rows 9
  // and 10.
  copy.readX = kWindowOrigin + 2;
  copy.readY = kWindowOrigin + 10;
  copy.rasterX = kWindowOrigin + 20.0f;
  copy.rasterY = kWindowOrigin + 30.0f;
  copy.zoomX = zoomX;
  copy.zoomY = zoomY;
  return copy;
}

TEST_F(G3DrawPixelsDeclines, ACopyKeepsItsRowsUprightAndAZoomTurnsThem) {
  // Plans the copy, emits its rectangle into a scratch buffer and gives the top destination row
  // with the source row found there. A zoomY of -1 is the upright case, as window rows count
  // downwards.
  const auto rowsAt = [&](float zoomY) {
    const auto plan = G3PlanCopyPixels(*ctx, CopyOf(GL_COLOR, 1.0f, zoomY));
    EXPECT_TRUE(plan.has_value());
    std::vector<uint32_t> words(1024);
    const g3::BlitTarget target{.windowWidth = 64, .windowHeight = 48};
    const PacketLog log({words.data(), g3::G3EmitBlit(target, words.data(), plan->request)});
    const auto vertices = log.Draws().at(0).Vertices<4>();
    // The vertex carries a coordinate between 0 and 1, so the source height turns it back into a
    // row.
    const float height = static_cast<float>(plan->request.source.height);
    // The destination's top row, and the source row whose texels it takes.
    return std::pair{vertices[1][1], vertices[1][3] * height};
  };
  // Upright: the image ends at the raster position's row boundary, destination rows 28 and 29 taking source rows 9
  // and 10.
  EXPECT_EQ(rowsAt(-1.0f), (std::pair{28.0f, 9.0f}));
  // Zoomed by -1 in y the other way, row 30 takes row 10 and the image hangs below it, turned over.
  EXPECT_EQ(rowsAt(1.0f), (std::pair{30.0f, 11.0f}));
}

// A negative zoom turns the image over at the raster position: the copy of four columns ends at column 20, as a
// positive zoom begins there, and the first source column lands in column 19.
TEST_F(G3DrawPixelsDeclines, AMirroredCopyEndsAtTheRasterPosition) {
  for (const float zoom : {1.0f, -1.0f, 2.0f, -2.0f}) {
    SCOPED_TRACE(zoom);
    const auto plan = G3PlanCopyPixels(*ctx, CopyOf(GL_COLOR, zoom, -1.0f));
    ASSERT_TRUE(plan.has_value());
    const Rect& to = plan->request.destination.rect;
    EXPECT_EQ(to.left, 20);
    // At zoom -2 the right edge is 20 - 8 = 12, left of the left edge. The swapped edges are what
    // mirrors the image, so code that reads this rectangle must not assume left < right.
    EXPECT_EQ(to.right, 20 + static_cast<int32_t>(4 * zoom));
  }
}

// The engine writes depths alone, and their fragments' colour would be lost; a 16-bit depth buffer is written as
// colour besides.
TEST_F(G3DrawPixelsDeclines, DepthCopiesAndImagesNeedTheColourMaskOff) {
  // The test overwrites the depth size in the drawable's format, so the real value is kept and put
  // back before the draws below.
  const int32_t bits = ctx->drawable->format->depthBits;
  for (const int32_t depthBits : {16, bits}) {
    SCOPED_TRACE(depthBits);
    ctx->drawable->format->depthBits = depthBits;
    // One colour channel left on is enough to refuse the copy; the draws below show the same with
    // alpha alone.
    glColorMask(1, 0, 0, 0);
    EXPECT_FALSE(G3PlanCopyPixels(*ctx, CopyOf(GL_DEPTH_COMPONENT, 1, -1)).has_value());
    glColorMask(0, 0, 0, 0);
    EXPECT_TRUE(G3PlanCopyPixels(*ctx, CopyOf(GL_DEPTH_COMPONENT, 1, -1)).has_value());
  }
  ctx->drawable->format->depthBits = bits;
  const std::vector<float> depths(16);
  glColorMask(0, 0, 0, 1);
  EXPECT_FALSE(DrawPixels(4, 4, GL_DEPTH_COMPONENT, GL_FLOAT));
  EXPECT_FALSE(G3DrawPixelsStream(*ctx, 4, 4, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data()));
  glColorMask(0, 0, 0, 0);
  // Both entry points submit this time, so one answer more is queued than for the single image
  // above.
  Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_OK, KIF_STATUS_OK, KIF_STATUS_OK, KIF_STATUS_OK});
  EXPECT_TRUE(DrawPixels(4, 4, GL_DEPTH_COMPONENT, GL_FLOAT));
  EXPECT_TRUE(G3DrawPixelsStream(*ctx, 4, 4, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data()));
  StopAnswering();
  glColorMask(1, 1, 1, 1);
  EXPECT_TRUE(G3PlanCopyPixels(*ctx, CopyOf(GL_COLOR, 1, -1)).has_value()) << "Colour copies are kept";
}

TEST_F(G3DrawPixelsDeclines, OverlapIsWithinOneSurfaceOnBothAxes) {
  ImageDescriptor onto = CopyOf(GL_COLOR, 1, -1);
  // The copy now lands on columns 4 to 7 of rows 8 and 9, while its source is columns 2 to 5 of
  // rows 9 and 10. They share columns 4 and 5 of row 9. The unchanged copy lands at column 20, row
  // 28, clear of its source.
  onto.rasterX = kWindowOrigin + 4.0f;
  onto.rasterY = kWindowOrigin + 10.0f;
  EXPECT_TRUE(G3PlanCopyPixels(*ctx, onto)->overlaps);
  EXPECT_FALSE(G3PlanCopyPixels(*ctx, CopyOf(GL_COLOR, 1, -1))->overlaps);
}

}  // namespace
}  // namespace zrv::test
