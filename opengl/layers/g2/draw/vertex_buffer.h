// The vertex-buffer path of the hardware transform: the vertices of a primitive are collected in the staging arrays,
// and each full batch, and the last at glEnd, is written into the stream as one primitive with every vertex's
// attributes before its position. Unfilled polygons take this path, which sends their edges or corners as lines or
// points for the engine to transform.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

// The InstallImmediateDispatch slot while the path is in force.
void G2InstallVertexBufferDispatch(GlContext& ctx);

void G2BeginVertexBuffer(GLenum mode);
void G2EndVertexBuffer();

// Whether the engine can draw the polygons as their edges or corners: both faces take the same mode, none is culled,
// shading is smooth, no stipple, offset, second face's colour, blending, logic op or stencil test would tell an edge
// from a line or a shared edge drawn once from one drawn twice, and no user plane cuts an edge of its own across them.
bool G2CanOutlinePolygons(const GlContext& ctx);

// Takes the path, or leaves it, by the state: the batch size, the copy procedure, the rows and the fog procedure.
// Validation runs it once the transform path is chosen; it installs the entries when the path changes.
void G2SelectVertexBufferPath(GlContext& ctx);

// The ComputeVertexFog slot for the fog mode: the staging form on the vertex-buffer path, else the direct one.
void G2SelectVertexFogProc(GlContext& ctx);

}  // namespace zrv::gl
