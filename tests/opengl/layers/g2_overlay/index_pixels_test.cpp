// glDrawPixels of colour indices in an overlay plane on a second-generation board: the 2D engine copies the image row
// by row, and the overlay's bytes must come out as the processor's own road writes them, inside and outside the window.
#include <functional>
#include <vector>

#include "opengl/base/current_context.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_surface_slots.h"
#include "platform/adapter/engine/blitter.h"
#include "platform/kernel/video_port.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr int kWidth = 13, kHeight = 9;

std::vector<uint8_t> Indices(int width = kWidth, int height = kHeight) {
  std::vector<uint8_t> image;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.push_back(static_cast<uint8_t>(x * 17 + y * 29 + 5));
  }
  return image;
}

class G2OverlayPixels : public G2Test {
 protected:
  void SetUp() override {
    config.registry[sim::View::KeyPathOf(0)]["VisualEnhancements_Capabilities"] = sim::RegistryValue::Dword(1);
    Start();
    SetSetting(gl::setting::kFastTcl.name, 0);
    window = {100, 50, 164, 114};
    const HDC dc = GetDC(OpenWindow(window));
    PIXELFORMATDESCRIPTOR described{};
    int format = 0;
    while (!described.bReserved) ASSERT_NE(DrvDescribePixelFormat(dc, ++format, sizeof described, &described), 0);
    ASSERT_TRUE(DrvSetPixelFormat(dc, format));
    ASSERT_NE(DrvSetContext(dc, DrvCreateLayerContext(dc, 1), nullptr), nullptr);
    ctx = &CurrentContext();
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 64, 0, 64, -1, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Settle();
  }

  uint64_t RowCopies() { return machine().adapter().chip().Get<sim::Blitter>().RegisterCopies(); }

  // The whole overlay plane, which is as large as the screen, after `draw` at the raster position (x, y).
  std::vector<uint8_t> Drawn(const std::function<void()>& draw, bool card, float x, float y) {
    glClearIndex(3);
    glClear(GL_COLOR_BUFFER_BIT);
    glRasterPos2f(x < 0 ? 0 : x, y < 0 ? 0 : y);
    glBitmap(0, 0, 0, 0, x < 0 ? x : 0, y < 0 ? y : 0, nullptr);  // To a place outside the window.
    glFinish();
    const auto layerDraw = ctx->layerSurfaces->DrawPixels;
    if (!card) ctx->layerSurfaces->DrawPixels = nullptr;
    const uint64_t before = RowCopies();
    draw();
    glFinish();
    copies = RowCopies() - before;
    ctx->layerSurfaces->DrawPixels = layerDraw;
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    const DrawableBuffer& plane = HwColorBuffer(*ctx);
    const auto* bytes = reinterpret_cast<const uint8_t*>(plane.base);
    return {bytes, bytes + static_cast<size_t>(plane.pitchBytes) * plane.height};
  }

  // Answers how many rows the card copied.
  uint64_t ExpectBothRoadsAgree(const std::function<void()>& draw, float x = 4, float y = 6) {
    const std::vector<uint8_t> software = Drawn(draw, false, x, y);
    EXPECT_EQ(copies, 0u);
    const std::vector<uint8_t> card = Drawn(draw, true, x, y);
    const uint64_t cardCopies = copies;
    size_t differing = 0;
    for (size_t i = 0; i < software.size(); ++i) differing += card.at(i) != software[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_NE(software, Drawn([] {}, false, x, y)) << "the image is not to be seen";
    return cardCopies;
  }

  static void DrawIndices(const std::vector<uint8_t>& image, int width = kWidth, int height = kHeight) {
    glDrawPixels(width, height, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, image.data());
  }

  uint64_t copies = 0;
};

// Each row of the image is one copy, in either direction on both axes.
TEST_F(G2OverlayPixels, TheCardCopiesEachRowWhereTheProcessorPutsIt) {
  const std::vector<uint8_t> image = Indices();
  for (const auto& [zx, zy] : {std::pair{1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}}) {
    SCOPED_TRACE(testing::Message() << "zoom " << zx << ", " << zy);
    glPixelZoom(zx, zy);
    EXPECT_EQ(ExpectBothRoadsAgree([&] { DrawIndices(image); }, 20, 30), uint64_t{kHeight});
  }
}

// What lies outside the window or the scissor box is not written, and the rest is.
TEST_F(G2OverlayPixels, TheWindowAndTheScissorClipTheRows) {
  const std::vector<uint8_t> image = Indices(30, 20);
  struct Case {
    const char* name;
    float x, y;
    bool scissor;
    uint64_t rows;
  };
  const Case cases[] = {
      {"over the left and lower edges", -7, -5, false, 15},
      {"over the right and upper edges", 50, 55, false, 9},
      {"in the scissor box", 2, 3, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.scissor) glEnable(GL_SCISSOR_TEST), glScissor(8, 10, 11, 5);
    EXPECT_EQ(ExpectBothRoadsAgree([&] { DrawIndices(image, 30, 20); }, c.x, c.y), c.rows);
    glDisable(GL_SCISSOR_TEST);
  }
}

// The unpack state picks the rows and pixels.
TEST_F(G2OverlayPixels, TheUnpackStateIsApplied) {
  const std::vector<uint8_t> image = Indices(kWidth + 4, kHeight + 3);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, kWidth + 4);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 3);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 2);
  glPixelZoom(-1, 1);
  EXPECT_EQ(ExpectBothRoadsAgree([&] { DrawIndices(image); }, 30, 9), uint64_t{kHeight});
}

// A stream with room for only a few rows is sent, and the rows that follow go in the next.
TEST_F(G2OverlayPixels, RowsThatDoNotFitGoInTheNextStream) {
  const std::vector<uint8_t> image = Indices(20, 40);
  uint64_t cardCopies = ExpectBothRoadsAgree(
      [&] {
        PacketWriter out = StreamWriter(*ctx);
        while (ctx->cursor->FreeDwords() > 7 + 3 * 6 + 2) out.Put(kFillerWord);
        executed.clear();
        DrawIndices(image, 20, 40);
      },
      10, 12);
  EXPECT_EQ(cardCopies, 40u);
  size_t portions = 0;
  for (const std::vector<uint32_t>& buffer : executed) {
    for (size_t i = 0; i + 1 < buffer.size(); ++i) portions += buffer[i] == 0x51B && buffer[i + 1] == 0x72CC32FB;
  }
  EXPECT_GE(portions, 2u);
}

// Whatever would change an index or where it goes is left to the processor.
TEST_F(G2OverlayPixels, WhatTheEngineCannotStoreAsItIsGoesToTheProcessor) {
  const std::vector<uint8_t> image = Indices();
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"an index shift", [] { glPixelTransferi(GL_INDEX_SHIFT, 1); }},
      {"an index offset", [] { glPixelTransferi(GL_INDEX_OFFSET, 2); }},
      {"an index map",
       [] {
         std::vector<GLuint> map(256);
         for (GLuint i = 0; i < map.size(); ++i) map[i] = i ^ 0x55;
         glPixelMapuiv(GL_PIXEL_MAP_I_TO_I, static_cast<GLsizei>(map.size()), map.data());
         glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
       }},
      {"a zoom", [] { glPixelZoom(2, 1); }},
      {"a logic op", [] { glEnable(GL_INDEX_LOGIC_OP), glLogicOp(GL_XOR); }},
      {"an index mask", [] { glIndexMask(0x0F); }},
      {"both buffers", [] { glDrawBuffer(GL_FRONT_AND_BACK); }},
  };
  for (const auto& [name, set] : cases) {
    SCOPED_TRACE(name);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    set();
    EXPECT_EQ(ExpectBothRoadsAgree([&] { DrawIndices(image); }), 0u);
    glPopAttrib();
  }
}

}  // namespace
}  // namespace zrv::test
