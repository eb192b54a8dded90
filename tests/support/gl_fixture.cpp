/*
 * Builds a drawable by hand, with its pixels in host vectors, and brings up a context on it. The
 * order matters: format and size come before the buffers that are measured from them, and the
 * context is made current before its state is initialized. When a step fails the constructor
 * returns with no context, which IsValid shows.
 */
#include "tests/support/gl_fixture.h"

#include "opengl/base/current_context.h"
#include "opengl/base/empty_proc.h"
#include "opengl/base/surface_format.h"
#include "opengl/services/context_settings.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/context_handle.h"

namespace zrv::test {

using namespace gl;

DrawableFormat UsualFormat() {
  DrawableFormat format;
  format.rgba = format.doubleBuffered = format.hasAccum = format.hasDepth = format.hasStencil = true;
  format.redBits = format.greenBits = format.blueBits = format.alphaBits = 8;
  // Blue lies in the lowest byte and alpha in the highest, the order that SetUpBuffers names
  // kSurfaceArgb8888 for 32-bit colour.
  format.redMask = 0x00FF0000;
  format.greenMask = 0x0000FF00;
  format.blueMask = 0x000000FF;
  format.alphaMask = 0xFF000000;
  format.colorBits = 32;
  format.accumRedBits = format.accumGreenBits = format.accumBlueBits = format.accumAlphaBits = 16;
  format.depthBits = 24;
  format.stencilBits = 8;
  return format;
}

// A board of a generation without a layer of its own, so that the context draws on the processor and offers all that
// the processor runs.
ContextDescription BareContext::UsualDescription() {
  constexpr int kProcessorOnlyGeneration = 3;
  return {
      .format = UsualFormat(), .settings = IcdReadContextSettings(KeyPath()), .generation = kProcessorOnlyGeneration};
}

BareContext::BareContext(const ContextDescription& description, int width, int height) {
  Drawable& drawable = *drawable_;
  if (!drawable.BlocksMade()) return;
  *drawable.format = description.format;
  drawable.generation = description.generation;
  drawable.width = width;
  drawable.height = height;
  // The clip list is set once below, to the drawable's bounds, so an update has nothing to do.
  drawable.UpdateClipRegion = CoreEmptyProc;
  SetUpBuffers();
  if (description.plane > 0) {
    for (DrawableBuffer* overlay : {&drawable.overlayFront, &drawable.overlayBack}) {
      SetUpBuffer(*overlay, description.format.indexBits, kSurfaceIndex8);
    }
  }
  if (!drawable.clipRects.Allocate(1)) return;
  drawable.clipRects[0] = drawable.Bounds();

  context_ = IcdConstructContext(description);
  if (!context_) return;
  context_->drawable = context_->readDrawable = &drawable;
  drawable.contexts = &*context_->handle;
  MakeCurrent();
  if (IcdInitContextState(*context_)) {
    IcdEnterDrawable(*context_);
  } else {
    // The current pointer goes before the context does, so that it never points at a destroyed
    // one.
    IcdSetCurrentContext(nullptr);
    context_.reset();
  }
}

// Another context may be current by now, and that one is left alone. The buffers are unbound while
// the drawable and its pixels still exist; the members then go in reverse order, the context
// first.
BareContext::~BareContext() {
  if (!context_) return;
  if (CurrentContextOrNull() == context_.get()) IcdSetCurrentContext(nullptr);
  IcdUnbindDrawableBuffers(*context_);
}

void BareContext::SetUpBuffers() {
  Drawable& drawable = *drawable_;
  const DrawableFormat& format = *drawable.format;
  const auto setUpColor = [&](DrawableBuffer& buffer) {
    // For colour that is not 32 bits deep: 16 bits with alpha give 1555, without alpha 565, and
    // colour index gives 8-bit indices.
    const SurfaceFormat narrow = format.colorIndex  ? kSurfaceIndex8
                                 : format.alphaBits ? kSurfaceArgb1555
                                                    : kSurfaceRgb565;
    SetUpBuffer(buffer, format.colorBits, format.colorBits == 32 ? kSurfaceArgb8888 : narrow);
  };

  drawable.renderTarget = drawable.frontLeft;
  setUpColor(*drawable.frontLeft);
  if (format.doubleBuffered) setUpColor(*drawable.backLeft);
  if (format.stereo) setUpColor(*drawable.frontRight);
  if (format.stereo && format.doubleBuffered) setUpColor(*drawable.backRight);
  for (int i = 0; i < format.auxBuffers; ++i) setUpColor(drawable.aux[i]);
  if (format.hasAccum) {
    // Four components of red's width: 16 bits each make 64 bits, or 8 bytes, per pixel.
    SetUpBuffer(*drawable.accum, 4 * format.accumRedBits, kSurfaceUnknown);
    drawable.accum->inUse = true;
  }
  if (format.hasDepth) {
    const bool narrow = format.depthBits == 16;
    // A 24-bit depth value takes a 32-bit pixel, which leaves 8 bits for the stencil that shares
    // it below.
    SetUpBuffer(*drawable.depth, narrow ? 16 : 32, narrow ? kSurfaceRgb565 : kSurfaceArgb8888);
  }
  // Stencil beside 24-bit depth lives in the same memory, so the whole depth buffer is copied,
  // address included. The copy must follow the depth buffer's setup and precede the partner links,
  // which differ between the two.
  if (format.hasStencil && format.depthBits == 24) {
    *drawable.stencil = *drawable.depth;
    drawable.stencil->sharedPartner = drawable.depth;
    drawable.depth->sharedPartner = drawable.stencil;
  } else if (format.hasStencil) {
    SetUpBuffer(*drawable.stencil, format.stencilBits, kSurfaceUnknown);
  }
}

// Describes a linear buffer of the drawable's size without padding. At 100 by 100 and 32 bits per
// pixel: 4 bytes per pixel, a log2 of 2, a pitch of 400 bytes and a block of 40000.
void BareContext::SetUpBuffer(DrawableBuffer& buffer, int bitsPerPixel, SurfaceFormat format) {
  buffer.width = buffer.pitchPixels = drawable_->width;
  buffer.height = drawable_->height;
  buffer.bitsPerPixel = bitsPerPixel;
  buffer.bytesPerPixel = bitsPerPixel / 8;
  buffer.bytesPerPixelLog2 = std::countr_zero(static_cast<unsigned>(buffer.bytesPerPixel));
  buffer.pitchBytes = buffer.width * buffer.bytesPerPixel;
  buffer.format = format;
  buffer.isPrivate = true;
  buffer.blockBytes = static_cast<size_t>(buffer.pitchBytes) * buffer.height;
  // The address stays good when `pixels_` grows, because moving an inner vector keeps its storage.
  buffer.address = buffer.base = pixels_.emplace_back(buffer.blockBytes).data();

  // The memory belongs to `pixels_` for the life of the fixture, so the hooks neither allocate nor
  // free, and the buffer never reports itself lost.
  buffer.Allocate = [](DrawableBuffer&, Drawable&, int32_t, int32_t, uint32_t) { return BufferAllocation::kUnchanged; };
  buffer.Revalidate = buffer.EndCpuAccess = buffer.Free = CoreEmptyProc;
  buffer.CheckLost = KifReturnFalse;
}

sim::MachineConfig GlTest::WithoutDrivers() {
  sim::MachineConfig config;
  config.stage = sim::BootStage::kHardware;
  return config;
}

// Starts from the plain configuration, so both kinds of machine stop at the same boot stage and
// differ only in the card.
sim::MachineConfig GlTest::WithoutDrivers(sim::Generation generation) {
  sim::MachineConfig config = WithoutDrivers();
  config.adapter.generation = generation;
  return config;
}

}  // namespace zrv::test
