#include "opengl/layers/g3/pixel/read_pixels.h"

#include <windows.h>

#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/bit_field.h"
#include "common/gl_escape.h"
#include "opengl/base/allocation.h"
#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/gl_escapes.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/pixel/pixel_transfer.h"
#include "opengl/layers/g3/pixel/rectangle_words.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/texture/texture_readback.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

// The display driver's read: which surface layout it reads, and how each format is written.
constexpr uint32_t kReadBottomUp = GlReadPixelsRecord::kBottomUp;
constexpr uint32_t kIndexSourceWord = blit_control::DataType::With(blit_control::kDriverRead, BlitDataType::k8Bit);
constexpr uint32_t kColorSourceWord = blit_control::DataType::With(blit_control::kDriverRead, BlitDataType::k32Bit);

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

DrawableBuffer* ReadSurfaceBuffer(const GlContext& ctx) {
  const SwColorBufferRecord* record = ctx.surfaces->ReadSurface;
  return record != nullptr ? record->buffer : nullptr;
}

// The resolve buffer brought up to date with the samples, after what the context has drawn into them; null when the
// drawable has none in video memory.
const DrawableBuffer* ResolvedForReading(GlContext& ctx, Drawable& drawable, DrawableBuffer& samples) {
  if (!drawable.resolve.inVideoMemory) return nullptr;
  if (ctx.cursor->HoldsDrawing()) KifFlushCommandBuffer(ctx);
  IcdCopyBufferRect(drawable, samples, nullptr, ResolveDirection::kIntoResolveBuffer);
  return &drawable.resolve;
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

// A rectangle of the read buffer, in the buffer's rows as they lie in memory, and where the application's first row
// goes. The application's rows run from the bottom of the window up: in a y-inverted buffer, whose first row is the
// window's top, they are the buffer's rows from the last up.
struct ReadRect {
  int64_t left = 0, top = 0, columns = 0, rows = 0;
  std::byte* destination = nullptr;
  bool inverted = true;

  // The buffer's row that the application's row k comes from.
  int64_t SourceRow(int64_t k) const { return inverted ? top + rows - 1 - k : top + k; }
};

// Clipped to the window, whose pixels alone are the program's, and to the buffer, outside which the engine would read;
// a buffer in the screen surface starts at the window's corner. The application's rows and columns that lie outside
// either are left as they are.
ReadRect ClipToWindowAndBuffer(const Drawable& drawable, const DrawableBuffer& buffer, int x, int y, int width,
                               int height, std::byte* destination, uint32_t bytes, ptrdiff_t stride) {
  const int64_t left = std::max(x, 0), bottom = std::max(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + width, drawable.width);
  const int64_t top = std::min<int64_t>(int64_t{y} + height, drawable.height);
  if (left >= right || bottom >= top) return {};
  destination += (left - x) * bytes + (bottom - y) * stride;
  const bool inverted = drawable.yInverted;
  ReadRect r{left, inverted ? drawable.height - top : bottom, right - left, top - bottom, destination, inverted};
  if (!buffer.isPrivate || &buffer == drawable.frontLeft) {
    r.left += drawable.originX;
    r.top += drawable.originY;
  }
  if (r.left < 0) {
    r.destination += -r.left * bytes;
    r.columns += r.left;
    r.left = 0;
  }
  if (r.top < 0) {
    if (!inverted) r.destination += -r.top * stride;
    r.rows += r.top;
    r.top = 0;
  }
  if (const int64_t beyond = r.top + r.rows - buffer.height; beyond > 0) {
    if (inverted) r.destination += beyond * stride;
    r.rows -= beyond;
  }
  r.columns = std::min<int64_t>(r.columns, buffer.width - r.left);
  return r;
}

using namespace g3;
using namespace g3::rectangle;

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

// The engine's read: the read buffer is texture 0 and each row of the application's memory a colour buffer of one
// row, into which a strip draws the row's texels.
constexpr uint32_t kReadStateWords = G3GetPixelTransferShaderSize() + 87 + kRectangleProgramWords;
constexpr uint32_t kReadRowWords = 26;
constexpr uint32_t kOneRowArgb8888 = pitch_word::Format::Encode(kArgb8888ColorBuffer);
constexpr uint32_t kRowAlignment = 32;
constexpr uint32_t kPixelBytes = 4;

void WriteReadState(GlContext& ctx, const DrawableBuffer& buffer, GLenum format, uint32_t columns) {
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  PacketWriter out = ReservePackets(ctx, kReadStateWords);
  Reg(out, texture_slot::kUnitControl, 0);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  position = G3EmitRowStripState(position);
  // Every channel of the row is the application's, whatever the colour mask says.
  Reg(out, color_mask::kRegister, kWriteAllChannels);
  position = G3EmitRectangleProgram(position);
  position = G3EmitPixelTransferShader(ctx, position, format, GL_UNSIGNED_BYTE, 0);
  position = G3EmitBlitSourceTexture(position, buffer.width, buffer.height, buffer.pitchPixels, 0, format,
                                     GL_UNSIGNED_BYTE, 0);
  Reg(out, surface::kColorControl, 0);
  // A row starts up to 7 pixels into its 32-byte unit; the engine draws nothing past the pitch.
  constexpr uint32_t kLeadPixels = kRowAlignment / kPixelBytes;
  Reg(out, surface::kColorWord, ((columns + kLeadPixels) & pitch_word::Pitch::kMask) | kOneRowArgb8888);
  Reg(out, texture_slot::kWord5, G3TextureOffsetWord(buffer.gpuAddress, buffer.tiling));
  if (ctx.drawable->supersample.Interleaved()) Reg(out, multisample::kControl, 0);
}

// One row of texels into the row at `row` of the application's memory: destination pixels K .. K + columns of a
// 32-byte-aligned row.
void WriteReadRow(PacketWriter& out, uint32_t row, const ReadRect& r, int64_t sourceRow, const DrawableBuffer& buffer) {
  const auto k = static_cast<float>((row >> 2) & 7);
  G3WriteRowStrip(out, {.left = k,
                        .right = k + static_cast<float>(r.columns),
                        .sLeft = static_cast<float>(r.left) / static_cast<float>(buffer.width),
                        .sRight = static_cast<float>(r.left + r.columns) / static_cast<float>(buffer.width),
                        .tTop = static_cast<float>(sourceRow) / static_cast<float>(buffer.height),
                        .tBottom = static_cast<float>(sourceRow + 1) / static_cast<float>(buffer.height)});
}

// Colour indices by the 2D engine: each row a copy from the read buffer into the application's memory, which the
// engine reaches through its 1024-byte unit and the offset in it.
constexpr uint32_t kIndexReadSetUpWords = 2 * SingleRegisterWords(1) + PacketWords(2);
constexpr uint32_t kIndexReadRowWords = SingleRegisterWords(1) + PacketWords(3);
constexpr uint32_t kIndexReadEndWords = SingleRegisterWords(1);
constexpr uint32_t kMemoryUnit = packed_surface::kAddressUnit;
constexpr int64_t kMostIndexBytes = 0x1000000;

void WriteIndexReadSetUp(GlContext& ctx, const DrawableBuffer& buffer) {
  PacketWriter out = ReservePackets(ctx, kIndexReadSetUpWords);
  out.Write(blit_control::kRegister, blit_control::kRowsToMemory);
  out.Write(blit::kSource, buffer.gpuAddress, blit::Pitch::Encode(static_cast<uint32_t>(buffer.pitchBytes)));
  out.Write(blit::kSourceTiling, (buffer.tiling & (kMacroTiled | kMicroTiled)) != 0 ? 1u : 0u);
}

bool ReadIndicesThroughBlitter(GlContext& ctx, int x, int y, int width, int height, void* pixels) {
  Drawable* drawable = ctx.drawable;
  const DrawableBuffer* buffer = ReadBuffer(ctx);
  if (drawable == nullptr || buffer == nullptr || !buffer->inVideoMemory || buffer->format != kSurfaceIndex8)
    return false;
  const ptrdiff_t stride = PackStride(ctx, width, 1);
  const int64_t area = width + int64_t{stride} * (height - 1);
  const PixelStoreState& pack = ctx.pixel->pack;
  auto* client = static_cast<std::byte*>(pixels) + stride * pack.skipRows + pack.skipPixels;
  if (area > kMostIndexBytes || IsBadWritePtr(client, static_cast<UINT_PTR>(area))) return false;
  const ReadRect clipped = ClipToWindowAndBuffer(*drawable, *buffer, x, y, width, height, client, 1, stride);
  if (clipped.columns <= 0 || clipped.rows <= 0) return true;

  UserMemoryRange range{.access = UserMemoryAccess::kEngineWrites,
                        .start = clipped.destination,
                        .length = static_cast<uint32_t>(stride * (clipped.rows - 1) + clipped.columns)};
  if (ctx.cursor->HoldsDrawing()) KifFlushCommandBuffer(ctx);
  if (!KifLockUserMemory(*ctx.device, range)) return false;

  uint32_t unit = ~0u;
  for (int64_t k = 0; k < clipped.rows; ++k) {
    if (k == 0 || ctx.cursor->FreeDwords() < kIndexReadRowWords + kIndexReadEndWords) {
      WriteIndexReadSetUp(ctx, *buffer);
      unit = ~0u;
    }
    const uint32_t offset = range.gpuAddress + static_cast<uint32_t>(k * stride);
    PacketWriter out = StreamWriter(ctx);
    if (offset / kMemoryUnit != unit) {
      unit = offset / kMemoryUnit;
      out.Write(blit::kPackedDestination, packed_surface::Address::Encode(unit));
    }
    out.Write(register_copy::kPoints,
              CopyPoint::Encode(static_cast<int32_t>(clipped.left), static_cast<int32_t>(clipped.SourceRow(k))),
              CopyPoint::Encode(static_cast<int32_t>(offset % kMemoryUnit), 0),
              CopyPoint::Encode(static_cast<int32_t>(clipped.columns), 1));
  }
  PacketWriter out = ReservePackets(ctx, kIndexReadEndWords);
  out.Write(wait_until::kRegister, wait_until::kRowsInMemory);
  KifFlushCommandBuffer(ctx);
  IcdWaitForIdle(ctx);
  KifUnlockUserMemory(*ctx.device, range);
  return true;
}

// The read buffer, where the engine can read it as one texture, which is at most kBlitMaxExtent on a side.
const DrawableBuffer* EngineReadBuffer(GlContext& ctx) {
  Drawable* drawable = ctx.drawable;
  const DrawableBuffer* buffer = ReadBuffer(ctx);
  // A buffer whose pixels own samples side by side is no texture of its pixels: it is read from its resolve.
  if (drawable != nullptr && buffer != nullptr && buffer->supersampled && drawable->supersample.Interleaved()) {
    buffer = ResolvedForReading(ctx, *drawable, *ReadSurfaceBuffer(ctx));
  }
  if (drawable == nullptr || buffer == nullptr || !buffer->inVideoMemory || buffer->format != kSurfaceArgb8888 ||
      buffer->width > kBlitMaxExtent || buffer->height > kBlitMaxExtent) {
    return nullptr;
  }
  return buffer;
}

// The rows, each a draw into the locked memory from `first` on; the read state again at the start of each buffer.
void WriteReadRows(GlContext& ctx, const DrawableBuffer& buffer, GLenum engineFormat, const ReadRect& clipped,
                   uint32_t first, ptrdiff_t targetStride) {
  uint32_t lastRow = ~0u;
  for (int64_t k = 0; k < clipped.rows; ++k) {
    if (k == 0 || ctx.cursor->FreeDwords() < kReadRowWords) {
      WriteReadState(ctx, buffer, engineFormat, static_cast<uint32_t>(clipped.columns));
      lastRow = ~0u;
    }
    const uint32_t row = first + static_cast<uint32_t>(k * targetStride);
    const int64_t sourceRow = clipped.SourceRow(k);
    PacketWriter out = StreamWriter(ctx);
    if ((row & ~(kRowAlignment - 1)) != lastRow) {
      if (lastRow != ~0u) Reg(out, color_cache::kRegister, color_cache::kFlush);
      lastRow = row & ~(kRowAlignment - 1);
      Reg(out, surface::kColorAddress, lastRow);
    }
    WriteReadRow(out, row, clipped, sourceRow, buffer);
  }
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(1));
  Reg(out, color_cache::kRegister, color_cache::kFlush);
}

// The engine wrote the components in the order that the application asked for; the fourth is dropped.
void DropFourthComponents(const std::byte* staging, ptrdiff_t stagingStride, const ReadRect& clipped,
                          ptrdiff_t stride) {
  for (int64_t k = 0; k < clipped.rows; ++k) {
    const std::byte* from = staging + k * stagingStride;
    std::byte* to = clipped.destination + k * stride;
    for (int64_t i = 0; i < clipped.columns; ++i) std::memcpy(to + 3 * i, from + kPixelBytes * i, 3);
  }
}

}  // namespace

bool G3ReadPixelsThroughEngine(GlContext& ctx, int x, int y, int width, int height, GLenum format, void* pixels) {
  const GLenum engineFormat = format == GL_RGB ? GL_RGBA : format == GL_BGR ? GL_BGRA : format;
  if (engineFormat != GL_RGBA && engineFormat != GL_BGRA) return false;
  const DrawableBuffer* buffer = EngineReadBuffer(ctx);
  if (buffer == nullptr) return false;
  const bool threeComponents = format != engineFormat;
  const uint32_t clientBytes = threeComponents ? 3 : kPixelBytes;
  const ptrdiff_t stride = PackStride(ctx, width, clientBytes);
  const PixelStoreState& pack = ctx.pixel->pack;
  auto* client = static_cast<std::byte*>(pixels) + stride * pack.skipRows + clientBytes * pack.skipPixels;
  if (IsBadWritePtr(client, static_cast<UINT_PTR>(stride * (height - 1) + int64_t{width} * clientBytes))) return false;
  const ReadRect clipped =
      ClipToWindowAndBuffer(*ctx.drawable, *buffer, x, y, width, height, client, clientBytes, stride);
  if (clipped.columns <= 0 || clipped.rows <= 0) return true;

  // The engine writes whole pixels at word addresses: three-component rows go through rows of four of its own.
  OwnedArray<std::byte> staging;
  std::byte* target = clipped.destination;
  ptrdiff_t targetStride = stride;
  if (threeComponents) {
    targetStride = clipped.columns * kPixelBytes;
    if (!staging.Allocate(static_cast<size_t>(targetStride * clipped.rows))) return false;
    target = staging.data();
  } else if (std::bit_cast<uintptr_t>(target) % kPixelBytes != 0 || stride % kPixelBytes != 0) {
    return false;
  }
  UserMemoryRange range{
      .access = UserMemoryAccess::kEngineWrites,
      .start = target,
      .length = static_cast<uint32_t>(targetStride * (clipped.rows - 1) + clipped.columns * kPixelBytes)};
  if (ctx.cursor->HoldsDrawing()) KifFlushCommandBuffer(ctx);
  if (!KifLockUserMemory(*ctx.device, range)) return false;
  WriteReadRows(ctx, *buffer, engineFormat, clipped, range.gpuAddress, targetStride);
  KifFlushCommandBuffer(ctx);
  IcdWaitForIdle(ctx);
  KifUnlockUserMemory(*ctx.device, range);
  if (threeComponents) DropFourthComponents(staging.data(), targetStride, clipped, stride);
  return true;
}

bool G3ReadPixels(GlContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type, void* pixels) {
  if (width <= 0 || height <= 0 || type != GL_UNSIGNED_BYTE || ctx.pixel->transfer.mapColor) return false;
  if (format == GL_COLOR_INDEX)
    return PlainIndexTransfer(ctx) && ReadIndicesThroughBlitter(ctx, x, y, width, height, pixels);
  if (format != GL_RGB && format != GL_RGBA && format != GL_BGR && format != GL_BGRA) return false;
  return G3ReadPixelsThroughEngine(ctx, x, y, width, height, format, pixels);
}

bool G3ReadPixelsThroughDriver(GlContext& ctx, int x, int y, int width, int height, GLenum format, void* pixels) {
  Drawable* drawable = ctx.drawable;
  const DrawableBuffer* buffer = ReadBuffer(ctx);
  DriverFormat driver{};
  if (drawable == nullptr || buffer == nullptr || !buffer->inVideoMemory ||
      !FindDriverFormat(format, buffer->format, driver)) {
    return false;
  }
  if (ctx.cursor->HoldsDrawing()) KifFlushCommandBuffer(ctx);

  const ptrdiff_t stride = PackStride(ctx, width, driver.bytes);
  const PixelStoreState& pack = ctx.pixel->pack;
  auto* destination = static_cast<std::byte*>(pixels) + stride * pack.skipRows + driver.bytes * pack.skipPixels;
  const ReadRect r = ClipToWindowAndBuffer(*drawable, *buffer, x, y, width, height, destination, driver.bytes, stride);
  if (r.columns <= 0 || r.rows <= 0) return true;

  if (IsBadWritePtr(r.destination, static_cast<UINT_PTR>(r.rows * stride))) return false;

  const uint32_t word = surface_word::Tiling::Encode(buffer->tiling) |
                        surface_word::PitchIn64Bytes::Encode(static_cast<uint32_t>(buffer->pitchBytes) >> 6) |
                        surface_word::AddressIn1024Bytes::Encode(buffer->gpuAddress >> 10);
  // The driver reads the buffer's rows in the order they lie in memory, and from the last when asked.
  const DriverReadRequest request{.x = static_cast<int32_t>(r.left),
                                  .y = static_cast<int32_t>(r.top),
                                  .width = static_cast<int32_t>(r.columns),
                                  .height = static_cast<int32_t>(r.rows),
                                  .flags = r.inverted ? driver.flags : driver.flags & ~kReadBottomUp,
                                  .destination = r.destination,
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
  if (HasCapability(kCapsNoLayerReadPixels)) return false;
  return G3ReadPixels(ctx, x, y, width, height, format, type, pixels);
}

}  // namespace zrv::gl
