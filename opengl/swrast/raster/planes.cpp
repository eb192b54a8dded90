/*
 * Turns the values at the vertices of a line or triangle into linear functions, then evaluates
 * those to feed spans and single fragments. A fit object supplies the geometry, and one shared
 * routine applies it to each attribute that the raster flags call for. For a triangle, the
 * constructor sorts the vertices, fits the planes and writes the steps into the pipeline's shared
 * span; each row then sets only start values and runs the stages. The rows must therefore be drawn
 * before another primitive overwrites that span.
 */
#include "opengl/swrast/raster/planes.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/swrast/buffers/access.h"
#include "opengl/swrast/buffers/depth.h"
#include "opengl/swrast/buffers/fused_span.h"
#include "opengl/swrast/programs/fragment_program.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/swrast/raster/vertex_values.h"
#include "opengl/swrast/stages.h"

namespace zrv::gl {
namespace {

using Triangle = std::array<const SwVertex*, 3>;

// In a span's fixed point, and small enough to be stepped across the longest span.
int64_t ToSpanDepth(const GlContext& ctx, double depth) {
  // The limit applies to start values and steps alike: a step of 2^50 taken 4096 times reaches
  // 2^62, which int64_t still holds. A NaN fails the first comparison and becomes the lower limit,
  // so the cast is defined for it too.
  constexpr double kLimit = 0x1p50;
  const double scaled = depth * ctx.buffers->depth.maximum * (1 << kDepthFractionBits);
  return static_cast<int64_t>(scaled > -kLimit ? std::min(scaled, kLimit) : -kLimit);
}

// Coordinates divided by w change linearly across the window.
Float4 HomogeneousCoordsOf(const GlContext& ctx, const SwVertex& vertex, uint32_t unit) {
  const Float4 strq = ToFloat4(vertex.texCoord[unit]);
  return ctx.pipeline->RasterFlags[unit] & RASTER_PERSPECTIVE ? strq * vertex.invW : strq;
}

// A fit makes the plane through the values that a function has at the vertices.
class TriangleFit {
 public:
  // Finds how much the differences to b and c each add per pixel of x and of y. For a (0, 0), b
  // (4, 0), c (0, 2) the area term is 8, so alongX_ is {0.25, 0} and alongY_ is {0, 0.5}; a value
  // of 10 at a and 18 at b then rises by 2 per pixel of x.
  explicit TriangleFit(const Triangle& vertices) : vertices_(vertices) {
    const auto [a, b, c] = vertices;
    const double bx = double{b->win[kX]} - a->win[kX];
    const double by = double{b->win[kY]} - a->win[kY];
    const double cx = double{c->win[kX]} - a->win[kX];
    const double cy = double{c->win[kY]} - a->win[kY];
    const double area = bx * cy - cx * by;
    // A triangle without area gets zero weights, so its planes are constant at the first vertex's
    // value instead of infinite.
    const double inverse = area != 0.0 ? 1.0 / area : 0.0;
    alongX_ = {cy * inverse, -by * inverse};
    alongY_ = {-cx * inverse, bx * inverse};
  }

  // Depth is fitted in double and keeps the weights' full precision; the other attributes take
  // them as float.
  template <typename Function>
  auto operator()(Function valueAt) const {
    using Value = decltype(valueAt(*vertices_[0]));
    using Weight = std::conditional_t<std::is_same_v<Value, double>, double, float>;
    const Value origin = valueAt(*vertices_[0]);
    const Value toB = valueAt(*vertices_[1]) - origin;
    const Value toC = valueAt(*vertices_[2]) - origin;
    const auto slope = [&](const Weights& w) {
      return toB * static_cast<Weight>(w[0]) + toC * static_cast<Weight>(w[1]);
    };
    return Plane<Value>{origin, slope(alongX_), slope(alongY_)};
  }

 private:
  using Weights = std::array<double, 2>;

  // A reference, so the vertex array must outlive the fit.
  const Triangle& vertices_;
  Weights alongX_;
  Weights alongY_;
};

// Leaves dy at zero, so the y given to a line's plane has no effect. A value going from 0 to 1
// over a major length of 5 has a dx of 0.2.
struct LineFit {
  template <typename Function>
  auto operator()(Function valueAt) const {
    const auto origin = valueAt(first);
    return Plane<decltype(valueAt(first))>{origin, (valueAt(second) - origin) / majorLength};
  }

  const SwVertex& first;
  const SwVertex& second;
  float majorLength;
};

// Distance is not linear across the window, but distance times invW is. Both planes are needed,
// since dividing one by the other at a fragment gives the distance back. A fog factor is
// interpolated as it stands.
template <typename Fit>
void FitFog(const GlContext& ctx, const Fit& fit, AttributePlanes& planes) {
  if (FogsByDistance(ctx)) {
    planes.fog = fit([&](const SwVertex& vertex) { return CoreFogDistance(ctx, vertex) * vertex.invW; });
    planes.invW = fit([](const SwVertex& vertex) { return vertex.invW; });
  } else {
    planes.fog = fit([](const SwVertex& vertex) { return vertex.fogFactor; });
  }
}

template <typename Fit>
AttributePlanes FitPlanes(const GlContext& ctx, const Fit& fit, const SwVertex& provoking) {
  const SwPipelineState& pipeline = *ctx.pipeline;
  const auto fitColor = [&](auto colorOf) {
    // A flat colour is a plane with zero slopes, so later code need not tell flat from smooth.
    if (!pipeline.Has(RASTER_SMOOTH_COLOR)) return Plane<Float4>{colorOf(ctx, provoking)};
    return fit([&](const SwVertex& vertex) { return colorOf(ctx, vertex); });
  };

  AttributePlanes planes;
  planes.color = fitColor(PrimaryColorOf);
  if (pipeline.Has(RASTER_SECONDARY_COLOR)) planes.secondaryColor = fitColor(SecondaryColorOf);
  if (pipeline.Has(RASTER_DEPTH_VALUES)) planes.depth = fit([](const SwVertex& v) { return double{v.win[kZ]}; });
  if (pipeline.Has(RASTER_FOG)) FitFog(ctx, fit, planes);
  // A program needs invW whether or not fog has already fitted it; the second fit yields the same
  // plane.
  if (SwRunsFragmentProgram(ctx)) {
    planes.invW = fit([](const SwVertex& vertex) { return vertex.invW; });
  }
  ForEachInterpolatedSet(ctx, [&](uint32_t unit) {
    planes.strq[unit] = fit([&](const SwVertex& vertex) { return HomogeneousCoordsOf(ctx, vertex, unit); });
  });
  return planes;
}

// Three compare-and-swap steps sort three items: y values 3, 2, 1 become 2, 3, 1, then 2, 1, 3,
// then 1, 2, 3. Equal values are not swapped and keep their order.
Triangle SortedByY(Triangle vertices) {
  const auto order = [&](size_t first, size_t second) {
    if (vertices[second]->win[kY] < vertices[first]->win[kY]) std::swap(vertices[first], vertices[second]);
  };
  order(0, 1);
  order(1, 2);
  order(0, 1);
  return vertices;
}

}  // namespace

// Planes that were not fitted are zero, so their steps are written as zero and leave nothing over
// from the previous primitive.
void AttributePlanes::SetSpanSteps(GlContext& ctx) const {
  SwSpan& span = ctx.pipeline->span;
  span.dColorDx = ToVec4(color.dx);
  span.dSecondaryColorDx = ToVec4(secondaryColor.dx);
  span.dzDx = ToSpanDepth(ctx, depth.dx);
  span.dFogDx = fog.dx;
  span.dInvWDx = invW.dx;
  ForEachInterpolatedSet(ctx, [&](uint32_t unit) {
    span.dTexCoordDx[unit] = ToVec4(strq[unit].dx);
    span.dTexCoordDy[unit] = ToVec4(strq[unit].dy);
  });
}

// Here x and y are relative to the primitive's first vertex, not window coordinates. Secondary
// colour, depth and fog keep their old span values when their flag is clear, so a stage may read
// them only under the same flag.
void AttributePlanes::SetSpanStart(GlContext& ctx, float x, float y) const {
  SwSpan& span = ctx.pipeline->span;
  span.color = ToVec4(color.At(x, y));
  if (ctx.pipeline->Has(RASTER_SECONDARY_COLOR)) span.secondaryColor = ToVec4(secondaryColor.At(x, y));
  if (ctx.pipeline->Has(RASTER_DEPTH_VALUES)) span.z = ToSpanDepth(ctx, depth.At(x, y));
  if (ctx.pipeline->Has(RASTER_FOG)) span.fog = fog.At(x, y);
  span.invW = invW.At(x, y);
  ForEachInterpolatedSet(ctx, [&](uint32_t unit) { span.texCoord[unit] = ToVec4(strq[unit].At(x, y)); });
}

void AttributePlanes::Shade(GlContext& ctx, float x, float y, SwFragment& fragment) const {
  fragment.z = SwScaleDepth(ctx.buffers->depth, depth.At(x, y));
  fragment.color = ToVec4(color.At(x, y));
  // Copied before texturing, because each unit changes fragment.color while still being handed the
  // untextured colour.
  const Color primary = fragment.color;
  ForEachTexturedUnit(ctx, [&](uint32_t unit) {
    const TextureSampler& sampler = ctx.swTexture->samplers[unit];
    const Vec4 at = ToVec4(strq[unit].At(x, y));
    const float inverse = ReciprocalOrZero(at[kW]);
    // The level of detail comes from the slopes of the homogeneous coordinates, with the undivided
    // point passed alongside.
    const float scale = sampler.TexLodVertexProc(sampler, {ToVec4(strq[unit].dx), ToVec4(strq[unit].dy)}, at);
    sampler.TexApplyProc(sampler, fragment.color, {at[kX] * inverse, at[kY] * inverse, at[kZ] * inverse, scale},
                         &primary);
  });
  // Added after the textures, so they do not modulate it, and before fog, which then covers it as
  // well.
  if (ctx.pipeline->Has(RASTER_SECONDARY_COLOR)) AddSecondaryColor(ctx, fragment.color, secondaryColor.At(x, y));
  if (!ctx.pipeline->Has(RASTER_FOG)) return;
  if (FogsByDistance(ctx)) return CoreFogFragmentColor(ctx, fragment.color, fog.At(x, y) / invW.At(x, y));
  CoreFogFragmentByFactor(ctx, fragment.color, fog.At(x, y));
}

AttributePlanes SwBuildLinePlanes(const GlContext& ctx, const SwVertex& first, const SwVertex& second,
                                  float majorLength) {
  return FitPlanes(ctx, LineFit{first, second, majorLength}, second);
}

// sorted_ must be initialised before planes_, which is fitted from it. With smooth colour the
// provoking vertex is never read, so r merely fills the argument and provokingVertex is not
// dereferenced.
TriangleRows::TriangleRows(GlContext& ctx, const SwVertex& p, const SwVertex& q, const SwVertex& r)
    : ctx_(ctx),
      sorted_(SortedByY({&p, &q, &r})),
      bounds_(SwDrawBounds(ctx)),
      planes_(FitPlanes(ctx, TriangleFit(sorted_),
                        ctx.pipeline->Has(RASTER_SMOOTH_COLOR) ? r : *ctx.pipeline->provokingVertex)) {
  planes_.SetSpanSteps(ctx);
  ctx.pipeline->span.isRow = true;
  if (ctx.pipeline->fusedSpanProc && SwLocateRows(ctx, bounds_, rows_)) fused_ = ctx.pipeline->fusedSpanProc;
}

// Clips the row to the bounds' left and right and cuts it into pieces of at most SW_MAX_SPAN; y is
// taken as given. Were the limit 100, pixels [0, 250) would go out as 100, 100 and 50. Each piece
// starts afresh from the planes, so stepping error does not build up across pieces.
void TriangleRows::Draw(int32_t y, int32_t left, int32_t right) const {
  const Vec3& origin = sorted_[0]->win;
  SwSpan& span = ctx_.pipeline->span;
  right = std::min(right, bounds_.right);
  for (int32_t x = std::max(left, bounds_.left); x < right; x += SW_MAX_SPAN) {
    span.x = x;
    span.y = y;
    span.length = std::min(right - x, SW_MAX_SPAN);
    const float fromX = static_cast<float>(x) + 0.5f - origin[kX];
    const float fromY = static_cast<float>(y) + 0.5f - origin[kY];
    if (fused_) {
      // Its stage needs only these.
      span.z = ToSpanDepth(ctx_, planes_.depth.At(fromX, fromY));
      span.color = ToVec4(planes_.color.At(fromX, fromY));
      fused_(ctx_, rows_);
      continue;
    }
    // The mask belongs to the shared span, so it is reset for each piece before the stages run.
    span.mask.Reset(span.length);
    planes_.SetSpanStart(ctx_, fromX, fromY);
    ctx_.pipeline->fragmentStages.Run(ctx_);
  }
}

bool TriangleRows::Shade(Vec2 point, SwFragment& fragment) const {
  const Vec3& origin = sorted_[0]->win;
  const float x = point[kX] - origin[kX];
  const float y = point[kY] - origin[kY];
  if (!SwRunsFragmentProgram(ctx_)) {
    planes_.Shade(ctx_, x, y, fragment);
    return true;
  }

  // A program runs on spans, so the fragment goes through as a span of one, with the values at the point.
  SwSpan& span = ctx_.pipeline->span;
  span.x = fragment.x;
  span.y = fragment.y;
  span.length = 1;
  span.mask.Reset(1);
  planes_.SetSpanStart(ctx_, x, y);
  // True means that the program left nothing of the span, here its only fragment.
  if (SwShadeSpan(ctx_)) return false;
  fragment.color = span.colors[0];
  // Bit 0 is the first colour, already taken from the span; the full set of outputs is fetched
  // only when the program writes others.
  if (SwProgramColorOutputs(ctx_) & ~1u) {
    std::array<SwProgramOutputs, 1> outputs;
    SwFragmentProgramOutputs(ctx_, 0, 1, outputs.data());
    ctx_.pipeline->programOutputs = outputs[0];
  }
  fragment.z = SwProgramWritesDepth(ctx_) ? span.depths[0] : SwScaleDepth(ctx_.buffers->depth, planes_.depth.At(x, y));
  return true;
}

}  // namespace zrv::gl
