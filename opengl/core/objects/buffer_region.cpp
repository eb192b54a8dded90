// Buffer regions: rectangles of a drawable's buffers that are saved off screen and drawn back later.
// A bad handle or rectangle is ignored without an error.
#include "common/numeric.h"
#include "opengl/base/current_context.h"
#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/objects/entries.h"
#include "opengl/core/objects/region_store.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/object_state.h"
#include "opengl/state/raster_path_settings.h"

namespace zrv::gl {

struct BufferRegion {
  // The context's regions form a singly linked list with the newest first; ObjectState holds its
  // head.
  BufferRegion* next = nullptr;
  GLuint handle = 0;
  RegionKind regionKind = RegionKind::kFront;
  WindowRect lastRead;  // the store has its size
  RegionStore store;
};

namespace {

// The link to the region, or the null link at the end of the list.
BufferRegion*& LinkTo(GlContext& ctx, GLuint handle) {
  // Walks the links rather than the regions, so that the caller gets the very pointer that leads
  // to the region and can unlink it without knowing the one before.
  BufferRegion** link = &ctx.objects->regions;
  while (*link && (*link)->handle != handle) link = &(*link)->next;
  return *link;
}

void DeleteRegion(GlContext& ctx, BufferRegion*& link) {
  // Afterwards the link leads to the following region. CoreFreeBufferRegions relies on this: each
  // pass takes off the head until the list is empty.
  BufferRegion* region = std::exchange(link, link->next);
  KifFreeRegionStore(ctx, region->store);
  IcdDelete(region);
}

DrawableBuffer& BufferOf(const Drawable& drawable, RegionKind kind) {
  if (IsColorRegion(kind)) return kind == RegionKind::kFront ? *drawable.frontLeft : *drawable.backLeft;
  return kind == RegionKind::kDepth ? *drawable.depth : *drawable.stencil;
}

bool ProvideStore(GlContext& ctx, BufferRegion& region, GLsizei width, GLsizei height) {
  // A store is kept only for the very same size. Otherwise the old one is freed before the new one
  // is sought, so a failure from here on loses the saved pixels.
  if (region.store.Exists() && region.lastRead.width == width && region.lastRead.height == height) return true;
  KifFreeRegionStore(ctx, region.store);
  const DrawableBuffer& buffer = BufferOf(*ctx.drawable, region.regionKind);
  if (!buffer.HasMemory()) return false;

  const auto allocate = [&] {
    return KifAllocRegionStore(ctx, region.regionKind, buffer, width, height, region.store);
  };
  if (allocate()) return true;
  // One more attempt is made after the context's video memory has been evicted; if that fails too,
  // the region has no store.
  KifEvictContextVideoMemory(ctx);
  return allocate();
}

// From GL's rows, which count upwards, to those of a surface of that height.
Rect TopDown(const WindowRect& rect, int32_t height) {
  // In a surface 100 high, GL rows 10 to 30 (y 10, height 20) become top 70 and bottom 90.
  return {rect.x, height - rect.y - rect.height, rect.x + rect.width, height - rect.y};
}

// `saved` lies in the store and (x, y), which is not negative, is its place in the window.
void Transfer(GlContext& ctx, BufferRegion& region, RegionDirection direction, WindowRect saved, GLint x, GLint y) {
  Drawable& drawable = *ctx.drawable;
  // Drawing that is still queued has to go out ahead of the copy.
  KifFlushCommandBuffer(ctx);
  if (x >= drawable.width || y >= drawable.height) return;
  // Cuts off what would pass the right or upper edge of the window: at x 90 in a window 100 wide,
  // a width of 20 becomes 10. The origin of `saved` stays, so its left and lower part survives.
  saved.width = std::min(saved.width, drawable.width - x);
  saved.height = std::min(saved.height, drawable.height - y);

  // Each rectangle is turned over with the height of its own surface. In a store 20 high, the
  // lower 10 GL rows are rows 10 to 20.
  const RegionCopy copy{region.regionKind, direction, TopDown({x, y, saved.width, saved.height}, drawable.height),
                        TopDown(saved, region.lastRead.height)};
  if (copy.kind == RegionKind::kDepth && drawable.layer->ClearDepthRegionOneShot) {
    drawable.layer->ClearDepthRegionOneShot(drawable, copy.inWindow);
  }
  if (!IsColorRegion(copy.kind) && ctx.layerSurfaces->DrawScreenQuad) {
    ctx.layerSurfaces->DrawScreenQuad(ctx, x, y, saved.width, saved.height);
    // The quad must itself be flushed, or the copy would overtake it.
    KifFlushCommandBuffer(ctx);
  }
  KifCopyRegion(ctx, BufferOf(drawable, copy.kind), region.store, copy);
  if (copy.kind == RegionKind::kFront && direction == RegionDirection::kDraw) drawable.frontSync |= kFrontDrawn;
}

GLuint CoreNewBufferRegion(GLenum type) {
  // GLenum is unsigned, so this one test bounds the type on both sides. Below, the type becomes a
  // bit: type 2 gives the kind with value 4.
  if (type > GL_KTX_STENCIL_REGION) {
    IcdSetGlError(GL_INVALID_ENUM);
    return 0;
  }
  ObjectState& objects = *CurrentContext().objects;
  BufferRegion* region = IcdNew<BufferRegion>();
  if (!region) return 0;
  region->next = std::exchange(objects.regions, region);
  region->regionKind = static_cast<RegionKind>(1 << type);
  return region->handle = ++objects.lastRegionHandle;
}

void CoreDeleteBufferRegion(GLuint handle) {
  GlContext& ctx = CurrentContext();
  // The link is bound by reference, so DeleteRegion changes the list itself and not a copy of the
  // pointer.
  if (BufferRegion*& link = LinkTo(ctx, handle)) DeleteRegion(ctx, link);
}

void CoreReadBufferRegion(GLuint handle, GLint x, GLint y, GLsizei width, GLsizei height) {
  GlContext& ctx = CurrentContext();
  BufferRegion* region = LinkTo(ctx, handle);
  if (!region || x < 0 || y < 0 || width < 1 || height < 1) return;
  const HardwareLock lock;
  if (!lock || !ProvideStore(ctx, *region, width, height)) return;
  // Set only once a store of this size exists, and before Transfer, which turns the saved rows
  // over with this height.
  region->lastRead = {x, y, width, height};
  Transfer(ctx, *region, RegionDirection::kRead, {0, 0, width, height}, x, y);
}

void CoreDrawBufferRegion(GLuint handle, GLint x, GLint y, GLsizei width, GLsizei height, GLint xDest, GLint yDest) {
  GlContext& ctx = CurrentContext();
  BufferRegion* region = LinkTo(ctx, handle);
  if (!region || !region->store.Exists() || std::min({x, y, xDest, yDest}) < 0 || width < 1 || height < 1) return;
  // The source must lie within what was last read, and is refused otherwise; the destination is
  // clipped to the window in Transfer instead.
  if (!RangeFits(x, width, region->lastRead.width) || !RangeFits(y, height, region->lastRead.height)) return;
  if (const HardwareLock lock; lock)
    Transfer(ctx, *region, RegionDirection::kDraw, {x, y, width, height}, xDest, yDest);
}

GLuint CoreBufferRegionEnabled() {
  const GlContext& ctx = CurrentContext();
  return ctx.rasterPathSettings->bufferRegions && !ctx.drawable->supersample.Active();
}

}  // namespace

void CoreFreeBufferRegions(GlContext& ctx) {
  while (ctx.objects->regions) DeleteRegion(ctx, ctx.objects->regions);
}

void InstallBufferRegionEntries(DispatchTable& table) {
  table.glNewBufferRegion = CoreNewBufferRegion;
  table.glDeleteBufferRegion = CoreDeleteBufferRegion;
  table.glReadBufferRegion = CoreReadBufferRegion;
  table.glDrawBufferRegion = CoreDrawBufferRegion;
  table.glBufferRegionEnabled = CoreBufferRegionEnabled;
}

}  // namespace zrv::gl
