/*
 * Draws a bitmap's set bits at the current raster position, either as single fragments written by
 * the processor or as blocks of up to 32 by 32 pixels handed to the layer. The immediate entry
 * points take the client's bits under the unpack settings, while the record entry points take rows
 * already packed to whole bytes. Both routes go through AtRasterPosition, which handles the render
 * mode and then moves the raster position, so drawing has to finish before the move.
 * SwPickBitmapProc installs one route or the other in the command slots.
 */
#include "opengl/swrast/bitmap/bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/numeric.h"
#include "opengl/base/call_if_set.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/query/feedback.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_flags.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/surface_selection.h"
#include "opengl/swrast/buffers/access.h"
#include "opengl/swrast/buffers/color.h"
#include "opengl/swrast/buffers/depth.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/swrast/raster/vertex_values.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

constexpr int32_t kByteBits = 8;
// A row of a block fills exactly one 32-bit word, which is also the limit of BitReader::Read.
constexpr int32_t kBlockSize = 32;  // a block is drawn through the polygon stipple
// An alignment of 1 leaves no padding between rows, which is how Unpack writes them.
constexpr PixelStoreState kUnpackedForm{.alignment = 1};

size_t PackedRowBytes(int32_t width) { return DivideRoundingUp(width, kByteBits); }

// Reads no byte that lies outside the bitmap's own rows and columns.
class BitReader {
 public:
  // A row length of zero means that rows are as wide as the bitmap. With width 10 and alignment 4,
  // a row holds 2 bytes and the stride is 4. The reader keeps a pointer into the bitmap, so the
  // memory must outlive it.
  BitReader(const GLubyte* bitmap, int32_t width, const PixelStoreState& layout)
      : stride_(AlignUp<size_t>(PackedRowBytes(layout.rowLength > 0 ? layout.rowLength : width), layout.alignment)),
        firstRow_(bitmap + layout.skipRows * stride_),
        skipPixels_(layout.skipPixels),
        lsbFirst_(layout.lsbFirst) {}

  bool IsSet(int32_t column, int32_t row) const {
    // Skipped pixels can push a column into a later byte. With 3 skipped, column 6 is bit 9: byte
    // 1, and there bit 6 counted from the low end, or bit 1 when the low bit comes first.
    const size_t bit = skipPixels_ + column;
    return HasBit(firstRow_[row * stride_ + bit / kByteBits],
                  lsbFirst_ ? bit % kByteBits : kByteBits - 1 - bit % kByteBits);
  }

  // At most 32 pixels, the first in the highest bit.
  uint32_t Read(int32_t column, int32_t row, int32_t count) const {
    uint32_t word = 0;
    for (int32_t i = 0; i < count; ++i) word |= IsSet(column + i, row) ? FragmentMask::kFirstBit >> i : 0;
    return word;
  }

 private:
  // Must stay declared ahead of firstRow_, whose initialiser multiplies by it; members are
  // initialised in order of declaration.
  size_t stride_;
  const GLubyte* firstRow_;
  size_t skipPixels_;
  bool lsbFirst_;
};

// Fails only when the copy cannot be allocated. The last byte of a row reads just the columns that
// are left: at width 10 the second byte takes 2 pixels into its top bits and the other 6 stay
// zero.
bool Unpack(const BitReader& reader, int32_t width, int32_t height, OwnedArray<GLubyte>& copy) {
  const size_t rowBytes = PackedRowBytes(width);
  if (!copy.Allocate(rowBytes * height)) return false;
  GLubyte* next = copy.data();
  for (int32_t row = 0; row < height; ++row) {
    for (size_t byte = 0; byte < rowBytes; ++byte) {
      const auto column = static_cast<int32_t>(byte * kByteBits);
      *next++ = static_cast<GLubyte>(reader.Read(column, row, std::min(kByteBits, width - column)) >> (32 - kByteBits));
    }
  }
  return true;
}

// The way that GL's y runs in device coordinates.
int32_t Upwards(const GlContext& ctx) { return ctx.drawable->yInverted ? -1 : 1; }

// The device pixel of the bitmap's first bit. One that lies out of reach stays out of sight.
PixelPosition FirstPixel(const GlContext& ctx, const BitmapRecord& record) {
  // The limit leaves headroom in 32 bits for the window origin and the row and column offsets that
  // callers add or subtract.
  constexpr int32_t kReach = 1 << 30;
  const auto pixel = [](float value) {
    return std::clamp(SaturatingCast<int32_t>(std::floor(value)), -kReach, +kReach);
  };
  const Vec3& position = ctx.raster->RasterVertex.win;
  return {pixel(position[kX] - record.xorig), pixel(position[kY] - static_cast<float>(Upwards(ctx)) * record.yorig)};
}

// What the two forms share: `draw` is called in GL_RENDER mode only.
template <typename Draw>
void AtRasterPosition(GlContext& ctx, const BitmapRecord& record, Draw draw) {
  // An invalid raster position drops the whole command, the move included.
  if (!ctx.raster->RasterPositionValid) return;
  SwVertex& position = ctx.raster->RasterVertex;
  if (ctx.feedback->RenderMode == GL_FEEDBACK) CoreFeedbackBitmap(ctx, position);
  if (ctx.feedback->RenderMode == GL_RENDER && record.width > 0 && record.height > 0) draw();
  // The move comes last because FirstPixel and RasterFragment read the position while drawing. It
  // also happens for an empty bitmap and in the modes that draw nothing.
  position.win[kX] += record.xmove;
  position.win[kY] += static_cast<float>(Upwards(ctx)) * record.ymove;
}

// One fragment serves the whole bitmap: depth, colour, texture and fog come from the raster
// position alone, and only x and y change from pixel to pixel. Texture is applied before fog, so
// fog acts on the textured colour.
SwFragment RasterFragment(GlContext& ctx) {
  const SwVertex& position = ctx.raster->RasterVertex;
  SwFragment fragment{.z = SwScaleDepth(ctx.buffers->depth, position.win[kZ]),
                      .color = ToVec4(PrimaryColorOf(ctx, position))};
  TextureAtVertex(ctx, fragment.color, position);
  if (ctx.pipeline->Has(RASTER_FOG)) CoreFogFragmentColor(ctx, fragment.color, CoreFogDistance(ctx, position));
  return fragment;
}

// The part of the scissor box that the bitmap lies on.
Rect VisiblePart(const GlContext& ctx, const BitmapRecord& record, PixelPosition first) {
  // Added in 64 bits and clamped, since a large bitmap at a far position would overflow int32_t.
  const auto sum = [](int64_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
  };
  // On an inverted drawable the first row is the lowest on screen and later rows have smaller y.
  // With first.y 100 and height 8 the area runs from 93 up to but not including 101.
  const int32_t top = ctx.drawable->yInverted ? sum(first.y + 1, -record.height) : first.y;
  return SwScissorRect(ctx).Intersection({first.x, top, sum(first.x, record.width), sum(top, record.height)});
}

void DrawFragments(GlContext& ctx, const BitmapRecord& record, const BitReader& reader) {
  const PixelPosition first = FirstPixel(ctx, record);
  const Rect area = VisiblePart(ctx, record, first);
  if (area.Empty()) return;

  SwSyncFrontIfDrawn(ctx);
  // Has to precede RasterFragment, which samples the textures on the processor.
  TexReadBackSampledTextures(ctx);
  SwFragment fragment = RasterFragment(ctx);
  CallIfSet(ctx.layerSurfaces->DrawScreenQuad, ctx, area.left - kWindowOrigin,
            ctx.drawable->yInverted ? ctx.drawable->height + kWindowOrigin - area.bottom : area.top - kWindowOrigin,
            area.Width(), area.Height());
  ctx.procs->FlushForCpuAccess(ctx);

  ctx.procs->BeginDrawBufferAccessProc(ctx);
  for (fragment.y = area.top; fragment.y < area.bottom; ++fragment.y) {
    // Turns the device row back into a bitmap row: on an inverted drawable with first.y 100, y 100
    // gives row 0 and y 93 gives row 7.
    const int32_t row = (fragment.y - first.y) * Upwards(ctx);
    for (fragment.x = area.left; fragment.x < area.right; ++fragment.x) {
      if (reader.IsSet(fragment.x - first.x, row)) DeliverFragment(ctx, fragment);
    }
  }
  ctx.procs->EndDrawBufferAccessProc(ctx);
}

// The engine takes window coordinates that grow downwards, and a block's top row first.
void DrawBlocks(GlContext& ctx, const BitmapRecord& record, const BitReader& reader) {
  const PixelPosition first = FirstPixel(ctx, record);
  const auto left = static_cast<float>(first.x - kWindowOrigin);
  // The lower edge of the bottom row, one past its pixel, because y grows downwards here.
  const auto bottom = static_cast<float>(first.y - kWindowOrigin + 1);

  for (int32_t row = 0, rows = 0; row < record.height; row += rows) {
    rows = std::min(kBlockSize, record.height - row);
    for (int32_t column = 0, columns = 0; column < record.width; column += columns) {
      columns = std::min(kBlockSize, record.width - column);
      std::array<uint32_t, kBlockSize> words{};
      // Bitmap rows run upwards, so each block is filled from its last word back. A height of 40
      // gives a block of rows 0 to 31, then one of 8 rows above it, with row 39 in word 0.
      for (int32_t i = 0; i < rows; ++i) words[rows - 1 - i] = reader.Read(column, row + i, columns);
      ctx.layerSurfaces->DrawImageRect(ctx, left + static_cast<float>(column),
                                       left + static_cast<float>(column + columns),
                                       bottom - static_cast<float>(row + rows), bottom - static_cast<float>(row),
                                       ctx.raster->RasterVertex.win[kZ], rows, words.data());
    }
  }
}

void DrawTiled(GlContext& ctx, const BitmapRecord& record, const GLubyte* bits, const PixelStoreState& layout) {
  AtRasterPosition(ctx, record, [&] {
    // Null bits are tested inside the callback, so such a bitmap still gives feedback and moves
    // the raster position.
    if (bits) DrawBlocks(ctx, record, BitReader(bits, record.width, layout));
  });
}

}  // namespace

void SwRasterizeBitmap(GlContext& ctx, GLsizei width, GLsizei height, float xorig, float yorig, float xmove,
                       float ymove, const GLubyte* bitmap) {
  // The copy lives only until this function returns, so the procedure in the slot must be done
  // with the bits by then. Running out of memory returns before the slot is called, and the raster
  // position stays where it was.
  ctx.procs->FlushForCpuAccess(ctx);
  OwnedArray<GLubyte> copy;
  if (bitmap && width > 0 && height > 0 && !Unpack(BitReader(bitmap, width, ctx.pixel->unpack), width, height, copy)) {
    return IcdSetGlError(GL_OUT_OF_MEMORY);
  }
  ctx.commandProcs->ActiveDrawBitmap(ctx, {width, height, xorig, yorig, xmove, ymove}, copy.data());
}

void SwDrawBitmap(GlContext& ctx, const BitmapRecord& record, const GLubyte* bits) {
  AtRasterPosition(ctx, record, [&] {
    if (bits) DrawFragments(ctx, record, BitReader(bits, record.width, kUnpackedForm));
  });
}

void SwRasterizeBitmapTiled(GlContext& ctx, GLsizei width, GLsizei height, float xorig, float yorig, float xmove,
                            float ymove, const GLubyte* bitmap) {
  DrawTiled(ctx, {width, height, xorig, yorig, xmove, ymove}, bitmap, ctx.pixel->unpack);
}

// The record's bits were unpacked when the list was compiled; today's unpack settings have no bearing on them.
void SwDrawBitmapRecordTiled(GlContext& ctx, const BitmapRecord& record, const GLubyte*) {
  // The record must be the one stored directly in front of its bits. A temporary record, such as
  // the one SwRasterizeBitmap builds, has none behind it.
  DrawTiled(ctx, record, reinterpret_cast<const GLubyte*>(&record + 1), kUnpackedForm);
}

void SwPickBitmapProc(GlContext& ctx) {
  constexpr uint32_t kFeatures = RASTER_DEPTH_TEST | RASTER_STIPPLE | RASTER_STENCIL_TEST | RASTER_DITHER |
                                 RASTER_LOGIC_OP | RASTER_BLEND | RASTER_ALPHA_TEST | RASTER_COLOR_MASK |
                                 RASTER_CLIP_TO_VISIBLE;
  const SwColorBufferRecord* target = ctx.surfaces->DrawSurfaces[0];
  // One byte per pixel for colour index, two otherwise; a 32-bit colour buffer therefore goes to
  // the layer's procedures.
  const int32_t narrow = ctx.colorModeFormat->colorIndex ? sizeof(uint8_t) : sizeof(uint16_t);
  const bool plain =
      !ctx.pipeline->Has(kFeatures) && target && target->buffer && target->buffer->bytesPerPixel == narrow;

  // Both slots change together, because SwRasterizeBitmap passes its temporary record and separate
  // bits to whatever ActiveDrawBitmap holds. The choice is stored, so it has to be made again when
  // the raster features, the draw surface or the colour format change.
  ctx.commandProcs->BitmapProc = plain ? SwRasterizeBitmap : ctx.commandProcs->RasterizeBitmap;
  ctx.commandProcs->ActiveDrawBitmap = plain ? SwDrawBitmap : ctx.commandProcs->DrawBitmap;
}

}  // namespace zrv::gl
