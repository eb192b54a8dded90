// glCopyPixels: rows of the read drawable, drawn as an image.
#include <algorithm>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/texture/rect/clip.h"
#include "opengl/texture/rect/draw_pixels.h"
#include "opengl/texture/rect/framebuffer.h"
#include "opengl/texture/rect/read_pixels.h"
#include "opengl/texture/rect/rectangle_writer.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

// What either clip takes away moves the other end of the copy.
bool PixClipCopyRect(const GlContext& ctx, ImageDescriptor& copy) {
  if (!PixClipReadRect(ctx, copy)) return false;
  copy.rasterX = static_cast<float>(copy.rasterX + std::exchange(copy.destination.skipPixels, 0) * double{copy.zoomX});
  copy.rasterY = static_cast<float>(copy.rasterY + std::exchange(copy.destination.skipRows, 0) * double{copy.zoomY});

  if (!PixClipPixelRect(ctx, copy)) return false;
  copy.readX += std::exchange(copy.source.skipPixels, 0);
  copy.readY += std::exchange(copy.source.skipRows, 0) * (ctx.readDrawable->yInverted ? -1 : 1);
  return true;
}

bool Overlaps(const GlContext& ctx, const ImageDescriptor& copy, GLenum format) {
  if (ctx.readDrawable != ctx.drawable) return false;
  const bool isColor = format == GL_RGBA || format == GL_COLOR_INDEX;
  if (isColor && !(ctx.surfaces->DrawSurfaceMask & ctx.surfaces->ReadSurfaceBit)) return false;
  // The one area is in pixels and the other in samples.
  if (ctx.drawable->supersample.Scaled()) return true;
  return !PixReadArea(ctx, copy).Intersection(DrawnArea(copy)).Empty();
}

bool PixSetupCopySpans(const GlContext& ctx, ImageDescriptor& copy, const WindowRect& from, GLenum format) {
  PixSetupCopyTexSpans(ctx, copy, from.x, from.y, from.width, from.height);
  PixLoadRasterPosition(ctx, copy);
  if (!PixClipCopyRect(ctx, copy)) return false;

  PixDescribeSpans(ctx, copy.source, format, true);
  copy.destination.format = format;
  copy.source.rowLength = copy.width;
  PixInitImageDescriptor(copy);
  copy.overlapMode = Overlaps(ctx, copy, format);
  return true;
}

bool LayerMayCopy(const GlContext& ctx, GLenum format) {
  const PixelTransferSummary transfer = PixSummarizeTransfer(ctx);
  const bool modified = format == GL_RGBA              ? transfer.rgbaModified
                        : format == GL_COLOR_INDEX     ? transfer.indexModified
                        : format == GL_DEPTH_COMPONENT ? transfer.depthModified
                                                       : transfer.stencilModified;
  return !modified && ctx.readDrawable == ctx.drawable;
}

// The engine blends what it draws but not what it copies, so the layer reads the pixels and draws them again.
bool CopyBlendedThroughLayer(GlContext& ctx, const WindowRect& from, GLenum format) {
  if (format != GL_RGBA || !ctx.fragmentEnables->Has(FragmentEnable::kBlend) || !ctx.layerSurfaces->ReadPixels ||
      !ctx.layerSurfaces->DrawPixels)
    return false;

  const Drawable& drawable = *ctx.drawable;
  const bool inside = from.x >= 0 && from.y >= 0 && RangeFits(from.x, from.width, drawable.width) &&
                      RangeFits(from.y, from.height, drawable.height);
  OwnedArray<uint32_t> pixels;
  if (!inside || !LayerMayCopy(ctx, format) || !pixels.Allocate(static_cast<size_t>(from.width) * from.height)) {
    return false;
  }

  const PixelStoreState pack = std::exchange(ctx.pixel->pack, kTightPixelStore);
  const bool read = ctx.layerSurfaces->ReadPixels(ctx, from.x, from.y, from.width, from.height, format,
                                                  GL_UNSIGNED_BYTE, pixels.data());
  ctx.pixel->pack = pack;
  return read &&
         ctx.layerSurfaces->DrawPixels(ctx, from.width, from.height, format, GL_UNSIGNED_BYTE, pixels.data(), true);
}

// The order of the rows of a copy onto itself in which each can be drawn as soon as it is read, because no row that
// is still to be read lies where it draws. When the two walks cross, as in a mirrored copy, there is none.
enum class RowOrder { kFirstToLast, kLastToFirst, kNone };

RowOrder SafeRowOrder(const GlContext& ctx, const ImageDescriptor& copy, const RectangleWriter& writer) {
  if (!copy.overlapMode) return RowOrder::kFirstToLast;
  // The source rows lie in samples and the drawn ones in pixels.
  if (ctx.drawable->supersample.Scaled()) return RowOrder::kNone;

  const int64_t direction = ctx.readDrawable->yInverted ? -1 : 1;
  bool firstToLast = true, lastToFirst = true;
  for (int32_t row = 0; row < copy.height; ++row) {
    const Rect area = writer.AreaOfRow(row);
    if (area.Empty()) continue;
    // Source row r is read from device row readY + r x direction.
    const int64_t a = (area.top - copy.readY) * direction, b = (area.bottom - 1 - copy.readY) * direction;
    const int64_t lowest = std::max<int64_t>(std::min(a, b), 0);
    const int64_t highest = std::min<int64_t>(std::max(a, b), copy.height - 1);
    if (lowest > highest) continue;
    firstToLast = firstToLast && highest <= row;
    lastToFirst = lastToFirst && lowest >= row;
  }
  return firstToLast ? RowOrder::kFirstToLast : lastToFirst ? RowOrder::kLastToFirst : RowOrder::kNone;
}

// Without such an order, a copy onto itself reads all its rows before it draws the first; any other needs room for one.
void PixCopySpans(GlContext& ctx, ImageDescriptor& copy) {
  const FramebufferReader reader(ctx, copy.source.format);
  reader.Expose(copy);
  const RectangleWriter writer(ctx, copy);
  const RowOrder order = SafeRowOrder(ctx, copy, writer);

  const int32_t bandRows = order == RowOrder::kNone ? copy.height : 1;
  const ptrdiff_t stride = copy.source.rowStride;
  OwnedArray<std::byte> band;
  if (!band.Allocate(stride * bandRows)) return IcdSetGlError(GL_OUT_OF_MEMORY);

  for (int32_t first = 0; first < copy.height; first += bandRows) {
    const auto rowOf = [&](int32_t i) {
      return order == RowOrder::kLastToFirst ? copy.height - 1 - first - i : first + i;
    };
    for (int32_t i = 0; i < bandRows; ++i) {
      if (writer.Shows(rowOf(i))) reader.Read(copy, rowOf(i), 0, copy.width, &band[i * stride]);
    }
    for (int32_t i = 0; i < bandRows; ++i) writer.DrawRow(rowOf(i), &band[i * stride]);
  }
}

}  // namespace

void PixGenericCopyPixels(GlContext& ctx, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format) {
  const WindowRect from{x, y, width, height};
  PixPrepareReadDrawable(ctx);
  if (ctx.surfaces->DrawSurfaceMask & SW_ACCESS_FRONT_LEFT) IcdSyncFrontBuffer(*ctx.drawable);

  ImageDescriptor copy;
  if (!PixSetupCopySpans(ctx, copy, from, format)) return;
  if (!copy.overlapMode && CopyBlendedThroughLayer(ctx, from, format)) return;
  if (ctx.layerSurfaces->CopyPixels && LayerMayCopy(ctx, format) && ctx.layerSurfaces->CopyPixels(ctx, copy)) return;

  if (format != GL_STENCIL_INDEX) PixPrepareForFragments(ctx);
  const CpuAccess access(ctx, PixDrawAccessMask(ctx, format) | PixReadAccessMask(ctx, format));
  copy = {};
  if (PixSetupCopySpans(ctx, copy, from, format)) PixCopySpans(ctx, copy);
  CallIfSet(ctx.layer->FlushRenderCaches, ctx);
}

}  // namespace zrv::gl
