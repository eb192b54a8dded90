/*
 * Checks which surfaces the frame commands reach and in what order. The fixture puts recorders
 * into the clear slots, so a test issues a command and compares the list of names it left behind,
 * where a flush or finish of the context shows up as well. The draw buffer choice comes first: it
 * is resolved against the pixel format, and the clears then follow the result. Other tests change
 * the color mask, render mode or layer settings to see calls dropped or rerouted.
 */
#include "opengl/core/state/draw_buffers.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/frame_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/validation_state.h"
#include "tests/support/core_fixture.h"

namespace zrv::gl {
namespace {

using test::Recorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Frame : public test::CoreFixture {
 protected:
  // Slots without a recorder here, such as the front right buffer, are not used by the clears
  // below.
  Frame() {
    ctx().validation->ValidateProc = CoreClearDirtyState;
    ctx().buffers->frontLeft.ClearBuffer = Recorder<"frontLeft">;
    ctx().buffers->backLeft.ClearBuffer = Recorder<"backLeft">;
    ctx().buffers->backRight.ClearBuffer = Recorder<"backRight">;
    ctx().buffers->aux[1].ClearBuffer = Recorder<"aux1">;
    ctx().buffers->depth.ClearBuffer = Recorder<"depth">;
    ctx().buffers->stencil.ClearBuffer = Recorder<"stencil">;
  }

  std::vector<std::string> Clear(GLbitfield mask) {
    // Drops what earlier commands recorded, so the result holds the calls of this clear alone.
    TakeCalls();
    glClear(mask);
    return TakeCalls();
  }

  static constexpr GLbitfield kEverything = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
};

// The surface bits are 0x1 front left, 0x2 front right, 0x4 back left, 0x8 back right and 0x100
// for GL_AUX1. GL_LEFT on a double-buffered mono format thus gives 0x1 | 0x4 = 0x5, while with
// stereo GL_RIGHT gives 0x2 | 0x8 = 0xA. With backToFront set, back modes resolve to their front
// counterparts.
TEST_F(Frame, DrawBuffersResolveAgainstThePixelFormat) {
  // Marks rows that must raise GL_INVALID_OPERATION. Their surface mask is left out and so is
  // zero.
  constexpr GLenum kRefused = ~0u;
  struct Case {
    bool doubleBuffered, stereo, backToFront;
    GLenum mode, resolved;
    uint32_t surfaces;
  };
  constexpr Case kCases[] = {
      {false, false, false, GL_BACK, kRefused},
      {false, false, false, GL_FRONT_AND_BACK, GL_FRONT, 0x1},
      {false, true, false, GL_FRONT_AND_BACK, GL_FRONT, 0x3},
      {false, true, false, GL_LEFT, GL_FRONT_LEFT, 0x1},
      {false, true, false, GL_RIGHT, GL_FRONT_RIGHT, 0x2},
      {true, false, false, GL_RIGHT, kRefused},
      {true, false, false, GL_BACK_LEFT, GL_BACK, 0x4},
      {true, false, false, GL_LEFT, GL_FRONT_AND_BACK, 0x5},
      {true, false, true, GL_BACK, GL_FRONT, 0x1},
      {true, true, true, GL_BACK_RIGHT, GL_FRONT_RIGHT, 0x2},
      {true, true, false, GL_RIGHT, GL_RIGHT, 0xA},
      {true, true, false, GL_FRONT_AND_BACK, GL_FRONT_AND_BACK, 0xF},
      {true, false, false, GL_AUX1, GL_AUX1, 0x100},
      {true, false, false, GL_AUX2, kRefused},
      {true, false, false, GL_TRIANGLES, kRefused},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    ctx().bufferSetFormat->doubleBuffered = c.doubleBuffered;
    ctx().bufferSetFormat->stereo = c.stereo;
    drawable().settings.backToFront = c.backToFront;
    // Without this reset, a refused mode would leave the previous row's buffer selected and its
    // mask would not be zero.
    glDrawBuffer(GL_NONE);
    glDrawBuffer(c.mode);
    CoreSelectDrawBuffers(ctx());
    EXPECT_EQ(TakeError() == GL_INVALID_OPERATION ? kRefused : ctx().drawBuffers->resolved[0], c.resolved);
    EXPECT_EQ(ctx().surfaces->DrawSurfaceMask, c.surfaces);
  }
}

// While the draw buffer is GL_NONE the effective mask is all false, and the requested one is kept
// aside until a buffer is selected again. The all-false request is tried too, as it must not be
// mistaken for no request.
TEST_F(Frame, TheColorMaskWaitsWhileNothingIsDrawn) {
  for (const ColorMask mask : {ColorMask{1, 0, 1, 0}, ColorMask{}}) {
    glDrawBuffer(GL_NONE);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    // Selecting GL_NONE a second time must not save the suppressed mask over the requested one.
    glDrawBuffer(GL_NONE);
    EXPECT_EQ(ctx().colorBuffer->colorMask, ColorMask{});
    glDrawBuffer(GL_BACK);
    EXPECT_EQ(ctx().colorBuffer->colorMask, mask);
  }
}

// With GL_FRONT as fourth entry the whole call is refused; the first three alone are accepted.
// Slots 0 and 2 have a buffer and slot 1 is GL_NONE, hence the mask 0b101.
TEST_F(Frame, SeveralDrawBuffersChangeTogetherOrNotAtAll) {
  constexpr GLenum kModes[] = {GL_BACK_LEFT, GL_NONE, GL_AUX1, GL_FRONT};
  ExpectRefused(GL_INVALID_OPERATION, [&] { glDrawBuffersZRV(4, kModes); });
  glDrawBuffersZRV(3, kModes);
  EXPECT_EQ(ctx().drawBuffers->DrawBufferMask, 0b101u);
  EXPECT_THAT(Clear(GL_COLOR_BUFFER_BIT), ElementsAre("backLeft", "FlushContext", "aux1"));

  glDrawBuffersZRV(1, kModes);
  EXPECT_THAT(RunQueuedHooks(), ElementsAre("UpdateDrawBuffer", "UpdateRenderTarget"));
}

// Color is cleared first, then stencil, then depth. A zero write mask drops its buffer, and stereo
// makes the back buffer two surfaces.
TEST_F(Frame, ClearSkipsWhatIsMaskedOrNotRendered) {
  EXPECT_THAT(Clear(kEverything), ElementsAre("backLeft", "stencil", "depth"));
  glDepthMask(GL_FALSE);
  glStencilMask(0);
  ctx().bufferSetFormat->stereo = true;
  EXPECT_THAT(Clear(kEverything), ElementsAre("backLeft", "backRight"));

  // One unknown bit refuses the whole clear, including the valid bits beside it.
  EXPECT_THAT(Clear(kEverything | 0x8000), IsEmpty());
  EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
  ctx().feedback->RenderMode = GL_SELECT;
  EXPECT_THAT(Clear(kEverything), IsEmpty());
}

// Goes through three routes in turn: a layer clear beside the surface's color clear, one quad for
// everything when full screen with a shared depth buffer, and the plain surface clears once
// software is forced, which overrides the other two.
TEST_F(Frame, ClearPrefersTheLayer) {
  ctx().layerSurfaces->Clear = Recorder<"Clear">;
  ctx().layerSurfaces->ClearWithQuad = Recorder<"ClearWithQuad">;
  drawable().validBuffers = SW_ACCESS_DEPTH;
  EXPECT_THAT(Clear(kEverything), ElementsAre("backLeft", "Clear"));
  drawable().flip.fullScreen = true;
  drawable().depth->isPrivate = false;
  EXPECT_THAT(Clear(kEverything), ElementsAre("ClearWithQuad"));
  ctx().rasterPathSettings->forceSoftware = true;
  EXPECT_THAT(Clear(kEverything), ElementsAre("backLeft", "stencil", "depth"));
}

TEST_F(Frame, FrontAndBackAreClearedOneAfterTheOther) {
  glDrawBuffer(GL_FRONT_AND_BACK);
  EXPECT_THAT(Clear(GL_COLOR_BUFFER_BIT),
              ElementsAre("FlushContext", "frontLeft", "FlushContext", "backLeft", "FlushContext", "FlushContext"));
  // Clearing one surface at a time must not leave the selection changed.
  EXPECT_EQ(ctx().drawBuffers->resolved[0], GL_FRONT_AND_BACK);
}

// Inside a swap, glFinish comes down to a flush. The flag about alpha is set after a mask without
// alpha, and a mask that writes alpha clears it without waiting for another finish.
TEST_F(Frame, TheFinishOfASwapOnlyFlushes) {
  glFinish();
  ctx().frame->insideSwap = true;
  glColorMask(1, 1, 1, 0);
  glFinish();
  EXPECT_THAT(TakeCalls(), ElementsAre("FinishContext", "FlushContext"));
  EXPECT_TRUE(ctx().frame->alphaUntouched);
  glColorMask(1, 1, 1, 1);
  EXPECT_FALSE(ctx().frame->alphaUntouched);
}

TEST_F(Frame, AccumWaitsForTheEngine) {
  ctx().buffers->accum.AccumMultiply = Recorder<"multiply">;
  // GL_ADD is the last of the accumulation operations, so the next value is the nearest invalid
  // one.
  ExpectRefused(GL_INVALID_ENUM, [&] { glAccum(GL_ADD + 1, 1); });
  glAccum(GL_MULT, 2);
  EXPECT_THAT(TakeCalls(), ElementsAre("FinishContext", "multiply"));

  GLuint hits[4];
  // OpenGL refuses selection mode until a selection buffer has been given.
  glSelectBuffer(4, hits);
  glRenderMode(GL_SELECT);
  glAccum(GL_MULT, 2);
  EXPECT_THAT(TakeCalls(), ElementsAre("FinishContext")) << "selection draws nothing";
  glRenderMode(GL_RENDER);

  ctx().ancillaryFormat->hasAccum = false;
  ExpectRefused(GL_INVALID_OPERATION, [&] { glAccum(GL_LOAD, 1); });
}

// The stub installs a new glBitmap entry if DIRTY_FULL is marked, so the recorded name proves two
// things: the pending software change was turned into a full validation, and the call was made
// through the table as it stood afterwards.
TEST_F(Frame, BitmapCatchesTheSoftwarePipelineUpAndUsesTheEntryThatThisInstalls) {
  ctx().dirty->SoftwarePendingB = DirtyBitB::kBlend;
  ctx().validation->ValidateProc = [](GlContext& c) {
    if (c.dirty->DirtyB.Has(DIRTY_FULL)) c.immediate->glBitmap = Recorder<"new entry">;
  };
  glBitmap(1, 1, 0, 0, 0, 0, nullptr);
  EXPECT_THAT(TakeCalls(), ElementsAre("new entry"));
}

}  // namespace
}  // namespace zrv::gl
