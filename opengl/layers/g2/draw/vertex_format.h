// The vertex engine's view of the vertices: the packed array formats, the output format, the current attributes that
// the direct entry points left in the stream, and the primitive that a flush finds open.
#pragma once

#include "opengl/layers/g2/state.h"

namespace zrv::gl {

// Appends a field for one attribute and answers the words that an element of the array takes.
uint32_t G2AddVertexArrayFormat(GlContext& ctx, uint32_t attribute, GLenum type, uint32_t components, bool normalise);
void G2FinishVertexArrayFormat(GlContext& ctx);
void G2EmitVertexArrayFormat(GlContext& ctx);

// The slots of the same names.
void G2ComputeTclVertexFormat(GlContext& ctx);
void G2SyncCurrentAttributes(GlContext& ctx);
void G2CancelOpenPrimitive(GlContext& ctx);
void G2ResumeOpenPrimitive(GlContext& ctx);

}  // namespace zrv::gl
