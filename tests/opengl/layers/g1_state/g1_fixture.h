// A first-generation context on the real kernel drivers, seen from the card's side.
#pragma once

#include <gldrv.h>

#include "opengl/context/command_prologue.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g1/state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/layer_surface_slots.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {

class G1Test : public DriverTest {
 protected:
  using Words = std::vector<uint32_t>;

  void SetUp() override { Start(); }

  void Open(const gl::Rect& area = {100, 50, 164, 114}) {
    window = area;
    ctx = &CreateContext(OpenWindow(area));
  }

  // Lets the card see the state as it is now.
  void Settle() {
    gl::CoreValidateIfPending(*ctx);
    glFinish();
  }
  uint32_t CardRegister(uint32_t index) { return machine().adapter().chip().Stored(index); }

  template <typename Emit>
  Words Emitted(Emit emit) {
    const uint32_t* start = ctx->cursor->CommandWritePointer;
    emit();
    return {start, static_cast<const uint32_t*>(ctx->cursor->CommandWritePointer)};
  }

  sim::Image Screen() {
    glFinish();
    machine().PassTime(std::chrono::milliseconds(40));
    return machine().adapter().ScanOut();
  }
  void Swap() { ASSERT_TRUE(DrvSwapBuffers(ctx->handle->dc)); }

  // A scissored clear to 0xRRGGBB.
  static void Fill(uint32_t color, int x, int y, int width, int height) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClearColor((color >> 16) / 255.0f, (color >> 8 & 0xFF) / 255.0f, (color & 0xFF) / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }

  // 0xRRGGBB of the back buffer, in GL's window coordinates, read by the processor.
  uint32_t BackPixel(int x, int y) {
    glFinish();
    return LoadUnaligned<uint32_t>(ctx->layerSurfaces->GetPixelAddress(
               *ctx, *ctx->drawable->backLeft, gl::kWindowOrigin + x, gl::kWindowOrigin + window.Height() - 1 - y)) &
           0xFFFFFF;
  }

  gl::GlContext* ctx = nullptr;
  gl::Rect window;
};

}  // namespace zrv::test
