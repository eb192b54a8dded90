/*
 * Computes fog factors and blends fog into vertex colours, single fragments and whole spans. A
 * distance becomes a factor through the linear or the exponential formula, and Mix applies the
 * factor in place. The vertex path uses the fog colour as color holds it, the fragment path the
 * one in bufferColor.
 */
#include "opengl/core/query/fog.h"

#include <cmath>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/core/query/entries.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/current_state.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

// The sign of the distance is dropped, as eye z is negative in front of the viewer. With an end of
// 10 and a linearScale of 0.1, a distance of -4 gives 0.6.
float LinearFactor(const FogState& fog, float distance) {
  return ClampToUnit((fog.end - std::fabs(distance)) * fog.linearScale);
}

// The exponential modes raise e, rounded to a float, to a power worked out in double precision.
constexpr double kFogBase = static_cast<float>(2.718281828459045);

float FactorAt(const FogState& fog, float distance) {
  if (fog.mode == GL_LINEAR) return LinearFactor(fog, distance);
  return CoreExponentialFogFactor(fog.density, distance, fog.mode == GL_EXP2);
}

// In colour-index mode the red channel carries the index, to which a share of the fog index is
// added. Otherwise a factor of 0.75 turns 0.4 with fog 0.8 into 0.3 + 0.2 = 0.5, and alpha is left
// alone.
void Mix(const GlContext& ctx, Color& color, float factor, const float* fogColor) {
  const float fogShare = 1.0f - factor;
  if (ctx.colorModeFormat->colorIndex) {
    color[kRed] += fogShare * ctx.fog->index;
    return;
  }
  for (const Channel channel : {kRed, kGreen, kBlue}) {
    color[channel] = factor * color[channel] + fogShare * fogColor[channel];
  }
}

// Works from the start of the span and not from the previous pixel, so pixels that the mask skips
// need no step and rounding does not pile up.
float Stepped(float start, float step, int32_t count) { return start + static_cast<float>(count) * step; }

struct FogCoord {
  template <size_t, typename T>
  static void Take(const T* coordinate) {
    CurrentContext().current->fogCoord = static_cast<float>(*coordinate);
  }
};

}  // namespace

float CoreExponentialFogFactor(float density, float distance, bool squared) {
  // A density of 0.5 at distance -4 gives a depth of 2, and so e^-2, about 0.135, or e^-4, about
  // 0.018, when squared.
  const double depth = double{density} * std::fabs(distance);
  return ClampToUnit(static_cast<float>(std::pow(kFogBase, squared ? -depth * depth : -depth)));
}

float CoreFogDistance(const GlContext& ctx, const SwVertex& vertex) {
  return ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT ? vertex.fogCoord : vertex.eye[kZ];
}

float CoreComputeFogFactor(GlContext& ctx, const SwVertex& vertex) {
  return FactorAt(*ctx.fog, CoreFogDistance(ctx, vertex));
}

float CoreComputeFogFactorLinear(GlContext& ctx, const SwVertex& vertex) {
  return LinearFactor(*ctx.fog, CoreFogDistance(ctx, vertex));
}

void CoreApplyFogFactor(GlContext& ctx, Color& result, const Color& color, float factor) {
  result = color;
  Mix(ctx, result, factor, ctx.fog->color.data());
}

void CoreFogFragmentColor(GlContext& ctx, Color& color, float distance) {
  Mix(ctx, color, FactorAt(*ctx.fog, distance), ctx.fog->bufferColor.data());
}

void CoreFogFragmentByFactor(GlContext& ctx, Color& color, float factor) {
  // An interpolated factor can run past 0 or 1, so it is clamped here.
  Mix(ctx, color, ClampToUnit(factor), ctx.fog->bufferColor.data());
}

bool CoreFogSpanFactor(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  span.mask.ForEach(
      [&](int32_t i) { CoreFogFragmentByFactor(ctx, span.colors[i], Stepped(span.fog, span.dFogDx, i)); });
  return false;
}

bool CoreFogSpanDistance(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  span.mask.ForEach([&](int32_t i) {
    // Both values are linear across the span, and their quotient is the distance in perspective:
    // 0.5 over 0.25 gives 2.
    CoreFogFragmentColor(ctx, span.colors[i], Stepped(span.fog, span.dFogDx, i) / Stepped(span.invW, span.dInvWDx, i));
  });
  return false;
}

void InstallFogCoordEntries(DispatchTable& table) {
  InstallForms<FogCoord>(table.glFogCoordfEXT, table.glFogCoordfvEXT);
  InstallForms<FogCoord>(table.glFogCoorddEXT, table.glFogCoorddvEXT);
}

}  // namespace zrv::gl
