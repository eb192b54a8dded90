// Points are squares or discs, and go out a fragment at a time.
#include "opengl/swrast/raster/point.h"

#include <algorithm>
#include <cmath>

#include "common/scope_guard.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/core/query/feedback.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/state/window_mapping.h"
#include "opengl/swrast/buffers/access.h"
#include "opengl/swrast/buffers/color.h"
#include "opengl/swrast/buffers/depth.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/prim/select.h"
#include "opengl/swrast/programs/fragment_program.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/swrast/raster/vertex_values.h"
#include "opengl/swrast/stages.h"
#include "opengl/swrast/validation.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/finish_vertex.h"

namespace zrv::gl {
namespace {

enum class Shape { kSquare, kDisc };

// A point may be far larger than any window, and its block is counted in a range that holds any size.
constexpr double kFarthest = 0x1p60;

// Clamping keeps the cast to int64_t defined for huge values, and the limit leaves room to add
// sizes and offsets afterwards without overflow.
int64_t Floor(float value) {
  return static_cast<int64_t>(std::clamp(std::floor(double{value}), -kFarthest, kFarthest));
}

// The pixels that a point may cover, counted from one corner.
struct PointBlock {
  // The pixel at index 0. Index i lies at corner + i * step, so with a step of -1 the corner is
  // the highest pixel of the block and the indices count downwards.
  struct {
    int64_t x, y;
  } corner;
  int64_t columns = 0;
  int64_t rows = 0;
  float size = 1.0f;
  Vec2 centre{};  // of a disc, in columns and rows
  PixelPosition step{1, 1};
  float fade = 1.0f;  // multiplies the fragments' alpha
};

// The share of a 4 by 4 grid of samples that falls inside the circle. A disc of size 1 centred in
// its pixel has a squared radius of 0.25; the four outermost samples lie at 0.28125 and miss, so
// the coverage is 12/16, or 0.75.
float DiscCoverage(const PointBlock& block, int64_t column, int64_t row) {
  constexpr std::array kSamples{0.125f, 0.375f, 0.625f, 0.875f};
  const float radius = block.size / 2;
  int32_t inside = 0;
  for (const float v : kSamples) {
    for (const float u : kSamples) {
      const float x = static_cast<float>(column) + u - block.centre[kX];
      const float y = static_cast<float>(row) + v - block.centre[kY];
      inside += x * x + y * y <= radius * radius;
    }
  }
  return static_cast<float>(inside) / (kSamples.size() * kSamples.size());
}

bool ReplacesCoordinates(const GlContext& ctx) {
  return ctx.rasterEnables->Has(RasterEnable::kPointSprite) && ctx.unitKeys->PointCoordReplaceMask != 0;
}

// The colours of one point's fragments. Only a sprite's differ from each other.
class PointShader {
 public:
  // Without a program or sprite, the whole colour is worked out here once and shared by all
  // fragments. A sprite's fog has to wait until its texture has been applied at each pixel. Under
  // a program base_ is not used, hence the early return.
  PointShader(GlContext& ctx, const SwVertex& vertex, Shape shape)
      : ctx_(ctx),
        vertex_(vertex),
        shape_(shape),
        sprite_(ReplacesCoordinates(ctx) && !ctx.colorModeFormat->colorIndex),
        program_(SwRunsFragmentProgram(ctx)),
        base_(ToVec4(PrimaryColorOf(ctx, vertex))) {
    if (program_) return;
    if (!ctx.colorModeFormat->colorIndex) {
      if (!sprite_) TextureAtVertex(ctx, base_, vertex);
      if (ctx.pipeline->Has(RASTER_SECONDARY_COLOR)) AddSecondaryColor(ctx, base_, SecondaryColorOf(ctx, vertex));
    }
    if (!sprite_) Fog(base_);
  }

  // False for a fragment that a fragment program discards.
  bool Shade(const PointBlock& block, int64_t column, int64_t row, SwFragment& fragment) const {
    // A program is run anew for each fragment, while the fixed path only looks up or completes the
    // prepared colour.
    if (!program_) {
      fragment.color = At(block, column, row);
      return true;
    }
    if (!SwShadeVertexFragment(ctx_, vertex_, fragment)) return false;
    Fog(fragment.color);  // only a shader leaves the pipeline's fog on
    return true;
  }

 private:
  Color At(const PointBlock& block, int64_t column, int64_t row) const {
    if (!sprite_) return base_;
    // A pixel has the coordinates of its low corner from whichever end it is counted: 1 would wrap round to 0.
    const auto coordinate = [&](int64_t pixel, int32_t step, int64_t pixels) {
      // For a block of size 4, index 1 gives 0.25 when counted upwards, while index 0 counted
      // downwards gives 3/4, since it is the highest pixel.
      return static_cast<float>(step > 0 ? pixel : pixels - 1 - pixel) / block.size;
    };
    Color color = base_;
    TextureSprite(color, {coordinate(column, block.step.x, block.columns), coordinate(row, block.step.y, block.rows)});
    Fog(color);
    // A disc keeps the alpha it had before texturing and fog; coverage is applied to it later.
    if (shape_ == Shape::kDisc) color[kAlpha] = base_[kAlpha];
    return color;
  }

  // Units outside the replace mask sample at the vertex's own coordinates. In the others s and t
  // come from the place within the point, divided by the vertex's w coordinate (0 if that is 0)
  // and scaled by the sampler's factors; r stays the vertex's and is only scaled.
  void TextureSprite(Color& color, Vec2 st) const {
    std::array<SamplePoint, kTextureCoordSlots> points;
    ForEachTexturedUnit(ctx_, [&](uint32_t unit) {
      SamplePoint& point = points[unit] = SamplePointOf(vertex_, unit);
      if (!HasBit(ctx_.unitKeys->PointCoordReplaceMask, unit)) return;
      const Vec3& scale = ctx_.swTexture->samplers[unit].normalizedScale;
      const float inverse = ReciprocalOrZero(vertex_.texCoord[unit][kW]);
      point.s = st[kX] * inverse * scale[kX];
      point.t = st[kY] * inverse * scale[kY];
      point.r *= scale[kZ];
    });
    // The untextured colour goes in as a separate copy, because color itself is being changed.
    SwTextureFragment(ctx_, color, Color(color), points);
  }

  // Discs compute fog from the vertex's distance, squares from the factor already stored in the
  // vertex.
  void Fog(Color& color) const {
    if (!ctx_.pipeline->Has(RASTER_FOG)) return;
    if (shape_ == Shape::kDisc) return CoreFogFragmentColor(ctx_, color, CoreFogDistance(ctx_, vertex_));
    CoreFogFragmentByFactor(ctx_, color, vertex_.fogFactor);
  }

  GlContext& ctx_;
  const SwVertex& vertex_;
  Shape shape_;
  bool sprite_;
  bool program_;
  Color base_;
};

// The columns or rows of a block whose pixels lie in [first, end).
struct IndexRange {
  int64_t first;
  int64_t end;
};

// Turns a window range into block indices. With corner 10, step -1 and count 5 the block covers
// pixels 10 down to 6; against the window range [8, 20) the result is [0, 3), which is pixels 10,
// 9 and 8. If nothing overlaps, first is not below end, which callers must check.
IndexRange Within(int64_t corner, int32_t step, int64_t count, int32_t first, int32_t end) {
  const IndexRange inside =
      step > 0 ? IndexRange{first - corner, end - corner} : IndexRange{corner - end + 1, corner - first + 1};
  return {std::max<int64_t>(inside.first, 0), std::min(inside.end, count)};
}

// Only the part of the block inside the scissor box is walked, whatever the point's size.
template <Shape kShape>
void DrawBlock(GlContext& ctx, const SwVertex& vertex, const PointBlock& block) {
  const Rect box = SwScissorRect(ctx);
  const IndexRange columns = Within(block.corner.x, block.step.x, block.columns, box.left, box.right);
  const IndexRange rows = Within(block.corner.y, block.step.y, block.rows, box.top, box.bottom);
  // Leaves before the shader is built, so a point wholly outside the box costs no texturing.
  if (columns.first >= columns.end || rows.first >= rows.end) return;

  const PointShader shader(ctx, vertex, kShape);
  // The whole point has one depth, that of its vertex.
  const uint32_t z = SwScaleDepth(ctx.buffers->depth, vertex.win[kZ]);
  for (int64_t row = rows.first; row < rows.end; ++row) {
    for (int64_t column = columns.first; column < columns.end; ++column) {
      const float coverage = kShape == Shape::kDisc ? DiscCoverage(block, column, row) : 1.0f;
      // Tested before shading, so corner pixels that the disc misses never run a program or sample
      // a texture.
      if (coverage == 0.0f) continue;
      // The narrowing is harmless: the index ranges were cut to the scissor box, so the sums are
      // pixels inside it even when the corner is far away.
      SwFragment fragment{static_cast<int32_t>(block.corner.x + column * block.step.x),
                          static_cast<int32_t>(block.corner.y + row * block.step.y),
                          z,
                          {}};
      if (!shader.Shade(block, column, row, fragment)) continue;
      // Fading and coverage are separate weights, and a fading disc gets both. Colour-index
      // fragments are not faded.
      if (block.fade != 1.0f && !ctx.colorModeFormat->colorIndex) SwCoverFragment(ctx, fragment, block.fade);
      if (kShape == Shape::kDisc) SwCoverFragment(ctx, fragment, coverage);
      DeliverFragment(ctx, fragment);
    }
  }
}

// An odd square is centred on a pixel, an even one on a corner between pixels.
void DrawSquare(GlContext& ctx, const SwVertex& vertex, int32_t size, float fade = 1.0f) {
  if (!IsWithinReach(vertex)) return;
  // At 5.7 a size of 3 starts at 5 - 1 = 4 and covers pixels 4 to 6 around pixel 5; a size of 4
  // starts at 6 - 2 = 4 and covers 4 to 7 around the corner at 6.
  const auto start = [&](Axis axis) { return Floor(vertex.win[axis] + (size % 2 ? 0.0f : 0.5f)) - size / 2; };
  DrawBlock<Shape::kSquare>(ctx, vertex,
                            {.corner = {start(kX), start(kY)},
                             .columns = size,
                             .rows = size,
                             .size = static_cast<float>(size),
                             .fade = fade});
}

// The block runs from the pixel holding the circle's low edge to the one holding its high edge.
// For x 5.5 and size 3 the edges are 4 and 7, so it has the four columns 4 to 7; the last only
// touches the circle, has no coverage and is skipped.
void DrawDisc(GlContext& ctx, const SwVertex& vertex, float size, float fade = 1.0f) {
  if (!IsWithinReach(vertex)) return;
  const float x = vertex.win[kX];
  const float y = vertex.win[kY];
  const decltype(PointBlock::corner) corner{Floor(x - size / 2), Floor(y - size / 2)};
  DrawBlock<Shape::kDisc>(ctx, vertex,
                          {.corner = corner,
                           .columns = Floor(x + size / 2) - corner.x + 1,
                           .rows = Floor(y + size / 2) - corner.y + 1,
                           .size = size,
                           .centre = {x - static_cast<float>(corner.x), y - static_cast<float>(corner.y)},
                           .fade = fade});
}

bool Multisamples(const GlContext& ctx) {
  return ctx.bufferSetFormat->samples > 0 && ctx.fragmentEnables->Has(FragmentEnable::kMultisample);
}

struct FadedSize {
  float size;
  float fade = 1.0f;
};

// With a threshold of 4, a point of size 2 is drawn at size 4 with a fade of 0.25. At or above the
// threshold the size is kept and the fade stays 1.
FadedSize Faded(const GlContext& ctx, float size) {
  const float threshold = ctx.point->fadeThresholdSize;
  if (!SwFadesPoints(ctx) || size >= threshold) return {size};
  const float ratio = size / threshold;
  return {threshold, ratio * ratio};
}

// A negative factor has no root, and ends at the minimum size.
float AttenuatedSize(GlContext& ctx, SwVertex& vertex) {
  // The eye position may not have been computed yet, and the distance below is read from it.
  SwFinishVertex(ctx, vertex, SW_VTX_EYE);
  const auto [constant, linear, quadratic] = ctx.point->distanceAttenuation;
  const float distance = -vertex.eye[kZ];
  // With factors 0, 0, 0.25 and a distance of 4 the divisor is 4, so the root of 1/4 halves the
  // requested size. A divisor of zero takes the implementation's largest aliased size as the
  // factor instead of dividing.
  const float divisor = constant + linear * distance + quadratic * distance * distance;
  const float factor = divisor != 0.0f ? 1.0f / divisor : static_cast<float>(ctx.limits->aliasedPointSize.maximum);
  return std::sqrt(factor) * ctx.point->requestedSize;
}

void SwRenderSquarePoint(GlContext& ctx, SwVertex& vertex) { DrawSquare(ctx, vertex, ctx.point->aliasedSize); }
void SwRenderSmoothPoint(GlContext& ctx, SwVertex& vertex) { DrawDisc(ctx, vertex, ctx.point->smoothSize); }

void SwRenderAttenuatedSquarePoint(GlContext& ctx, SwVertex& vertex) {
  const auto [size, fade] = Faded(ctx, SwComputePointSize(ctx, vertex));
  // Truncated, as a square has a whole number of pixels: 3.7 is drawn as 3.
  DrawSquare(ctx, vertex, static_cast<int32_t>(size), fade);
}

void SwRenderSmoothAttenuatedPoint(GlContext& ctx, SwVertex& vertex) {
  const auto [size, fade] = Faded(ctx, SwComputePointSize(ctx, vertex));
  DrawDisc(ctx, vertex, size, fade);
}

// Feedback and selection come first because they replace drawing altogether. The procs that work
// out a size for each vertex are chosen when the size or fade can vary from point to point, or
// when a sprite replaces coordinates; the others use the size stored in the point state.
SwPointProc ChoosePointProc(const GlContext& ctx) {
  if (ctx.feedback->RenderMode == GL_FEEDBACK) return CoreFeedbackPoint;
  if (ctx.feedback->RenderMode == GL_SELECT) return SwSelectPoint;
  const bool smooth = ctx.rasterEnables->Has(RasterEnable::kPointSmooth);
  const bool sizedByProgram = ctx.vertexProgramEnables->flags.All(
      {VertexProgramEnable::kVertexProgram, VertexProgramEnable::kVertexProgramPointSize});
  if (ReplacesCoordinates(ctx) || ctx.point->attenuated || sizedByProgram || SwFadesPoints(ctx)) {
    return smooth ? SwRenderSmoothAttenuatedPoint : SwRenderAttenuatedSquarePoint;
  }
  // A sprite of fixed size is a square even when smoothing is on.
  return smooth && !ctx.rasterEnables->Has(RasterEnable::kPointSprite) ? SwRenderSmoothPoint : SwRenderSquarePoint;
}

// The corners come counter-clockwise from the lower left. The disc is drawn inwards from the first that is not clipped.
void DrawQuadDisc(GlContext& ctx, std::span<SwVertex, 4> corners) {
  constexpr std::array<Vec2, 4> kPlaces{{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}};
  const auto unclipped = [](const SwVertex& vertex) { return (vertex.flags & SW_CLIP_MASK) == 0; };
  const auto found = std::ranges::find_if(corners, unclipped);
  // With every corner clipped there is no usable window position to start from, and the point is
  // dropped.
  if (found == corners.end()) return;
  SwVertex& vertex = *found;
  SwFinishVertex(ctx, vertex, SwFrontNeeds(ctx));

  // If no corner is clipped, the one found is the lower left, so corner 2 is diagonally opposite
  // and their distance in x is the size. Otherwise the size comes from the clip-space width of the
  // lower edge, using the first corner's w: a width of 0.02 with w 1 and a viewport scale of 400
  // makes 8 pixels.
  const bool whole = std::ranges::all_of(corners, unclipped);
  if (whole) SwFinishVertex(ctx, corners[2], SW_VTX_WINDOW);
  const float size =
      whole ? corners[2].win[kX] - vertex.win[kX]
            : (corners[1].clip[kX] - corners[0].clip[kX]) * ctx.mapping->ViewportScale[kX] / corners[0].clip[kW];
  // Written as a negated range test so that a NaN size is rejected along with zero, negative and
  // oversized ones.
  if (!IsWithinReach(vertex) || !(size > 0.0f && size <= kMaxViewportSize)) return;

  const Vec2& place = kPlaces[found - corners.begin()];
  // Steps lead from the found corner into the quad: rightwards from a left corner and leftwards
  // from a right one. In y the direction is reversed when the drawable is inverted.
  const PixelPosition step{place[kX] == 0.0f ? 1 : -1, (place[kY] == 0.0f) != ctx.drawable->yInverted ? 1 : -1};
  // Rounds to the nearest pixel edge, then takes the pixel on its inner side: an edge at 10.2
  // starts at pixel 10 going up and at pixel 9 going down.
  const auto start = [&](Axis axis, int32_t inwards) { return Floor(vertex.win[axis] + 0.5f) - (inwards < 0); };
  // A size of 7.3 spans 8 pixels if the quad is whole, but 7 if it was estimated from a clipped
  // one.
  const auto pixels = static_cast<int32_t>(whole ? std::ceil(size) : size);
  DrawBlock<Shape::kDisc>(ctx, vertex,
                          {{start(kX, step.x), start(kY, step.y)}, pixels, pixels, size, {size / 2, size / 2}, step});
}

// The squares are drawn as polygons, but they are points: nothing may cull, outline, stipple, smooth or offset them.
void SwRenderSquarePointQuads(GlContext& ctx, SwVertexBuffer& buffer) {
  // The guard holds copies of the state and puts them back on leaving. It picks the polygon procs
  // again last, because that choice has to be made from the restored state.
  uint32_t& rasterFlags = ctx.pipeline->RasterFlags[0];
  const ScopeGuard restore([&, polygon = *ctx.polygon, enables = *ctx.rasterEnables, flags = rasterFlags] {
    *ctx.polygon = polygon;
    *ctx.rasterEnables = enables;
    rasterFlags = flags;
    SwPickPolygonProcs(ctx);
  });
  *ctx.polygon = {};
  ctx.rasterEnables->flags.Set(RasterEnable::kPolygonSmooth, false);
  rasterFlags &= ~(RASTER_CULL | RASTER_STIPPLE);
  // Must follow the changes above, so that the procs are chosen for plain filled polygons.
  SwPickPolygonProcs(ctx);

  buffer.renderClippedProcs[GL_QUADS](ctx, buffer);
}

}  // namespace

// Adds to VertexNeeds without clearing it, so needs recorded by others survive. The chosen proc
// goes into PointProc, while both RenderPoint slots get the preparing wrapper.
void SwPickPointProcs(GlContext& ctx) {
  SwPipelineState& pipeline = *ctx.pipeline;
  ctx.needs->VertexNeeds |= SW_VTX_WINDOW;
  pipeline.PointProc = ChoosePointProc(ctx);
  pipeline.RenderPoint = pipeline.RenderPointEntry = SwPrepareAndRenderPoint;
  // The quad mode itself changes without validation, and is for glBegin to look at.
  const bool discs = ctx.rasterEnables->Has(RasterEnable::kPointSmooth) && ctx.feedback->RenderMode == GL_RENDER;
  pipeline.PointQuadProc = discs ? SwRenderPointQuads : SwRenderSquarePointQuads;
}

// Under multisampling a point smaller than the fade threshold is drawn at that size, and fades instead by the square
// of how much smaller it is. No point is smaller than the least size.
bool SwFadesPoints(const GlContext& ctx) {
  // Sizes are raised to the minimum first, so a threshold at or below it could never take effect.
  return Multisamples(ctx) && ctx.point->fadeThresholdSize > ctx.point->minimum.rounded;
}

// Under vertex shading the size is the one in the vertex; otherwise it is derived from distance.
float SwComputePointSize(GlContext& ctx, SwVertex& vertex) {
  const float size = ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) ? vertex.pointSize
                                                                                        : AttenuatedSize(ctx, vertex);
  const PointState& point = *ctx.point;
  // A NaN, as from the root of a negative factor, fails the comparison and so takes the minimum.
  // The maximum is applied only to sizes that pass.
  return size >= point.minimum.rounded ? std::min(size, point.maximum.rounded) : point.minimum.rounded;
}

void SwRenderPointQuads(GlContext& ctx, SwVertexBuffer& buffer) {
  const SwBatchScope batch(ctx);
  // Work already queued has to be finished before the software writes to the buffers directly.
  ctx.procs->FlushForCpuAccess(ctx);
  SwSyncFrontIfDrawn(ctx);
  // Takes four vertices per point and ignores a remainder: 10 vertices make two discs, and the
  // last two are left out.
  for (std::span rest(buffer.vertices + buffer.first, buffer.flushCount); rest.size() >= 4; rest = rest.subspan(4)) {
    DrawQuadDisc(ctx, rest.first<4>());
  }
}

}  // namespace zrv::gl
