// Clipping a line segment.
#include "opengl/state/geometry_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_size_bits.h"
#include "opengl/swrast/clip/clip.h"
#include "opengl/swrast/clip/planes.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/finish_vertex.h"
#include "opengl/swrast/vertex/vertex_math.h"

namespace zrv::gl {
namespace {

// One end of the segment: the vertex that was given, until a plane cuts it off.
struct LineEnd {
  explicit LineEnd(SwVertex& given) : vertex(&given) {}

  SwVertex* vertex;
  // Once a plane has cut this end, `vertex` points here, into the object itself. A copied LineEnd
  // would therefore still point at the scratch of the one it was copied from.
  SwVertex scratch{};
};

// False when nothing is left.
bool ClipAgainst(GlContext& ctx, const ClipPlane& plane, LineEnd& a, LineEnd& b) {
  const auto cut = [&](LineEnd& outside, auto outsideDistance, const SwVertex& inside, auto insideDistance) {
    plane.Cut(ctx.geometry->LineClipInterpolator, outside.scratch, *outside.vertex, outsideDistance, inside,
              insideDistance);
    // The interpolator leaves only clip bits in the flags, so the rest come from the inside end.
    // They must be in place before the fog step, which looks at them to see whether the vertex is
    // fogged.
    outside.scratch.flags = inside.flags & ~SW_VTX_SIZE_MASK;
    FogCutVertex(ctx, outside.scratch);
    outside.vertex = &outside.scratch;
  };

  // A distance of zero counts as inside, and at most one of the two cuts happens. With toA = -1
  // and toB = 3 the cut lies at t = 3 / (3 + 1) = 0.75, three quarters of the way from b towards
  // a.
  const ClipPlane::Distance toA = plane.DistanceOf(*a.vertex), toB = plane.DistanceOf(*b.vertex);
  if (toA < 0 && toB >= 0) cut(a, toA, *b.vertex, toB);
  if (toB < 0 && toA >= 0) cut(b, toB, *a.vertex, toA);
  return (toA >= 0 || toB >= 0) && !std::isnan(toA + toB);
}

void SwClipLine(GlContext& ctx, SwVertex& first, SwVertex& second, bool flat) {
  if (!HasFinitePosition(first) || !HasFinitePosition(second)) return;
  const uint32_t needs = NeedsBeforeClipping(ctx);
  SwFinishVertex(ctx, first, needs);
  SwFinishVertex(ctx, second, needs);

  LineEnd a(first), b(second);
  const auto clip = [&](const ClipPlane& plane) { return ClipAgainst(ctx, plane, a, b); };
  if (!ForEachClipPlane(ctx, first.flags | second.flags, clip)) return;
  // A mix of finite ends can still overflow a float, so the ends are tested again before they are
  // projected.
  if (!HasFinitePosition(*a.vertex) || !HasFinitePosition(*b.vertex)) return;

  ProjectToWindow(*ctx.mapping, *a.vertex);
  ProjectToWindow(*ctx.mapping, *b.vertex);
  // A flat pipeline's interpolator skips the colours, so a cut second end would have none. When
  // that end was not cut, its scratch is not drawn and the copy has no effect.
  if (flat) {
    b.scratch.frontColor = second.frontColor;
    b.scratch.frontSecondary = second.frontSecondary;
  }
  ctx.pipeline->RenderLine(ctx, *a.vertex, *b.vertex);
}

void ClipOrAccept(GlContext& ctx, SwVertex& first, SwVertex& second, bool flat) {
  // A code that both ends share means that the whole segment is outside that plane. Ends outside
  // different planes may still have a visible middle, and go on to the clipper.
  if (first.flags & second.flags & SW_CLIP_MASK) return;
  if ((first.flags | second.flags) & SW_CLIP_MASK) return SwClipLine(ctx, first, second, flat);

  // A flat line has the colour of its second end.
  const uint32_t needs = SwFrontNeeds(ctx);
  SwFinishVertex(ctx, first, flat ? needs & ~SW_VTX_FRONT_LIT : needs);
  SwFinishVertex(ctx, second, needs);
  ctx.pipeline->RenderLine(ctx, first, second);
}

}  // namespace

void SwClipLineSmooth(GlContext& ctx, SwVertex& first, SwVertex& second) { ClipOrAccept(ctx, first, second, false); }
void SwClipLineFlat(GlContext& ctx, SwVertex& first, SwVertex& second) { ClipOrAccept(ctx, first, second, true); }

}  // namespace zrv::gl
