/*
 * Keeps a rectangle of a window's buffer in a separate block of video memory and copies pixels
 * between the two. A copy request is first cut to the window, to the buffer and, where other
 * windows share the buffer, to the visible rectangles. Each remaining part is offered to the
 * engine, and the processor does it if the engine path declines. The store's lastCopy links the
 * two paths: the engine's copies are timed through it, and the processor and the release of the
 * block go by it.
 */
#include "opengl/core/objects/region_store.h"

#include <GL/glext.h>
#include <climits>
#include <cstring>

#include "common/numeric.h"
#include "opengl/base/limits.h"
#include "opengl/base/surface_description.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/drawable/buffer_kinds.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/present.h"
#include "opengl/kernel/drawable/tiling_class.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/device.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/layer_surface_slots.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kWordElements = 32;

uint32_t UsageOf(RegionKind kind) {
  using namespace block_flags;
  return kind == RegionKind::kFront ? kUsageData : kind == RegionKind::kBack ? kUsageColour : kUsageDepth;
}

// Pixels of 8 and 24 bits are kept in 32-bit elements, one pixel to each; other sizes keep their
// own. A 24-bit buffer thus takes 3 of every 4 bytes in the store.
uint32_t ElementCodeFor(const DrawableBuffer& buffer) {
  const auto bits = static_cast<uint32_t>(buffer.bytesPerPixel * CHAR_BIT);
  return bits == 8 || bits == 24 ? kWordElements : bits;
}

int32_t ElementBytes(const RegionStore& store) { return ElementBits(store.block.elementCode) / CHAR_BIT; }

SurfaceDescription KifDescribeRegionStore(const RegionStore& store, const SurfaceDescription& buffer) {
  const BlockReply& block = store.block;
  SurfaceDescription surface{.address = block.gpuAddress,
                             .width = static_cast<int32_t>(block.width),
                             .height = static_cast<int32_t>(block.height),
                             .pitchBytes = static_cast<int32_t>(block.pitch),
                             .pitchPixels = static_cast<int32_t>(block.pitch) / ElementBytes(store),
                             .format = kSurfaceArgb8888,
                             .tiling = TilingClassOf(block.tiling),
                             .glFormat = GL_BGRA,
                             .glType = GL_UNSIGNED_BYTE};
  // Any other store has the buffer's own element size, and keeps its pixels as they are.
  if (block.elementCode != kWordElements) {
    surface.format = buffer.format;
    surface.glFormat = buffer.glFormat;
    surface.glType = buffer.glType;
  }
  return surface;
}

bool CopyWithEngine(Drawable& drawable, const DrawableBuffer& buffer, RegionStore& store, const RegionCopy& copy) {
  const DrawableLayer& layer = *drawable.layer;
  const OneShotCopyProc colorCopy = layer.BlitRectOneShot ? layer.BlitRectOneShot : layer.CopySurfaceOneShot;
  const OneShotCopyProc engineCopy = IsColorRegion(copy.kind) ? colorCopy : layer.CopyTiledSurface;
  // The engine copies elements as they are, so both sides need the same size. A 24-bit buffer, 3
  // bytes against 4 in the store, is left to the processor. False means that nothing was copied
  // here.
  if (!engineCopy || !buffer.inVideoMemory || buffer.bytesPerPixel != ElementBytes(store)) return false;

  SurfaceCopyRequest request{.source = IcdDescribeBuffer(drawable, buffer), .timestamp = &store.lastCopy};
  const POINT offset = WindowOffsetIn(drawable, buffer);
  request.source.rect = copy.inWindow.Moved(offset.x, offset.y);
  request.destination = KifDescribeRegionStore(store, request.source);
  request.destination.rect = copy.inStore;
  // The request was built for reading, from buffer to store. Drawing swaps the complete
  // descriptions, so each rectangle, and any write mask of the buffer, stays with its own side.
  if (copy.direction == RegionDirection::kDraw) std::swap(request.source, request.destination);

  const DisplayScope display(*drawable.device, buffer);
  return engineCopy(drawable, request);
}

// Depth and stencil that share their words are drawn back one without the other.
void CopyPixels(std::byte* destination, const std::byte* source, size_t bytes, const SurfaceDescription* masked) {
  if (!masked) return static_cast<void>(std::memcpy(destination, source, bytes));
  // The masked path works in whole words, so bytes must be a multiple of four. With a mask of
  // 0xFFFFFF00, a destination of 0x11223344 and a source of 0xAABBCCDD, the result is 0xAABBCC44.
  for (size_t at = 0; at < bytes; at += sizeof(uint32_t)) {
    const uint32_t kept = LoadUnaligned<uint32_t>(destination + at) & ~masked->writeMask;
    StoreUnaligned(destination + at, kept | (LoadUnaligned<uint32_t>(source + at) & masked->writeMask));
  }
}

void CopyRows(GlContext& ctx, const DrawableBuffer& buffer, const RegionStore& store, const RegionCopy& copy) {
  const LinearView view(*ctx.drawable, buffer);
  const SurfaceDescription surface = IcdDescribeBuffer(*ctx.drawable, buffer);
  const auto pixelAt = [&](int32_t x, int32_t y) {
    if (view.IsLinear()) return buffer.address + ptrdiff_t{y} * buffer.pitchBytes + ptrdiff_t{x} * buffer.bytesPerPixel;
    const PixelAddressProc tiled =
        IsColorRegion(copy.kind) ? ctx.layerSurfaces->GetPixelAddress : ctx.layerSurfaces->GetDepthAddress;
    return tiled(ctx, buffer, x + kWindowOrigin, y + kWindowOrigin);
  };

  // Whole rows where both sides have them in one piece, else pixel by pixel.
  const int32_t width = copy.inWindow.Width();
  // A run is the number of pixels per CopyPixels call. It divides the width in both cases, so the
  // column loop ends exactly at the edge.
  const int32_t run = view.IsLinear() && buffer.bytesPerPixel == ElementBytes(store) ? width : 1;
  const size_t runBytes = static_cast<size_t>(run) * buffer.bytesPerPixel;
  for (int32_t row = 0; row < copy.inWindow.Height(); ++row) {
    std::byte* storeRow = store.block.cpuAddress.Get() + size_t{store.block.pitch} * (copy.inStore.top + row);
    for (int32_t column = 0; column < width; column += run) {
      // Steps by the store's element, not by the buffer's pixel: column 5 of a 32-bit store is at
      // byte 20 even if only 3 bytes are copied there.
      std::byte* saved = storeRow + (copy.inStore.left + column) * ElementBytes(store);
      std::byte* pixel = pixelAt(copy.inWindow.left + column, copy.inWindow.top + row);
      if (copy.direction == RegionDirection::kRead) {
        CopyPixels(saved, pixel, runBytes, nullptr);
      } else {
        // Only the way back is masked. Reading saves whole words, and the mask then decides which
        // bits of them return.
        CopyPixels(pixel, saved, runBytes, surface.hasWriteMask ? &surface : nullptr);
      }
    }
  }
}

void CopyWithProcessor(GlContext& ctx, DrawableBuffer& buffer, const RegionStore& store, const RegionCopy& copy) {
  // A store that is used again for a deeper buffer has no room for its pixels.
  if (buffer.bytesPerPixel > ElementBytes(store)) return;
  Drawable& drawable = *ctx.drawable;
  // Both waits come before any access by the processor: the drawable's pending work may touch the
  // buffer, and an earlier engine copy may still be using the store. Revalidate and EndCpuAccess
  // then bracket the copying.
  IcdWaitForDrawable(drawable);
  if (store.lastCopy != 0) KifWaitUntilPassed(*ctx.device, store.lastCopy);
  buffer.Revalidate(buffer, drawable);
  CopyRows(ctx, buffer, store, copy);
  buffer.EndCpuAccess(buffer, drawable);
}

void CopyWithin(GlContext& ctx, DrawableBuffer& buffer, RegionStore& store, RegionCopy copy, const Rect& limit) {
  const Rect part = copy.inWindow.Intersection(limit).Intersection(AreaOf(*ctx.drawable, buffer));
  if (part.Empty()) return;
  // Shifts the store's rectangle by as much as the window's was cut. If inWindow starts at 10,
  // inStore at 0 and the part at 25, the store is entered at 15. This needs the old inWindow, so
  // that is replaced only afterwards.
  copy.inStore = part.Moved(copy.inStore.left - copy.inWindow.left, copy.inStore.top - copy.inWindow.top);
  copy.inWindow = part;
  if (!CopyWithEngine(*ctx.drawable, buffer, store, copy)) CopyWithProcessor(ctx, buffer, store, copy);
}

}  // namespace

// Overwrites the record without freeing what it held, so an existing store must go through
// KifFreeRegionStore first. Width and height must not be negative, as they are cast to unsigned.
// After a failure the record is empty again and Exists() is false.
bool KifAllocRegionStore(GlContext& ctx, RegionKind kind, const DrawableBuffer& buffer, int32_t width, int32_t height,
                         RegionStore& store) {
  const BlockAllocRequest request{.flags = UsageOf(kind) | block_flags::kLocal | block_flags::kMapped,
                                  .tiling = TilingModeOf(buffer.tiling),
                                  .elementCode = ElementCodeFor(buffer),
                                  .width = static_cast<uint32_t>(width),
                                  .height = static_cast<uint32_t>(height)};
  store = {};
  if (KifAllocSurfaceMemory(*ctx.device, request, store.block) != KIF_STATUS_OK) store = {};
  return store.Exists();
}

void KifFreeRegionStore(GlContext& ctx, RegionStore& store) {
  // The time of the last engine copy goes along with the handle. Clearing the record afterwards
  // makes a second call do nothing.
  if (store.Exists()) KifFreeSurfaceMemory(*ctx.device, store.block.handle, store.lastCopy);
  store = {};
}

void KifCopyRegion(GlContext& ctx, DrawableBuffer& buffer, RegionStore& store, const RegionCopy& copy) {
  const Drawable& drawable = *ctx.drawable;
  if (!store.Exists() || !buffer.HasMemory()) return;
  // Other windows have their pixels in a screen-sized buffer too.
  if (copy.direction == RegionDirection::kRead || buffer.isPrivate || drawable.visibleRegion.empty()) {
    return CopyWithin(ctx, buffer, store, copy, drawable.Bounds());
  }
  for (size_t i = 0; i < drawable.visibleRegion.size(); ++i) {
    CopyWithin(ctx, buffer, store, copy, drawable.visibleRegion[i].Intersection(drawable.Bounds()));
  }
}

}  // namespace zrv::gl
