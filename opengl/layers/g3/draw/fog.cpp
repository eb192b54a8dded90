/*
 * Sends a vertex's fog coordinate, its sign dropped, either into the command stream as a register
 * packet or into the staging slot of the current vertex.
 */
#include "opengl/layers/g3/draw/fog.h"

#include <cmath>

#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {

// Looked up for each packet, since the choice follows the vertex shading enable at that moment.
Register G3FogCoordRegister(const GlContext& ctx) {
  return ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) ? g3::vertex_input::kPackedFogCoord
                                                                            : g3::vertex_input::kFogCoord;
}

// The engine takes the coordinate's distance, whatever its sign.
void G3EmitVertexFogCoord(GlContext& ctx, float coord) {
  StreamWriter(ctx).Write(G3FogCoordRegister(ctx), std::fabs(coord));
  // Must follow the write: the buffer's limit is looked at only after the packet is in.
  G3AfterImmediatePacket(ctx);
}

void G3StoreVertexFogCoord(GlContext& ctx, float coord) {
  const uint32_t vertex = ctx.staging->vertexCount;
  // A count at or past kStagingSlots drops the coordinate silently; otherwise -2.5 at vertex 3
  // puts 2.5 in fog[3], and the count stays unchanged.
  if (vertex < kStagingSlots) Hw(ctx).staging->fog[vertex] = std::fabs(coord);
}

}  // namespace zrv::gl
