// The procedures that give a new vertex the current values of exactly those attributes that the state sends.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/staging_state.h"

namespace zrv::gl {

enum class CoordinateClass : uint32_t { kNone, kUnit0, kListedUnits };
enum class BlendGroup : uint32_t { kNone, kWeights, kSecondStream };

// What is staged. It names an entry of the VertexCopyTable.
struct VertexCopyKey {
  bool color = false;
  bool normal = false;
  CoordinateClass coordinates = CoordinateClass::kNone;
  bool secondaryColor = false;  // With a colour or a normal, both colours are staged.
  BlendGroup blend = BlendGroup::kNone;
  bool remapCubeMaps = false;  // For an engine with three coordinates a unit: a cube map's r takes the place of q.
};

// Null for a key without colour, normal and coordinates.
CopyVertexProc HwVertexCopyProc(const VertexCopyKey& key);

// For an engine with three coordinates a unit: the r of unit 0 travels as the s of unit 2.
void HwCopyVertex3dTexture(GlContext& ctx, const CurrentAttributes& current, Vec4& position);

// Stages every attribute, and has the layer's ComputeVertexFog stage the fog factor.
CopyVertexProc HwCopyVertexWithFog(BlendGroup blend);

// These run VertexStaging::savedCopyProc and stage the material too.
void HwSnapshotFrontMaterial(GlContext& ctx, const CurrentAttributes& current, Vec4& position);
void HwSnapshotTwoSidedMaterial(GlContext& ctx, const CurrentAttributes& current, Vec4& position);
// Gives the vertices staged so far the current material, before it changes.
void HwFillStagedMaterialColors(GlContext& ctx);

}  // namespace zrv::gl
