// The procedures that send a batch of staged vertices, in rows by primitive mode. A render row settles the form of
// each attribute; a primitive row then copies them to the data buffer and writes the packets.
#pragma once

#include <GL/gl.h>

#include "opengl/state/staging_state.h"

namespace zrv::gl {

const ModeProcs& G1ChooseRenderRow(const GlContext& ctx);
const ModeProcs& G1ChoosePrimitiveRow(const GlContext& ctx);

// Whether the chosen primitive row sends the vertices of that mode in the order and with the values given.
bool G1DrawsUnchanged(const GlContext& ctx, GLenum mode);

}  // namespace zrv::gl
