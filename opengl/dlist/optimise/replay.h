// Drawing geometry nodes through the context's immediate entries, which works for every layer in every state.
#pragma once

#include <array>

#include "opengl/dlist/optimise/node.h"
#include "opengl/state/draw_node_proc.h"

namespace zrv::gl {

struct LayerListSlots;

// By layout. The indices are not needed, so each procedure serves all forms of node.
extern const std::array<DrawNodeProc, kVertexLayoutCount> NodeReplayTable;

// Fits each of the eight node slots.
void KifReplayBlock(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount);

// The same through the four forms' slots, each of which first asks for a validation that a layer left pending, to be
// run by the next command that needs derived state.
void KifReplayBlockForm1(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount);
void KifReplayBlockForm2(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount);
void KifReplayBlockForm3(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount);
void KifReplayBlockForm4(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount);

void DlInstallNodeReplay(LayerListSlots& lists);
// Form n goes into slots n and n + 4, of the large and the small nodes.
void DlInstallNodeReplayForwarders(LayerListSlots& lists);

}  // namespace zrv::gl
