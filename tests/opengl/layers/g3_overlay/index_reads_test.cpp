// glReadPixels of colour indices from an overlay plane on a third-generation board: with the generic pixel paths the
// layer reads them through the 2D engine, and the program gets what the processor's own read gives it.
#include <gmock/gmock.h>

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/base/surface_format.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/state/layer_surface_slots.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/blitter.h"
#include "platform/kernel/video_port.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// The overlay plane is as large as the screen; only the window's part of it is the program's.
class G3OverlayReads : public DriverTest {
 protected:
  G3OverlayReads() {
    config.adapter.generation = sim::Generation::kG3;
    auto& key = config.registry[sim::View::KeyPathOf(0)];
    key["VisualEnhancements_Capabilities"] = sim::RegistryValue::Dword(1);
    key["Capabilities"] = sim::RegistryValue::Dword(kCapsGenericPixelPaths);
  }
  void SetUp() override {
    Start();
    const HDC dc = GetDC(OpenWindow({100, 50, 164, 114}));
    PIXELFORMATDESCRIPTOR described{};
    // Formats are numbered from 1, so the increment comes before the call. The search stops at the
    // first format whose bReserved is nonzero, meaning it has overlay or underlay planes; running
    // out of formats fails the assertion.
    int format = 0;
    while (!described.bReserved) ASSERT_NE(DrvDescribePixelFormat(dc, ++format, sizeof described, &described), 0);
    ASSERT_TRUE(DrvSetPixelFormat(dc, format));
    // Layer plane 1 is the first overlay above the main plane.
    ASSERT_NE(DrvSetContext(dc, DrvCreateLayerContext(dc, 1), nullptr), nullptr);
    ctx = &CurrentContext();
    glMatrixMode(GL_PROJECTION);
    // One unit is one pixel of the 64 by 64 window, so the rectangles below land on whole pixels.
    glOrtho(0, 64, 0, 64, -1, 1);
    glClearIndex(3);
    glClear(GL_COLOR_BUFFER_BIT);
    // Indices 20 to 83 over a background of 3. Both edges move with each bar (i = 7 spans x 21 to
    // 50, y 35 to 39), so a read shifted in either direction gives different bytes.
    for (int i = 0; i < 8; ++i) {
      glIndexi(20 + 9 * i);
      glRecti(i * 3, i * 5, 64 - i * 2, i * 5 + 4);
    }
    glFinish();
  }
  // A running total: callers compare it before and after a read.
  uint64_t RowCopies() { return machine().adapter().chip().Get<sim::Blitter>().RegisterCopies(); }
  GlContext* ctx = nullptr;
};

TEST_F(G3OverlayReads, TheBlittersReadOfIndicesIsTheProcessors) {
  ASSERT_EQ(HwColorBuffer(*ctx).format, kSurfaceIndex8);
  struct Case {
    int x, y, width, height, alignment;
  };
  // Not an index drawn here, so bytes that a read leaves alone, such as row padding, stay
  // recognisable.
  constexpr uint8_t kUntouched = 0xEE;
  // The last two cases reach past the window's left and bottom edges, then its right and top ones.
  for (const Case c : {Case{0, 0, 64, 64, 4}, Case{3, 5, 13, 9, 1}, Case{50, 40, 7, 3, 8}, Case{-3, -2, 9, 6, 2},
                       Case{60, 58, 9, 9, 1}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " of " << c.width << " by " << c.height);
    glPixelStorei(GL_PACK_ALIGNMENT, c.alignment);
    // Rows are padded to the alignment: 7 wide at 8 takes 8 bytes, times 3 rows is 24.
    const size_t bytes = (c.width + c.alignment - 1) / c.alignment * c.alignment * c.height;
    std::vector<uint8_t> byCard(bytes, kUntouched), byProcessor(bytes, kUntouched);
    const uint64_t before = RowCopies();
    glReadPixels(c.x, c.y, c.width, c.height, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, byCard.data());
    EXPECT_GT(RowCopies(), before) << "the card read the rows";
    // Without the layer's entry the same call falls to the processor. It is put back because the
    // next case needs it.
    const auto layerRead = ctx->layerSurfaces->ReadPixels;
    ctx->layerSurfaces->ReadPixels = nullptr;
    glReadPixels(c.x, c.y, c.width, c.height, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, byProcessor.data());
    ctx->layerSurfaces->ReadPixels = layerRead;
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_EQ(byCard, byProcessor);
    EXPECT_GT(std::ranges::count_if(byCard, [](uint8_t index) { return index >= 20; }), 0) << "nothing was drawn";
  }
}

}  // namespace
}  // namespace zrv::test
