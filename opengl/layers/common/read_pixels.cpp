/*
 * Serves glReadPixels by letting the engine copy the colour buffer and the processor put the bytes
 * in order. ReadPixels accepts only plain requests, describes the source rectangle, flushes, and
 * then tries a copy into locked application memory, where that is allowed, before one through a
 * temporary surface. A 32-bit source goes through EmitBlitSetup, any other through
 * EmitSurfaceCopy. On either route RunCopy has to succeed before ConvertRows touches the pixels. A
 * result of false tells the caller that the read was not done here.
 */
#include "opengl/layers/common/read_pixels.h"

#include <windows.h>

#include <GL/glext.h>

#include <algorithm>

#include "common/numeric.h"
#include "common/scope_guard.h"
#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/device.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/surface_selection.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

constexpr int32_t kPixelBytes = 4;
constexpr int32_t kRgbBytes = 3;
// What the two engines need of a destination.
constexpr uint32_t kAddressAlignment = 16;
// Widths in pixels. Locked memory is used only for widths that are a multiple of 4, and is drawn
// into directly only for a multiple of 8.
constexpr int32_t kCopiedWidthStep = 4;
constexpr int32_t kDrawnWidthStep = 8;

// Only the size is kept; the origin becomes zero, as destinations and temporary surfaces are
// filled from their first pixel.
Rect SizeOf(const SurfaceDescription& source) { return {0, 0, source.rect.Width(), source.rect.Height()}; }

// The same rectangle with its rows counted from the other end of the surface.
SurfaceDescription Mirrored(SurfaceDescription surface) {
  // In a surface 100 rows high, rows 10 to 30 become rows 70 to 90. Mirroring twice gives the
  // first rectangle back, which G1ReadPixelsViaBlit relies on.
  const Rect& rect = surface.rect;
  surface.rect = {rect.left, surface.height - rect.bottom, rect.right, surface.height - rect.top};
  return surface;
}

// False when the stream was dropped, so that nothing has been copied.
bool RunCopy(GlContext& ctx) {
  // The timestamp has to be read before the flush, since one that is unchanged afterwards shows
  // that nothing was submitted. The wait comes last, because the processor may look at the
  // destination only when the engine has finished with it.
  const Timestamp before = ctx.commands->LastSubmitTimestamp;
  const bool executable = ctx.commands->WillExecute();
  KifFlushCommandBuffer(ctx);
  return executable && ctx.commands->LastSubmitTimestamp != before && KifWaitForLastSubmission(ctx) == KIF_STATUS_OK;
}

// From the engine's pixels to the application's. The two may be the same memory.
template <GLenum kFormat>
void ConvertRow(const std::byte* from, std::byte* to, int32_t width, uint32_t missingAlpha) {
  for (; width > 0; --width, from += kPixelBytes) {
    // The whole pixel is loaded before its first byte is written, and the output never advances
    // faster than the input. Both are needed for converting a row in place.
    const uint32_t pixel = LoadUnaligned<uint32_t>(from) | missingAlpha;
    const auto put = [&](uint32_t value) { *to++ = static_cast<std::byte>(value); };
    put(kFormat == GL_BGRA ? argb::Blue::Get(pixel) : argb::Red::Get(pixel));
    put(argb::Green::Get(pixel));
    put(kFormat == GL_BGRA ? argb::Red::Get(pixel) : argb::Blue::Get(pixel));
    if constexpr (kFormat != GL_RGB) put(argb::Alpha::Get(pixel));
  }
}

void ConvertRows(const GlContext& ctx, const Rect& size, const std::byte* from, ptrdiff_t pitch, GLenum format,
                 void* pixels) {
  // A buffer without alpha bits has to read as opaque, so every alpha bit is set in each pixel.
  const uint32_t missingAlpha = ctx.channelFormat->alphaBits == 0 ? argb::Alpha::kMask : 0;
  // An ARGB word lies in little-endian memory as blue, green, red, alpha, which is GL_BGRA
  // already. Pixels read in place then need no work, unless alpha has to be filled in.
  if (format == GL_BGRA && missingAlpha == 0 && from == pixels) return;
  const auto convert = format == GL_RGB    ? ConvertRow<GL_RGB>
                       : format == GL_RGBA ? ConvertRow<GL_RGBA>
                                           : ConvertRow<GL_BGRA>;
  // Rows are padded to the pack alignment: 5 pixels of GL_RGB take 15 bytes, so with an alignment
  // of 4 the next row starts at byte 16. The source steps by `pitch` instead, which may be
  // negative to walk its rows backwards.
  const ptrdiff_t stride =
      AlignUp(size.Width() * (format == GL_RGB ? kRgbBytes : kPixelBytes), ctx.pixel->pack.alignment);
  for (ptrdiff_t row = 0; row < size.Height(); ++row) {
    convert(from + row * pitch, static_cast<std::byte*>(pixels) + row * stride, size.Width(), missingAlpha);
  }
}

// A 32-bit surface for the duration of one read.
class Scratch {
 public:
  // Allocation can fail, so the object has to be tested before the surface is used.
  Scratch(GlContext& ctx, const Rect& size, SurfaceMemory memory) : device_(*ctx.device) {
    surface.width = size.Width();
    surface.height = size.Height();
    surface.format = kSurfaceArgb8888;
    surface.rect = size;
    allocated_ = KifAllocTemporarySurface(device_, surface, memory);
  }
  // The destructor frees the surface, so a copy of the object would free it a second time.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { KifFreeTemporarySurface(device_, surface); }

  explicit operator bool() const { return allocated_; }

  TemporarySurface surface;

 private:
  KifDevice& device_;
  bool allocated_;
};

// Calls `copy(destination)` with the application's memory locked for the engine.
template <typename Copy>
bool ReadIntoPinned(GlContext& ctx, const Rect& size, GLenum format, void* pixels, Copy copy) {
  // Rows are laid out at four bytes per pixel, which is the application's own layout only for
  // GL_RGBA and GL_BGRA. ReadPixels therefore never takes this way for GL_RGB.
  const int32_t pitch = size.Width() * kPixelBytes;
  UserMemoryRange range{.start = pixels, .length = static_cast<uint32_t>(pitch * size.Height())};
  if (size.Width() % kCopiedWidthStep != 0 || IsBadWritePtr(pixels, range.length)) return false;
  if (!KifLockUserMemory(*ctx.device, range)) return false;
  // Set up before the remaining checks, so that every return below releases the lock. On success
  // that happens after the conversion, which works on the same memory.
  const ScopeGuard unlock([&] { KifUnlockUserMemory(*ctx.device, range); });
  // The engine's address is known only once the memory is locked, so this test cannot join those
  // above.
  if (range.gpuAddress % kAddressAlignment != 0) return false;

  const SurfaceDescription destination{.address = range.gpuAddress,
                                       .width = size.Width(),
                                       .height = size.Height(),
                                       .pitchBytes = pitch,
                                       .pitchPixels = size.Width(),
                                       .format = kSurfaceArgb8888,
                                       .rect = size};
  if (!copy(destination)) return false;
  ConvertRows(ctx, size, static_cast<std::byte*>(pixels), pitch, format, pixels);
  return true;
}

// Whether the application wants the buffer's bytes as they are, in rows that follow one another.
bool IsPlainRead(const GlContext& ctx, int width, GLenum format, GLenum type) {
  const PixelStoreState& pack = ctx.pixel->pack;
  const bool wholeRows = (pack.rowLength == 0 || pack.rowLength == width) && pack.skipPixels == 0 && pack.skipRows == 0;
  // Four-byte rows must need no padding, because locked memory is filled without gaps: 5 pixels
  // make 20 bytes, which suits an alignment of 4 but not of 8. GL_RGB skips the test, as
  // ConvertRows works out its padding.
  const bool fourBytes = (format == GL_RGBA || format == GL_BGRA) && int64_t{width} * kPixelBytes % pack.alignment == 0;
  return !ctx.rasterPathSettings->forceSoftware && type == GL_UNSIGNED_BYTE && (fourBytes || format == GL_RGB) &&
         wholeRows && !PixSummarizeTransfer(ctx).rgbaModified;
}

// With `mayPin` false the application's memory is never locked for the engine; with `anySource`
// false only a 32-bit buffer is accepted.
bool ReadPixels(GlContext& ctx, WindowRect rect, GLenum format, GLenum type, void* pixels, bool mayPin,
                bool anySource = true) {
  const Drawable& drawable = *ctx.drawable;
  if (!IsPlainRead(ctx, rect.width, format, type) || rect.x < 0 || rect.y < 0) return false;
  // Nothing of the rectangle lies in the drawable, so the read is complete without a byte written.
  if (rect.x >= drawable.width || rect.y >= drawable.height || rect.width == 0 || rect.height == 0) return true;
  // Rows beyond the drawable are dropped and their memory is left alone: from y = 90 in a height
  // of 100, 20 rows become 10. The width is not cut, as the row stride follows from it; a
  // rectangle that is too wide is refused by HwDescribeReadSource.
  rect.height = std::min(rect.height, drawable.height - rect.y);
  const std::optional<SurfaceDescription> source = HwDescribeReadSource(ctx, rect);
  if (!source) return false;
  const bool copied = source->format == kSurfaceArgb8888;
  if (!copied && !anySource) return false;

  // Both steps come before the copy's packets are emitted, so that the copy follows the drawing
  // already in the stream.
  HwFlushUnusableStream(ctx);
  CallIfSet(ctx.layer->FlushRenderCaches, ctx);
  const auto pinned = copied ? G1ReadPixelsRgba32 : G1ReadPixelsPinned;
  const auto throughScratch = copied ? G1ReadPixelsViaBlit : G1ReadPixelsViaSurfaceCopy;
  // A failed locked copy, for instance at a width of 6, falls through to the temporary surface,
  // which fills the whole rectangle anew.
  return (mayPin && pinned(ctx, *source, format, pixels)) || throughScratch(ctx, *source, format, pixels);
}

}  // namespace

// The rectangle is mirrored because a copy with kCopyFlipRows counts source rows from the other
// end. Callers that copy without the flag have to mirror it back or use HwDescribeReadRows.
std::optional<SurfaceDescription> HwDescribeReadSource(const GlContext& ctx, const WindowRect& rect) {
  if (!ctx.drawable->yInverted) return std::nullopt;
  const std::optional<SurfaceDescription> source = HwDescribeReadRows(ctx, rect);
  if (!source) return std::nullopt;
  return Mirrored(*source);
}

// The answer is all or nothing: a rectangle that leaves the drawable, or the part of it that the
// buffer covers, gives no description at all.
std::optional<SurfaceDescription> HwDescribeReadRows(const GlContext& ctx, const WindowRect& rect) {
  const Drawable& drawable = *ctx.drawable;
  const DrawableBuffer* buffer = ctx.surfaces->ReadSurface ? ctx.surfaces->ReadSurface->buffer : nullptr;
  if (!buffer || !buffer->inVideoMemory || buffer->format == kSurfaceIndex8) return std::nullopt;
  if (ctx.readDrawable != &drawable || drawable.supersample.Active()) return std::nullopt;
  if (rect.x < 0 || rect.y < 0 || !RangeFits(rect.x, rect.width, drawable.width) ||
      !RangeFits(rect.y, rect.height, drawable.height)) {
    return std::nullopt;
  }
  // A stream that is clipped to a window does not run at all while the window is hidden.
  if (HwIsWindowRelative(ctx) && std::ranges::all_of(drawable.clipRects, &Rect::Empty)) return std::nullopt;

  // GL counts rows from the bottom. In a y-inverted drawable 100 rows high, 20 rows from y = 10
  // start at row 70.
  const int32_t top = drawable.yInverted ? drawable.height - rect.y - rect.height : rect.y;
  const Rect inWindow{rect.x, top, rect.x + rect.width, top + rect.height};
  if (inWindow.Intersection(AreaOf(drawable, *buffer)) != inWindow) return std::nullopt;
  SurfaceDescription source = IcdDescribeBuffer(drawable, *buffer);
  // Up to here the coordinates are the window's; the offset turns them into the buffer's.
  const POINT offset = WindowOffsetIn(drawable, *buffer);
  source.rect = inWindow.Moved(offset.x, offset.y);
  return source;
}

bool G1ReadPixels(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels) {
  return ReadPixels(ctx, {x, y, width, height}, format, type, pixels, format != GL_RGB);
}

bool G1ReadPixelsRgba(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels) {
  return format != GL_RGB && ReadPixels(ctx, {x, y, width, height}, format, type, pixels, false);
}

bool G2ReadPixelsGeneric(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type,
                         void* pixels) {
  return ReadPixels(ctx, {x, y, width, height}, format, type, pixels, format != GL_RGB, false);
}

bool G2ReadPixels(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels) {
  return ReadPixels(ctx, {x, y, width, height}, format, type, pixels, format != GL_RGB, false);
}

bool G2ReadPixelsRgba(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels) {
  return format != GL_RGB && ReadPixels(ctx, {x, y, width, height}, format, type, pixels, false, false);
}

bool G1ReadPixelsRgba32(GlContext& ctx, const SurfaceDescription& source, GLenum format, void* pixels) {
  return ReadIntoPinned(ctx, SizeOf(source), format, pixels, [&](const SurfaceDescription& destination) {
    ctx.layerSurfaces->EmitBlitSetup(ctx, {source, destination, kCopyFlipRows});
    return RunCopy(ctx);
  });
}

bool G1ReadPixelsPinned(GlContext& ctx, const SurfaceDescription& source, GLenum format, void* pixels) {
  return ReadIntoPinned(ctx, SizeOf(source), format, pixels, [&](const SurfaceDescription& destination) {
    // A width of 12 passes the test for locked memory but not this one. It is drawn into a
    // temporary surface first and copied on from there.
    if (destination.width % kDrawnWidthStep == 0) {
      ctx.layerSurfaces->EmitSurfaceCopy(ctx, *ctx.drawable, {source, destination, kCopyFlipRows});
      return RunCopy(ctx);
    }
    const Scratch scratch(ctx, SizeOf(source), SurfaceMemory::kPreferLocal);
    if (!scratch) return false;
    ctx.layerSurfaces->EmitSurfaceCopy(ctx, *ctx.drawable, {source, scratch.surface, kCopyFlipRows});
    // The first copy has turned the rows over already, so this one must not. Both go out in one
    // submission, and the temporary surface lives until RunCopy has returned.
    ctx.layerSurfaces->EmitBlitSetup(ctx, {scratch.surface, destination});
    return RunCopy(ctx);
  });
}

// One copy packet is cheaper than one for each row, so the processor turns the rows over.
bool G1ReadPixelsViaBlit(GlContext& ctx, const SurfaceDescription& source, GLenum format, void* pixels) {
  const Scratch scratch(ctx, SizeOf(source), SurfaceMemory::kAny);
  if (!scratch) return false;
  const TemporarySurface& surface = scratch.surface;
  // Mirroring again restores the rows as they lie in memory, which is what a copy without
  // kCopyFlipRows takes.
  ctx.layerSurfaces->EmitBlitSetup(ctx, {Mirrored(source), surface});
  if (!RunCopy(ctx)) return false;
  // Starting at the last row with a negative pitch delivers GL's order: with 3 rows of 64 bytes,
  // the offsets are 128, 64 and 0.
  const std::byte* lastRow = surface.cpuAddress + ptrdiff_t{surface.height - 1} * surface.pitchBytes;
  ConvertRows(ctx, surface.rect, lastRow, -surface.pitchBytes, format, pixels);
  return true;
}

bool G1ReadPixelsViaSurfaceCopy(GlContext& ctx, const SurfaceDescription& source, GLenum format, void* pixels) {
  const Scratch scratch(ctx, SizeOf(source), SurfaceMemory::kAny);
  if (!scratch) return false;
  const TemporarySurface& surface = scratch.surface;
  ctx.layerSurfaces->EmitSurfaceCopy(ctx, *ctx.drawable, {source, surface, kCopyFlipRows});
  if (!RunCopy(ctx)) return false;
  // The engine has turned the rows over, so they are read forwards.
  ConvertRows(ctx, surface.rect, surface.cpuAddress, surface.pitchBytes, format, pixels);
  return true;
}

}  // namespace zrv::gl
