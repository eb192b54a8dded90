/*
 * Draws an image by copying it into a temporary surface and having the layer draw that as a
 * textured rectangle. A table maps source formats to copy routines, which also apply scale and
 * bias where asked. Each pass tries to take all the remaining rows and settles for a smaller chunk
 * when memory is short. If a later pass fails, the processor draws what is left.
 */
#include "opengl/texture/rect/draw_via_surface.h"

#include <algorithm>
#include <bit>

#include "common/scope_guard.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/state/device.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pixel_state.h"
#include "opengl/texture/rect/draw_pixels.h"
#include "opengl/texture/span/format_shapes.h"
#include "opengl/texture/span/stages.h"

namespace zrv::gl {
namespace {

// Short of video memory, an image is drawn in about this many passes.
constexpr int32_t kFallbackPasses = 4;

using ScaleBiasTables = std::array<std::array<uint8_t, UINT8_MAX + 1>, 4>;  // by channel

// The bias is scaled to bytes as the values are. With scale 2 and bias -1, 200 becomes 400 - 255 =
// 145, while 100 comes to -55 and saturates at 0.
ScaleBiasTables PixBuildScaleBiasTables(const PixelTransferState& transfer) {
  ScaleBiasTables tables;
  for (size_t channel = 0; channel < tables.size(); ++channel) {
    const float scale = transfer.colorScale[channel], bias = UINT8_MAX * transfer.colorBias[channel];
    for (int value = 0; value <= UINT8_MAX; ++value) {
      tables[channel][value] = SaturatingCast<uint8_t>(scale * static_cast<float>(value) + bias);
    }
  }
  return tables;
}

template <GLenum kFormat, bool kScaled>
void PixCopySpan(const GlContext& ctx, const ImageDescriptor& descriptor, ptrdiff_t pitch, std::byte* surface) {
  ScaleBiasTables tables;
  if constexpr (kScaled) tables = PixBuildScaleBiasTables(ctx.pixel->transfer);
  const auto level = [&](const ColorBytes& color, Channel channel) {
    return kScaled ? tables[channel][color[channel]] : color[channel];
  };

  const SourceLayout& source = descriptor.source;
  for (int32_t row = 0; row < descriptor.height; ++row) {
    const std::byte* in = source.start + row * source.rowStride;
    for (int32_t column = 0; column < descriptor.width; ++column, in += source.groupSize) {
      const ColorBytes color = LoadColorBytes<kFormat>(in);
      // The surface takes its bytes in the order blue, green, red, alpha, whatever the order of
      // the source.
      StoreAt(surface + row * pitch, column,
              std::array{level(color, kBlue), level(color, kGreen), level(color, kRed), level(color, kAlpha)});
    }
  }
}

template <GLenum kFormat, bool kScaled>
constexpr DrawPixelsFormat kRow{kFormat, GL_UNSIGNED_BYTE, false, false, PixCopySpan<kFormat, kScaled>, kScaled, false};

// No row has a colour matrix, swapped bytes or lsbFirst, so the lookup finds nothing for images
// that need them.
constexpr std::array kFormats{kRow<GL_RGBA, false>, kRow<GL_RGB, false>, kRow<GL_BGRA, false>, kRow<GL_BGR, false>,
                              kRow<GL_RGBA, true>,  kRow<GL_RGB, true>,  kRow<GL_BGRA, true>,  kRow<GL_BGR, true>};

bool AllocateSurface(GlContext& ctx, TemporarySurface& surface, int32_t width, int32_t height) {
  surface = {};
  surface.width = width;
  surface.height = height;
  surface.format = kSurfaceArgb8888;
  return KifAllocTemporarySurface(*ctx.device, surface, SurfaceMemory::kPreferAgp);
}

// Draws all the rows, or else the first `chunk` of them. Answers how many, which is 0 after a refusal.
int32_t DrawPass(GlContext& ctx, ImageDescriptor pass, const DrawPixelsFormat& format, int32_t chunk) {
  TemporarySurface surface;
  if (!AllocateSurface(ctx, surface, pass.width, pass.height)) {
    // The pass is the function's own copy, so shortening it leaves the caller's height alone; the
    // caller learns of it from the returned row count.
    if (pass.height <= chunk || !AllocateSurface(ctx, surface, pass.width, chunk)) return 0;
    pass.height = chunk;
  }
  const ScopeGuard free([&] { KifFreeTemporarySurface(*ctx.device, surface); });
  const int32_t rows = pass.height;
  format.copy(ctx, pass, surface.pitchBytes, surface.cpuAddress);

  // Rounds up to a power of two: 100 gives 7 and so 128, 64 gives 6 and stays 64, and 1 gives 0. A
  // size of 0 would wrap to 32 bits, so the callers keep width and height above zero.
  const auto log2 = [](int32_t size) { return static_cast<int>(std::bit_width(static_cast<uint32_t>(size - 1))); };
  const int widthLog2 = log2(pass.width), heightLog2 = log2(rows);
  if (!ctx.layerSurfaces->DrawTexturedRect(ctx, pass, surface, 1 << widthLog2, 1 << heightLog2, widthLog2, heightLog2))
    return 0;

  // The engine has to be done with the surface before it goes.
  KifFlushCommandBuffer(ctx);
  KifWaitForLastSubmission(ctx);
  return rows;
}

// Moves the raster position past the drawn rows, downwards if zoomY is negative. The layout is
// then completed again so that the source starts at the first row left.
void DropRows(ImageDescriptor& descriptor, int32_t rows) {
  descriptor.height -= rows;
  descriptor.rasterY += static_cast<float>(rows) * descriptor.zoomY;
  descriptor.source.skipRows += rows;
  PixInitImageDescriptor(descriptor);
}

}  // namespace

constinit const std::span<const DrawPixelsFormat> DrawPixelsFormatTable = kFormats;

const DrawPixelsFormat* PixFindDrawPixelsFormat(std::span<const DrawPixelsFormat> table,
                                                const ImageDescriptor& descriptor, bool scaleBias, bool colorMatrix) {
  const SourceLayout& source = descriptor.source;
  const auto found = std::ranges::find_if(table, [&](const DrawPixelsFormat& row) {
    return row.format == source.format && row.type == source.type && row.lsbFirst == source.lsbFirst &&
           row.swapBytes == source.swapBytes && row.scaleBias == scaleBias && row.colorMatrix == colorMatrix;
  });
  return found != table.end() ? &*found : nullptr;
}

bool PixDrawPixelsViaSurface(GlContext& ctx, ImageDescriptor& descriptor, const DrawPixelsFormat* format) {
  if (!format || descriptor.width <= 0) return false;
  // Adding one keeps the chunk above zero for low images. A height of 100 gives 26, so passes of
  // 26, 26, 26 and 22 rows.
  const int32_t chunk = descriptor.height / kFallbackPasses + 1;

  ImageDescriptor rest = descriptor;
  while (rest.height > 0) {
    const int32_t rows = DrawPass(ctx, rest, *format, chunk);
    if (rows == 0) break;
    DropRows(rest, rows);
  }
  // False promises that nothing was drawn, so the caller may start over. Once some rows are out,
  // the rest must be finished here, since drawing the image again would, for example, blend those
  // rows twice.
  if (rest.height == descriptor.height) return false;
  if (rest.height > 0) PixDrawPixelsSpans(ctx, rest);
  return true;
}

}  // namespace zrv::gl
