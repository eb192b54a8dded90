// The state of the hardware transform path that is not a plain register: culling, fog and where each material colour
// comes from, written as vertex-engine constants and control words; and the fog factor of each vertex.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct DispatchTable;

// The hooks of the same names. Each ends with the software path's form of the same hook.
void G2UpdateCullStateTcl(GlContext& ctx);
void G2UpdateFogStateTcl(GlContext& ctx);

// color_select::kRegister: for each face and material colour, whether the vertex colour takes its place.
void G2UpdateColorSourceSelect(GlContext& ctx);

// After a new stream.
void G2EmitFogConstants(GlContext& ctx);

// The fog factor of a fog coordinate under the fog mode in force.
float G2FogFactor(const GlContext& ctx, float fogCoord);
// The fog factor of a vertex from its fog coordinate: straight into the stream, or into the staging arrays.
void G2EmitVertexFogLinear(GlContext& ctx, float fogCoord);
void G2EmitVertexFog(GlContext& ctx, float fogCoord);
void G2EmitVertexFogExp2(GlContext& ctx, float fogCoord);
void G2ComputeVertexFogLinear(GlContext& ctx, float fogCoord);
void G2ComputeVertexFog(GlContext& ctx, float fogCoord);
void G2ComputeVertexFogExp2(GlContext& ctx, float fogCoord);
// The glFogCoord entries of the direct path: while fog comes from the coordinate, each gives the engine the fog
// factor of the vertices after it.
void G2InstallDirectFogCoordEntries(DispatchTable& table);

// Which material colours follow the vertex colour, by colour-material parameter and face; and the map of the staged
// colours that the list replays read.
struct ColorSource {
  uint32_t select;
  uint32_t map;
};
extern const std::array<ColorSource, 22> ColorMaterialSourceTable;
uint32_t G2ColorMaterialIndex(const GlContext& ctx);

// A colour sum, or a combiner stage or fragment program that reads the secondary colour.
bool G2SecondaryColorReachesFragments(const GlContext& ctx);

}  // namespace zrv::gl
