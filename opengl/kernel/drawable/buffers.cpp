/*
 * Gives a drawable its set of buffers and keeps their memory in step with its size, its format and
 * the state of the display. Set-up picks a kind for each descriptor without allocating; a resize
 * then frees what no longer fits, allocates in a fixed order and records in validBuffers what it
 * obtained. Other entry points create or drop the offscreen front on demand, start the
 * accumulation buffer and replace lost blocks. After memory may have moved between video and
 * system memory, SelectProcs matches the swap and present procedures to it. The public functions
 * that change memory hold the hardware lock while they work.
 */
#include "opengl/kernel/drawable/buffers.h"

#include <algorithm>
#include <bit>
#include <span>

#include "common/flags.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/buffer_kinds.h"
#include "opengl/kernel/drawable/generations.h"
#include "opengl/kernel/drawable/pbuffer.h"
#include "opengl/kernel/drawable/present.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/accum_state.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/stencil_state.h"

namespace zrv::gl {
namespace {

// Pixels along each side of the square that one tile status element covers.
constexpr int32_t kStatusTileSize = 8;
constexpr int32_t kSampleColumnAlignment = 4;

// The first three entries are the ones in force and start out on the engine. The Video and System
// entries are the alternatives that SelectProcs chooses from.
constexpr DrawableProcs kDefaultProcs{
    .Swap = KifSwapEngineCopy,
    .PresentFront = KifPresentFrontEngine,
    .CopyWindowToFront = KifCopyWindowToFrontEngine,
    .SwapVideo = KifSwapEngineCopy,
    .SwapSystem = KifSwapCpuCopy,
    .PresentFrontVideo = KifPresentFrontEngine,
    .PresentFrontSystem = KifPresentFrontCpu,
    .CopyWindowToFrontVideo = KifCopyWindowToFrontEngine,
    .CopyWindowToFrontSystem = KifCopyWindowToFrontCpu,
};

std::span<DrawableBuffer> AuxBuffers(Drawable& drawable) {
  // The format's count is held between 0 and the number of slots, so a bad count cannot reach past
  // the array.
  return {drawable.aux, std::min<size_t>(std::max(drawable.format->auxBuffers, 0), kAuxBufferSlots)};
}

void SelectProcs(Drawable& drawable) {
  DrawableProcs& procs = drawable.procs;
  // The choice follows where the memory is now, so this has to run again after each step that can
  // allocate, free or move the back or front buffer.
  procs.Swap = drawable.backLeft->inVideoMemory ? procs.SwapVideo : procs.SwapSystem;
  // Without an offscreen front there is nothing to present from, and the present procedures stay
  // as they are.
  if (!drawable.offscreenFrontAllocated) return;
  const bool video = drawable.frontLeft->inVideoMemory;
  procs.PresentFront = video ? procs.PresentFrontVideo : procs.PresentFrontSystem;
  procs.CopyWindowToFront = video ? procs.CopyWindowToFrontVideo : procs.CopyWindowToFrontSystem;
}

// Set-up.

void SetUpFrontBuffers(Drawable& drawable) {
  const DrawableFormat& format = *drawable.format;
  // In both cases the left front is a private colour buffer instead of the screen itself.
  const bool offscreen = drawable.frontEmulation || drawable.IsPbuffer();
  if (offscreen) {
    SetUpColourBuffer(*drawable.frontLeft, drawable, format.colorBits, true);
  } else {
    SetUpWindowBuffer(*drawable.frontLeft, drawable, false);
  }
  if (format.stereo && !drawable.IsPbuffer())
    SetUpColourBuffer(*drawable.frontRight, drawable, format.colorBits, offscreen);

  if (drawable.EmulatesWindowFront()) {
    SetUpWindowBuffer(drawable.windowBuffer, drawable, false);
    SetUpWindowBuffer(drawable.secondWindowBuffer, drawable, true);
  }
  // A pbuffer has no window to render to. An emulated front names the real window here, and
  // otherwise the left front is the window already.
  drawable.renderTarget = drawable.IsPbuffer() ? nullptr : offscreen ? &drawable.windowBuffer : drawable.frontLeft;
  // A double-buffered drawable with an emulated front puts off allocating it until
  // KifAllocBackBuffer is called. A single-buffered one draws there from the start and needs it at
  // once.
  drawable.offscreenFrontAllocated = drawable.IsPbuffer() || (offscreen && !format.doubleBuffered);
}

void SetUpAccumBuffer(Drawable& drawable) {
  const DrawableFormat& format = *drawable.format;
  const int32_t bits = format.accumRedBits + format.accumGreenBits + format.accumBlueBits + format.accumAlphaBits;
  // Other generations keep the accumulation buffer in system memory, where the processor can
  // always reach it.
  if (IsThirdGeneration(drawable)) {
    SetUpColourBuffer(*drawable.accum, drawable, bits, true);
  } else {
    SetUpSystemBuffer(*drawable.accum, bits);
  }
}

void SetUpDepthAndStencil(Drawable& drawable) {
  const DrawableFormat& format = *drawable.format;
  if (format.hasDepth) SetUpDepthBuffer(*drawable.depth, format.depthBits, drawable.privateDepth);
  if (!format.hasStencil) return;
  // 24 bits of depth and 8 of stencil fill a 4-byte pixel together. A 16-bit depth buffer, for
  // example, leaves no room, and the stencil gets a block of its own.
  if (format.hasDepth && format.depthBits == 24 && format.stencilBits == 8) {
    SetUpSharedStencil(*drawable.stencil, *drawable.depth);
  } else {
    SetUpDepthBuffer(*drawable.stencil, format.stencilBits, drawable.privateDepth);
  }
}

// Sizing.

int32_t Padded(int32_t width, PadColumns pad) { return width + pad.left + pad.right; }

SIZE SupersampledSize(const Drawable& drawable, int32_t width, int32_t height, PadColumns pad) {
  if (drawable.supersample.Scaled()) {
    const POINT size =
        KifMapToSupersampleCoords(drawable, {width, height}, SupersampleDirection::kTo, drawable.supersample.scale);
    return {size.x, size.y};
  }
  // On the third generation a width of 101 is first rounded up to 104; with no padding and 2
  // horizontal samples that gives 208 columns. The padding is added before the multiplication, so
  // it is counted in pixels and not in samples. The height does not change.
  const int32_t columns = IsThirdGeneration(drawable) ? Padded(AlignUp(width, kSampleColumnAlignment), pad) : width;
  return {HorizontalSamples(drawable) * columns, height};
}

SIZE DepthSize(const Drawable& drawable, int32_t width, int32_t height) {
  const SupersampleState& supersample = drawable.supersample;
  // Depth has its own padding in both cases, so its width can differ from that of the colour
  // buffers.
  if (supersample.Active()) return SupersampledSize(drawable, width, height, supersample.depthPad);
  return {Padded(width, supersample.plainDepthPad), height};
}

BufferAllocation AllocateAndMark(DrawableBuffer& buffer, Drawable& drawable, SIZE size, uint32_t bit, uint32_t& valid) {
  const BufferAllocation result = buffer.Allocate(buffer, drawable, size.cx, size.cy, bit);
  // A failure leaves the bit as it was, so callers that have freed the old block must clear it
  // beforehand.
  if (result != BufferAllocation::kFailed) SetBits(valid, bit, result == BufferAllocation::kAllocated);
  return result;
}

void FreeTileStatus(Drawable& drawable) {
  TileStatusRecord& record = drawable.tileStatus;
  if (record.handle != 0) KifFreeSurfaceMemory(*drawable.device, record.handle);
  // Resets the whole record except for the wish to have one, which the next resize reads.
  record = {.wanted = record.wanted};
}

bool AllocateTileStatus(Drawable& drawable, SIZE size) {
  // Not wanting a tile status counts as success, so that it does not fail the resize.
  if (!drawable.tileStatus.wanted) return true;
  const auto tiles = [](int32_t pixels) {
    // 100 pixels need 13 tiles, and a size of 0 still asks for one.
    return static_cast<uint32_t>(std::max(DivideRoundingUp(pixels, kStatusTileSize), 1));
  };
  const BlockAllocRequest request{.flags = block_flags::kUsageData | block_flags::kLocal,
                                  .tiling = TilingMode::kLinear,
                                  .elementCode = 32,
                                  .width = tiles(size.cx),
                                  .height = tiles(size.cy)};
  BlockReply block;
  if (KifAllocSurfaceMemory(*drawable.device, request, block) != KIF_STATUS_OK) return false;
  drawable.tileStatus = {true,         true,       size.cx, size.cy, block.cpuAddress.Get(), block.gpuAddress,
                         block.handle, block.bytes};
  return true;
}

// The buffers that follow the drawable's size, in the order in which they get memory.
class ResizePlan {
 public:
  // Fixes sizes and order once, so that freeing, allocating and the validity bits all work from
  // the same list.
  ResizePlan(Drawable& drawable, int32_t width, int32_t height) : drawable_(drawable) {
    const SIZE plain{width, height};
    const SIZE colour = KifScaleToSupersample(drawable, width, height);
    const SIZE depth = DepthSize(drawable, width, height);
    // An emulated front that has not been allocated yet is left out, or a resize would allocate it
    // before anyone needs it.
    if (!drawable.frontEmulation || drawable.offscreenFrontAllocated) {
      Add(*drawable.frontLeft, colour, SW_ACCESS_FRONT_LEFT);
      Add(*drawable.frontRight, colour, SW_ACCESS_FRONT_RIGHT);
    }
    Add(*drawable.backLeft, colour, SW_ACCESS_BACK_LEFT);
    Add(*drawable.backRight, colour, SW_ACCESS_BACK_RIGHT);
    // Each auxiliary buffer takes the current bit and moves it up by one for the next.
    for (uint32_t bit = SW_ACCESS_AUX0; DrawableBuffer & aux : AuxBuffers(drawable))
      Add(aux, colour, std::exchange(bit, bit << 1));
    // The accumulation buffer joins once KifAllocAccumBuffer has marked it as in use, and it is
    // never supersampled.
    if (drawable.accum->inUse) Add(*drawable.accum, plain, SW_ACCESS_ACCUM);
    // Depth must come before stencil, because a shared stencil copies its memory from the depth
    // descriptor.
    Add(*drawable.depth, depth, SW_ACCESS_DEPTH);
    Add(*drawable.stencil, depth, SW_ACCESS_STENCIL);
    // The resolve buffer receives the supersampled picture at plain size. Its bit is 0, so it
    // leaves the validity mask untouched.
    if (drawable.supersample.Active()) Add(drawable.resolve, plain, 0);
  }

  // All old blocks go before any new one is asked for, so that the new ones can take their room.
  void FreeChanged() {
    for (const Step& step : Steps()) KifResizeBufferIfChanged(*step.buffer, drawable_, step.size.cx, step.size.cy);
  }

  bool Allocate(uint32_t& valid) {
    // Stops at the first failure. The buffers before it keep their new memory and their bits, and
    // those after it are not tried.
    return std::ranges::all_of(Steps(), [&](const Step& step) {
      return AllocateAndMark(*step.buffer, drawable_, step.size, step.bit, valid) != BufferAllocation::kFailed;
    });
  }

  // Meant to be read after FreeChanged, when the buffers just freed count as having no memory.
  uint32_t BitsWithoutMemory() const {
    uint32_t bits = 0;
    for (const Step& step : Steps()) SetBits(bits, step.bit, !step.buffer->HasMemory());
    return bits;
  }

 private:
  struct Step {
    DrawableBuffer* buffer;
    SIZE size;
    uint32_t bit;
  };

  void Add(DrawableBuffer& buffer, SIZE size, uint32_t bit) {
    // Skips descriptors that were never set up, such as the right buffers of a format without
    // stereo.
    if (buffer.Exists()) steps_[count_++] = {&buffer, size, bit};
  }
  std::span<const Step> Steps() const { return std::span(steps_).first(count_); }

  Drawable& drawable_;
  // Room for each descriptor of a set and one more for the resolve buffer.
  std::array<Step, sizeof(DrawableBufferSet) / sizeof(DrawableBuffer) + 1> steps_{};
  size_t count_ = 0;
};

bool FollowScreen(Drawable& drawable) {
  if (!drawable.EmulatesWindowFront()) return true;
  // The second display may be absent, so its result is ignored and the first window alone decides.
  KifRefreshWindowBuffer(drawable.secondWindowBuffer, drawable);
  DrawableBuffer& window = drawable.windowBuffer;
  return window.Allocate(window, drawable, window.width, window.height, SW_ACCESS_FRONT_LEFT) !=
         BufferAllocation::kFailed;
}

// The overlay plane shares its validity bits with the main plane, which must not seem to be where it is not.
bool AllocateOverlay(Drawable& drawable, DrawableBuffer& overlay, const DrawableBuffer& main, uint32_t bit,
                     uint32_t& valid) {
  if (!overlay.Exists()) return true;
  // Reads the state of the main buffer, which must therefore have been allocated already. If that
  // buffer is in system memory, the bit keeps whatever value it had.
  if (!main.HasMemory() || main.inVideoMemory) valid |= bit;
  return overlay.Allocate(overlay, drawable, drawable.width, drawable.height, bit) != BufferAllocation::kFailed;
}

template <typename Visitor>
void ForEachBuffer(DrawableBufferSet& set, Visitor visit) {
  for (DrawableBuffer* buffer :
       {&set.frontLeft, &set.frontRight, &set.backLeft, &set.backRight, &set.accum, &set.depth, &set.stencil}) {
    visit(*buffer);
  }
  std::ranges::for_each(set.aux, visit);
}

bool DrawsToFront(const GlContext& ctx) {
  return std::ranges::any_of(ctx.drawBuffers->resolved, [](GLenum buffer) {
    // GL_LEFT, GL_RIGHT and GL_FRONT_AND_BACK name groups that include a front buffer.
    return buffer == GL_FRONT_LEFT || buffer == GL_FRONT_RIGHT || buffer == GL_FRONT || buffer == GL_LEFT ||
           buffer == GL_RIGHT || buffer == GL_FRONT_AND_BACK;
  });
}

// Refreshing.

uint32_t RefreshBitOf(Drawable& drawable, const DrawableBuffer& buffer) {
  for (uint32_t bit : {SW_ACCESS_FRONT_LEFT, SW_ACCESS_FRONT_RIGHT, SW_ACCESS_BACK_LEFT, SW_ACCESS_BACK_RIGHT,
                       SW_ACCESS_DEPTH, SW_ACCESS_STENCIL}) {
    if (BufferForBit(drawable, bit) == &buffer) return bit;
  }
  const auto aux = AuxBuffers(drawable);
  const auto found = std::ranges::find(aux, &buffer, [](const DrawableBuffer& candidate) { return &candidate; });
  // The position in the array is the shift: the third auxiliary buffer gets SW_ACCESS_AUX0 shifted
  // by 2.
  if (found != aux.end()) return SW_ACCESS_AUX0 << (found - aux.begin());
  // A descriptor without a bit, such as the resolve buffer, yields 0, which changes nothing when
  // used as a mask.
  return &buffer == drawable.accum ? SW_ACCESS_ACCUM : 0;
}

void ReplaceLostBlock(DrawableBuffer& buffer, Drawable& drawable) {
  // A pbuffer's descriptors have the size of its current level.
  const SIZE size = drawable.pbuffer != nullptr ? SIZE{drawable.pbuffer->width, drawable.pbuffer->height}
                    : buffer.isPrivate          ? SIZE{buffer.width, buffer.height}
                                                : SIZE{drawable.width, drawable.height};
  const uint32_t bit = RefreshBitOf(drawable, buffer);
  buffer.Free(buffer, drawable);
  // Cleared up front, so that the bit stays off if the new allocation fails.
  drawable.validBuffers &= ~bit;
  AllocateAndMark(buffer, drawable, size, bit, drawable.validBuffers);
}

}  // namespace

bool KifOpenDrawableHeap(Drawable& drawable) {
  // Access to the window counts its ShowCursor calls from here.
  drawable.cursorHideCount = 0;
  return KifOpenVideoMemoryHeap(*drawable.device) == KIF_STATUS_OK;
}

void KifCloseDrawableHeap(Drawable& drawable) { KifCloseVideoMemoryHeap(*drawable.device); }

void KifInstallDrawableProcs(Drawable& drawable) {
  drawable.procs = kDefaultProcs;
  drawable.UpdateClipRegion = drawable.IsPbuffer() ? KifPbufferClipRegion : KifUpdateClipRegion;
  drawable.yInverted = !drawable.renderTexture;
  for (int face = 0; face < drawable.FaceCount(); ++face) {
    // The set-up writes through pointers such as frontLeft and depth, which follow the selected
    // face. The current face is selected again after the loop.
    drawable.SelectFace(face);
    KifSetupDrawableBuffers(drawable);
  }
  drawable.SelectFace(drawable.currentFace);
}

void KifSetupDrawableBuffers(Drawable& drawable) {
  const DrawableFormat& format = *drawable.format;
  SetUpFrontBuffers(drawable);
  if (format.doubleBuffered) {
    SetUpColourBuffer(*drawable.backLeft, drawable, format.colorBits, drawable.privateBack);
    if (format.stereo) SetUpColourBuffer(*drawable.backRight, drawable, format.colorBits, drawable.privateBack);
  }
  // Set up for every drawable, although it gets memory only while supersampling is active.
  SetUpColourBuffer(drawable.resolve, drawable, format.colorBits, true);
  for (DrawableBuffer& aux : AuxBuffers(drawable)) SetUpColourBuffer(aux, drawable, format.colorBits, true);
  if (format.layerPlanes != 0 && !drawable.IsPbuffer()) {
    SetUpOverlayBuffer(drawable.overlayFront);
    SetUpOverlayBuffer(drawable.overlayBack);
  }
  if (format.hasAccum) SetUpAccumBuffer(drawable);
  SetUpDepthAndStencil(drawable);
}

namespace {

// Repeats the plan's condition for including the front, so that the saved copy is not restored for
// a buffer the resize will leave alone. A front without memory has nothing to change.
bool FrontLeftChangesSize(const Drawable& drawable, SIZE colour) {
  const DrawableBuffer& front = *drawable.frontLeft;
  const bool resized = !drawable.frontEmulation || drawable.offscreenFrontAllocated;
  return resized && front.HasMemory() && (front.width != colour.cx || front.height != colour.cy);
}

}  // namespace

bool KifResizeDrawableBuffers(Drawable& drawable, int32_t width, int32_t height) {
  const HardwareLock lock;
  if (!lock) return false;
  drawable.resizeInProgress = true;
  // A saved copy of the back buffer goes back before the buffers it was taken for change size.
  if (FrontLeftChangesSize(drawable, KifScaleToSupersample(drawable, width, height)))
    IcdRestoreDrawableMemory(drawable);

  ResizePlan plan(drawable, width, height);
  // Freeing comes before the validity mask is computed, since the mask drops the bits of the
  // buffers that have just lost their memory.
  plan.FreeChanged();
  FreeTileStatus(drawable);
  uint32_t valid = drawable.validBuffers & ~plan.BitsWithoutMemory();
  // The chain stops at the first failure. The overlay steps come after the plan because they look
  // at the main buffers' new memory.
  const bool complete =
      FollowScreen(drawable) && plan.Allocate(valid) &&
      AllocateOverlay(drawable, drawable.overlayFront, *drawable.frontLeft, SW_ACCESS_FRONT_LEFT, valid) &&
      AllocateOverlay(drawable, drawable.overlayBack, *drawable.backLeft, SW_ACCESS_BACK_LEFT, valid) &&
      AllocateTileStatus(drawable, {width, height});

  // Stored even after a failure, so that the mask tells what was really obtained.
  drawable.validBuffers = valid;
  drawable.resizeInProgress = false;
  SelectProcs(drawable);
  // The contents of the offscreen front may be gone after a resize, so it is marked as needing the
  // window's pixels again.
  if (complete && drawable.EmulatesWindowFront() && drawable.offscreenFrontAllocated)
    drawable.frontSync |= kFrontNeedsWindow;
  return complete;
}

void KifFreeDrawableBuffers(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock) return;
  const auto free = [&](DrawableBuffer& buffer) {
    if (buffer.Exists()) buffer.Free(buffer, drawable);
  };
  for (int face = 0; face < drawable.FaceCount(); ++face) {
    DrawableBufferSet& set = drawable.faces[face];
    // Each face has an accumulation buffer of its own even when the other blocks are shared, so it
    // is freed before the next step can forget it.
    free(set.accum);
    // Face 0 has already freed the shared blocks. The later faces drop their references first, and
    // their Free then finds no handle to release a second time.
    if (face > 0 && drawable.FacesShareBlocks()) ForEachBuffer(set, ForgetMemory);
    ForEachBuffer(set, free);
  }
  for (DrawableBuffer* buffer :
       {&drawable.windowBuffer, &drawable.resolve, &drawable.overlayFront, &drawable.overlayBack})
    free(*buffer);
  FreeTileStatus(drawable);
  drawable.validBuffers = 0;
}

BufferAllocation KifAllocBackBuffer(Drawable& drawable) {
  const HardwareLock lock;
  // Refuses when the front is the window itself or when an offscreen front already exists.
  if (!lock || !drawable.frontEmulation || drawable.offscreenFrontAllocated) return BufferAllocation::kFailed;

  const SIZE size = KifScaleToSupersample(drawable, drawable.width, drawable.height);
  const BufferAllocation result =
      AllocateAndMark(*drawable.frontLeft, drawable, size, SW_ACCESS_FRONT_LEFT, drawable.validBuffers);
  if (result == BufferAllocation::kFailed) return result;
  // The right front is tried but not required; its failure does not undo the left one.
  if (drawable.frontRight->Exists())
    AllocateAndMark(*drawable.frontRight, drawable, size, SW_ACCESS_FRONT_RIGHT, drawable.validBuffers);

  // SelectProcs passes over the front procedures until this flag is set. Only then is
  // CopyWindowToFront the one that suits the memory just obtained, and the copy fills the new
  // front with what the window shows.
  drawable.offscreenFrontAllocated = true;
  SelectProcs(drawable);
  drawable.procs.CopyWindowToFront(drawable);
  IcdRestoreDrawableMemory(drawable);
  return result;
}

void KifReleaseOnDemandBackBuffer(Drawable& drawable) {
  const HardwareLock lock;
  DrawableBuffer& front = *drawable.frontLeft;
  // Only a front in system memory is given up; one in video memory stays.
  if (!lock || !drawable.EmulatesWindowFront() || !drawable.offscreenFrontAllocated || front.inVideoMemory) return;
  if ((drawable.validBuffers & SW_ACCESS_FRONT_LEFT) == 0) return;
  // A single context that still draws to the front is enough to keep it, whichever thread it
  // belongs to.
  for (const ContextHandleRecord* handle = drawable.contexts; handle != nullptr; handle = handle->nextOnDrawable) {
    if (DrawsToFront(*handle->context)) return;
  }
  front.Free(front, drawable);
  drawable.offscreenFrontAllocated = false;
  SelectProcs(drawable);
}

BufferAllocation KifAllocAccumBuffer(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock || !drawable.accum->Exists()) return BufferAllocation::kFailed;
  // Set before the allocation and kept if that fails, so later resizes include the buffer and try
  // again.
  drawable.accum->inUse = true;
  return AllocateAndMark(*drawable.accum, drawable, {drawable.width, drawable.height}, SW_ACCESS_ACCUM,
                         drawable.validBuffers);
}

void KifRefreshBufferSurface(DrawableBuffer& buffer, Drawable& drawable) {
  const HardwareLock lock;
  // A second attempt follows a display change, and there is no third. Buffers in system memory
  // cannot be lost this way and skip the loop.
  for (int attempt = 0; lock && attempt < 2 && buffer.inVideoMemory; ++attempt) {
    if (buffer.isWindow) {
      if (KifRefreshWindowBuffer(buffer, drawable)) return;
    } else {
      BlockReply block;
      const QbxStatus status = KifQuerySurfaceMemory(*drawable.device, buffer.handle, block);
      if (status == KIF_STATUS_OK) KifFillBufferDescriptor(drawable, buffer, block);
      if (IsNotResident(status)) ReplaceLostBlock(buffer, drawable);
      // These answers are final: the block is there, is unknown to the driver, or has just been
      // replaced. Any other status is taken as a display change and leads to another try.
      if (status == KIF_STATUS_OK || status == KIF_STATUS_UNKNOWN_BLOCK || IsNotResident(status)) return;
    }
    IcdHandleDisplayChange(drawable);
  }
}

void KifRefreshBufferSurfaces(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock) return;
  for (DrawableBuffer* buffer : {&drawable.windowBuffer, &drawable.secondWindowBuffer, &drawable.resolve}) {
    KifRefreshBufferSurface(*buffer, drawable);
  }
  // Faces that share blocks are refreshed through face 0 alone; the pbuffer layout below runs once
  // its blocks are known.
  for (int face = 0; face < (drawable.FacesShareBlocks() ? 1 : drawable.FaceCount()); ++face) {
    drawable.SelectFace(face);
    DrawableBuffer& stencil = *drawable.stencil;
    const bool stencilInDepthBlock = stencil.sharedPartner != nullptr;
    ForEachBuffer(drawable.faces[face], [&](DrawableBuffer& buffer) {
      // A shared stencil has no block of its own to query. Replacing one here would release memory
      // that belongs to the depth buffer, so it is copied after the depth buffer has been
      // refreshed.
      if (&buffer != &stencil || !stencilInDepthBlock) KifRefreshBufferSurface(buffer, drawable);
    });
    if (stencilInDepthBlock) {
      KifCopyFromSharedPartner(stencil);
      // The depth buffer may have come back in system memory, and then the stencil contents no
      // longer count as valid.
      if (!stencil.inVideoMemory) drawable.validBuffers &= ~SW_ACCESS_STENCIL;
    }
  }
  drawable.SelectFace(drawable.currentFace);
  if (drawable.pbuffer != nullptr) KifLayOutPbuffer(*drawable.pbuffer);
  SelectProcs(drawable);
}

POINT KifMapToSupersampleCoords(const Drawable& drawable, POINT point, SupersampleDirection direction,
                                SupersampleScale scale) {
  const auto limit = SaturatingCast<int32_t>(drawable.layer->coordinateLimit);
  const auto rounded = [](double value) { return SaturatingCast<int32_t>(value + 0.5); };
  if (direction == SupersampleDirection::kTo) {
    // With a scale of 1.5 and a limit of 2048, 100 becomes 150, while 1500 would become 2250 and
    // is held at 2047.
    const auto to = [&](int32_t value, double factor) { return std::min(rounded(value * factor), limit - 1); };
    return {to(point.x, scale.x), to(point.y, scale.y)};
  }
  // A scale of 0 cannot be divided by, so the point comes back unchanged.
  if (scale.x == 0.0f || scale.y == 0.0f) return point;
  // The last coordinate is what larger ones were clamped to.
  const auto from = [&](int32_t value, double factor) {
    // With the same scale and limit, 2047 is read as 2048 and gives 1365.
    return rounded((value == limit - 1 ? limit : value) / factor);
  };
  return {from(point.x, scale.x), from(point.y, scale.y)};
}

SIZE KifScaleToSupersample(const Drawable& drawable, int32_t width, int32_t height) {
  if (!drawable.supersample.Active()) return {width, height};
  return SupersampledSize(drawable, width, height, drawable.supersample.colorPad);
}

void KifInvalidateRenderTargets(Drawable& drawable) {
  for (ContextHandleRecord* handle = drawable.contexts; handle != nullptr; handle = handle->nextOnDrawable) {
    if (handle->context == CurrentContextOrNull()) {
      // The current context can be bound again at once. The others are only flagged here, and
      // KifApplyDrawableChanges binds them at their next access.
      IcdBindDrawableBuffers(*handle->context);
      CoreMarkDirty(*handle->context, DirtyBitB::kRenderTarget, DirtyBitA::kGeneral);
    } else {
      handle->pendingChanges |= kDrawableBuffersChanged;
    }
  }
}

DrawableBuffer* BufferForBit(Drawable& drawable, uint32_t bit) {
  const std::array fixed{drawable.frontLeft, drawable.frontRight, drawable.backLeft, drawable.backRight,
                         drawable.accum,     drawable.depth,      drawable.stencil};
  // The bit's position is the index: positions 0 to 6 follow the order of the array above and the
  // auxiliary buffers start at 7, so 1 << 8 finds aux[1]. Higher positions, and descriptors that
  // were never set up, give null.
  const size_t index = std::countr_zero(bit);
  if (index >= fixed.size() + kAuxBufferSlots) return nullptr;
  DrawableBuffer* buffer = index < fixed.size() ? fixed[index] : &drawable.aux[index - fixed.size()];
  return buffer->Exists() ? buffer : nullptr;
}

}  // namespace zrv::gl
