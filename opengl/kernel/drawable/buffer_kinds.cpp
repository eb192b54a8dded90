/*
 * Turns a descriptor into one of several kinds of buffer by installing the procedures that
 * allocate, revalidate, check and free it, so that callers can treat the screen, video memory,
 * system memory, a shared stencil and the overlay alike. The set-up functions start from a plain
 * descriptor and replace what differs. Screen buffers learn their memory by querying the driver,
 * while stencil and overlay buffers borrow the memory of another descriptor. Clearing a depth
 * descriptor also clears the stencil that borrows from it.
 */
#include "opengl/kernel/drawable/buffer_kinds.h"

#include <bit>
#include <utility>

#include "common/numeric.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/errors.h"
#include "opengl/base/surface_format.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/drawable/buffer_access.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/kernel/drawable/tiling_class.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/device.h"
#include "opengl/state/drawable_format.h"

namespace zrv::gl {
namespace {

constexpr int32_t kStencilBits = 8;
constexpr int32_t kOverlayBits = 8;
// Serves both as the alignment of the first pixel and as the unit, in bytes, from which the pitch
// step is derived.
constexpr int32_t kSystemAlignment = 32;

void DoNothing(DrawableBuffer&, Drawable&) {}

// A descriptor whose procedures suit a buffer that the processor can always reach.
DrawableBuffer PlainBuffer(int32_t bits, int32_t bytesPerPixel, SurfaceFormat format, bool isPrivate) {
  // Allocate and Fill are left unset for the callers to supply. The logarithm is 2 for 4 bytes per
  // pixel; for 0 bytes it would be -1 and is held at 0.
  return {
      .bitsPerPixel = bits,
      .bytesPerPixel = bytesPerPixel,
      .bytesPerPixelLog2 = std::max(static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(bytesPerPixel))) - 1, 0),
      .format = format,
      .Revalidate = DoNothing,
      .EndCpuAccess = DoNothing,
      .CheckLost = KifReturnFalse,
      .Free = [](DrawableBuffer& buffer, Drawable&) { ForgetMemory(buffer); },
      .isPrivate = isPrivate,
      .madePrivate = isPrivate};
}

int32_t WholeBytes(int32_t bits) { return DivideRoundingUp(bits, 8); }
// A 24-bit depth value occupies 4 bytes, where WholeBytes would give 3.
int32_t StoredBytes(int32_t bits) { return bits == 24 ? 4 : WholeBytes(bits); }

void RefreshClipIfShared(DrawableBuffer& buffer, Drawable& drawable) {
  if (!buffer.isPrivate) drawable.UpdateClipRegion(drawable);
}

// The window.

QbxStatus QueryScreen(const DrawableBuffer& buffer, Drawable& drawable, BlockReply& block) {
  if (buffer.onSecondDisplay && drawable.device->secondDc == nullptr) return KIF_STATUS_FAILED;
  // The query goes through the device's first context, so the scope must outlive the call.
  const DisplayScope display(*drawable.device, buffer);
  return KifQuerySurfaceMemory(*drawable.device, kPrimarySurfaceHandle, block);
}

// The requested size is ignored, because the screen's memory is not allocated but looked up.
BufferAllocation AllocateWindow(DrawableBuffer& buffer, Drawable& drawable, int32_t, int32_t, uint32_t) {
  return KifRefreshWindowBuffer(buffer, drawable) ? BufferAllocation::kAllocated : BufferAllocation::kFailed;
}

// The cursor may be drawn into the screen's own pixels.
void BeginWindowAccess(DrawableBuffer& buffer, Drawable& drawable) {
  KifRefreshWindowBuffer(buffer, drawable);
  drawable.UpdateClipRegion(drawable);
  // ShowCursor returns the new display count, and the cursor is hidden once that is negative. From
  // a count of 1 the calls return 0 and -1, so cursorHideCount grows by 2 and EndWindowAccess
  // shows the cursor twice.
  do ++drawable.cursorHideCount;
  while (ShowCursor(FALSE) >= 0);
}

void EndWindowAccess(DrawableBuffer&, Drawable& drawable) {
  for (; drawable.cursorHideCount > 0; --drawable.cursorHideCount) ShowCursor(TRUE);
}

bool IsWindowLost(DrawableBuffer& buffer, Drawable& drawable) {
  BlockReply block;
  // A query that fails for some reason other than residency does not count as a loss.
  if (const QbxStatus status = QueryScreen(buffer, drawable, block)) return IsNotResident(status);
  const uint32_t tiling = TilingClassOf(block.tiling);
  return block.gpuAddress != buffer.gpuAddress || static_cast<int32_t>(block.pitch) != buffer.pitchBytes ||
         (tiling != buffer.tiling && tiling != buffer.savedTiling);
}

// Video memory.

bool IsBlockLost(DrawableBuffer& buffer, Drawable& drawable) {
  BlockReply block;
  return buffer.handle != 0 && IsNotResident(KifQuerySurfaceMemory(*drawable.device, buffer.handle, block));
}

void FreeVideoBlock(DrawableBuffer& buffer, Drawable& drawable) {
  if (buffer.handle != 0) {
    // The hook runs while the descriptor still holds its block.
    CallIfSet(drawable.preFree, buffer, drawable);
    // Queued drawing would otherwise land in the block's next owner.
    KifDrainDirectRing(*drawable.device);
    KifFreeSurfaceMemory(*drawable.device, buffer.handle);
  }
  ForgetMemory(buffer);
}

void UseVideoMemory(DrawableBuffer& buffer) {
  // Also serves as Reinit, which undoes FallBackToSystemMemory: isPrivate comes back from
  // madePrivate, and a 24-bit colour buffer returns from 4 bytes per pixel to 3. Depth buffers
  // keep their stored size.
  buffer.Allocate = buffer.isDepth ? KifAllocateDepthBuffer : KifAllocateColourBuffer;
  buffer.Revalidate = RefreshClipIfShared;
  buffer.CheckLost = IsBlockLost;
  buffer.Fill = KifFillBufferRect;
  buffer.Free = FreeVideoBlock;
  buffer.Reinit = [](DrawableBuffer& self, const Drawable&) { UseVideoMemory(self); };
  buffer.isPrivate = buffer.madePrivate;
  if (!buffer.isDepth) buffer.bytesPerPixel = WholeBytes(buffer.bitsPerPixel);
}

SurfaceFormat ColourFormat(const DrawableFormat& format, int32_t bits) {
  switch (bits) {
    // The two 16-bit layouts differ in whether they leave room for alpha. A size without a case
    // here, such as 24, gives an unknown format.
    case 16: return format.alphaBits != 0 ? kSurfaceArgb1555 : kSurfaceRgb565;
    case 32: return kSurfaceArgb8888;
    case 64: return format.floatColor ? kSurfaceArgb16Float : kSurfaceArgb16;
    case 128: return kSurfaceArgb32Float;
    default: return kSurfaceUnknown;
  }
}

BufferAllocation AllocateSharedStencil(DrawableBuffer& stencil, Drawable&, int32_t, int32_t, uint32_t) {
  // ForgetMemory on the depth buffer clears the stencil too, so memory that is still here means
  // the depth block was not replaced. The depth buffer has to be allocated before this runs.
  const bool unchanged = stencil.HasMemory();
  KifCopyFromSharedPartner(stencil);
  if (!stencil.HasMemory()) return BufferAllocation::kFailed;
  return unchanged || !stencil.inVideoMemory ? BufferAllocation::kUnchanged : BufferAllocation::kAllocated;
}

// System memory.

BufferAllocation AllocateSystemBlock(DrawableBuffer& buffer, Drawable& drawable, int32_t width, int32_t height,
                                     uint32_t) {
  // With 4 bytes per pixel the step is 8 pixels. A width of 100 gives 12 whole steps plus one,
  // which is 104 pixels or 416 bytes; a width of 96 also gives 104, since the extra step is added
  // even to an exact multiple.
  const int32_t pitchStep = std::max(kSystemAlignment / buffer.bytesPerPixel, 1);
  const int32_t pitchPixels = (std::max(width, 0) / pitchStep + 1) * pitchStep;
  const auto bytes = CheckedProduct<int32_t>(buffer.bytesPerPixel, pitchPixels, std::max(height, 1));
  // The 31 spare bytes leave room to move the first pixel up to a 32-byte boundary wherever the
  // block starts.
  const size_t blockBytes = static_cast<size_t>(bytes.value_or(0)) + kSystemAlignment - 1;

  // If the size overflows, nothing is requested. On either failure the descriptor keeps its old
  // block and sizes.
  void* block = bytes ? IcdRealloc(buffer.systemBlock, blockBytes) : nullptr;
  if (block == nullptr) {
    IcdLogError(buffer.systemBlock != nullptr ? "Mem: Update: Realloc failed" : "Mem: Update: Malloc failed");
    return BufferAllocation::kFailed;
  }
  buffer.systemBlock = block;
  buffer.blockBytes = blockBytes;
  buffer.blockOffset = 0;
  buffer.base = reinterpret_cast<std::byte*>(AlignUp<uintptr_t>(reinterpret_cast<uintptr_t>(block), kSystemAlignment));
  buffer.width = width;
  buffer.height = height;
  buffer.pitchPixels = pitchPixels;
  buffer.blockPitchBytes = buffer.pitchBytes = pitchPixels * buffer.bytesPerPixel;
  KifPlaceBuffer(drawable, buffer);
  return BufferAllocation::kAllocated;
}

void FreeSystemBlock(DrawableBuffer& buffer, Drawable&) {
  IcdFree(buffer.systemBlock);
  ForgetMemory(buffer);
}

// The overlay plane.

// Gives `buffer` the memory of `owner` and leaves it its own kind and pixel format.
void ShareMemory(DrawableBuffer& buffer, const DrawableBuffer& owner) {
  // Starts from the owner's whole descriptor and puts back what belongs to the borrower.
  // Revalidate, EndCpuAccess, CheckLost, Fill and isPrivate therefore become the owner's.
  DrawableBuffer shared = owner;
  shared.bitsPerPixel = buffer.bitsPerPixel;
  shared.format = buffer.format;
  shared.Allocate = buffer.Allocate;
  shared.Free = buffer.Free;
  shared.Reinit = buffer.Reinit;
  shared.sharedPartner = buffer.sharedPartner;
  shared.fillMask = buffer.fillMask;
  // The borrower must not hold the pointer that the owner frees. The handle is still copied, so a
  // borrower's Free has to be one that merely forgets.
  shared.systemBlock = nullptr;
  buffer = shared;
}

BufferAllocation KifAllocateOverlayBuffer(DrawableBuffer& buffer, Drawable& drawable, int32_t, int32_t, uint32_t bit) {
  SharedBufferSet& set = OverlaySet();
  // The shared set is looked up on first use, which its empty device context shows.
  if (set.dc == nullptr && !KifRefreshScreenGeometry(drawable, set)) return BufferAllocation::kFailed;
  ShareMemory(buffer, bit == SW_ACCESS_FRONT_LEFT ? set.front : set.back);
  KifPlaceBuffer(drawable, buffer);
  return BufferAllocation::kAllocated;
}

}  // namespace

DisplayScope::DisplayScope(KifDevice& device, const DrawableBuffer& buffer)
    : device_(device), substitute_(buffer.onSecondDisplay ? device.secondDc : nullptr) {
  // Code that uses firstDc now reaches the second display without knowing about it.
  if (substitute_ != nullptr) std::swap(device_.firstDc, device_.secondDc);
}

// The recovery of a lost device will have put new device contexts in their proper places.
DisplayScope::~DisplayScope() {
  if (substitute_ != nullptr && device_.firstDc == substitute_) std::swap(device_.firstDc, device_.secondDc);
}

bool KifRefreshWindowBuffer(DrawableBuffer& buffer, Drawable& drawable) {
  BlockReply block;
  return QueryScreen(buffer, drawable, block) == KIF_STATUS_OK && KifFillBufferDescriptor(drawable, buffer, block);
}

void SetUpWindowBuffer(DrawableBuffer& buffer, Drawable& drawable, bool onSecondDisplay) {
  // Bit depth and format are unknown until the screen has been queried, which the last statement
  // tries at once without insisting on an answer.
  buffer = PlainBuffer(0, 0, kSurfaceUnknown, false);
  buffer.isWindow = true;
  buffer.onSecondDisplay = onSecondDisplay;
  buffer.Allocate = AllocateWindow;
  buffer.Revalidate = BeginWindowAccess;
  buffer.EndCpuAccess = EndWindowAccess;
  buffer.CheckLost = IsWindowLost;
  buffer.Fill = KifFillBufferRect;
  // The drawable does not own the screen, so there is nothing to give back.
  buffer.Free = DoNothing;
  KifRefreshWindowBuffer(buffer, drawable);
}

void SetUpColourBuffer(DrawableBuffer& buffer, const Drawable& drawable, int32_t bits, bool isPrivate) {
  buffer = PlainBuffer(bits, WholeBytes(bits), ColourFormat(*drawable.format, bits), isPrivate);
  UseVideoMemory(buffer);
}

void SetUpDepthBuffer(DrawableBuffer& buffer, int32_t bits, bool isPrivate) {
  const SurfaceFormat format = bits == 16 ? kSurfaceRgb565 : bits > 16 ? kSurfaceArgb8888 : kSurfaceUnknown;
  buffer = PlainBuffer(bits, StoredBytes(bits), format, isPrivate);
  // Has to precede UseVideoMemory, which picks the allocator and the pixel size by this flag.
  buffer.isDepth = true;
  UseVideoMemory(buffer);
}

void SetUpSharedStencil(DrawableBuffer& stencil, DrawableBuffer& depth) {
  // The stencil lies inside the depth pixels, so it steps by their size although it has 8 bits of
  // its own.
  stencil = PlainBuffer(kStencilBits, depth.bytesPerPixel, depth.format, depth.isPrivate);
  stencil.isDepth = true;
  stencil.Allocate = AllocateSharedStencil;
  stencil.sharedPartner = &depth;
  // Setting up the depth buffer again would erase this link, so depth always comes first.
  depth.sharedPartner = &stencil;
}

void KifCopyFromSharedPartner(DrawableBuffer& stencil) { ShareMemory(stencil, *stencil.sharedPartner); }

void SetUpSystemBuffer(DrawableBuffer& buffer, int32_t bits) {
  buffer = PlainBuffer(bits, std::max(StoredBytes(bits), 1), kSurfaceUnknown, true);
  FallBackToSystemMemory(buffer);
}

void FallBackToSystemMemory(DrawableBuffer& buffer) {
  // At least 1, because AllocateSystemBlock divides by it.
  buffer.bytesPerPixel = std::max(StoredBytes(buffer.bitsPerPixel), 1);
  // Turns RefreshClipIfShared into a no-op. madePrivate is left alone so that Reinit can restore
  // the earlier value.
  buffer.isPrivate = true;
  buffer.Allocate = AllocateSystemBlock;
  buffer.CheckLost = KifReturnFalse;
  buffer.Fill = nullptr;
  buffer.Free = FreeSystemBlock;
}

void SetUpOverlayBuffer(DrawableBuffer& buffer) {
  buffer = PlainBuffer(kOverlayBits, WholeBytes(kOverlayBits), kSurfaceIndex8, false);
  buffer.Allocate = KifAllocateOverlayBuffer;
  buffer.Revalidate = RefreshClipIfShared;
  buffer.Fill = KifFillBufferRect;
}

void ForgetMemory(DrawableBuffer& buffer) {
  // The procedures, pixel format and partner link survive, so the buffer can be allocated again.
  // Whoever owns the block must free it first, since its handle and pointer are lost here.
  buffer.width = buffer.height = 0;
  buffer.base = buffer.address = nullptr;
  buffer.gpuAddress = buffer.handle = buffer.blockOffset = 0;
  buffer.systemBlock = nullptr;
  buffer.blockBytes = 0;
  buffer.tiling = buffer.savedTiling = 0;
  buffer.inVideoMemory = buffer.hasCompressedArea = buffer.hasHierarchicalArea = false;

  // A stencil buffer that lay in the block has lost its memory too.
  DrawableBuffer* partner = buffer.sharedPartner;
  // Goes one level deep: the stencil's partner is the depth buffer, whose Allocate is a different
  // one.
  if (partner != nullptr && partner->Allocate == AllocateSharedStencil) ForgetMemory(*partner);
}

}  // namespace zrv::gl
