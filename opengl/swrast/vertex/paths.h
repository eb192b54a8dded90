// The choice of the procedures that fill, transform and finish software vertices.
#pragma once

#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {

// The default PickVertexProcs: the single-vertex procedures, and then one of the paths below.
void SwPickVertexProcs(GlContext& ctx);

// Each installs its entries in the immediate table and its procedures in both vertex buffers.
void SwSetupVertexPath(GlContext& ctx);  // the default of the SetupVertexPath slot
void SwSetupBlendVertexPath(GlContext& ctx);
void SwSetupProgramVertexPath(GlContext& ctx);

// What the entries of the attribute-copy table copy; the index is a sum of these.
inline constexpr int32_t SW_COPY_NORMAL = 1;
inline constexpr int32_t SW_COPY_FOG_COORD = 2;
inline constexpr int32_t SW_COPY_COLOR = 4;
inline constexpr int32_t SW_COPY_COLORS = 8;  // instead of SW_COPY_COLOR
inline constexpr int32_t SW_COPY_TEX0 = 12;
inline constexpr int32_t SW_COPY_TEX01 = 24;  // instead of SW_COPY_TEX0

void SwChooseCopyProc(GlContext& ctx, SwVertexBuffer& buffer);

// Brings ctx.texCoordSources and the texture-unit fields of the fixed-function key up to date.
void SwComputeTexCoordSources(GlContext& ctx);

}  // namespace zrv::gl
