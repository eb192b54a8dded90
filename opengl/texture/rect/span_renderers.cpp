/*
 * Draws spans of pixel values into the window, either as fragments or straight into the stencil
 * buffer. The two pickers at the end choose a renderer from the descriptor's layouts and the
 * context's state; PixPickLookupRenderer may answer null, PixPickSpanWriter does not. Colours and
 * depths share one path: DrawFragments makes a fragment for each column, Shade textures and fogs
 * them, and StoreOnEveryRow passes them to the fragment procedure once for each row. Renderers for
 * bytes read tables in ctx.pixel that the picker brings up to date, so the pick has to come before
 * the drawing and after any change of the transfer state.
 */
#include "opengl/texture/rect/span_renderers.h"

#include <span>

#include "opengl/base/rect.h"
#include "opengl/context/context.h"
#include "opengl/core/query/fog.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/depth_buffer_record.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/stencil_buffer_record.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/texture/rect/framebuffer.h"
#include "opengl/texture/span/byte_tables.h"
#include "opengl/texture/span/format_shapes.h"
#include "opengl/texture/span/pipeline.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

// The entries of the colour tables are multiplied by the same scale when they are built, so
// colours looked up there must not pass through here again.
Color InBufferUnits(const GlContext& ctx, Color color) {
  for (size_t channel = 0; channel < color.size(); ++channel) color[channel] *= ctx.scaling->bufferScale[channel];
  return color;
}

SamplePoint RasterSamplePoint(const GlContext& ctx, uint32_t unit) {
  const Vec4& strq = ctx.raster->RasterVertex.texCoord[unit];
  // A q of zero gives zero coordinates instead of a division by zero. Otherwise (2, 4, 0, 4)
  // becomes (0.5, 1, 0, 1).
  const float inverse = strq[kW] != 0.0f ? 1.0f / strq[kW] : 0.0f;
  return {strq[kX] * inverse, strq[kY] * inverse, strq[kZ] * inverse, 1.0f};
}

// Every fragment has the texture coordinates and the fog distance of the raster position.
void Shade(GlContext& ctx, std::span<SwFragment> fragments) {
  // Points of units without a texture stay uninitialised; the loop below skips those units by the
  // same bit.
  std::array<SamplePoint, kTextureCoordSlots> points;
  for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) {
    if (HasBit(ctx.pipeline->texturedUnits, unit)) points[unit] = RasterSamplePoint(ctx, unit);
  }
  for (SwFragment& fragment : fragments) {
    // The units work one after another on fragment.color, so this copy keeps the colour from
    // before the first of them for all to read.
    const Color primary = fragment.color;
    for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) {
      const TextureSampler& sampler = ctx.swTexture->samplers[unit];
      if (!HasBit(ctx.pipeline->texturedUnits, unit) || !sampler.TexApplyProc) continue;
      sampler.TexApplyProc(sampler, fragment.color, points[unit], &primary);
    }
  }
  // Fog comes after the texturing, and its distance is worked out only if there is a procedure to
  // use it.
  if (!ctx.vertexProcs->FogFragmentColor) return;
  const float distance = CoreFogDistance(ctx, ctx.raster->RasterVertex);
  for (SwFragment& fragment : fragments) ctx.vertexProcs->FogFragmentColor(ctx, fragment.color, distance);
}

// Only x and y change between rows. A span zoomed to three rows is thus shaded once and stored
// three times.
void StoreOnEveryRow(GlContext& ctx, std::span<SwFragment> fragments, const Rect& area) {
  // Without a draw buffer, the tests still need a record to find their context by.
  SwColorBufferRecord& buffer =
      ctx.surfaces->ActiveColorBuffer ? *ctx.surfaces->ActiveColorBuffer : ctx.buffers->frontLeft;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    int32_t x = area.left;
    for (SwFragment& fragment : fragments) {
      fragment.x = x++;
      fragment.y = y;
      ctx.pipeline->FragmentProc(buffer, fragment);
    }
  }
}

// `make` gives a value its depth and colour.
template <typename Value, typename Maker>
void DrawFragments(GlContext& ctx, const std::byte* values, const Rect& area, Maker make) {
  // The area may be at most kSpanPixels wide, as the fragments live in this fixed array.
  std::array<SwFragment, kSpanPixels> storage;
  const std::span fragments(storage.data(), area.Width());
  for (size_t i = 0; i < fragments.size(); ++i) fragments[i] = make(LoadAt<Value>(values, i));
  Shade(ctx, fragments);
  StoreOnEveryRow(ctx, fragments, area);
}

// Colours.

template <typename Value, Color kColorOf(const GlContext&, Value)>
void DrawColors(GlContext& ctx, const ImageDescriptor& descriptor, const std::byte* values, const Rect& area) {
  // The whole image lies at the depth of the raster position; only the colour comes from the
  // value.
  DrawFragments<Value>(ctx, values, area, [&](Value value) {
    return SwFragment{.z = descriptor.rasterDepth, .color = kColorOf(ctx, value)};
  });
}

template <GLenum kFormat>
using PixelBytes = std::array<uint8_t, ShapeOf(kFormat).components>;

// Entry v holds the result for a pixel whose components are all v, so each channel reads its own
// column: red 10 and green 20 take the red of entry 10 and the green of entry 20.
template <GLenum kFormat>
Color LookUpChannels(const GlContext& ctx, PixelBytes<kFormat> pixel) {
  const ColorBytes bytes = LoadColorBytes<kFormat>(pixel.data());
  const auto& table = ctx.pixel->tables.rgba.entries;
  return {table[bytes[kRed]][kRed], table[bytes[kGreen]][kGreen], table[bytes[kBlue]][kBlue],
          table[bytes[kAlpha]][kAlpha]};
}

Color LookUpColorOfIndex(const GlContext& ctx, uint8_t index) { return ctx.pixel->tables.indexToRgba.entries[index]; }

template <typename Index>
Color MaskIndex(const GlContext& ctx, Index index) {
  // An index travels in the first channel, cut to the bits that the buffer holds: with 8 bits, 300
  // becomes 44.
  return {static_cast<float>(index & LowBits(ctx.colorModeFormat->indexBits))};
}

// The mask follows the lookup because the transfer may have moved the index beyond the buffer's
// bits.
Color LookUpIndex(const GlContext& ctx, uint8_t index) {
  return MaskIndex(ctx, ctx.pixel->tables.index.entries[index]);
}

constexpr SpanRenderer PixWriteColorSpan = DrawColors<Color, InBufferUnits>;
constexpr SpanRenderer PixDrawRgbBytes = DrawColors<PixelBytes<GL_RGB>, LookUpChannels<GL_RGB>>;
constexpr SpanRenderer PixDrawRgbaBytes = DrawColors<PixelBytes<GL_RGBA>, LookUpChannels<GL_RGBA>>;
constexpr SpanRenderer PixDrawIndexBytesAsRgba = DrawColors<uint8_t, LookUpColorOfIndex>;
constexpr SpanRenderer PixDrawIndexBytes = DrawColors<uint8_t, LookUpIndex>;
constexpr SpanRenderer PixDrawIndexShorts = DrawColors<uint16_t, MaskIndex<uint16_t>>;
// This one serves both pickers: it draws the client's own unsigned ints, and also the indices that
// the stages leave in the destination layout.
constexpr SpanRenderer PixDrawIndexUints = DrawColors<uint32_t, MaskIndex<uint32_t>>;

// Depths.

Color RasterColor(const GlContext& ctx) {
  // In colour index mode the raster colour is an index, which scaling would turn into another one.
  const Color& color = ctx.raster->RasterVertex.frontColor;
  return ctx.colorModeFormat->colorIndex ? color : InBufferUnits(ctx, color);
}

void PixWriteDepthSpan(GlContext& ctx, const ImageDescriptor&, const std::byte* values, const Rect& area) {
  DrawFragments<float>(ctx, values, area, [&, color = RasterColor(ctx)](float value) {
    // The product is taken in double, since the 24-bit significand of a float cannot tell apart
    // all values of a deeper buffer.
    return SwFragment{.z = SaturatingCast<uint32_t>(double{value} * ctx.buffers->depth.maximum), .color = color};
  });
}

// Integers skip floating point altogether. The first shift drops the low bits and the second moves
// the rest into place: with both at 8, 0x12345678 becomes 0x12345600.
void PixDrawDepthUint(GlContext& ctx, const ImageDescriptor&, const std::byte* values, const Rect& area) {
  const SwDepthBufferRecord& depth = ctx.buffers->depth;
  const int32_t shift = PixWholeDepthShift(depth);
  DrawFragments<uint32_t>(ctx, values, area, [&, color = RasterColor(ctx)](uint32_t value) {
    return SwFragment{.z = value >> shift << depth.shift, .color = color};
  });
}

// Stencil values, which make no fragments.

template <typename Value>
void DrawStencil(GlContext& ctx, const ImageDescriptor&, const std::byte* values, const Rect& area) {
  // Each value goes straight to the record's writer, past Shade and FragmentProc, after losing the
  // bits that the stencil buffer does not have.
  SwStencilBufferRecord& stencil = ctx.buffers->stencil;
  const uint32_t mask = LowBits(ctx.ancillaryFormat->stencilBits);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; ++x) {
      stencil.WriteStencilMasked(stencil, x, y, LoadAt<Value>(values, x - area.left) & mask);
    }
  }
}

constexpr SpanRenderer PixWriteStencilSpan = DrawStencil<uint32_t>;
constexpr SpanRenderer PixDrawStencilBytes = DrawStencil<uint8_t>;
constexpr SpanRenderer PixDrawStencilShorts = DrawStencil<uint16_t>;

// Picking.

SpanRenderer PickColorRenderer(GlContext& ctx, const ImageLayout& source) {
  // The tables have an entry for each byte value and treat each channel alone, so wider types and
  // an active colour matrix, which mixes channels, need the ordinary stages.
  if (source.type != GL_UNSIGNED_BYTE || ctx.colorModeFormat->floatColor || PixColorMatrixActive(ctx)) return nullptr;
  switch (source.format) {
    case GL_COLOR_INDEX: PixBuildIndexToRgbaTables(ctx); return PixDrawIndexBytesAsRgba;
    case GL_RGB: PixBuildRgbaModifyTables(ctx); return PixDrawRgbBytes;
    case GL_RGBA: PixBuildRgbaModifyTables(ctx); return PixDrawRgbaBytes;
    default: return nullptr;
  }
}

SpanRenderer PickIndexRenderer(GlContext& ctx, GLenum type) {
  // Bytes need no look at the transfer state, because the table already contains its effect. Wider
  // indices have no table and are drawn directly only if the transfer leaves them unchanged.
  if (type == GL_UNSIGNED_BYTE) {
    PixBuildIndexModifyTable(ctx);
    return PixDrawIndexBytes;
  }
  if (PixSummarizeTransfer(ctx).indexModified) return nullptr;
  return type == GL_UNSIGNED_SHORT ? PixDrawIndexShorts : type == GL_UNSIGNED_INT ? PixDrawIndexUints : nullptr;
}

SpanRenderer PickStencilRenderer(const GlContext& ctx, GLenum type) {
  // No table exists for stencil values, so any change by the transfer sends them through the
  // stages.
  if (PixSummarizeTransfer(ctx).stencilModified) return nullptr;
  return type == GL_UNSIGNED_BYTE ? PixDrawStencilBytes : type == GL_UNSIGNED_SHORT ? PixDrawStencilShorts : nullptr;
}

}  // namespace

SpanRenderer PixPickSpanWriter(const ImageDescriptor& descriptor) {
  switch (descriptor.destination.format) {
    case GL_COLOR_INDEX: return PixDrawIndexUints;
    case GL_STENCIL_INDEX: return PixWriteStencilSpan;
    // Depths arrive as floats or as unsigned ints, and the two renderers read the same four bytes
    // differently.
    case GL_DEPTH_COMPONENT: return descriptor.destination.type == GL_FLOAT ? PixWriteDepthSpan : PixDrawDepthUint;
    default: return PixWriteColorSpan;
  }
}

SpanRenderer PixPickLookupRenderer(GlContext& ctx, const ImageDescriptor& descriptor) {
  const ImageLayout& source = descriptor.source;
  // The renderers load values just as they lie in memory, so swapped elements must go through the
  // stages first.
  if (source.SwapsBytes()) return nullptr;
  switch (descriptor.destination.format) {
    case GL_COLOR_INDEX: return PickIndexRenderer(ctx, source.type);
    case GL_STENCIL_INDEX: return PickStencilRenderer(ctx, source.type);
    // Depths travel as integers only if they came as such and the transfer leaves them alone.
    case GL_DEPTH_COMPONENT: return descriptor.destination.type == GL_UNSIGNED_INT ? PixDrawDepthUint : nullptr;
    default: return PickColorRenderer(ctx, source);
  }
}

}  // namespace zrv::gl
