// Conversions between the colours that commands pass and the scaled colours that the context stores.
// Each reads and writes four channels, and may work in place.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;

// (2i + 1) / (2^32 - 1), with the single-precision constants that every 32-bit conversion of the driver uses.
constexpr float NormalizeInt(GLint value) {
  return static_cast<float>(value * static_cast<double>(4.6566151e-10f) + static_cast<double>(2.3283075e-10f));
}

// The colour that the four arguments of a command stand for.
Color CoreReadColor(const GLint* color);
inline Color CoreReadColor(const float* color) { return {color[kRed], color[kGreen], color[kBlue], color[kAlpha]}; }

// The way back, for integer queries: 1.0 gives 2147482496. Values beyond [-1, 1] saturate.
GLint CoreNormalizedToInt(double value);

// A8 R8 G8 B8 from channels in [0, 1], each truncated.
uint32_t CorePackColor(const Color& color);

void CoreScaleColor(const GlContext& ctx, Color& result, const float* color);
void CoreScaleClampColor(const GlContext& ctx, Color& result, const float* color);
void CoreClampColor(Color& result, const float* color);
void CoreClampToColorScale(const GlContext& ctx, Color& result, const float* color);

void CoreUnscaleColor(const GlContext& ctx, float* result, const Color& color);

// ColorProc and SecondaryColorProc without colour material: the vertex colours from the current ones.
void CoreUpdateVertexColor(GlContext& ctx);
void CoreUpdateVertexSecondaryColor(GlContext& ctx);
void CoreCopyColor(GlContext& ctx);
void CoreCopySecondaryColor(GlContext& ctx);

}  // namespace zrv::gl
