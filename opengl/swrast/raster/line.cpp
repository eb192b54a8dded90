/*
 * Draws aliased and anti-aliased lines as runs of pixels along the major axis, laid side by side
 * to make up the width. SwPickLineProcs chooses the procedure and the fragment stages; the
 * procedure finds the first pixel, and LineRuns takes the runs through the stages a span at a
 * time. The stipple position lives in the pipeline's SwLineState and carries over between
 * segments. Anti-aliased lines also leave their origin, direction and length there, for the
 * coverage stage to read.
 */
#include "opengl/swrast/raster/line.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "opengl/core/query/feedback.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/swrast/buffers/access.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/prim/select.h"
#include "opengl/swrast/raster/line_walk.h"
#include "opengl/swrast/raster/planes.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/swrast/raster/vertex_values.h"
#include "opengl/swrast/stages.h"

namespace zrv::gl {
namespace {

constexpr int32_t kStippleBits = 16;

// The index wraps, so 17 reads bit 1; StippleCoverage relies on this when it looks past the last
// bit. The masking needs kStippleBits to be a power of two.
bool StippleBit(const GlContext& ctx, int32_t index) {
  return HasBit(ctx.line->stipplePattern, index & (kStippleBits - 1));
}

// Whether lines are stippled. If so, the pattern starts again when it is due to.
bool BeginStipple(GlContext& ctx) {
  if (!ctx.pipeline->Has(RASTER_LINE_STIPPLE)) return false;
  SwLineState& line = ctx.pipeline->line;
  // The first stippled line to find the flag clear starts the pattern over; later segments find it
  // set and carry on.
  if (!std::exchange(ctx.feedback->LineStippleContinues, true)) line.stippleIndex = line.stippleRepeat = 0;
  return true;
}

void SwLineStipple(GlContext& ctx, FragmentMask& mask) {
  SwLineState& line = ctx.pipeline->line;
  // The mask comes full from its reset, so the counters advance for each pixel of the stretch,
  // even one clipped later. With a factor of 3, bit 0 decides three pixels and bit 1 the next
  // three.
  mask.KeepIf([&](int32_t) {
    const bool drawn = StippleBit(ctx, line.stippleIndex);
    if (++line.stippleRepeat >= ctx.line->stippleFactor) {
      line.stippleRepeat = 0;
      line.stippleIndex = (line.stippleIndex + 1) % kStippleBits;
    }
    return drawn;
  });
}

// Takes stretches of a segment's runs through the line stages.
class LineRuns {
 public:
  LineRuns(GlContext& ctx, const SwVertex& first, const SwVertex& second, const LineAxes& axes, float startOffset)
      : ctx_(ctx),
        bounds_(SwDrawBounds(ctx)),
        startOffset_(startOffset),
        planes_(SwBuildLinePlanes(ctx, first, second, axes.majorLength)) {
    planes_.SetSpanSteps(ctx);
    ctx.pipeline->span.isRow = false;
    ctx.pipeline->span.lineStep = {axes.delta[kX] / axes.majorLength, axes.delta[kY] / axes.majorLength};
  }

  // Draws those of a run's pixels [from, from + length) that the mask has.
  void Draw(LineWalk walk, int32_t from, int32_t length, const FragmentMask& mask) const {
    SwSpan& span = ctx_.pipeline->span;
    span.length = length;
    // A copy, because clipping and the stages take pixels out of it while the caller uses the same
    // mask for the next run.
    span.mask = mask;
    walk.Advance(from);
    for (PixelPosition& pixel : std::span(span.pixels.data(), length)) {
      pixel = walk.Pixel();
      walk.Advance(1);
    }
    if (SwLineClipTest(span)) return;
    planes_.SetSpanStart(ctx_, startOffset_ + static_cast<float>(from), 0.0f);
    ctx_.pipeline->LineStages.Run(ctx_);
  }

 private:
  bool SwLineClipTest(SwSpan& span) const {
    const auto inside = [&](int32_t i) { return bounds_.Contains(span.pixels[i].x, span.pixels[i].y); };
    // A run's pixels lie between its ends, so if both are inside the rectangle the rest are too,
    // and no pixel is tested singly. True means that none is left.
    return !(inside(0) && inside(span.length - 1)) && span.mask.KeepIf(inside);
  }

  GlContext& ctx_;
  Rect bounds_;
  float startOffset_;
  AttributePlanes planes_;
};

// Calls `visit(from, length, mask)` for pieces that fit a span.
template <typename Visitor>
void ForEachStretch(int32_t pixelCount, Visitor visit) {
  FragmentMask mask;
  for (int32_t from = 0; from < pixelCount; from += SW_MAX_SPAN) {
    const int32_t length = std::min(pixelCount - from, SW_MAX_SPAN);
    mask.Reset(length);
    visit(from, length, mask);
  }
}

// The diamond-exit rule: the first column or row whose diamond a line from this point has yet to leave.
int32_t FirstPixelFrom(const SwVertex& vertex, const LineAxes& axes) {
  const double major = vertex.win[axes.major] + 0.5;
  const double minor = vertex.win[axes.minor] + 0.5;
  const double nearest = std::nearbyint(major);
  const int32_t sign = axes.Sign(axes.major);
  // The added 0.5 puts pixel centres on whole numbers. The point has left its diamond when its
  // distance past the centre, in the line's direction, plus its distance aside exceeds 0.5. Going
  // right from (10.9, 5.7), 0.4 + 0.2 is enough and the line begins at column 11; from (10.9, 5.5)
  // it begins at 10.
  const bool hasLeft = (major - nearest) * sign + std::fabs(minor - std::nearbyint(minor)) > 0.5;
  return static_cast<int32_t>(nearest) - 1 + (hasLeft ? sign : 0);
}

// A pixel's centre from an anti-aliased line's first vertex: along the line, and across it.
Vec2 AlongAndAcross(const SwLineState& line, PixelPosition pixel) {
  const float x = static_cast<float>(pixel.x) + 0.5f - line.origin[kX];
  const float y = static_cast<float>(pixel.y) + 0.5f - line.origin[kY];
  // A rotation into the line's own axes, for a direction of length 1: direction (0.6, 0.8) and
  // offset (3, 4) give 5 along and 0 across.
  return {x * line.direction[kX] + y * line.direction[kY], y * line.direction[kX] - x * line.direction[kY]};
}

// The runs of a slanting line begin staggered, each at the first pixel that its square end touches.
void MoveToStartOfLine(const SwLineState& line, LineWalk& walk) {
  // Stepping back until clear of the end, then forward to the first touch, gives the same pixel
  // whichever side the walk starts on.
  const auto touches = [&] { return AlongAndAcross(line, walk.Pixel())[0] > -0.5f; };
  while (touches()) walk.Advance(-1);
  while (!touches()) walk.Advance(1);
}

// The pattern fades from one bit to the next over one pixel.
float StippleCoverage(const GlContext& ctx, float along) {
  const SwLineState& line = ctx.pipeline->line;
  const int32_t factor = ctx.line->stippleFactor;
  // The position counts pattern pixels from the last restart. With a factor of 2, index 1 and
  // repeat 0, a pixel 2 along is at 3.5: half of bit 1 (3 / 2) and half of bit 2 (4 / 2).
  const float position =
      std::max(along - 0.5f, 0.0f) + static_cast<float>(line.stippleIndex * factor + line.stippleRepeat);
  const auto whole = static_cast<int32_t>(position);
  const float fraction = position - static_cast<float>(whole);
  return (1.0f - fraction) * StippleBit(ctx, whole / factor) + fraction * StippleBit(ctx, (whole + 1) / factor);
}

void AdvanceSmoothStipple(GlContext& ctx) {
  SwLineState& line = ctx.pipeline->line;
  // A factor of 3, a repeat of 2 and a length of 7.2 make 10 pixels: three bits further, with a
  // repeat of 1.
  const int32_t pixels = line.stippleRepeat + static_cast<int32_t>(std::ceil(line.lineLength));
  line.stippleIndex = (line.stippleIndex + pixels / ctx.line->stippleFactor) % kStippleBits;
  line.stippleRepeat = pixels % ctx.line->stippleFactor;
}

float CoverageAt(const GlContext& ctx, PixelPosition pixel) {
  const SwLineState& line = ctx.pipeline->line;
  const auto [along, across] = AlongAndAcross(line, pixel);
  const float sides = ClampToUnit(ctx.line->smoothWidth / 2 + 0.5f - std::fabs(across));
  // A pixel centred on an end is half covered, so two segments that meet in line add up to 1
  // there. Across, a width of 2 covers fully up to 0.5 and fades out at 1.5.
  const float ends = ClampToUnit(along < 0.5f ? along + 0.5f : line.lineLength + 0.5f - along);
  return ctx.pipeline->Has(RASTER_LINE_STIPPLE) ? sides * ends * StippleCoverage(ctx, along) : sides * ends;
}

}  // namespace

void SwPickLineProcs(GlContext& ctx) {
  SwPipelineState& pipeline = *ctx.pipeline;
  ctx.needs->VertexNeeds |= SW_VTX_WINDOW;
  pipeline.RenderLine = pipeline.RenderLineEntry = SwPrepareAndRenderLine;
  if (ctx.feedback->RenderMode != GL_RENDER) {
    pipeline.LineProc = ctx.feedback->RenderMode == GL_FEEDBACK ? CoreFeedbackLine : SwSelectLine;
    return;
  }
  const bool smooth = ctx.rasterEnables->Has(RasterEnable::kLineSmooth);
  pipeline.LineProc = smooth ? SwRenderSmoothLine : SwRenderLine;
  pipeline.LineStages.Clear();
  SwAddFragmentStages(ctx, pipeline.LineStages, smooth ? SwLineCoverage : nullptr);
}

void SwRenderLine(GlContext& ctx, SwVertex& first, SwVertex& second) {
  const LineAxes axes(first, second);
  if (!IsWithinReach(first) || !IsWithinReach(second) || axes.majorLength == 0.0f) return;
  const int32_t start = FirstPixelFrom(first, axes);
  // The second vertex's pixel is left to the segment that starts there. The sign makes the count
  // positive either way: from 14 down to 10 is (10 - 14) * -1 = 4.
  const int32_t pixelCount = (FirstPixelFrom(second, axes) - start) * axes.Sign(axes.major);
  if (pixelCount <= 0) return;

  const int32_t width = ctx.line->aliasedWidth;
  const float startOffset = axes.OffsetTo(start, first.win[axes.major]);
  const LineWalk firstRun(axes, start, first.win[axes.minor] + startOffset * axes.Slope() - (width - 1) / 2.0);
  const LineRuns runs(ctx, first, second, axes, startOffset);
  const bool stippled = BeginStipple(ctx);

  ForEachStretch(pixelCount, [&](int32_t from, int32_t length, FragmentMask& mask) {
    // Done once for the stretch, so that all runs share the pattern and it advances by the length,
    // whatever the width.
    if (stippled) SwLineStipple(ctx, mask);
    LineWalk walk = firstRun;
    for (int32_t run = 0; run < width; ++run, walk.NextRun()) runs.Draw(walk, from, length, mask);
  });
}

void SwRenderSmoothLine(GlContext& ctx, SwVertex& first, SwVertex& second) {
  const LineAxes axes(first, second);
  // Zero, infinity and NaN are turned away before the divisions by the lengths.
  if (!IsWithinReach(first) || !IsWithinReach(second) || !std::isnormal(axes.majorLength)) return;
  SwLineState& line = ctx.pipeline->line;
  line.origin = {first.win[kX], first.win[kY]};
  line.lineLength = std::hypot(axes.delta[kX], axes.delta[kY]);
  line.direction = {axes.delta[kX] / line.lineLength, axes.delta[kY] / line.lineLength};

  const auto start = static_cast<int32_t>(std::floor(first.win[axes.major]));
  const int32_t pixelCount = static_cast<int32_t>(std::ceil(axes.majorLength)) + 1;
  // A slanting line is wider when measured along the minor axis: at 45 degrees a width of 1
  // becomes 1.41, rounded up to 2. The loop draws one run more, and pixels beyond the sides drop
  // out in SwLineCoverage.
  const auto minorWidth = static_cast<int32_t>(std::ceil(ctx.line->smoothWidth * line.lineLength / axes.majorLength));
  const float startOffset = axes.OffsetTo(start, first.win[axes.major]);
  LineWalk walk(axes, start, first.win[axes.minor] + startOffset * axes.Slope() - minorWidth / 2.0);
  const LineRuns runs(ctx, first, second, axes, startOffset);
  const bool stippled = BeginStipple(ctx);

  for (int32_t run = 0; run <= minorWidth; ++run, walk.NextRun()) {
    MoveToStartOfLine(line, walk);
    ForEachStretch(pixelCount, [&](int32_t from, int32_t length, const FragmentMask& mask) {
      runs.Draw(walk, from, length, mask);
    });
  }
  // Waits for the last run, since each run works out its pattern from where the segment began.
  if (stippled) AdvanceSmoothStipple(ctx);
}

bool SwLineCoverage(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  return span.mask.KeepIf([&](int32_t i) {
    const float coverage = CoverageAt(ctx, span.pixels[i]);
    SwApplyCoverage(ctx, span.colors[i], coverage);
    return coverage > 0.0f;
  });
}

}  // namespace zrv::gl
