// Vector helpers shared by lighting, texture-coordinate generation and the software pipeline.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;
struct SwVertex;

inline constexpr float kRadiansPerDegree = 0.017453292f;

// Both read and write three floats, and may work in place. A zero vector normalises to zero.
void CoreScaleVector3(float* result, const float* vector, float factor);
void CoreNormalizeFpu(float* result, const float* vector);

// GL_SPHERE_MAP s and t, from the vertex's eye-space position and normal.
void CoreComputeSphereMapCoords(GlContext& ctx, const SwVertex& vertex, Vec2& result);

// 0 for 0.
uint32_t CoreFloorLog2(uint32_t value);

}  // namespace zrv::gl
