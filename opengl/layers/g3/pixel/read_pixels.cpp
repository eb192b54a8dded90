#include "opengl/layers/g3/pixel/read_pixels.h"

#include <windows.h>

#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/bit_field.h"
#include "common/gl_escape.h"
#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/gl_escapes.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g3/pixel/blit.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/fragment_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

// The display driver's read: which surface layout it reads, and how each format is written.
constexpr uint32_t kReadBottomUp = GlReadPixelsRecord::kBottomUp;
constexpr uint32_t kIndexSourceWord = 0x52CC32F3;
constexpr uint32_t kColorSourceWord = 0x52CC36F3;

namespace surface_word {
using AddressIn1024Bytes = BitField<21, 0>;
using PitchIn64Bytes = BitField<29, 22>;
using Tiling = BitField<31, 30>;
}  // namespace surface_word

struct DriverFormat {
  uint32_t bytes;
  uint32_t flags;
  uint32_t sourceWord;
};

const DrawableBuffer* ReadBuffer(const GlContext& ctx) {
  const SwColorBufferRecord* record = ctx.surfaces->ReadSurface;
  return record != nullptr ? record->buffer : nullptr;
}

bool FindDriverFormat(GLenum format, SurfaceFormat surface, DriverFormat& answer) {
  if (format == GL_COLOR_INDEX) {
    answer = {1, GlReadPixelsRecord::kAsIndex | kReadBottomUp, kIndexSourceWord};
    return surface == kSurfaceIndex8;
  }
  if (surface != kSurfaceArgb8888) return false;
  switch (format) {
    case GL_RGB: answer = {3, GlReadPixelsRecord::kAsRgb | kReadBottomUp, kColorSourceWord}; return true;
    case GL_RGBA: answer = {4, GlReadPixelsRecord::kAsRgba | kReadBottomUp, kColorSourceWord}; return true;
    case GL_BGR: answer = {3, GlReadPixelsRecord::kAsBgr | kReadBottomUp, kColorSourceWord}; return true;
    case GL_BGRA: answer = {4, GlReadPixelsRecord::kAsBgra | kReadBottomUp, kColorSourceWord}; return true;
    default: return false;
  }
}

// Whether the transfer state leaves colours as they are, the colour matrix included.
bool PlainColorTransfer(const GlContext& ctx) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  if (transfer.mapColor) return false;
  if (ctx.transform->ColorMatrix().matrix.type != MATRIX_TYPE_IDENTITY) return false;
  for (int c = 0; c < 4; ++c) {
    if (transfer.colorScale[c] != 1.0f || transfer.colorBias[c] != 0.0f) return false;
    if (transfer.postColorMatrixScale[c] != 1.0f || transfer.postColorMatrixBias[c] != 0.0f) return false;
  }
  return true;
}

bool PlainIndexTransfer(const GlContext& ctx) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  return !transfer.mapColor && transfer.indexOffset == 0 && transfer.indexShift == 0;
}

ptrdiff_t PackStride(const GlContext& ctx, int width, uint32_t bytes) {
  const PixelStoreState& pack = ctx.pixel->pack;
  const int64_t pixels = pack.rowLength > 0 ? pack.rowLength : width;
  const int64_t alignment = pack.alignment > 0 ? pack.alignment : 1;
  return static_cast<ptrdiff_t>((pixels * bytes + alignment - 1) / alignment * alignment);
}

}  // namespace

bool G3ReadPixelsThroughDriver(GlContext& ctx, int x, int y, int width, int height, GLenum format, void* pixels) {
  Drawable* drawable = ctx.drawable;
  const DrawableBuffer* buffer = ReadBuffer(ctx);
  DriverFormat driver{};
  if (drawable == nullptr || buffer == nullptr || !buffer->inVideoMemory ||
      !FindDriverFormat(format, buffer->format, driver)) {
    return false;
  }
  if (ctx.commands->HoldsDrawing()) KifFlushCommandBuffer(ctx);

  const ptrdiff_t stride = PackStride(ctx, width, driver.bytes);
  const PixelStoreState& pack = ctx.pixel->pack;
  auto* destination = static_cast<std::byte*>(pixels) + stride * pack.skipRows + driver.bytes * pack.skipPixels;

  // Window rows from the top; a buffer in the screen surface starts at the window's corner.
  int64_t left = x;
  int64_t top = static_cast<int64_t>(drawable->height) - y - height;
  if (!buffer->isPrivate || buffer == drawable->frontLeft) {
    left += drawable->originX;
    top += drawable->originY;
  }
  int64_t columns = width;
  int64_t rows = height;
  if (left < 0) {
    destination += -left * driver.bytes;
    columns += left;
    left = 0;
  }
  if (top < 0) {
    rows += top;
    top = 0;
  }
  // Rows below the buffer are the first in memory, which is filled from the bottom up.
  const int64_t below = top + rows - buffer->height;
  if (below > 0) {
    destination += below * stride;
    rows -= below;
  }
  columns = std::min<int64_t>(columns, buffer->width - left);
  if (columns <= 0 || rows <= 0) return true;

  if (IsBadWritePtr(destination, static_cast<UINT_PTR>(rows * stride))) return false;

  const uint32_t word = surface_word::Tiling::Encode(buffer->tiling) |
                        surface_word::PitchIn64Bytes::Encode(static_cast<uint32_t>(buffer->pitchBytes) >> 6) |
                        surface_word::AddressIn1024Bytes::Encode(buffer->gpuAddress >> 10);
  const DriverReadRequest request{.x = static_cast<int32_t>(left),
                                  .y = static_cast<int32_t>(top),
                                  .width = static_cast<int32_t>(columns),
                                  .height = static_cast<int32_t>(rows),
                                  .flags = driver.flags,
                                  .destination = destination,
                                  .stride = static_cast<uint32_t>(stride),
                                  .formatWord = driver.sourceWord,
                                  .surfaceWord = word};
  return KifDriverReadPixels(drawable->dc, request);
}

bool G3ReadPixelsDirect(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels) {
  if (width <= 0 || height <= 0) return false;
  const DrawableBuffer* buffer = ReadBuffer(ctx);
  if (buffer == nullptr) return false;
  const bool linear = (buffer->tiling & (kMicroTiled | g3::kSquareMicro)) == 0;
  if (linear && type == GL_UNSIGNED_BYTE) {
    const bool index = format == GL_COLOR_INDEX && PlainIndexTransfer(ctx);
    const bool colour =
        (format == GL_RGB || format == GL_RGBA || format == GL_BGR || format == GL_BGRA) && PlainColorTransfer(ctx);
    if ((index || colour) && G3ReadPixelsThroughDriver(ctx, x, y, width, height, format, pixels)) return true;
  }
  // The engine's reads into the application's memory are not made on this generation yet.
  return false;
}

}  // namespace zrv::gl
