// Immediate mode on the fourth generation: each vertex is written whole into the data buffer, the streams of the main
// set point at the primitive's first vertex, and glEnd writes one draw packet. A full data buffer draws what the
// primitive has so far and carries what the rest of it needs into the next buffer.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void G4Begin(GLenum mode);
void G4End();
// The 24 forms of glVertex.
void G4InstallVertexEntries(DispatchTable& table);
// The position entries call it once the write position has passed the data buffer's limit.
void G4WrapImmediatePrimitive(GlContext& ctx);

// The UpdateClipPlanes hook.
void G4UpdateClipPlanes(GlContext& ctx);

// The LeaveHardwarePrimitive slot. Each vertex carries its own material to the card, but the processor's pipeline
// tessellates N-patches and mixes each new vertex's material from its corners': before a material changes inside a
// patch primitive, the pipeline takes it over from the vertices of the open batch.
void G4LeaveHardwarePrimitive(GlContext& ctx);

// From the vertex layout: what each vertex carries after its position.
void G4PrepareImmediateCopy(GlContext& ctx);
// The shininess input of both faces from their materials, which a glMaterial between glBegin and glEnd changes
// without the layout being built again: each array draw takes it anew.
void G4TakeCurrentShininess(GlContext& ctx);

}  // namespace zrv::gl
