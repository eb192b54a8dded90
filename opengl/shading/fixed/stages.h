// The stages that generated and pass-through programs are made of. One that lacks a register appends nothing.
#pragma once

#include <optional>

#include "opengl/shading/fixed/builder.h"

namespace zrv::gl {

// The vertex units in use.
struct VertexBlend {
  uint32_t weightCount = 0;  // of the weights that a vertex brings; 0 when there is no blending
  bool sumsToOne = false;    // one more unit takes the remainder
  std::array<uint32_t, kVertexUnitSlots> streams{};

  bool IsActive() const { return weightCount > 0; }
  uint32_t UnitCount() const { return weightCount + (sumsToOne && weightCount < kVertexUnitSlots ? 1 : 0); }
};
VertexBlend ProgCurrentVertexBlend(const GlContext& ctx);

// The texture unit whose output also receives the clip position, for a fragment program that reads it.
using PositionInterpolant = std::optional<uint32_t>;

VpResult ProgEmitPositionCopy(VertexProgramBuilder& builder, PositionInterpolant interpolant);
VpResult ProgEmitClipPosition(VertexProgramBuilder& builder, PositionInterpolant interpolant);
VpResult ProgEmitClipPositionFromEye(VertexProgramBuilder& builder, PositionInterpolant interpolant);

VpResult ProgEmitBlendWeights(VertexProgramBuilder& builder, const VertexBlend& blend);
VpResult ProgEmitBlendedClipPosition(VertexProgramBuilder& builder, const VertexBlend& blend,
                                     PositionInterpolant interpolant);
VpResult ProgEmitBlendedEyePosition(VertexProgramBuilder& builder, const VertexBlend& blend);
VpResult ProgRequireBlendedEyeNormal(VertexProgramBuilder& builder, const VertexBlend& blend);

VpResult ProgEmitEyeNormal(VertexProgramBuilder& builder);
VpResult ProgEmitRescaledNormal(VertexProgramBuilder& builder);
VpResult ProgEmitNormalizedNormal(VertexProgramBuilder& builder);

// By the current fog mode. With lighting, the factor is left for ProgEmitLitColors.
VpResult ProgEmitFog(VertexProgramBuilder& builder);
VpResult ProgEmitFogCoordInterpolant(VertexProgramBuilder& builder, uint32_t unit);

// `codeWord` is the unit's TexCoordCodeWord. The texture matrix is applied unless `matrixRows` is 0.
VpResult ProgEmitTexCoordSet(VertexProgramBuilder& builder, uint32_t unit, uint16_t codeWord, uint32_t matrixRows);

// What the point size is a product of: the vertex's own size, the current one, and the distance attenuation.
enum class PointSizeVariant : uint32_t { kBothAttenuated, kInputAttenuated, kAttenuated, kBoth, kPlain };
VpResult ProgEmitEmulatedPointSize(VertexProgramBuilder& builder, PointSizeVariant variant, bool noLinearTerm);

VpResult ProgEmitColorCopy(VertexProgramBuilder& builder, uint32_t color);
VpResult ProgEmitTexCoordCopy(VertexProgramBuilder& builder, uint32_t unit);
VpResult ProgEmitPointSizeCopy(VertexProgramBuilder& builder);
VpResult ProgEmitFogCoordCopy(VertexProgramBuilder& builder);

// The lights are emitted as ProgClassifyLights last classified them.
VpResult ProgEmitLightingSetup(VertexProgramBuilder& builder);
VpResult ProgEmitDirectionalLight(VertexProgramBuilder& builder, uint32_t light);
VpResult ProgEmitPositionalLight(VertexProgramBuilder& builder, uint32_t light);
VpResult ProgEmitLitColors(VertexProgramBuilder& builder);

}  // namespace zrv::gl
