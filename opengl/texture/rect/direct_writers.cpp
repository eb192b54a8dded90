/*
 * Writes byte images straight into a colour buffer, without making fragments. The image and the
 * state are tested first, then one row writer is picked for the source format, the pixel size and
 * the extra work per pixel. That writer runs over the drawn area, once for a private or unclipped
 * buffer and otherwise once for each clip rectangle. The writers rely on those tests and check
 * nothing again themselves.
 */
#include "opengl/texture/rect/direct_writers.h"

#include <bit>

#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/state/alpha_test_table.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/texture/rect/zoom.h"
#include "opengl/texture/span/format_shapes.h"
#include "opengl/texture/span/stages.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kByteBits = 8;
constexpr uint32_t kFeaturesThatNeedFragments = RASTER_DEPTH_TEST | RASTER_STIPPLE | RASTER_STENCIL_TEST |
                                                RASTER_LOGIC_OP | RASTER_BLEND | RASTER_COLOR_MASK | RASTER_FOG;

constexpr uint8_t DITHER_MATRIX_4X4[4][4] = {
    {0, 136, 34, 170}, {204, 68, 238, 102}, {51, 187, 17, 153}, {255, 119, 221, 85}};

// A channel that the buffer lacks has no bits.
struct BufferChannels {
  explicit BufferChannels(const SwColorBufferRecord& record) : shift(record.channelShift) {
    for (size_t c = 0; c < bits.size(); ++c) bits[c] = std::popcount(record.channelMask[c]);
  }

  std::array<uint32_t, 4> bits;
  std::array<uint32_t, 4> shift;
};

struct DirectRow {
  const std::byte* in;  // the source pixel of the leftmost column
  ptrdiff_t inStep;
  std::byte* out;
  int32_t x;
  int32_t y;
  int32_t count;
};

enum class Extra { kNone, kDither, kAlphaTest };

template <GLenum kFormat, typename Word, Extra kExtra>
void WriteRow(const DirectRow& row, BufferChannels channels, const AlphaTestTable& alphaTest) {
  for (int32_t i = 0; i < row.count; ++i) {
    const ColorBytes color = LoadColorBytes<kFormat>(row.in + i * row.inStep);
    // A pixel that fails leaves the buffer's word as it is.
    if (kExtra == Extra::kAlphaTest && !alphaTest.passes[color[kAlpha]]) continue;

    uint32_t word = 0;
#pragma GCC unroll 4
    for (size_t c = 0; c <= kAlpha; ++c) {
      // Shifting up by the channel's bits and down by eight keeps the top bits: 255 in 5 bits is
      // 8160 >> 8 = 31. A channel without bits comes to 0, and one of eight bits keeps its byte.
      uint32_t level = uint32_t{color[c]} << channels.bits[c];
      // Taking the colour away leaves color x (2^bits - 1), to which the matrix adds a threshold.
      // For 128 in 5 bits that is 3968, which gives 15 with an entry below 128 and 16 with a
      // higher one. Indexing by the device position keeps the pattern unbroken across clip
      // rectangles.
      if (kExtra == Extra::kDither && c != kAlpha) level += DITHER_MATRIX_4X4[row.y & 3][(row.x + i) & 3] - color[c];
      word |= level >> kByteBits << channels.shift[c];
    }
    StoreAt(row.out, i, static_cast<Word>(word));
  }
}

using RowWriter = void (*)(const DirectRow&, BufferChannels, const AlphaTestTable&);

template <typename Word, Extra kExtra>
RowWriter FourByteWriter(GLenum format) {
  switch (format) {
    case GL_RGBA: return WriteRow<GL_RGBA, Word, kExtra>;
    case GL_BGRA: return WriteRow<GL_BGRA, Word, kExtra>;
    case GL_ABGR_EXT: return WriteRow<GL_ABGR_EXT, Word, kExtra>;
    default: return nullptr;
  }
}

template <typename Word>
RowWriter UnditheredWriter(GLenum format, bool alphaTest) {
  if (alphaTest) return FourByteWriter<Word, Extra::kAlphaTest>(format);
  return format == GL_RGB ? WriteRow<GL_RGB, Word, Extra::kNone> : FourByteWriter<Word, Extra::kNone>(format);
}

// Null means that no writer fits and the image needs the general path. Four-byte pixels ignore the
// dither enable, and two-byte ones have no writer that serves dithering and the alpha test
// together.
RowWriter ChooseWriter(const GlContext& ctx, GLenum format, int32_t bytesPerPixel) {
  if (ctx.colorModeFormat->colorIndex) {
    // The index is loaded as if it were red, so it has to be one whole byte both in the source and
    // in the buffer.
    const bool wholeBytes =
        format == GL_COLOR_INDEX && bytesPerPixel == 1 && ctx.colorModeFormat->indexBits == kByteBits;
    return wholeBytes ? WriteRow<GL_RED, uint8_t, Extra::kNone> : nullptr;
  }
  const bool alphaTest = ctx.pipeline->Has(RASTER_ALPHA_TEST);
  if (bytesPerPixel == sizeof(uint32_t)) return UnditheredWriter<uint32_t>(format, alphaTest);
  if (bytesPerPixel != sizeof(uint16_t)) return nullptr;
  if (!ctx.pipeline->Has(RASTER_DITHER)) return UnditheredWriter<uint16_t>(format, alphaTest);

  if (alphaTest) return nullptr;
  if (format == GL_RGB) return WriteRow<GL_RGB, uint16_t, Extra::kDither>;
  return format == GL_RGBA ? WriteRow<GL_RGBA, uint16_t, Extra::kNone> : nullptr;
}

// At a zoom of exactly 1 or -1 each source pixel covers one device pixel, so WriteRect can step
// through source and buffer together.
bool IsPlainImage(const GlContext& ctx, const ImageDescriptor& descriptor) {
  const PixelTransferSummary transfer = PixSummarizeTransfer(ctx);
  return descriptor.source.type == GL_UNSIGNED_BYTE && std::fabs(descriptor.zoomX) == 1.0f &&
         std::fabs(descriptor.zoomY) == 1.0f && !transfer.rgbaModified && !transfer.indexModified;
}

// Null unless there is exactly one, and storing a word in it is all that a fragment would come to.
const SwColorBufferRecord* PlainDrawBuffer(const GlContext& ctx) {
  const SwColorBufferRecord* record = ctx.surfaces->DrawAccessSurfaces[0];
  if (!record || ctx.surfaces->DrawFrontAndBack || ctx.drawBuffers->DrawBufferMask != 1) return nullptr;
  // A query or the occlusion test counts the fragments, which the rows written here would leave out.
  if (ctx.pipeline->Has(kFeaturesThatNeedFragments) || ctx.pipeline->texturedUnits ||
      ctx.layerSurfaces->PixelWrittenHook || ctx.pipeline->countsSamples) {
    return nullptr;
  }
  const bool fitsBytes = std::ranges::all_of(record->channelMax, [](uint32_t maximum) { return maximum <= UINT8_MAX; });
  // WriteRow stores whole words side by side without reading the old ones, so the buffer must be
  // untiled and have no bits to keep. No channel may hold more than the source byte can supply.
  return record->buffer->tiling == 0 && record->keepMask == 0 && fitsBytes ? record : nullptr;
}

void WriteRect(GlContext& ctx, const ImageDescriptor& descriptor, const SwColorBufferRecord& record, RowWriter write,
               const Rect& rect) {
  if (rect.Empty()) return;
  const SourceLayout& source = descriptor.source;
  const BufferChannels channels(record);
  // In a mirrored image the leftmost column is not the first source pixel: with firstColumn 9,
  // xStep -1 and left 0, the row starts at source pixel 9 and inStep walks backwards.
  const std::byte* column = source.start + source.BytesBefore((rect.left - descriptor.firstColumn) * descriptor.xStep);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    write({.in = column + (y - descriptor.currentRow) * descriptor.yStep * source.rowStride,
           .inStep = descriptor.xStep * source.groupSize,
           .out = ctx.layerSurfaces->GetPixelAddress(ctx, *record.buffer, rect.left, y),
           .x = rect.left,
           .y = y,
           .count = rect.Width()},
          channels, *ctx.alphaTest);
  }
}

}  // namespace

bool PixDrawDirectly(GlContext& ctx, const ImageDescriptor& descriptor) {
  const SwColorBufferRecord* record = IsPlainImage(ctx, descriptor) ? PlainDrawBuffer(ctx) : nullptr;
  const RowWriter write = record ? ChooseWriter(ctx, descriptor.source.format, record->buffer->bytesPerPixel) : nullptr;
  // Refusals end here, before the first write, so the caller can still draw the whole image
  // another way. Past this point the answer is true even if clipping leaves nothing to write.
  if (!write) return false;

  const Rect area = DrawnArea(descriptor).Intersection(SwBufferArea(*record));
  if (record->buffer->isPrivate || !ctx.pipeline->Has(RASTER_CLIP_TO_VISIBLE)) {
    WriteRect(ctx, descriptor, *record, write, area);
    return true;
  }
  // The clip rectangles are moved by kWindowOrigin to bring them into the coordinates of the drawn
  // area.
  for (const Rect& visible : ctx.drawable->clipRects) {
    WriteRect(ctx, descriptor, *record, write, area.Intersection(visible.Moved(kWindowOrigin, kWindowOrigin)));
  }
  return true;
}

}  // namespace zrv::gl
