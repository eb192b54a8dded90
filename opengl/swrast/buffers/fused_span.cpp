#include "opengl/swrast/buffers/fused_span.h"

#include <algorithm>
#include <array>
#include <utility>

#include "opengl/state/buffer_record.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/depth_buffer_record.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/swrast/buffers/addressing.h"
#include "opengl/swrast/buffers/color.h"
#include "opengl/swrast/buffers/depth.h"
#include "opengl/swrast/buffers/depth_test.h"
#include "opengl/swrast/buffers/pixel_codecs.h"
#include "opengl/swrast/programs/fragment_program.h"

namespace zrv::gl {
namespace {

using Codec = PackedCodec<sizeof(uint32_t), true>;
constexpr float kRoundToNearest = 0.5f;

// The colour of a fragment is stepped from the start of its run of live ones, and a run ends with each word of the
// mask, as the separate stages do it; so both round alike. Every value that the loop reads is a local, since its
// stores could otherwise reach anything. Depths change linearly along the span, so where its ends lie inside the
// buffer's range every depth between does, and the loop need not clamp them.
template <int32_t kIndex, bool kClamps>
[[gnu::always_inline]] inline void DepthColorLoop(GlContext& ctx, const SwRowAddresses& rows) {
  const SwSpan& span = ctx.pipeline->span;
  const SwDepthBufferRecord& depth = ctx.buffers->depth;
  const Codec codec(*ctx.surfaces->DrawSurfaces[0]);
  const DepthField field(depth);
  const int64_t maximum = depth.maximum;
  const int32_t length = span.length;
  const int64_t dzDx = span.dzDx;
  const ptrdiff_t depthStep = rows.depth.pixelBytes;
  const Float4 origin = ToFloat4(span.color);
  const Float4 step = ToFloat4(span.dColorDx);
  std::byte* depthPixel = rows.depth.At(span.x, span.y);
  std::byte* colorPixel = rows.color.At(span.x, span.y);

  Float4 color{};
  bool inRun = false;
  int64_t z = span.z;
  for (int32_t i = 0; i < length; ++i, z += dzDx, depthPixel += depthStep, colorPixel += sizeof(uint32_t)) {
    const int64_t level = z >> kDepthFractionBits;
    const auto stored = static_cast<uint32_t>(kClamps ? std::clamp<int64_t>(level, 0, maximum) : level);
    if (!TestAndStoreDepth<kIndex>(depthPixel, field.Place(stored), field.mask)) {
      inRun = false;
      continue;
    }
    if (!inRun || i % FragmentMask::kWordBits == 0) color = origin + step * static_cast<float>(i);
    codec.Store(colorPixel, color, kRoundToNearest);
    color += step;
    inRun = true;
  }
}

bool DepthsStayInRange(const SwSpan& span, int64_t maximum) {
  const auto inRange = [maximum](int64_t z) {
    const int64_t level = z >> kDepthFractionBits;
    return level >= 0 && level <= maximum;
  };
  return inRange(span.z) && inRange(span.z + span.dzDx * (span.length - 1));
}

template <int32_t kIndex>
void DepthColorSpan(GlContext& ctx, const SwRowAddresses& rows) {
  if (DepthsStayInRange(ctx.pipeline->span, ctx.buffers->depth.maximum))
    return DepthColorLoop<kIndex, false>(ctx, rows);
  DepthColorLoop<kIndex, true>(ctx, rows);
}

constexpr auto SW_DEPTH_COLOR_SPANS = []<int32_t... kIndex>(std::integer_sequence<int32_t, kIndex...>) {
  return std::array<SwFusedSpanProc, sizeof...(kIndex)>{&DepthColorSpan<kIndex>...};
}
(std::make_integer_sequence<int32_t, kDepthTestCount>{});

// The list would be the depth test, the colour's interpolation, and the write to one buffer.
bool PolygonsNeedOnlyDepthAndColor(const GlContext& ctx) {
  const SwPipelineState& pipeline = *ctx.pipeline;
  constexpr uint32_t kOtherWork = RASTER_STIPPLE | RASTER_STENCIL_TEST | RASTER_ALPHA_TEST | RASTER_SECONDARY_COLOR |
                                  RASTER_FOG | RASTER_BLEND | RASTER_LOGIC_OP | RASTER_DITHER | RASTER_CLIP_TO_VISIBLE;
  return pipeline.Has(RASTER_DEPTH_TEST) && !pipeline.Has(kOtherWork) && pipeline.texturedUnits == 0 &&
         !ctx.colorModeFormat->colorIndex && std::popcount(ctx.surfaces->DrawSurfaceMask) == 1 &&
         ctx.surfaces->DrawSurfaces[0] && !ctx.layerSurfaces->PixelWrittenHook && !SwRunsFragmentProgram(ctx) &&
         !pipeline.countsSamples;
}

bool LocateBuffer(GlContext& ctx, const SwBufferRecord& record, PixelAddressProc LayerSurfaceSlots::*slot,
                  PixelPosition origin, SwBufferRows& rows) {
  const DrawableBuffer* buffer = record.buffer;
  if (!buffer || !HasLinearRows(*buffer)) return false;
  rows = {(ctx.layerSurfaces->*slot)(ctx, *buffer, origin.x, origin.y), origin, buffer->pitchBytes,
          buffer->bytesPerPixel};
  return true;
}

}  // namespace

SwFusedSpanProc SwPickFusedSpan(const GlContext& ctx) {
  return PolygonsNeedOnlyDepthAndColor(ctx) ? SW_DEPTH_COLOR_SPANS[SwDepthTestIndex(ctx)] : nullptr;
}

bool SwLocateRows(GlContext& ctx, const Rect& bounds, SwRowAddresses& rows) {
  const SwColorBufferRecord* color = ctx.surfaces->DrawSurfaces[0];
  if (bounds.Empty() || !color || !SwWritesPlainBytes(*color)) return false;
  const PixelPosition origin{bounds.left, bounds.top};
  return LocateBuffer(ctx, ctx.buffers->depth, &LayerSurfaceSlots::GetDepthAddress, origin, rows.depth) &&
         LocateBuffer(ctx, *color, &LayerSurfaceSlots::GetPixelAddress, origin, rows.color);
}

}  // namespace zrv::gl
