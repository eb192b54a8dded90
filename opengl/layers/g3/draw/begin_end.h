// The direct immediate path: glBegin writes the primitive's type packet into the stream, each attribute and vertex
// command writes its own register packet behind it, and glEnd closes the primitive.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void G3Begin(GLenum mode);
void G3End();

// Writes the type packet of `mode` and makes it the open primitive.
void G3OpenPrimitive(GlContext& ctx, GLenum mode);

// glBegin, glEnd, the vertex, edge-flag, texture-coordinate, vertex-stream and weight commands of the path.
void G3InstallDirectImmediateEntries(DispatchTable& table);
// The colour, secondary-colour, normal and fog-coordinate commands, which write straight into the stream on every path
// where the engine transforms.
void G3InstallDirectAttributeEntries(DispatchTable& table);

}  // namespace zrv::gl
