// Describing a drawable's buffers to the engine, and copying between them.
#include <GL/glext.h>
#include <cstring>

#include "common/scope_guard.h"
#include "opengl/base/surface_description.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/present.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

// Depth takes the low 24 bits of a shared word and stencil the top 8. The two masks do not overlap
// and together cover all 32 bits.
constexpr uint32_t kDepthPlanes = 0x00FFFFFF;
constexpr uint32_t kStencilPlanes = 0xFF000000;

struct ClientLayout {
  GLenum format;
  GLenum type;
};

// A format without a case of its own is described as four bytes in BGRA order.
ClientLayout ClientLayoutOf(SurfaceFormat format) {
  switch (format) {
    case kSurfaceArgb1555: return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case kSurfaceRgb565: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case kSurfaceIndex8: return {GL_COLOR_INDEX, GL_UNSIGNED_BYTE};
    case kSurfaceArgb16: return {GL_BGRA, GL_UNSIGNED_SHORT};
    case kSurfaceArgb16Float:
    case kSurfaceArgb32Float: return {GL_RGBA, GL_FLOAT};
    default: return {GL_BGRA, GL_UNSIGNED_BYTE};
  }
}

// Does no clipping: the caller must pass a position inside the buffer, whose address the CPU can
// reach. At 4 bytes a pixel and a pitch of 4096, (2, 3) lies 3 * 4096 + 2 * 4 = 12296 bytes in.
std::byte* PixelAt(const DrawableBuffer& buffer, int32_t x, int32_t y) {
  return buffer.address + ptrdiff_t{y} * buffer.pitchBytes + ptrdiff_t{x} * buffer.bytesPerPixel;
}

// The two may lie in one block and overlap.
void CopyRows(const DrawableBuffer& source, const Rect& from, const DrawableBuffer& destination, int32_t dx,
              int32_t dy) {
  if (from.Empty()) return;
  // If the destination lies higher in memory, the last row has to go first. Moving a block down by
  // one row from the top would write row 0 over row 1 before row 1 had been read.
  const bool bottomUp = PixelAt(destination, from.left + dx, from.top + dy) > PixelAt(source, from.left, from.top);
  const size_t rowBytes = static_cast<size_t>(from.Width()) * source.bytesPerPixel;
  for (int32_t row = 0; row < from.Height(); ++row) {
    const int32_t y = bottomUp ? from.bottom - 1 - row : from.top + row;
    // A purely sideways move overlaps within the row itself, which memmove allows and memcpy does
    // not.
    std::memmove(PixelAt(destination, from.left + dx, y + dy), PixelAt(source, from.left, y), rowBytes);
  }
}

// The system carries the window's own pixels along; those in the other screen-sized buffers are ours to move.
bool MovesWithWindow(const Drawable& drawable, const DrawableBuffer& buffer) {
  // Such a stencil buffer shares its pixels with depth; moving it as well would shift them twice.
  const bool insideDepthBlock = &buffer == drawable.stencil && buffer.sharedPartner;
  return !buffer.isPrivate && !buffer.isWindow && !insideDepthBlock && !drawable.resized;
}

}  // namespace

// Depth, stencil and render target are recognised by address, so the buffer must be the drawable's
// own object and not a copy. The rectangle starts as the whole buffer, for callers to narrow.
SurfaceDescription IcdDescribeBuffer(const Drawable& drawable, const DrawableBuffer& buffer) {
  const bool isDepth = &buffer == drawable.depth;
  const bool isStencil = &buffer == drawable.stencil;
  const ClientLayout layout = ClientLayoutOf(buffer.format);
  SurfaceDescription surface{
      .address = buffer.gpuAddress,
      .width = buffer.width,
      .height = buffer.height,
      .pitchBytes = buffer.pitchBytes,
      .pitchPixels = buffer.pitchPixels,
      .format = buffer.format,
      .tiling = buffer.tiling,
      .rect = {0, 0, buffer.width, buffer.height},
      .screenAddressed = !buffer.isPrivate,
      .frontBuffer = buffer.isWindow || &buffer == drawable.renderTarget,
      .depthBuffer = isDepth || isStencil,
      .multisampled = buffer.supersampled && drawable.supersample.Active(),
      .glFormat = layout.format,
      .glType = layout.type,
  };
  // Depth and stencil share their words, and a copy of one must leave the other alone.
  if ((isDepth || isStencil) && buffer.bytesPerPixel == sizeof(uint32_t)) {
    // Only four-byte pixels hold both parts, so other sizes get no mask.
    surface.hasWriteMask = true;
    surface.writeMask = isDepth ? kDepthPlanes : kStencilPlanes;
  }
  return surface;
}

void IcdCopyBufferRect(Drawable& drawable, DrawableBuffer& buffer, const Rect* rect, ResolveDirection direction) {
  const HardwareLock lock;
  if (!lock || !drawable.layer->CopySurfaceOneShot || !buffer.inVideoMemory || !drawable.resolve.inVideoMemory) return;

  SurfaceDescription samples = IcdDescribeBuffer(drawable, buffer);
  SurfaceDescription pixels = IcdDescribeBuffer(drawable, drawable.resolve);
  // A null rectangle means the whole drawable.
  pixels.rect = samples.rect = rect ? rect->Intersection(drawable.Bounds()) : drawable.Bounds();
  if (pixels.rect.Empty()) return;
  // Only the side with the samples is scaled; the resolve buffer keeps the drawable's coordinates.
  if (drawable.supersample.Scaled()) {
    const auto scale = [&](int32_t x, int32_t y) {
      return KifMapToSupersampleCoords(drawable, {x, y}, SupersampleDirection::kTo, drawable.supersample.scale);
    };
    const POINT first = scale(pixels.rect.left, pixels.rect.top);
    const POINT last = scale(pixels.rect.right, pixels.rect.bottom);
    samples.rect = {first.x, first.y, last.x, last.y};
  }

  const bool resolving = direction == ResolveDirection::kIntoResolveBuffer;
  drawable.layer->CopySurfaceOneShot(drawable, resolving ? SurfaceCopyRequest{samples, pixels, kCopyResolve}
                                                         : SurfaceCopyRequest{pixels, samples, kCopyExpand});
}

// Copies without scaling: the destination rectangle gives only the offset and a limit. True is
// returned even when clipping leaves nothing to copy.
bool IcdCopySurfaceRect(Drawable& drawable, DrawableBuffer& source, const Rect& sourceRect, DrawableBuffer& destination,
                        const Rect& destinationRect) {
  const HardwareLock lock;
  if (!lock || !source.HasMemory() || !destination.HasMemory()) return false;

  IcdWaitForDrawable(drawable);
  source.Revalidate(source, drawable);
  destination.Revalidate(destination, drawable);
  // Runs on the early returns below too. It is declared before the views, so they are destroyed
  // first and CPU access ends after them.
  const ScopeGuard endAccess([&] {
    destination.EndCpuAccess(destination, drawable);
    source.EndCpuAccess(source, drawable);
  });
  const LinearView sourceView(drawable, source);
  const LinearView destinationView(drawable, destination);
  if (!sourceView.IsLinear() || !destinationView.IsLinear()) return false;
  if (source.bytesPerPixel != destination.bytesPerPixel) return false;

  const int32_t dx = destinationRect.left - sourceRect.left;
  const int32_t dy = destinationRect.top - sourceRect.top;
  const Rect writable = destinationRect.Intersection(AreaOf(drawable, destination));
  const Rect readable = sourceRect.Intersection(AreaOf(drawable, source));
  // The writable area is moved back into source coordinates before the two are intersected. With
  // dx = 30 and both areas 100 wide, columns 30 to 100 become 0 to 70, so 70 columns are copied.
  CopyRows(source, readable.Intersection(writable.Moved(-dx, -dy)), destination, dx, dy);
  return true;
}

void IcdMoveDrawableBuffers(Drawable& drawable, int x, int y) {
  const HardwareLock lock;
  if (!lock) return;
  // Stores the new origin and yields the old one: from 100 to 130, dx is 30.
  const int32_t dx = x - std::exchange(drawable.originX, x);
  const int32_t dy = y - std::exchange(drawable.originY, y);
  IcdCheckSingleMonitor(drawable);

  ForEachBuffer(drawable, [&](DrawableBuffer& buffer) {
    if (!buffer.HasMemory()) return;
    KifPlaceBuffer(drawable, buffer);
    if ((dx == 0 && dy == 0) || !MovesWithWindow(drawable, buffer)) return;
    // The buffer has already been placed for the new origin, so the old pixels lie at minus the
    // move. The copy takes the hardware lock again while it is held here, so the lock has to nest.
    IcdCopySurfaceRect(drawable, buffer, drawable.Bounds().Moved(-dx, -dy), buffer, drawable.Bounds());
  });
}

}  // namespace zrv::gl
