// The vertex engine's matrices, the modes in which it takes vertices, and the description of the arrays it reads.
#pragma once

#include "opengl/layers/g2/state.h"

namespace zrv::gl {

// The hook of the transform group: every matrix that the engine's fixed-function mode reads.
void G2FlushTclState(GlContext& ctx);
void G2UpdateVertexBlendState(GlContext& ctx);

// Gives the engine back the inputs and outputs of its fixed-function mode.
void G2ResetHardwareState(GlContext& ctx);
// The packed formats of the enabled arrays that the engine reads in place, described and written.
void G2SetupArrayFormats(GlContext& ctx);

// Writes what the engine needs in its current mode; G2EmitPerDrawState ends with it.
void G2EmitVertexModeState(GlContext& ctx);
// Sets the engine up for a new mode: the whole block for the fixed-function mode, which the engine otherwise never
// sees on this path, and the suspension of the block for vertices that the processor transforms.
void G2SetVertexMode(GlContext& ctx, g2::VertexMode mode);

}  // namespace zrv::gl
