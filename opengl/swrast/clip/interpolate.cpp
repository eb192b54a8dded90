// Making a vertex on a clip plane, with one procedure for each layout of attributes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/limits.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/raster_flags.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/clip/clip.h"
#include "opengl/swrast/clip/planes.h"
#include "opengl/swrast/validation.h"
#include "opengl/swrast/vertex/passes.h"

namespace zrv::gl {
namespace {

enum ColorClass : uint32_t { kNoColor, kFront, kFrontAndBack, kFrontWithSecondary, kAllColors, kColorClasses };
constexpr uint32_t kFogRows = kColorClasses;
constexpr uint32_t kRowsPerUnit = 2 * kColorClasses;
constexpr uint32_t kRows = (kTextureCoordSlots + 1) * kRowsPerUnit;

template <typename Fraction>
float Mix(float a, float b, Fraction t) {
  return static_cast<float>(b + t * (static_cast<Fraction>(a) - b));
}

template <size_t kCount = 4, typename Fraction>
void Mix(Vec4& result, const Vec4& a, const Vec4& b, Fraction t) {
  for (size_t i = 0; i < kCount; ++i) result[i] = Mix(a[i], b[i], t);
}

template <uint32_t kRow>
void Interpolate(SwVertex& result, const SwVertex& a, const SwVertex& b, float t) {
  constexpr uint32_t kColors = kRow % kColorClasses;
  Mix(result.clip, a.clip, b.clip, t);
  result.flags = SW_CLIP_MASK;

  if constexpr (kRow % kRowsPerUnit >= kFogRows) {
    result.fogFactor = Mix(a.fogFactor, b.fogFactor, t);
    result.fogCoord = Mix(a.fogCoord, b.fogCoord, t);
  }
  if constexpr (kColors != kNoColor) Mix(result.frontColor, a.frontColor, b.frontColor, t);
  if constexpr (kColors == kFrontAndBack || kColors == kAllColors) Mix(result.backColor, a.backColor, b.backColor, t);
  if constexpr (kColors >= kFrontWithSecondary) Mix<3>(result.frontSecondary, a.frontSecondary, b.frontSecondary, t);
  if constexpr (kColors == kAllColors) Mix<3>(result.backSecondary, a.backSecondary, b.backSecondary, t);
  for (uint32_t unit = 0; unit != kRow / kRowsPerUnit; ++unit) {
    Mix(result.texCoord[unit], a.texCoord[unit], b.texCoord[unit], t);
  }
}

constexpr auto SwClipInterpolatorTable = []<uint32_t... kRow>(std::integer_sequence<uint32_t, kRow...>) {
  return std::array<ClipInterpolateProc, kRows>{Interpolate<kRow>...};
}
(std::make_integer_sequence<uint32_t, kRows>());

uint32_t UnitsToInterpolate(const GlContext& ctx) {
  uint32_t count = std::min(ctx.coordUnitCounts->MaxTextureCoordUnits, kTextureCoordSlots);
  while (count > 0 && !ctx.unitTextures->unitTexture[count - 1]) --count;
  // Feedback reports the first unit's coordinates even when it has no texture.
  return ctx.feedback->RenderMode == GL_FEEDBACK ? std::max(count, 1u) : count;
}

ColorClass ColorsToInterpolate(const SwPipelineState& pipeline, bool twoSided) {
  if (!pipeline.Has(RASTER_SMOOTH_COLOR)) return kNoColor;
  if (pipeline.Has(RASTER_SECONDARY_COLOR)) return twoSided ? kAllColors : kFrontWithSecondary;
  return twoSided ? kFrontAndBack : kFront;
}

}  // namespace

ClipPlane::ClipPlane(const GlContext& ctx, uint32_t code)
    : isUserPlane_(code >= SW_CLIP_USER0),
      index_(std::countr_zero(code) - std::countr_zero(isUserPlane_ ? SW_CLIP_USER0 : SW_CLIP_LEFT)),
      equation_(isUserPlane_ ? ctx.transform->EyeClipPlanes[index_] : SW_FRUSTUM_PLANES[index_]) {}

ClipPlane::Distance ClipPlane::DistanceOf(const SwVertex& vertex) const {
  const Vec4& position = isUserPlane_ ? vertex.eye : vertex.clip;
  Distance distance = 0;
  for (size_t axis : {kX, kY, kZ, kW}) distance += Distance{equation_[axis]} * position[axis];
  return distance;
}

void ClipPlane::Cut(ClipInterpolateProc interpolate, SwVertex& result, const SwVertex& outside,
                    Distance outsideDistance, const SwVertex& inside, Distance insideDistance) const {
  const Distance t = insideDistance / (insideDistance - outsideDistance);

  // With one end very far away, a position mixed in single precision would miss the plane by whole viewports.
  Vec4 clip;
  Mix(clip, outside.clip, inside.clip, t);
  if (!isUserPlane_) {
    const size_t axis = index_ / 2;
    clip[axis] = -equation_[axis] * clip[kW];
  }
  Mix(result.eye, outside.eye, inside.eye, t);
  result.pointSize = Mix(outside.pointSize, inside.pointSize, t);

  interpolate(result, outside, inside, static_cast<float>(t));
  result.clip = clip;
  result.colorSet = kFrontFace;
}

// The distance from the eye and the fog coordinate change linearly along an edge, and are mixed with the rest; the
// factor that fixed function makes of them is clamped at the fog's start and end and, in the exponential modes, curves,
// so a mix of the ends' factors would fog the cut as no point of the edge is fogged.
void FogCutVertex(GlContext& ctx, SwVertex& cut) {
  if ((cut.flags & SW_VTX_FOG) == 0 || ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return;
  SwComputeVertexFog(ctx, cut);
}

bool HasFinitePosition(const SwVertex& vertex) {
  return std::ranges::all_of(vertex.clip, [](float coordinate) { return std::isfinite(coordinate); });
}

uint32_t NeedsBeforeClipping(const GlContext& ctx) {
  // The corners of a polygon may be drawn as points, whose size then goes by their distance from the eye.
  return ctx.needs->VertexNeeds | ctx.needs->faceLitBit[kFrontFace] | (ctx.point->attenuated ? SW_VTX_EYE : 0);
}

void SwChooseClipInterpolators(GlContext& ctx) {
  const SwPipelineState& pipeline = *ctx.pipeline;
  const uint32_t row = UnitsToInterpolate(ctx) * kRowsPerUnit + (pipeline.Has(RASTER_FOG) ? kFogRows : 0);
  ctx.geometry->LineClipInterpolator = SwClipInterpolatorTable[row + ColorsToInterpolate(pipeline, false)];
  ctx.geometry->PolygonClipInterpolator =
      SwClipInterpolatorTable[row + ColorsToInterpolate(pipeline, pipeline.Has(RASTER_TWO_SIDED))];
}

void SwPickClipProcs(GlContext& ctx) {
  ctx.geometry->ClipTriangle = SwClipTriangle;
  ctx.geometry->ClipLine = ctx.lighting->shadeModel == GL_FLAT ? SwClipLineFlat : SwClipLineSmooth;
}

}  // namespace zrv::gl
