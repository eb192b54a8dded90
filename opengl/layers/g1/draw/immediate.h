// The fast immediate path, for the simplest states: each vertex is written once, in the form of its draw packet.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// The layout that the state calls for.
uint32_t G1SelectImmediateVertexFormat(const GlContext& ctx);
// All 24 forms of glVertex, for one layout.
void G1InstallVertexEntryPoints(DispatchTable& table, uint32_t layout);

void G1FastBegin(GLenum mode);
void G1FastEnd();

// Ends the open batch unsent, and leaves its vertices in the staging arrays as the vertex-buffer path would have.
void G1StageImmediateVertices(GlContext& ctx);

// The ParkOpenPrimitive slot.
void G1ParkImmediateVertices(GlContext& ctx);

}  // namespace zrv::gl
