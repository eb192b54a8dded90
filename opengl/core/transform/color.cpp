/*
 * Moves colours between the range that commands pass and the range scaled by ColorScale, and
 * derives the vertex colours from the current ones. The update functions scale and clamp through
 * CoreScaleClampColor, while the copy functions carry the current colour over as it is. Working in
 * place is possible because a channel of the result depends on the same channel of the source
 * alone.
 */
#include "opengl/core/transform/color.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"
#include "opengl/context/context.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/current_state.h"

namespace zrv::gl {
namespace {

constexpr Color kFullIntensity{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kByteMaximum = 255.0f;

// NaN comes out as 0.
void ClampChannels(Color& result, const float* color, const Color& maximum) {
  for (size_t channel = 0; channel < result.size(); ++channel) {
    result[channel] = color[channel] > 0.0f ? std::min(color[channel], maximum[channel]) : 0.0f;
  }
}

}  // namespace

GLint CoreNormalizedToInt(double value) {
  // Half the range is 2147482496, just below 2^31, so 1.0 still fits a GLint. The floor goes down
  // and not towards zero: -1e-10 gives -1, while 1e-10 gives 0.
  constexpr double kHalfRange = 4294964992.0 * 0.5;
  return SaturatingCast<GLint>(std::floor(value * kHalfRange));
}

uint32_t CorePackColor(const Color& color) {
  // The widening to 32 bits has to come before the shifts, or alpha << 24 would run into the sign
  // bit of an int. Red 1, green 0.5, blue 0 and alpha 1 pack to 0xFFFF7F00.
  const auto byte = [&](Channel channel) -> uint32_t { return SaturatingCast<uint8_t>(color[channel] * kByteMaximum); };
  return byte(kAlpha) << 24 | byte(kRed) << 16 | byte(kGreen) << 8 | byte(kBlue);
}

Color CoreReadColor(const GLint* color) {
  return {NormalizeInt(color[kRed]), NormalizeInt(color[kGreen]), NormalizeInt(color[kBlue]),
          NormalizeInt(color[kAlpha])};
}

void CoreScaleColor(const GlContext& ctx, Color& result, const float* color) {
  for (size_t channel = 0; channel < result.size(); ++channel) {
    result[channel] = color[channel] * ctx.scaling->ColorScale[channel];
  }
}

// Runs for every colour call: the scale is read once and the result written once, so that the channels go together.
void CoreScaleClampColor(const GlContext& ctx, Color& result, const float* color) {
  const Color scale = ctx.scaling->ColorScale;
  Color scaled;
  for (size_t channel = 0; channel < scaled.size(); ++channel) {
    const float value = color[channel] * scale[channel];
    // The limit is the scale itself, which is what an input of 1.0 becomes: with a scale of 255,
    // an input of 2.0 gives 510 and is cut to 255.
    scaled[channel] = value > 0.0f ? std::min(value, scale[channel]) : 0.0f;  // NaN comes out as 0.
  }
  result = scaled;
}

void CoreClampColor(Color& result, const float* color) { ClampChannels(result, color, kFullIntensity); }

void CoreClampToColorScale(const GlContext& ctx, Color& result, const float* color) {
  // The colour must be scaled already, since only the limit comes from the scale here.
  ClampChannels(result, color, ctx.scaling->ColorScale);
}

void CoreUnscaleColor(const GlContext& ctx, float* result, const Color& color) {
  for (size_t channel = 0; channel < color.size(); ++channel) {
    // Undoes CoreScaleColor as long as InverseColorScale holds the reciprocals of ColorScale.
    result[channel] = color[channel] * ctx.scaling->InverseColorScale[channel];
  }
}

void CoreUpdateVertexColor(GlContext& ctx) {
  CoreScaleClampColor(ctx, ctx.current->vertexColor, ctx.current->color.data());
}

void CoreUpdateVertexSecondaryColor(GlContext& ctx) {
  CoreScaleClampColor(ctx, ctx.current->vertexSecondaryColor, ctx.current->secondaryColor.data());
  // Has to follow the scaling, which writes all four channels.
  ctx.current->vertexSecondaryColor[kAlpha] = 0.0f;
}

// Neither scaled nor clamped, so values outside [0, 1] reach the vertex.
void CoreCopyColor(GlContext& ctx) { ctx.current->vertexColor = ctx.current->color; }

void CoreCopySecondaryColor(GlContext& ctx) { ctx.current->vertexSecondaryColor = ctx.current->secondaryColor; }

}  // namespace zrv::gl
