// Curvetta replaces each triangle by a curved patch of smaller ones. Its two tessellators: one for software vertices,
// and one for the vertices that a layer stages for its chip.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/mode_procs.h"

namespace zrv::gl {

struct DispatchTable;
struct MaterialRecord;
struct SwVertex;

void SwInstallCurvettaEntries(DispatchTable& table);

struct PatchSize {
  int32_t vertices;
  int32_t triangles;
};

// Writes the patch's vertices in object space, and three indices for each of its triangles.
PatchSize SwTessellatePNTriangle(const GlContext& ctx, int32_t level, const SwVertex& v0, const SwVertex& v1,
                                 const SwVertex& v2, SwVertex* vertices, uint32_t* indices);
// The materials that the three corners were given under, where a material changed inside the primitive: the new
// vertices are lit with materials mixed from them, as their other attributes are.
using PatchCornerMaterials = std::array<PerFace<MaterialRecord>, 3>;
void SwDrawPNTriangles(GlContext& ctx, SwVertex* vertices, const uint32_t* indices, PatchSize size,
                       const PatchCornerMaterials* corners = nullptr);

// Whether lit patches take their material from the colour of each vertex. Their corners then keep the colour they
// were given until the patch is built.
bool SwPatchesTrackColor(const GlContext& ctx);

// For a layer's UpdateCurvettaState hook: follows the settings that DirtyCurvettaParts names. Without memory for a
// table it records GL_OUT_OF_MEMORY, and patches are not drawn.
void SwSetupCurvetta(GlContext& ctx);
void SwFreeCurvettaBuffers(GlContext& ctx);

// Rows for ctx.staging->renderRowProcs, which hand each patch to downstreamRowProcs as a list of triangles. The basic
// layout has only position, colour and the first two texture units.
inline constexpr size_t kCurvettaLinearPointsRow = 1;
inline constexpr size_t kCurvettaLinearNormalsRow = 2;
inline constexpr size_t kCurvettaFullLayoutRow = 4;
extern const std::array<ModeProcs, 8> CurvettaRenderRows;

}  // namespace zrv::gl
