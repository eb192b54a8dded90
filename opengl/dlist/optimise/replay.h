// Drawing geometry nodes through the context's immediate entries, which works for every layer in every state.
#pragma once

#include "opengl/dlist/optimise/node.h"
#include "opengl/state/layer_procs.h"

namespace zrv::gl {

// By layout. The indices are not needed, so each procedure serves all forms of node.
extern const std::array<DrawNodeProc, kVertexLayoutCount> NodeReplayTable;

// Fits each of the eight node slots.
void KifReplayBlock(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount);

void DlInstallNodeReplay(LayerProcSlots& layer);

}  // namespace zrv::gl
