/*
 * Draws a seven-row image with PixDrawPixelsViaSurface and checks the surfaces that reach the
 * layer. A hook in the layer's slots records the pixels and the raster height of each pass instead
 * of drawing them. Refused allocations force the image into passes, and a hook that turns the
 * second pass down forces the software path, whose result is read back with glReadPixels.
 */
#include "opengl/texture/rect/draw_via_surface.h"
#include "opengl/state/layer_surface_slots.h"

#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

// Stands in for the layer, and keeps the first column of every surface that it is asked to draw.
class DrawViaSurface : public DriverTest {
 protected:
  static constexpr int kRows = 7;  // in passes of two
  static constexpr QbxStatus kRefused = KIF_STATUS_NO_LOCAL_MEMORY;

  static inline std::vector<uint32_t> column;
  static inline std::vector<float> passRows;  // how far above the first pass each one lies
  static inline float firstY;

  void SetUp() override {
    Start();
    ctx_ = &CreateContext();
    column.clear();
    passRows.clear();
    ctx_->layerSurfaces->DrawTexturedRect = [](GlContext&, ImageDescriptor& pass, const SurfaceDescription& surface,
                                               int, int, int, int) {
      const std::byte* pixels = static_cast<const TemporarySurface&>(surface).cpuAddress;
      for (int row = 0; row < pass.height; ++row) {
        column.push_back(LoadUnaligned<uint32_t>(pixels + row * surface.pitchBytes));
      }
      if (passRows.empty()) firstY = pass.rasterY;
      passRows.push_back(firstY - pass.rasterY);
      return true;
    };
  }

  // One pixel to a padded row: red counts the rows in tens, green is 200 and blue 100.
  bool Draw(bool scaleBias = false) {
    uint8_t image[kRows][4];
    // Three bytes of colour and one of padding: with the default unpack alignment of 4, GL_RGB
    // rows one pixel wide start 4 bytes apart.
    for (int row = 0; row < kRows; ++row) std::ranges::copy(std::array{10 * row, 200, 100, 0}, image[row]);
    EXPECT_TRUE(CorePrepareSoftwareState(*ctx_));
    ImageDescriptor descriptor;
    PixSetupDrawSpans(*ctx_, descriptor, 1, kRows, GL_RGB, GL_UNSIGNED_BYTE, image);
    PixLoadUnpackState(*ctx_, descriptor, false);
    PixInitImageDescriptor(descriptor);
    return PixDrawPixelsViaSurface(*ctx_, descriptor,
                                   PixFindDrawPixelsFormat(DrawPixelsFormatTable, descriptor, scaleBias, false));
  }

  void AnswerAllocations(std::initializer_list<QbxStatus> statuses) {
    Answer(PacketOf(MemoryService::kAllocateBlock), statuses);
  }

 private:
  GlContext* ctx_ = nullptr;
};

TEST_F(DrawViaSurface, ScalesAndBiasesSaturate) {
  glPixelTransferf(GL_GREEN_SCALE, 2.0f);
  glPixelTransferf(GL_BLUE_BIAS, -0.5f);
  ASSERT_TRUE(Draw(true));
  EXPECT_THAT(passRows, ElementsAre(0));
  // Row 1: red stays 10 (0A), green 200 * 2 goes past 255 and stops at FF, and blue 100 / 255 -
  // 0.5 is negative and stops at 0.
  EXPECT_EQ(column.at(1), 0xFF0AFF00);
}

TEST_F(DrawViaSurface, ShortOfMemoryItDrawsInPasses) {
  glPixelZoom(1, 3);
  AnswerAllocations({kRefused});
  ASSERT_TRUE(Draw());
  // The second pass lies 6 higher, which is the first pass's two rows at a zoom of 3, and it
  // brings the other five rows.
  EXPECT_THAT(passRows, ElementsAre(0, 6));
  ASSERT_EQ(column.size(), kRows);
  for (uint32_t row = 0; row < kRows; ++row) EXPECT_EQ(column[row], 0xFF00C864 | 10 * row << 16);

  AnswerAllocations({kRefused, kRefused});
  EXPECT_FALSE(Draw());
}

TEST_F(DrawViaSurface, RowsRefusedAfterTheFirstPassAloneAreDrawnInSoftware) {
  static decltype(LayerSurfaceSlots::DrawTexturedRect) record;
  // A captureless lambda can stand in a function pointer slot, so the replaced hook is kept in a
  // static. The new one takes the first pass, then refuses once passRows has an entry.
  record = std::exchange(CurrentContext().layerSurfaces->DrawTexturedRect,
                         [](GlContext& ctx, ImageDescriptor& pass, const SurfaceDescription& surface, int, int, int,
                            int) { return passRows.empty() && record(ctx, pass, surface, 0, 0, 0, 0); });
  glClear(GL_COLOR_BUFFER_BIT);
  AnswerAllocations({kRefused});
  ASSERT_TRUE(Draw());

  std::array<uint8_t, kRows> reds{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 1, kRows, GL_RED, GL_UNSIGNED_BYTE, reds.data());
  // The recording hook accepts rows 0 and 1 but paints nothing, so row 1 reads the cleared 0 and
  // not 10; software draws the rest.
  EXPECT_THAT(reds, ElementsAre(0, 0, 20, 30, 40, 50, 60));
}

}  // namespace
}  // namespace zrv::test
